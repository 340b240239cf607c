/*
 * Holds the process-wide registries of service interfaces and XML types, and fills both from a
 * binding's constant table. RegisterSteps turns each table row into a call on one of them; later
 * lookups read what those calls left. Interfaces are few and found by scanning a list, while types
 * are found through hashes that store indexes into the entry list. Lookups hand out pointers into
 * these lists, so a later registration that makes a list grow leaves earlier pointers dangling.
 * There is no locking here, so registration must not overlap with lookups on another thread.
 */
#include "platform/soap/Registry.h"

namespace soap {

// An empty result can mean a missing key, an empty value or a value without its closing quote.
// Text between the quotes is returned as it stands, with no unescaping.
QString AnnotationValue(const QString &annotation, const QString &key)
{
    // [Key="value"] possibly among several comma-separated pairs.
    const QString needle = key + QLatin1String("=\"");
    int at = 0;
    while ((at = annotation.indexOf(needle, at)) >= 0) {
        // The character before the key must not be a letter or digit, or a longer key would match
        // by its tail. Looking up Name in [ReturnName="x", Name="y"] first hits inside ReturnName,
        // preceded by n, and moves on; the second hit follows a space and yields y.
        const bool boundary = at == 0 || !annotation.at(at - 1).isLetterOrNumber();
        const int start = at + needle.size();
        if (boundary) {
            const int end = annotation.indexOf(QLatin1Char('"'), start);
            if (end < 0)
                return QString();
            return annotation.mid(start, end - start);
        }
        // Resuming behind the rejected match guarantees progress and ends the loop.
        at = start;
    }
    return QString();
}

// ---------------------------------------------------------------- interfaces

QString TInterfaceEntry::SOAPAction(const QString &operation) const
{
    // The replacement works on a copy, so the template serves the next operation too. A template
    // without the placeholder gives the same action for any operation.
    QString a = SOAPActionTemplate;
    a.replace(QLatin1String("%operationName%"), operation);
    return a;
}

// The match is case-sensitive and the first registration wins. The pointer refers into Methods and
// lasts until that list is changed or reallocated.
const TMethodRegistration *TInterfaceEntry::MethodInfo(const QString &operation) const
{
    for (const auto &m : Methods)
        if (m.Method == operation)
            return &m;
    return nullptr;
}

const TParamRegistration *TInterfaceEntry::ParamInfo(const QString &operation, const QString &param) const
{
    for (const auto &p : Params)
        if (p.Method == operation && p.Param == param)
            return &p;
    return nullptr;
}

QString TInterfaceEntry::ReturnName(const QString &operation) const
{
    // An operation that was not registered, or whose annotation has no ReturnName, falls through
    // to the default: GetUser becomes GetUserResult for a document service.
    if (const auto *m = MethodInfo(operation)) {
        const QString n = AnnotationValue(m->Annotation, QStringLiteral("ReturnName"));
        if (!n.isEmpty())
            return n;
    }
    // Document services answer in <operation>Result; encoded ones in "return".
    return IsDocument() ? operation + QLatin1String("Result") : QStringLiteral("return");
}

// Finds the entry by the address of the interface record and creates it on first use, so
// registrations of one interface may come in any order. Use the reference at once: appending
// another interface may move the entries. The record must not be null, because the searches by
// name and GUID read through it.
TInterfaceEntry &TInvRegistry::Entry(const TIntfInfo *intf)
{
    for (auto &e : m_entries)
        if (e.Info == intf)
            return e;
    TInterfaceEntry e;
    e.Info = intf;
    m_entries.append(e);
    return m_entries.last();
}

void TInvRegistry::RegisterInterface(const TIntfInfo *intf, const QString &ns, const QString &encoding,
                                     const QString &doc, const QString &externalName)
{
    // Counts calls rather than interfaces, so registering the same interface twice adds two.
    ++m_count;
    auto &e = Entry(intf);
    // A repeated call replaces these four texts but keeps the options, methods and parameters
    // gathered so far.
    e.Namespace = ns;
    e.Encoding = encoding;
    e.Documentation = doc;
    e.ExternalName = externalName;
}

void TInvRegistry::RegisterDefaultSOAPAction(const TIntfInfo *intf, const QString &actionTemplate)
{
    ++m_count;
    auto &e = Entry(intf);
    e.SOAPActionTemplate = actionTemplate;
    e.HasDefaultSOAPAction = true;
    // The same fact is kept as a flag and as an option bit, so code that looks at the options
    // alone sees it too. Both must be set together.
    e.InvokeOptions |= ioHasDefaultSOAPAction;
}

void TInvRegistry::RegisterInvokeOptions(const TIntfInfo *intf, unsigned options)
{
    ++m_count;
    // Options accumulate across calls: ioDocument (1) followed by ioLiteral (2) leaves 3, and a
    // later call cannot clear a bit.
    Entry(intf).InvokeOptions |= options;
}

void TInvRegistry::RegisterMethodInfo(const TIntfInfo *intf, const QString &method, const QString &externalName,
                                      const QString &annotation, unsigned flags)
{
    ++m_count;
    // Nothing checks for duplicates; a second registration of the same operation stays in the
    // list, but MethodInfo keeps returning the first.
    Entry(intf).Methods.append({method, externalName, annotation, flags});
}

void TInvRegistry::RegisterParamInfo(const TIntfInfo *intf, const QString &method, const QString &param,
                                     const QString &externalName, const QString &annotation, unsigned flags)
{
    ++m_count;
    Entry(intf).Params.append({method, param, externalName, annotation, flags});
}

// The counts are additions to what is already there: with 10 methods present, asking for 5
// reserves 15. This does not count as a registration.
void TInvRegistry::Reserve(const TIntfInfo *intf, int methods, int params)
{
    auto &e = Entry(intf);
    e.Methods.reserve(e.Methods.size() + methods);
    e.Params.reserve(e.Params.size() + params);
}

const TInterfaceEntry *TInvRegistry::Find(const TIntfInfo *intf) const
{
    for (const auto &e : m_entries)
        if (e.Info == intf)
            return &e;
    return nullptr;
}

const TInterfaceEntry *TInvRegistry::FindByName(const QString &name) const
{
    // Case matters here, and among interfaces of the same name the first registered is returned.
    for (const auto &e : m_entries)
        if (QLatin1String(e.Info->Name) == name)
            return &e;
    return nullptr;
}

const TInterfaceEntry *TInvRegistry::FindByGUID(const QString &guid) const
{
    // Hex digits of a GUID may be written in either case, so case is ignored; braces and hyphens
    // still have to match.
    for (const auto &e : m_entries)
        if (QString::fromLatin1(e.Info->GUID).compare(guid, Qt::CaseInsensitive) == 0)
            return &e;
    return nullptr;
}

// ---------------------------------------------------------------- types

namespace {
// Joins the type's address in hex to the member name. The newline cannot occur in a hex number, so
// the two parts cannot run into each other. The key follows the identity of the type record, not
// its name.
QString memberKey(const TTypeInfo *t, const QString &member)
{
    return QString::number(quintptr(t), 16) + QLatin1Char('\n') + member;
}
} // namespace

// Must cover the same fields as NameKey's equality, or equal keys could land in different buckets
// and not be found.
size_t qHash(const TRemClassRegistry::NameKey &key, size_t seed) noexcept
{
    return qHashMulti(seed, key.Namespace, key.Name);
}

void TRemClassRegistry::Reserve(int types)
{
    // The entry list is left to grow by itself: it is relocatable, so growing moves it in one
    // block, where reserving again for every binding would copy every earlier entry.
    m_byType.reserve(m_byType.size() + types);
    // An upper bound, since registrations that share a name and namespace use one key.
    m_byName.reserve(m_byName.size() + types);
}

// A type registration is found by its type (the first one wins) and by its XML name.
void TRemClassRegistry::addType(TXSRegistration &&r)
{
    // The index the entry will get when appended below. Indexes stay valid when the list grows,
    // which pointers would not.
    const int idx = m_entries.size();
    if (!m_byType.contains(r.Type))
        m_byType.insert(r.Type, idx);
    // Entries 3, 7 and 9 under one name build up as {3,3}, then {3,7} with a link from 3 to 7,
    // then {3,9} with a link from 7 to 9. Keeping the last index lets a new entry join without
    // walking the chain.
    auto chain = m_byName.find(NameKey{r.Namespace, r.XmlName()});
    if (chain == m_byName.end()) {
        m_byName.insert(NameKey{r.Namespace, r.XmlName()}, {idx, idx});
    } else {
        m_nextSameName[chain->second] = idx;
        chain->second = idx;
    }
    // The move comes last because the type and names of r are read above.
    m_entries.append(std::move(r));
    // This list runs parallel to m_entries, one link per entry, with -1 marking the end of a
    // chain.
    m_nextSameName.append(-1);
}

namespace {
// A class or type info under its names; the internal name defaults to the type's own.
TXSRegistration typeRegistration(XSRegistrationKind kind, const TTypeInfo *type, const QString &ns,
                                 const QString &internalName, const QString &externalName)
{
    // The type record is read for its name when no internal name is given, so it must not be null
    // in that case.
    TXSRegistration r;
    r.Kind = kind;
    r.Type = type;
    r.Namespace = ns;
    r.InternalName = internalName.isEmpty() ? QString::fromLatin1(type->Name) : internalName;
    r.ExternalName = externalName;
    return r;
}
} // namespace

void TRemClassRegistry::RegisterXSClass(const TTypeInfo *cls, const QString &ns, const QString &internalName,
                                        const QString &externalName, bool isScalar, TObjectMultiRefOption mr)
{
    TXSRegistration r = typeRegistration(XSRegistrationKind::Class, cls, ns, internalName, externalName);
    r.IsScalar = isScalar;
    r.MultiRef = mr;
    addType(std::move(r));
}

void TRemClassRegistry::RegisterXSInfo(const TTypeInfo *info, const QString &ns, const QString &internalName,
                                       const QString &externalName)
{
    addType(typeRegistration(XSRegistrationKind::Info, info, ns, internalName, externalName));
}

void TRemClassRegistry::RegisterExternalPropName(const TTypeInfo *cls, const QString &member,
                                                 const QString &annotation)
{
    TXSRegistration r;
    r.Kind = XSRegistrationKind::ExternalPropName;
    r.Type = cls;
    r.Member = member;
    r.Annotation = annotation;
    // Appended directly instead of through addType: a member annotation must not be found as a
    // type or by XML name. It still needs its own link below to keep the two lists in step.
    m_entries.append(std::move(r));
    m_nextSameName.append(-1);
    const QString item = AnnotationValue(annotation, QStringLiteral("ArrayItemName"));
    if (item.isEmpty())
        return;
    const QString key = memberKey(cls, member);
    // The first item name registered for a member is kept; later ones remain visible in the entry
    // list alone.
    if (!m_itemNames.contains(key))
        m_itemNames.insert(key, item);
}

QList<const TXSRegistration *> TRemClassRegistry::FindByXmlName(const QString &xmlName, const QString &ns) const
{
    QList<const TXSRegistration *> out;
    const auto it = m_byName.constFind(NameKey{ns, xmlName});
    if (it != m_byName.constEnd())
        for (int i = it->first; i >= 0; i = m_nextSameName.at(i))
            out.append(&m_entries.at(i));
    return out;
}

const TTypeInfo *TRemClassRegistry::URIToClass(const QString &xmlName, const QString &ns) const
{
    // Skips plain type infos that share the name, so a class registered after one is still found.
    for (const auto *r : FindByXmlName(xmlName, ns))
        if (r->Kind == XSRegistrationKind::Class)
            return r->Type;
    return nullptr;
}

const TXSRegistration *TRemClassRegistry::Registration(const TTypeInfo *type) const
{
    const auto it = m_byType.constFind(type);
    return it == m_byType.constEnd() ? nullptr : &m_entries.at(*it);
}

bool TRemClassRegistry::ClassToURI(const TTypeInfo *type, QString &ns, QString &xmlName) const
{
    // On failure both output strings keep their previous contents.
    const auto *r = Registration(type);
    if (!r)
        return false;
    ns = r->Namespace;
    xmlName = r->XmlName();
    return true;
}

QString TRemClassRegistry::ItemName(const TTypeInfo *cls, const QString &member) const
{
    // Saves building a key string for each class in the chain when no item names exist.
    if (m_itemNames.isEmpty())
        return QString();
    // Starts at the class itself, so its own item name takes precedence over one from a base.
    for (const TTypeInfo *t = cls; t; t = t->Parent) {
        const auto it = m_itemNames.constFind(memberKey(t, member));
        if (it != m_itemNames.constEnd())
            return *it;
    }
    return QString();
}

TInvRegistry &InvRegistry()
{
    // Built on the first call, so start-up code in any translation unit finds it ready whatever
    // the initialization order.
    static TInvRegistry r;
    return r;
}

TRemClassRegistry &RemClassRegistry()
{
    static TRemClassRegistry r;
    return r;
}

// ---------------------------------------------------------------- registration tables

void RegisterSteps(const TRegistrationStep *steps, std::size_t count)
{
    TInvRegistry &inv = InvRegistry();
    TRemClassRegistry &rem = RemClassRegistry();
    const TRegistrationStep *const end = steps + count;

    // Grow each list once: a binding registers thousands of entries at load.
    int xsTypes = 0;
    // Each comparison adds 1 or 0, giving the number of rows that reach addType.
    for (const TRegistrationStep *s = steps; s != end; ++s)
        xsTypes += s->What == TRegistrationStep::XSClass || s->What == TRegistrationStep::XSInfo;
    rem.Reserve(xsTypes);

    // A table names the same texts over and over (operations, namespaces, annotations), each
    // one literal the compiler keeps once: make one shared string per literal.
    QHash<const char *, QString> texts;
    texts.reserve(int(count));
    // The cache is keyed by the address of the literal, not its characters; equal texts at
    // different addresses merely give separate strings. A null pointer yields a null string and is
    // not cached.
    const auto text = [&texts](const char *utf8) -> QString {
        if (!utf8)
            return QString();
        auto it = texts.find(utf8);
        if (it == texts.end())
            it = texts.insert(utf8, QString::fromUtf8(utf8));
        return *it;
    };

    for (const TRegistrationStep *s = steps; s != end; ++s) {
        switch (s->What) {
        case TRegistrationStep::Interface: {
            inv.RegisterInterface(s->Intf, text(s->A), text(s->B), QString(), QString());
            int methods = 0, params = 0;
            // Looks ahead for the rows of this interface so that its lists are sized before they
            // fill. Rows placed before this one are already registered and need no room.
            for (const TRegistrationStep *o = s + 1; o != end; ++o) {
                if (o->Intf != s->Intf)
                    continue;
                methods += o->What == TRegistrationStep::MethodInfo;
                params += o->What == TRegistrationStep::ParamInfo;
            }
            inv.Reserve(s->Intf, methods, params);
            break;
        }
        case TRegistrationStep::DefaultSOAPAction:
            inv.RegisterDefaultSOAPAction(s->Intf, text(s->A));
            break;
        case TRegistrationStep::InvokeOptions:
            inv.RegisterInvokeOptions(s->Intf, s->Flags);
            break;
        case TRegistrationStep::MethodInfo:
            inv.RegisterMethodInfo(s->Intf, text(s->A), QString(), text(s->B), s->Flags);
            break;
        case TRegistrationStep::ParamInfo:
            inv.RegisterParamInfo(s->Intf, text(s->A), text(s->B), QString(), text(s->C), s->Flags);
            break;
        case TRegistrationStep::XSClass:
            rem.RegisterXSClass(s->Type, text(s->A), text(s->B), text(s->C), false, ocDefault);
            break;
        case TRegistrationStep::XSInfo:
            rem.RegisterXSInfo(s->Type, text(s->A), text(s->B), text(s->C));
            break;
        case TRegistrationStep::ExternalPropName:
            rem.RegisterExternalPropName(s->Type, text(s->A), text(s->B));
            break;
        }
    }
}

} // namespace soap
