/*
 * Turns calls into SOAP messages, form bodies or single XML elements, and reads messages back into
 * the caller's slots, guided by type descriptions instead of code for each type. Writing goes
 * through a Writer, whose value() recurses into contracts, arrays and variants and appends to one
 * output. Reading first parses the whole message into a Tree of nodes linked by index; a Reader
 * then walks it and fills the slots. For envelopes, the ids of the body's children must be
 * collected before the first value is read, because values may refer to them. If reading a value
 * throws, the entry point releases what was already stored and rethrows.
 */
#include "platform/soap/Message.h"
#include "platform/soap/SoapErrors.h"
#include "platform/soap/XmlIn.h"
#include "platform/soap/XmlOut.h"
#include <QLocale>
#include <QMap>
#include <QUrl>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <cmath>
#include <cstring>
#include <limits>

namespace soap {

namespace {

const QString kSoapEnv = QString::fromLatin1(Envelope::SoapEnv);
const QString kSoapEnc = QString::fromLatin1(Envelope::SoapEnc);
const QString kXsd = QString::fromLatin1(Envelope::Xsd);
const QString kXsi = QString::fromLatin1(Envelope::Xsi);

// The slot holds some enumeration type, not an int, so its bytes are copied instead of being read
// through an int pointer, which aliasing rules forbid. This relies on such enumerations being as
// wide as int.
int enumValue(const void *slot)
{
    int v;
    std::memcpy(&v, slot, sizeof v);
    return v;
}

void setEnumValue(void *slot, int v)
{
    std::memcpy(slot, &v, sizeof v);
}

// XML Schema spells the special values NaN, INF and -INF, which differs from what QString::number
// prints, so they are handled first. Other values take the shortest digits that read back to the
// same double: 0.1 goes out as "0.1".
QString doubleText(double d)
{
    if (std::isnan(d))
        return QStringLiteral("NaN");
    if (std::isinf(d))
        return d < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    return QString::number(d, 'g', QLocale::FloatingPointShortest);
}

// Text of a simple value, as it goes on the wire.
QString scalarText(const TTypeInfo *t, const void *slot)
{
    switch (t->Kind) {
    case TypeKind::String: return *static_cast<const QString *>(slot);
    case TypeKind::Int: return QString::number(*static_cast<const qint32 *>(slot));
    case TypeKind::Long: return QString::number(*static_cast<const qint64 *>(slot));
    case TypeKind::Short: return QString::number(*static_cast<const qint16 *>(slot));
    case TypeKind::UnsignedByte: return QString::number(*static_cast<const quint8 *>(slot));
    case TypeKind::Double: return doubleText(*static_cast<const double *>(slot));
    case TypeKind::Boolean: return *static_cast<const bool *>(slot) ? QStringLiteral("true") : QStringLiteral("false");
    // The value is used as an index into the name table, so one outside 0 to EnumCount - 1 throws
    // instead of reading past the table.
    case TypeKind::Enumeration: {
        const int v = enumValue(slot);
        if (v < 0 || v >= t->EnumCount)
            throw ESOAPError(QStringLiteral("Value %1 is out of the range of enumeration %2").arg(v).arg(QLatin1String(t->Name)));
        return QString::fromUtf8(t->EnumNames[v]);
    }
    // A null object gives empty text. value() deals with null before it gets here, so this matters
    // to WriteForm(), where a null date becomes a name with nothing after the equals sign.
    case TypeKind::DateTime: {
        const auto *o = static_cast<const TXSDateTime *>(t->Load(slot));
        return o ? o->NativeToXS() : QString();
    }
    case TypeKind::Decimal: {
        const auto *o = static_cast<const TXSDecimal *>(t->Load(slot));
        return o ? o->DecimalString() : QString();
    }
    // Contracts, arrays, variants and XML documents have no single text. value() handles them in
    // cases of their own and WriteForm() refuses them.
    default: break;
    }
    return QString();
}

QString xsdName(const TTypeInfo *t)
{
    return QString::fromLatin1(t->Name);
}

// XML name and namespace of a registered type; builtins answer their XML Schema name.
void typeURI(const TTypeInfo *t, QString &ns, QString &name)
{
    // A registration takes precedence over the defaults below, for every kind of type.
    if (RemClassRegistry().ClassToURI(t, ns, name))
        return;
    switch (t->Kind) {
    // An unregistered contract, enumeration or array still gets a name, its own type name, but no
    // namespace.
    case TypeKind::Contract:
    case TypeKind::Enumeration:
    case TypeKind::Array:
        ns.clear();
        name = QString::fromLatin1(t->Name);
        return;
    default:
        ns = kXsd;
        name = xsdName(t);
    }
}

// What the writer and reader need of a contract type, computed once per thread and kept
// until the type registry changes.
struct TypeCache {
    // members, names and itemNames run in parallel: index i means the same member in each. The
    // names are converted once here so that writing and matching elements need no conversion for
    // each object.
    std::vector<const TMemberInfo *> members;
    std::vector<QString> names;
    // Empty for members that are not arrays. For an array, an empty name makes Writer::array()
    // fall back to the default item name.
    std::vector<QString> itemNames;
    bool registered = false;
    QString ns;
    QString xmlName;
};

// Each thread has a cache of its own, so no lock is needed. The number of registry entries serves
// as the version: registering one more type changes it, and the next lookup on each thread starts
// from an empty cache.
const TypeCache &typeCache(const TTypeInfo *t)
{
    thread_local QHash<const TTypeInfo *, TypeCache> cache;
    thread_local qsizetype version = -1;
    const qsizetype current = RemClassRegistry().Entries().size();
    if (version != current) {
        cache.clear();
        version = current;
    }
    auto it = cache.find(t);
    if (it != cache.end())
        return *it;
    TypeCache c;
    c.members = AllMembers(t);
    for (const TMemberInfo *m : c.members) {
        c.names.push_back(QString::fromLatin1(m->Name));
        c.itemNames.push_back(m->Type->Kind == TypeKind::Array ? RemClassRegistry().ItemName(t, c.names.back()) : QString());
    }
    c.registered = RemClassRegistry().ClassToURI(t, c.ns, c.xmlName);
    return *cache.insert(t, std::move(c));
}

// XML 1.0 has no way to write most control characters, not even escaped, so they are refused while
// the message is being built. Tab, line feed and carriage return pass; a character with code 1 is
// reported as U+0001.
void checkText(const QString &s)
{
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != 0x9 && u != 0xA && u != 0xD) || u == 0xFFFE || u == 0xFFFF)
            throw ESOAPError(QStringLiteral("Text contains the character U+%1, which XML cannot carry")
                                 .arg(int(u), 4, 16, QLatin1Char('0')));
    }
}

// ================================================================= writer

class Writer {
public:
    // encoded chooses between the two message styles: encoded ones put xsi:type on their values
    // and leave members unqualified, literal ones qualify members and add a type only where a
    // receiver could not tell it.
    explicit Writer(bool encoded) : encoded(encoded) {}

    // The namespaces are declared before the Envelope element starts so that they land on it and
    // hold for the whole message. The encoding style is an attribute of Body, so it must follow
    // that start tag directly.
    void startEnvelope()
    {
        w.writeStartDocument();
        w.writeNamespace(kSoapEnv, QStringLiteral("SOAP-ENV"));
        w.writeNamespace(kXsd, QStringLiteral("xsd"));
        w.writeNamespace(kXsi, QStringLiteral("xsi"));
        if (encoded)
            w.writeNamespace(kSoapEnc, QStringLiteral("SOAP-ENC"));
        w.writeStartElement(kSoapEnv, QStringLiteral("Envelope"));
        w.writeStartElement(kSoapEnv, QStringLiteral("Body"));
        if (encoded)
            w.writeAttribute(kSoapEnv, QStringLiteral("encodingStyle"), kSoapEnc);
    }

    // Closes Body and Envelope only. The caller must already have closed the operation element, or
    // the end tags would pair up wrongly.
    void endEnvelope()
    {
        w.writeEndElement();
        w.writeEndElement();
        w.writeEndDocument();
    }

    void start(const QString &ns, const QString &name)
    {
        if (ns.isEmpty())
            w.writeStartElement(name);
        else
            w.writeStartElement(ns, name);
    }

    void nil(const QString &ns, const QString &name)
    {
        start(ns, name);
        w.writeAttribute(kXsi, QStringLiteral("nil"), QStringLiteral("true"));
        w.writeEndElement();
    }

    QString prefixFor(const QString &ns)
    {
        if (ns == kXsd)
            return QStringLiteral("xsd");
        if (ns == kSoapEnc)
            return QStringLiteral("SOAP-ENC");
        // operator[] inserts the namespace before size() is taken, so the first unknown namespace
        // becomes NS1 and the second NS2. A namespace keeps its prefix for the whole message.
        QString &p = prefixes[ns];
        if (p.isEmpty())
            p = QStringLiteral("NS%1").arg(prefixes.size());
        return p;
    }

    // xsi:type on the current element; declares the type's namespace on it where needed.
    void xsiType(const QString &ns, const QString &name)
    {
        // The prefix is used inside an attribute's value, where the XML writer cannot notice it,
        // so it has to be declared by hand. A generated prefix is declared again on each element
        // that uses it, because an earlier declaration may sit on a sibling and be out of scope
        // here.
        const QString p = prefixFor(ns);
        // The envelope declares xsd always and SOAP-ENC only for encoded messages.
        if (p.startsWith(QLatin1String("NS")) || (!encoded && ns == kSoapEnc))
            w.writeNamespace(ns, p);
        w.writeAttribute(kXsi, QStringLiteral("type"), p + QLatin1Char(':') + name);
    }

    void xsiTypeOf(const TTypeInfo *t)
    {
        QString ns, name;
        typeURI(t, ns, name);
        xsiType(ns, name);
    }

    void text(const QString &s)
    {
        checkText(s);
        if (!s.isEmpty())
            w.writeCharacters(s);
    }

    // Pairs with the --depth at the end of contract(), array() and variant(). An object that
    // reaches itself through its members would otherwise recurse until the stack ran out. A throw
    // skips the decrement, which does not matter because the Writer is dropped with the message.
    void enter()
    {
        if (++depth > maxDepth)
            throw ESOAPError(QStringLiteral("Object graph is nested deeper than %1 levels").arg(maxDepth));
    }

    // Encoded arrays name their items "item"; literal ones use the XML name of the item type.
    // array() asks for this only when the member has no registered item name.
    QString defaultItemName(const TTypeInfo *item)
    {
        if (encoded)
            return QStringLiteral("item");
        QString ns, name;
        typeURI(item, ns, name);
        return name;
    }

    // Writes one value as an element. For object kinds the slot holds a pointer that may be null;
    // for the others it holds the value itself, which is always written.
    void value(const QString &ns, const QString &name, const TTypeInfo *t, const void *slot, unsigned flags,
               const QString &itemName = QString())
    {
        const bool nillable = flags & mfNillable;
        switch (t->Kind) {
        case TypeKind::DateTime:
        case TypeKind::Decimal:
        case TypeKind::Contract: {
            const TRemotable *obj = t->Load(slot);
            // A null object is written as a nil element if the member is nillable or the message
            // encoded. Otherwise the element is left out altogether, which a reader sees as an
            // absent member.
            if (!obj) {
                if (nillable || encoded)
                    nil(ns, name);
                return;
            }
            // contract() writes its own start tag, since it must look at the object's real class
            // before it can choose the type attribute.
            if (t->Kind == TypeKind::Contract) {
                contract(ns, name, t, obj);
                return;
            }
            start(ns, name);
            if (encoded)
                xsiTypeOf(t);
            text(scalarText(t, slot));
            w.writeEndElement();
            return;
        }
        case TypeKind::AnyType: {
            const QVariant &v = *static_cast<const QVariant *>(slot);
            if (!v.isValid() || v.isNull()) {
                if (nillable || encoded)
                    nil(ns, name);
                return;
            }
            variant(ns, name, v);
            return;
        }
        // The document's own root element goes into the message, so ns and name count only for a
        // null one. Unlike objects, a null document that is not nillable is left out of encoded
        // messages too.
        case TypeKind::XmlDocument: {
            const IXMLDocument &doc = *static_cast<const IXMLDocument *>(slot);
            if (!doc) {
                if (nillable)
                    nil(ns, name);
                return;
            }
            fragment(doc->XML());
            return;
        }
        case TypeKind::Array:
            array(ns, name, t, slot, nillable, itemName);
            return;
        default:
            start(ns, name);
            if (encoded)
                xsiTypeOf(t);
            text(scalarText(t, slot));
            w.writeEndElement();
            return;
        }
    }

    void contract(const QString &ns, const QString &name, const TTypeInfo *declared, const TRemotable *obj)
    {
        enter();
        // The object's real class decides which members are written, so a derived object in a slot
        // of its base type keeps its extra members.
        const TTypeInfo *actual = obj->ClassInfo();
        const TypeCache &tc = typeCache(actual);
        if (!tc.registered)
            throw ESOAPError(QStringLiteral("Class %1 is not registered").arg(QLatin1String(actual->Name)));
        QString childNs = tc.ns;
        const QString &xmlName = tc.xmlName;
        start(ns, name);
        if (encoded) {
            xsiType(childNs, xmlName);
            childNs.clear();  // members of encoded structures are unqualified
        } else {
            // A literal message names the type only if the object's class differs from the
            // declared one in its XML name or namespace. Reader::contract() needs that attribute
            // to build the derived class again.
            if (actual != declared) {
                QString dns, dname;
                typeURI(declared, dns, dname);
                if (dns != childNs || dname != xmlName)
                    xsiType(childNs, xmlName);
            }
            // Members are written in the namespace of the type, which may differ from that of the
            // element holding it. Declaring it on the parent puts it in scope for the members.
            if (childNs != ns && !childNs.isEmpty())
                w.writeNamespace(childNs);
        }
        // The member accessors take a non-const pointer; the object is only read here.
        auto *self = const_cast<TRemotable *>(obj);
        for (size_t i = 0; i < tc.members.size(); ++i) {
            const TMemberInfo *m = tc.members[i];
            // A member with a Specified flag is written only when the flag is set, so "not given"
            // stays distinct from a zero or false value. Members without such a flag go straight
            // to value().
            if (m->Specified && !*m->Specified(self))
                continue;
            value(childNs, tc.names[i], m->Type, m->Field(self), m->Flags, tc.itemNames[i]);
        }
        w.writeEndElement();
        --depth;
    }

    void array(const QString &ns, const QString &name, const TTypeInfo *t, const void *slot, bool nillable,
               const QString &itemName)
    {
        const int n = t->ArrayLength(slot);
        // An empty nillable array in a literal message becomes a nil element. In encoded messages
        // it stays an array of size 0, and without the nillable flag it is an element with no
        // items. Reader::value() gives length 0 for each of these.
        if (n == 0 && nillable && !encoded) {
            nil(ns, name);
            return;
        }
        if (t->Item->Kind == TypeKind::UnsignedByte) {
            // Byte arrays (stream bodies, files) travel as base64 text.
            QByteArray bytes;
            bytes.resize(n);
            void *a = const_cast<void *>(slot);
            // The bytes are gathered through the item accessor because the array's storage is
            // known only to its type description. Bytes 1, 2, 3 go out as "AQID".
            for (int i = 0; i < n; ++i)
                bytes[i] = char(*static_cast<const quint8 *>(t->ArrayItem(a, i)));
            start(ns, name);
            if (encoded)
                xsiType(kXsd, QStringLiteral("base64Binary"));
            w.writeCharacters(QString::fromLatin1(bytes.toBase64()));
            w.writeEndElement();
            return;
        }
        enter();
        start(ns, name);
        QString itemNs;
        if (encoded) {
            QString ins, iname;
            typeURI(t->Item, ins, iname);
            // Variant items are announced in the XML Schema namespace, whatever the registry
            // answered.
            if (t->Item->Kind == TypeKind::AnyType)
                ins = kXsd;
            xsiType(kSoapEnc, QStringLiteral("Array"));
            const QString p = prefixFor(ins);
            // As in xsiType(), the prefix appears only inside an attribute value, so a generated
            // one must be declared on this element first.
            if (p.startsWith(QLatin1String("NS")))
                w.writeNamespace(ins, p);
            // With prefix xsd, item type int and three items this writes "xsd:int[3]".
            w.writeAttribute(kSoapEnc, QStringLiteral("arrayType"), QStringLiteral("%1:%2[%3]").arg(p, iname).arg(n));
        } else {
            QString aname;
            // Items take the namespace registered for the array type; without one they share the
            // namespace of the array element.
            if (!RemClassRegistry().ClassToURI(t, itemNs, aname) || itemNs.isEmpty())
                itemNs = ns;
            if (itemNs != ns)
                w.writeNamespace(itemNs);
        }
        const QString item = itemName.isEmpty() ? defaultItemName(t->Item) : itemName;
        void *a = const_cast<void *>(slot);
        // Object items are marked nillable so that a null entry is written as a nil element
        // instead of being dropped. Dropping it would shift the later items: with the mark, a,
        // null, b still reads back as three entries.
        const unsigned itemFlags = IsObjectKind(t->Item->Kind) ? unsigned(mfNillable) : 0u;
        for (int i = 0; i < n; ++i)
            value(itemNs, item, t->Item, t->ArrayItem(a, i), itemFlags);
        w.writeEndElement();
        --depth;
    }

    // The receiver has no declared type to go by, so xsi:type is written in literal messages as
    // well. Callers deal with invalid and null variants beforehand.
    void variant(const QString &ns, const QString &name, const QVariant &v)
    {
        enter();
        start(ns, name);
        switch (v.typeId()) {
        case QMetaType::Bool:
            xsiType(kXsd, QStringLiteral("boolean"));
            text(v.toBool() ? QStringLiteral("true") : QStringLiteral("false"));
            break;
        case QMetaType::Int:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
            xsiType(kXsd, QStringLiteral("int"));
            text(QString::number(v.toInt()));
            break;
        // Unsigned int goes out as long because its upper half does not fit a signed 32-bit int:
        // 4294967295 needs the wider type.
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Long:
        case QMetaType::ULong:
            xsiType(kXsd, QStringLiteral("long"));
            text(QString::number(v.toLongLong()));
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            xsiType(kXsd, QStringLiteral("double"));
            text(doubleText(v.toDouble()));
            break;
        case QMetaType::QByteArray:
            xsiType(kXsd, QStringLiteral("base64Binary"));
            // Written without checkText(), as base64 uses only letters, digits, plus, slash and
            // equals signs.
            w.writeCharacters(QString::fromLatin1(v.toByteArray().toBase64()));
            break;
        case QMetaType::QDateTime:
            xsiType(kXsd, QStringLiteral("dateTime"));
            text(TXSDateTime(v.toDateTime()).NativeToXS());
            break;
        case QMetaType::QVariantList: {
            const QVariantList list = v.toList();
            xsiType(kSoapEnc, QStringLiteral("Array"));
            w.writeAttribute(kSoapEnc, QStringLiteral("arrayType"), QStringLiteral("xsd:anyType[%1]").arg(list.size()));
            // Null entries become nil items so that the number of items matches the size announced
            // in arrayType. Nested lists recurse through variant() and count towards the depth
            // limit.
            for (const QVariant &item : list) {
                if (!item.isValid() || item.isNull())
                    nil(QString(), QStringLiteral("item"));
                else
                    variant(QString(), QStringLiteral("item"), item);
            }
            break;
        }
        default:
            // Any other type goes out as a string if it can be converted to one; the rest are
            // refused instead of being sent as empty text.
            if (!v.canConvert<QString>())
                throw ESOAPError(QStringLiteral("A value of type %1 cannot be sent as anyType").arg(QLatin1String(v.typeName())));
            xsiType(kXsd, QStringLiteral("string"));
            text(v.toString());
        }
        w.writeEndElement();
        --depth;
    }

    // An XML fragment copied as it stands (element references such as a dataset's schema).
    void fragment(const QString &xml)
    {
        // The text is parsed and written again event by event, not pasted in, so a fragment that
        // is not well-formed raises an error instead of breaking the message around it.
        QXmlStreamReader r(xml);
        int level = 0;
        while (!r.atEnd()) {
            switch (r.readNext()) {
            // A DTD cannot stand inside another document, and an unresolved entity would have no
            // meaning there. Tree::parse() refuses both on the way in as well.
            case QXmlStreamReader::DTD:
            case QXmlStreamReader::EntityReference:
                throw ESOAPError(QStringLiteral("XML document member contains a DTD or entity reference"));
            case QXmlStreamReader::StartElement:
                // level counts from the fragment's own root, apart from the depth of the objects
                // around it.
                if (++level > maxDepth)
                    throw ESOAPError(QStringLiteral("XML document member is nested too deeply"));
                // Declarations made while the parent's start tag is open would land on the parent.
                if (!r.namespaceDeclarations().isEmpty())
                    w.writeCharacters(QString());
                for (const auto &d : r.namespaceDeclarations()) {
                    if (d.prefix().isEmpty())
                        w.writeDefaultNamespace(d.namespaceUri().toString());
                    else
                        w.writeNamespace(d.namespaceUri().toString(), d.prefix().toString());
                }
                w.writeStartElement(r.namespaceUri().toString(), r.name().toString());
                for (const auto &a : r.attributes())
                    w.writeAttribute(a.namespaceUri().toString(), a.name().toString(), a.value().toString());
                break;
            case QXmlStreamReader::EndElement:
                --level;
                w.writeEndElement();
                break;
            case QXmlStreamReader::Characters:
                w.writeCharacters(r.text().toString());
                break;
            // Comments, processing instructions and the XML declaration are dropped; a declaration
            // in the middle of a message would not be well-formed.
            default:
                break;
            }
        }
        // A parse error ends the loop through atEnd(), so it shows only here. What was already
        // written is discarded with the Writer when this throws.
        if (r.hasError())
            throw ESOAPError(QStringLiteral("XML document member is not well-formed: %1").arg(r.errorString()));
    }

    // The entry points also use it directly, to close the operation element and to frame a single
    // element as a document.
    XmlOut w;
    bool encoded;
    int depth = 0;
    int maxDepth = 256;
    QHash<QString, QString> prefixes;
};

// An interface that is not document style is treated as encoded; there is no third case.
bool isEncoded(const TCall &call)
{
    return !call.Entry->IsDocument();
}

// A parameter without registered information gets no flags. In a literal message a null object
// passed for it is then left out instead of being sent as nil.
unsigned paramFlags(const TCall &call, const TParamDesc &p)
{
    const auto *info = call.Entry->ParamInfo(QLatin1String(call.Method->Name), QLatin1String(p.Name));
    return info ? info->Flags : 0u;
}

// Must come first in each entry point that takes a call: isEncoded() and the parameter loops use
// Entry and Method without looking.
void checkCall(const TCall &call)
{
    if (!call.Entry || !call.Method)
        throw ESOAPError(QStringLiteral("Call has no interface or operation"));
}

// ================================================================= reader

struct XNode {
    QString ns;
    QString name;
    // The element's own text only, with its pieces joined; text inside child elements belongs to
    // their nodes.
    QString text;
    // Links are indexes into Tree::nodes, with -1 for none. Pointers would break, since the vector
    // moves its nodes when it grows.
    int parent = -1;
    int first = -1;
    // Kept so that a new child is appended in one step, without walking its siblings.
    int last = -1;
    int next = -1;
    QXmlStreamAttributes attrs;
    QXmlStreamNamespaceDeclarations decls;
};

// Holds a parsed message as a flat list of nodes in document order. Node 0 is the root, and a
// parent's index is smaller than those of its children.
class Tree {
public:
    std::vector<XNode> nodes;

    void parse(const QByteArray &bytes, const TReaderLimits &lim)
    {
        // Checked before parsing, so an oversized message costs no parsing work or node memory.
        if (bytes.size() > lim.MaxBytes)
            throw ESOAPError(QStringLiteral("Message of %1 bytes exceeds the limit of %2 bytes").arg(bytes.size()).arg(lim.MaxBytes));
        if (XmlIn::CanRead(bytes))
            parseUtf8(bytes, lim);
        else
            parseOther(bytes, lim);
    }

    // UTF-8 messages (nearly all of them) go through the message parser.
    void parseUtf8(const QByteArray &bytes, const TReaderLimits &lim)
    {
        struct Builder : XmlInHandler {
            Tree &t;
            // The innermost open element, or -1 outside the root. A start tag moves it to the new
            // node, an end tag back to that node's parent.
            int current = -1;
            explicit Builder(Tree &t) : t(t) {}
            void startElement(const QString &ns, const QString &name, QXmlStreamAttributes &&attrs,
                              QXmlStreamNamespaceDeclarations &&decls) override
            {
                const int idx = int(t.nodes.size());
                t.nodes.emplace_back();
                XNode &n = t.nodes.back();
                n.ns = ns;
                n.name = name;
                n.parent = current;
                if (!attrs.isEmpty())
                    n.attrs = std::move(attrs);
                if (!decls.isEmpty())
                    n.decls = std::move(decls);
                // Appends the new node to its parent's chain. If node 0 gets children 1 and 4, its
                // first is 1, the next of node 1 is 4, and its last is 4; nodes 2 and 3 lie inside
                // node 1.
                if (current >= 0) {
                    XNode &p = t.nodes[size_t(current)];
                    if (p.last >= 0)
                        t.nodes[size_t(p.last)].next = idx;
                    else
                        p.first = idx;
                    p.last = idx;
                }
                current = idx;
            }
            void endElement() override { current = t.nodes[size_t(current)].parent; }
            // Text may arrive in several pieces, so it is added to what is there.
            void characters(const QString &text) override { t.nodes[size_t(current)].text += text; }
        } builder(*this);
        // Guesses one element for each 40 bytes, so that the vector seldom has to move its nodes:
        // 4000 bytes reserve 108 places. A wrong guess costs only time or memory.
        nodes.reserve(size_t(bytes.size() / 40 + 8));
        try {
            XmlIn(bytes, builder, lim.MaxDepth).Parse();
        } catch (const XmlInError &e) {
            // The reason is recognised by words in the parser's message, so the wording in XmlIn
            // and the strings here must change together. A message that matches none of them is
            // reported as not well-formed, with its line and column.
            if (e.message.contains(QLatin1String("document type")))
                throw ESOAPError(QStringLiteral("Message refused: it contains a document type declaration"));
            if (e.message.contains(QLatin1String("entity references")))
                throw ESOAPError(QStringLiteral("Message refused: it contains an entity reference"));
            if (e.message.contains(QLatin1String("nested too deeply")))
                throw ESOAPError(QStringLiteral("Message refused: elements nested deeper than %1 levels").arg(lim.MaxDepth));
            throw ESOAPError(QStringLiteral("Message is not well-formed XML (line %1, column %2): %3").arg(e.line).arg(e.column).arg(e.message));
        }
    }

    // Messages in other encodings go through Qt's general parser.
    void parseOther(const QByteArray &bytes, const TReaderLimits &lim)
    {
        // Builds the same nodes and links as the Builder in parseUtf8(), so the Reader cannot tell
        // which parser ran. A change to how nodes are linked has to be made in both.
        QXmlStreamReader r(bytes);
        nodes.reserve(size_t(bytes.size() / 40 + 8));
        int current = -1;
        int depth = 0;
        // Neighbouring elements mostly share a namespace, so its string is converted again only
        // when it changes.
        QString lastNs;
        std::vector<QString> names(256);
        while (!r.atEnd()) {
            switch (r.readNext()) {
            case QXmlStreamReader::DTD:
                throw ESOAPError(QStringLiteral("Message refused: it contains a document type declaration"));
            case QXmlStreamReader::EntityReference:
                throw ESOAPError(QStringLiteral("Message refused: it contains an entity reference"));
            case QXmlStreamReader::StartElement: {
                if (++depth > lim.MaxDepth)
                    throw ESOAPError(QStringLiteral("Message refused: elements nested deeper than %1 levels").arg(lim.MaxDepth));
                if (current < 0 && !nodes.empty())
                    throw ESOAPError(QStringLiteral("Message has more than one root element"));
                const int idx = int(nodes.size());
                nodes.emplace_back();
                XNode &n = nodes.back();
                const QStringView nsv = r.namespaceUri();
                if (nsv != lastNs)
                    lastNs = nsv.toString();
                n.ns = lastNs;
                // Element names repeat all through a message: share one string per name.
                const QStringView nv = r.name();
                // The name's hash picks one of 256 places. Two names that fall on the same place
                // replace each other there, which loses some sharing but leaves the names right.
                QString &slotName = names[qHash(nv) & 255];
                if (slotName != nv)
                    slotName = nv.toString();
                n.name = slotName;
                n.parent = current;
                const QXmlStreamAttributes attrs = r.attributes();
                if (!attrs.isEmpty())
                    n.attrs = attrs;
                if (!r.namespaceDeclarations().isEmpty())
                    n.decls = r.namespaceDeclarations();
                if (current >= 0) {
                    XNode &p = nodes[size_t(current)];
                    if (p.last >= 0)
                        nodes[size_t(p.last)].next = idx;
                    else
                        p.first = idx;
                    p.last = idx;
                }
                current = idx;
                break;
            }
            case QXmlStreamReader::EndElement:
                --depth;
                current = nodes[size_t(current)].parent;
                break;
            // Text outside the root, such as a line break after it, has no node to go to and is
            // ignored.
            case QXmlStreamReader::Characters:
                if (current >= 0)
                    nodes[size_t(current)].text += r.text();
                break;
            default:
                break;
            }
        }
        if (r.hasError())
            throw ESOAPError(QStringLiteral("Message is not well-formed XML (line %1, column %2): %3")
                                 .arg(r.lineNumber()).arg(r.columnNumber()).arg(r.errorString()));
        // The callers read node 0 without asking whether it exists.
        if (nodes.empty())
            throw ESOAPError(QStringLiteral("Message is empty"));
    }

    const XNode &at(int i) const { return nodes[size_t(i)]; }

    // A missing attribute gives a null string, which callers treat the same as an empty one.
    QString attr(int n, const QString &ns, const QString &name) const
    {
        const XNode &x = at(n);
        for (const auto &a : x.attrs)
            if (a.name() == name && a.namespaceUri() == ns)
                return a.value().toString();
        return QString();
    }

    // For id and href, which are matched whatever namespace the sender gave them. The first match
    // counts.
    QString attrAnyNs(int n, const QString &name) const
    {
        for (const auto &a : at(n).attrs)
            if (a.name() == name)
                return a.value().toString();
        return QString();
    }

    bool isNil(int n) const
    {
        if (at(n).attrs.isEmpty())
            return false;
        const QString v = attr(n, kXsi, QStringLiteral("nil")).trimmed();
        return v == QLatin1String("true") || v == QLatin1String("1");
    }

    // Walks outwards from the element, so the nearest declaration wins, as XML scoping demands. An
    // empty prefix finds the default namespace; an undeclared one gives an empty string.
    QString resolvePrefix(int n, const QString &prefix) const
    {
        for (int i = n; i >= 0; i = at(i).parent)
            for (const auto &d : at(i).decls)
                if (d.prefix() == prefix)
                    return d.namespaceUri().toString();
        return QString();
    }

    // xsi:type of an element as (namespace, local name); false when absent.
    bool xsiType(int n, QString &ns, QString &local) const
    {
        if (at(n).attrs.isEmpty())
            return false;
        const QString raw = attr(n, kXsi, QStringLiteral("type")).trimmed();
        if (raw.isEmpty())
            return false;
        // The value is a prefixed name: "xsd:int" gives the local name "int" and the namespace
        // that xsd stands for at this element. Without a colon the default namespace applies.
        const int colon = raw.indexOf(QLatin1Char(':'));
        local = colon < 0 ? raw : raw.mid(colon + 1);
        ns = resolvePrefix(n, colon < 0 ? QString() : raw.left(colon));
        return true;
    }

    // Compares local names only, so peers that qualify their elements differently are still
    // understood. Of several children with the same name the first is returned.
    int child(int n, const QString &name) const
    {
        for (int c = at(n).first; c >= 0; c = at(c).next)
            if (at(c).name == name)
                return c;
        return -1;
    }

    // The element with its subtree as a document of its own: the declarations in scope that the
    // element does not make itself are added to its own, so each prefix is declared once.
    QString serialize(int n) const
    {
        QString out;
        QXmlStreamWriter w(&out);
        QMap<QString, QString> scope;  // prefix -> uri, nearest wins; in prefix order, so the text is stable
        // Goes from the parent outwards and keeps the first declaration found for each prefix,
        // which is the nearest one.
        for (int i = at(n).parent; i >= 0; i = at(i).parent)
            for (const auto &d : at(i).decls)
                if (!scope.contains(d.prefix().toString()))
                    scope.insert(d.prefix().toString(), d.namespaceUri().toString());
        for (const auto &d : at(n).decls)
            scope.remove(d.prefix().toString());  // written with the element below
        for (auto it = scope.constBegin(); it != scope.constEnd(); ++it) {
            if (it.key().isEmpty())
                w.writeDefaultNamespace(it.value());
            else
                w.writeNamespace(it.value(), it.key());
        }
        write(w, n);
        return out;
    }

private:
    void write(QXmlStreamWriter &w, int n) const
    {
        const XNode &x = at(n);
        // Declarations made while the parent's start tag is open would land on the parent.
        if (!x.decls.isEmpty())
            w.writeCharacters(QString());
        for (const auto &d : x.decls) {
            if (d.prefix().isEmpty())
                w.writeDefaultNamespace(d.namespaceUri().toString());
            else
                w.writeNamespace(d.namespaceUri().toString(), d.prefix().toString());
        }
        w.writeStartElement(x.ns, x.name);
        for (const auto &a : x.attrs)
            w.writeAttribute(a);
        // A leaf keeps its text exactly, blanks included. With children, text that is only blanks
        // (indentation) is dropped, and other text is written in one piece before them, since
        // nodes do not record where it stood.
        if (x.first < 0) {
            w.writeCharacters(x.text);
        } else {
            if (!x.text.trimmed().isEmpty())
                w.writeCharacters(x.text);
            for (int c = x.first; c >= 0; c = at(c).next)
                write(w, c);
        }
        w.writeEndElement();
    }
};

// Accepts the four spellings of XML Schema, with blanks around them. On any other text it returns
// false and leaves out unset, so callers must test the result before using it.
bool parseBool(const QString &s, bool &out)
{
    const QString t = s.trimmed();
    if (t == QLatin1String("true") || t == QLatin1String("1")) { out = true; return true; }
    if (t == QLatin1String("false") || t == QLatin1String("0")) { out = false; return true; }
    return false;
}

class Reader {
public:
    // The budgets are the configured limits or figures from the message itself, whichever is
    // larger: its node count, and twice its size in bytes. A message of 1,000 bytes may thus build
    // at least 2,000 bytes of text. The Reader keeps a reference to the tree, which must outlive
    // it.
    Reader(const Tree &t, const TReaderLimits &lim, qint64 messageBytes)
        : t(t), lim(lim), maxValues(qMax(lim.MaxValues, qint64(t.nodes.size()))),
          maxValueBytes(qMax(lim.MaxValueBytes, 2 * messageBytes))
    {
    }

    // Counts values built (one, or a shared value's whole size) and the bytes of text they hold
    // against the message's budget.
    void spend(qsizetype chars, qint64 count = 1)
    {
        values += count;
        if (values > maxValues)
            throw ESOAPError(QStringLiteral("Message refused: it makes the reader build more than %1 values").arg(maxValues));
        // QString stores two bytes for each UTF-16 unit, so 10 characters count as 20 bytes.
        valueBytes += 2 * qint64(chars);
        if (valueBytes > maxValueBytes)
            throw ESOAPError(QStringLiteral("Message refused: it makes the reader build more than %1 bytes of values").arg(maxValueBytes));
    }

    [[noreturn]] void bad(int n, const QString &what, const QString &value) const
    {
        // Only the first 64 characters are quoted, so a huge value does not end up whole in the
        // error text.
        throw ESOAPError(QStringLiteral("Element '%1' holds '%2', which is not a valid %3")
                             .arg(t.at(n).name, value.left(64), what));
    }

    // Follows local references of the form #id to the element that holds the value. Seven in a row
    // still resolve; an eighth throws, which also ends a circle of references. An href that does
    // not begin with # is left alone and the element is read as it stands.
    int deref(int n)
    {
        for (int hops = 0; hops < 8; ++hops) {
            if (t.at(n).attrs.isEmpty())
                return n;
            const QString href = t.attrAnyNs(n, QStringLiteral("href"));
            if (!href.startsWith(QLatin1Char('#')))
                return n;
            // ids is filled only by collectIds(). The entry points for a plain element do not call
            // it, so a reference in such a message ends up in the error below.
            const auto it = ids.constFind(href.mid(1));
            if (it == ids.constEnd())
                throw ESOAPError(QStringLiteral("Reference '%1' points at no element").arg(href));
            n = *it;
        }
        throw ESOAPError(QStringLiteral("References chain too long"));
    }

    // The parser's limit on nested elements is not enough here: a reference may lead back to an
    // element that encloses it, and then the values nest without end although the elements do not.
    void enter()
    {
        if (++depth > lim.MaxDepth)
            throw ESOAPError(QStringLiteral("Message refused: values nested deeper than %1 levels").arg(lim.MaxDepth));
    }

    // Reads one element into a slot of the given type. Objects and array items already in the slot
    // are freed first, so an element that occurs twice replaces the earlier value without leaking
    // it.
    void value(int node, const TTypeInfo *type, void *slot)
    {
        const int n = deref(node);
        const XNode &x = t.at(n);
        const bool nil = t.isNil(n);
        // Variants and XML documents count themselves further down. An element with children
        // counts as one value without text, since its own text is usually only indentation.
        if (type->Kind != TypeKind::AnyType && type->Kind != TypeKind::XmlDocument)
            spend(x.first < 0 ? x.text.size() : 0);
        switch (type->Kind) {
        case TypeKind::String:
            *static_cast<QString *>(slot) = nil ? QString() : x.text;
            return;
        case TypeKind::Int:
        case TypeKind::Long:
        case TypeKind::Short:
        case TypeKind::UnsignedByte: {
            // Nil leaves numbers, booleans and enumerations as they were, because these have no
            // null state; strings, objects and arrays are emptied instead.
            if (nil)
                return;
            bool ok = false;
            // Parsed as 64 bits first and then held against the range of the target type. "300"
            // for an unsigned byte is therefore an error, where a plain cast would have stored 44.
            const qint64 v = x.text.trimmed().toLongLong(&ok);
            qint64 lo = std::numeric_limits<qint64>::min(), hi = std::numeric_limits<qint64>::max();
            if (type->Kind == TypeKind::Int) { lo = std::numeric_limits<qint32>::min(); hi = std::numeric_limits<qint32>::max(); }
            if (type->Kind == TypeKind::Short) { lo = -32768; hi = 32767; }
            if (type->Kind == TypeKind::UnsignedByte) { lo = 0; hi = 255; }
            if (!ok || v < lo || v > hi)
                bad(n, QLatin1String(type->Name), x.text);
            switch (type->Kind) {
            case TypeKind::Int: *static_cast<qint32 *>(slot) = qint32(v); break;
            case TypeKind::Long: *static_cast<qint64 *>(slot) = v; break;
            case TypeKind::Short: *static_cast<qint16 *>(slot) = qint16(v); break;
            default: *static_cast<quint8 *>(slot) = quint8(v); break;
            }
            return;
        }
        case TypeKind::Double: {
            if (nil)
                return;
            const QString s = x.text.trimmed();
            double d;
            bool ok = true;
            // XML Schema's names for the special values are tested by hand. The rest is read in
            // the C locale, so the decimal separator is a point whatever the user's locale.
            if (s == QLatin1String("INF")) d = std::numeric_limits<double>::infinity();
            else if (s == QLatin1String("-INF")) d = -std::numeric_limits<double>::infinity();
            else if (s == QLatin1String("NaN")) d = std::numeric_limits<double>::quiet_NaN();
            else d = QLocale::c().toDouble(s, &ok);
            if (!ok)
                bad(n, QStringLiteral("double"), x.text);
            *static_cast<double *>(slot) = d;
            return;
        }
        case TypeKind::Boolean: {
            if (nil)
                return;
            bool b;
            if (!parseBool(x.text, b))
                bad(n, QStringLiteral("boolean"), x.text);
            *static_cast<bool *>(slot) = b;
            return;
        }
        case TypeKind::Enumeration: {
            if (nil)
                return;
            const QString s = x.text.trimmed();
            const QByteArray u = s.toUtf8();
            // The comparison is exact, including case, and what is stored is the position in the
            // name table, which scalarText() uses to write it.
            for (int i = 0; i < type->EnumCount; ++i)
                if (u == type->EnumNames[i]) {
                    setEnumValue(slot, i);
                    return;
                }
            bad(n, QStringLiteral("member of %1").arg(QLatin1String(type->Name)), s);
        }
        case TypeKind::DateTime:
        case TypeKind::Decimal: {
            // Freed before the nil test, so a nil element leaves a null pointer in the slot.
            freeObject(type, slot);
            if (nil)
                return;
            // The object goes into the slot before its text is parsed. If the text is refused, the
            // slot already owns the object and the caller's cleanup frees it.
            TRemotable *o = type->Create();
            type->Store(slot, o);
            if (type->Kind == TypeKind::DateTime)
                static_cast<TXSDateTime *>(o)->SetXSText(x.text);
            else
                static_cast<TXSDecimal *>(o)->SetXSText(x.text);
            return;
        }
        // Passes the original node, not the resolved one: variant() must see the reference itself
        // to share the value.
        case TypeKind::AnyType:
            *static_cast<QVariant *>(slot) = variant(node);
            return;
        case TypeKind::XmlDocument: {
            if (nil) {
                spend(0);
                *static_cast<IXMLDocument *>(slot) = IXMLDocument();
                return;
            }
            // Prefixes declared further out in the message are copied into the text, so it can be
            // parsed on its own later.
            const QString xml = t.serialize(n);
            spend(xml.size());
            *static_cast<IXMLDocument *>(slot) = std::make_shared<TXMLDocument>(xml);
            return;
        }
        case TypeKind::Contract:
            freeObject(type, slot);
            if (!nil)
                contract(n, type, slot);
            return;
        case TypeKind::Array:
            freeArray(type, slot);
            if (!nil)
                array(n, type, slot);
            return;
        }
    }

    // The slot is cleared before the object is deleted, so it does not point at a dead object even
    // for a moment.
    static void freeObject(const TTypeInfo *type, void *slot)
    {
        if (TRemotable *old = type->Load(slot)) {
            type->Store(slot, nullptr);
            delete old;
        }
    }

    static void freeArray(const TTypeInfo *type, void *slot)
    {
        // Object items are freed before the length is set to 0, as they could not be reached
        // through the array afterwards.
        if (IsObjectKind(type->Item->Kind))
            for (int i = 0, n = type->ArrayLength(slot); i < n; ++i)
                freeObject(type->Item, type->ArrayItem(slot, i));
        type->ArraySetLength(slot, 0);
    }

    void contract(int n, const TTypeInfo *declared, void *slot)
    {
        enter();
        const TTypeInfo *actual = declared;
        QString tns, tname;
        if (t.xsiType(n, tns, tname)) {
            const TTypeInfo *found = RemClassRegistry().URIToClass(tname, tns);
            // The type named in the message is used only if it is registered and derives from the
            // declared one. Otherwise the declared class is built, so the slot cannot receive an
            // object of an unrelated class.
            if (found && found != declared && InheritsFrom(found, declared))
                actual = found;
        }
        TRemotable *obj = actual->Create();
        declared->Store(slot, obj);  // owned by the slot from here, so a failure below frees it
        const TypeCache &tc = typeCache(actual);
        const size_t count = tc.members.size();
        // Elements mostly arrive in member order, so each search starts just behind the last match
        // and wraps round. With members A, B, C, after A the next element B matches at once; a
        // second A after B takes two comparisons. A class without members does not enter the loop,
        // so nothing is divided by zero.
        size_t cursor = 0;
        for (int c = t.at(n).first; c >= 0; c = t.at(c).next) {
            const QString &cname = t.at(c).name;
            const TMemberInfo *m = nullptr;
            for (size_t k = 0; k < count; ++k) {
                const size_t i = (cursor + k) % count;
                if (cname == tc.names[i]) {
                    m = tc.members[i];
                    cursor = i + 1;
                    break;
                }
            }
            if (!m)
                continue;  // unknown elements are skipped
            value(c, m->Type, m->Field(obj));
            // Set even if the element was nil: the flag records that the member was present.
            if (m->Specified)
                *m->Specified(obj) = true;
        }
        --depth;
    }

    void array(int n, const TTypeInfo *type, void *slot)
    {
        if (type->Item->Kind == TypeKind::UnsignedByte) {
            // Strict decoding: a character outside the alphabet is an error and is not skipped, so
            // damaged data is not taken for shorter data.
            const auto bytes = QByteArray::fromBase64Encoding(t.at(n).text.trimmed().toLatin1(),
                                                              QByteArray::AbortOnBase64DecodingErrors);
            if (!bytes)
                bad(n, QStringLiteral("base64 value"), t.at(n).text);
            const QByteArray &data = *bytes;
            type->ArraySetLength(slot, int(data.size()));
            for (int i = 0; i < int(data.size()); ++i)
                *static_cast<quint8 *>(type->ArrayItem(slot, i)) = quint8(data.at(i));
            return;
        }
        enter();
        // The children are counted first and the length is set once, so that the items do not move
        // while they are being filled. Every child counts as an item, whatever its name.
        int count = 0;
        for (int c = t.at(n).first; c >= 0; c = t.at(c).next)
            ++count;
        type->ArraySetLength(slot, count);
        int i = 0;
        for (int c = t.at(n).first; c >= 0; c = t.at(c).next, ++i)
            value(c, type->Item, type->ArrayItem(slot, i));
        --depth;
    }

    QVariant variant(int node)
    {
        const int n = deref(node);
        if (n != node) {
            // A shared element is read once and its value shared by every reference; each
            // reference still counts the whole value, as whoever walks the result will.
            const auto it = shared.constFind(n);
            if (it != shared.constEnd()) {
                // spend() doubles the character count, hence the halving. A shared value that
                // counted 5 values and 200 bytes calls spend(100, 5) for each further reference,
                // which charges the same 200 bytes again.
                spend(it->bytes / 2, it->values);
                return it->value;
            }
            // The cost of the shared value is what the counters grew by while it was read, nested
            // values included. It is entered in the table only when complete, so a value that
            // refers to itself is not found there and runs into the depth limit.
            const qint64 values0 = values, bytes0 = valueBytes;
            const QVariant v = variantOf(n);
            shared.insert(n, {v, values - values0, valueBytes - bytes0});
            return v;
        }
        return variantOf(n);
    }

    QVariant variantOf(int n)
    {
        spend(t.at(n).first < 0 ? t.at(n).text.size() : 0);
        if (t.isNil(n))
            return QVariant();
        enter();
        const XNode &x = t.at(n);
        QString tns, tname;
        const bool typed = t.xsiType(n, tns, tname);
        QVariant out;
        // Children are enough to make a list, whatever the type says, so a structure becomes the
        // list of its members' values without their names. A typed Array without children gives an
        // empty list.
        if (tname == QLatin1String("Array") || x.first >= 0) {
            QVariantList list;
            for (int c = x.first; c >= 0; c = t.at(c).next)
                list.append(variant(c));
            out = list;
        } else if (!typed || tname == QLatin1String("string") || tname == QLatin1String("anyType")) {
            // Text without a type, or typed as string, is kept as it is, with its blanks; the
            // number types below trim it first.
            out = x.text;
        } else if (tname == QLatin1String("int") || tname == QLatin1String("short") || tname == QLatin1String("byte")
                   || tname == QLatin1String("unsignedShort") || tname == QLatin1String("unsignedByte")) {
            bool ok;
            const int v = x.text.trimmed().toInt(&ok);
            if (!ok) bad(n, tname, x.text);
            out = v;
        } else if (tname == QLatin1String("long") || tname == QLatin1String("unsignedInt") || tname == QLatin1String("integer")) {
            bool ok;
            // Text that does not fit 64 bits is refused, although "integer" has no upper limit in
            // XML Schema.
            const qlonglong v = x.text.trimmed().toLongLong(&ok);
            if (!ok) bad(n, tname, x.text);
            out = v;
        } else if (tname == QLatin1String("boolean")) {
            bool b;
            if (!parseBool(x.text, b)) bad(n, tname, x.text);
            out = b;
        } else if (tname == QLatin1String("double") || tname == QLatin1String("float")) {
            // Goes through value() so that INF, -INF and NaN are understood here too. The element
            // is counted a second time on this way.
            double d = 0;
            TTypeInfo const *dt = &TypeInfo_double;
            value(n, dt, &d);
            out = d;
        } else if (tname == QLatin1String("decimal")) {
            out = TXSDecimal(x.text).DecimalString();  // exact text, validated
        } else if (tname == QLatin1String("dateTime")) {
            TXSDateTime dt;
            dt.SetXSText(x.text);
            out = dt.AsDateTime();
        } else if (tname == QLatin1String("base64Binary")) {
            auto r = QByteArray::fromBase64Encoding(x.text.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
            if (!r) bad(n, tname, x.text);
            out = *r;
        } else {
            // An unknown type name is no error: the text is passed on unchanged.
            out = x.text;
        }
        --depth;
        return out;
    }

    const Tree &t;
    TReaderLimits lim;
    // Maps an id to its node; must be filled before the first value is read.
    QHash<QString, int> ids;
    struct Shared {
        QVariant value;
        qint64 values;  // what reading it counted
        qint64 bytes;
    };
    QHash<int, Shared> shared;  // values of referenced elements, by node
    int depth = 0;
    const qint64 maxValues;
    const qint64 maxValueBytes;
    qint64 values = 0;
    qint64 valueBytes = 0;
};

// Frees what a slot owns through pointers: objects, and the items of arrays. Other kinds are left
// as they are. The slot may be null, because a caller need not supply one for the result.
void release(const TTypeInfo *type, void *slot)
{
    if (!slot)
        return;
    if (IsObjectKind(type->Kind))
        Reader::freeObject(type, slot);
    else if (type->Kind == TypeKind::Array)
        Reader::freeArray(type, slot);
}

// Releases what a failed read left in the result and output slots.
void freeOutputs(const TCall &call)
{
    if (call.Method->Result)
        release(call.Method->Result, call.Result);
    // Input arguments belong to the caller and ReadResponse() does not write them, so they must
    // not be freed here.
    for (int i = 0; i < call.Method->ParamCount; ++i)
        if (call.Method->Params[i].Direction != ParamDirection::In)
            release(call.Method->Params[i].Type, call.Args[i]);
}

[[noreturn]] void throwFault(const Tree &t, int fault)
{
    auto childText = [&](const char *name) {
        const int c = t.child(fault, QLatin1String(name));
        return c < 0 ? QString() : t.at(c).text.trimmed();
    };
    QString detail;
    const int d = t.child(fault, QStringLiteral("detail"));
    if (d >= 0) {
        // Each child of the detail is serialized with the namespaces it needs, and the texts are
        // joined. With two children the result is thus two documents in a row, not one. A detail
        // without children gives its trimmed text.
        if (t.at(d).first >= 0)
            for (int c = t.at(d).first; c >= 0; c = t.at(c).next)
                detail += t.serialize(c);
        else
            detail = t.at(d).text.trimmed();
    }
    QString code = childText("faultcode");
    const QString str = childText("faultstring");
    // Either the code or the string is enough for a regular fault; with neither there is nothing
    // to report to the caller.
    if (code.isEmpty() && str.isEmpty())
        throw ESOAPError(QStringLiteral("Malformed SOAP Fault: no fault code or fault string"));
    throw ERemotableException(code, str, childText("faultactor"), detail);
}

// Envelope -> Body -> first element of the body.
int bodyContent(const Tree &t, int &body)
{
    // Only local names are compared, here and for Body and Fault, so the namespace of the envelope
    // does not matter. Headers are passed over.
    if (t.at(0).name != QLatin1String("Envelope"))
        throw ESOAPError(QStringLiteral("Response is not a SOAP envelope (root element '%1')").arg(t.at(0).name));
    body = t.child(0, QStringLiteral("Body"));
    if (body < 0)
        throw ESOAPError(QStringLiteral("SOAP envelope has no Body"));
    const int first = t.at(body).first;
    if (first < 0)
        throw ESOAPError(QStringLiteral("SOAP Body is empty"));
    // A fault leaves by exception, so a node that is returned is the operation's element.
    if (t.at(first).name == QLatin1String("Fault"))
        throwFault(t, first);
    return first;
}

// Looks only at the direct children of Body, where encoded messages put the elements shared by
// several references. If an id occurs twice, the later element wins.
void collectIds(const Tree &t, int body, Reader &rd)
{
    for (int c = t.at(body).first; c >= 0; c = t.at(c).next) {
        const QString id = t.attrAnyNs(c, QStringLiteral("id"));
        if (!id.isEmpty())
            rd.ids.insert(id, c);
    }
}

} // namespace

// ================================================================= public entry points

QByteArray WriteRequest(const TCall &call)
{
    checkCall(call);
    const bool encoded = isEncoded(call);
    Writer w(encoded);
    w.startEnvelope();
    const QString ns = call.Entry->Namespace;
    // Parameters of encoded calls are unqualified; those of literal calls belong to the
    // interface's namespace. WriteResponse() follows the same rule.
    const QString paramNs = encoded ? QString() : ns;
    w.start(ns, QLatin1String(call.Method->Name));
    for (int i = 0; i < call.Method->ParamCount; ++i) {
        const TParamDesc &p = call.Method->Params[i];
        if (p.Direction == ParamDirection::Out)
            continue;
        w.value(paramNs, QLatin1String(p.Name), p.Type, call.Args[i], paramFlags(call, p));
    }
    // Closes the operation element, which endEnvelope() leaves to its caller.
    w.w.writeEndElement();
    w.endEnvelope();
    return w.w.Result();
}

QByteArray WriteResponse(const TCall &call)
{
    checkCall(call);
    const bool encoded = isEncoded(call);
    Writer w(encoded);
    w.startEnvelope();
    const QString op = QLatin1String(call.Method->Name);
    const QString ns = call.Entry->Namespace;
    const QString paramNs = encoded ? QString() : ns;
    w.start(ns, op + QLatin1String("Response"));
    if (call.Method->Result && call.Result) {
        const auto *info = call.Entry->ParamInfo(op, call.Entry->ReturnName(op));
        // Without registered information the result counts as nillable, so a null result is sent
        // as nil and not left out.
        const unsigned flags = info ? info->Flags : unsigned(mfNillable);
        w.value(paramNs, call.Entry->ReturnName(op), call.Method->Result, call.Result, flags);
    }
    for (int i = 0; i < call.Method->ParamCount; ++i) {
        const TParamDesc &p = call.Method->Params[i];
        // Everything except pure input goes back, so parameters passed in both directions are
        // included.
        if (p.Direction != ParamDirection::In)
            w.value(paramNs, QLatin1String(p.Name), p.Type, call.Args[i], paramFlags(call, p));
    }
    w.w.writeEndElement();
    w.endEnvelope();
    return w.w.Result();
}

QByteArray WriteForm(const TCall &call)
{
    checkCall(call);
    QByteArray out;
    for (int i = 0; i < call.Method->ParamCount; ++i) {
        const TParamDesc &p = call.Method->Params[i];
        if (p.Direction == ParamDirection::Out)
            continue;
        // A form carries flat pairs of name and text, so values with structure are refused before
        // anything is sent.
        if (p.Type->Kind == TypeKind::Contract || p.Type->Kind == TypeKind::Array || p.Type->Kind == TypeKind::AnyType
            || p.Type->Kind == TypeKind::XmlDocument)
            throw ESOAPError(QStringLiteral("Parameter %1 cannot travel in a form").arg(QLatin1String(p.Name)));
        // Depends on what has been written, not on the index, so skipped output parameters leave
        // no stray separator. Parameters a = 1 and b = "x y" give a=1&b=x%20y.
        if (!out.isEmpty())
            out += '&';
        out += QUrl::toPercentEncoding(QLatin1String(p.Name));
        out += '=';
        out += QUrl::toPercentEncoding(scalarText(p.Type, call.Args[i]));
    }
    return out;
}

void ReadResponse(const QByteArray &message, const TCall &call, const TReaderLimits &limits)
{
    checkCall(call);
    Tree t;
    t.parse(message, limits);
    int body = -1;
    // Runs before any slot is touched, so a fault or a malformed envelope leaves the caller's
    // slots as they were.
    const int resp = bodyContent(t, body);
    Reader rd(t, limits, message.size());
    collectIds(t, body, rd);
    const QString op = QLatin1String(call.Method->Name);
    try {
        if (call.Method->Result && call.Result) {
            // The registered return name is tried first; services that name the result differently
            // are caught by the search below.
            int node = t.child(resp, call.Entry->ReturnName(op));
            if (node < 0) {
                // Take the first element that is not an output parameter.
                for (int c = t.at(resp).first; c >= 0 && node < 0; c = t.at(c).next) {
                    bool isParam = false;
                    for (int i = 0; i < call.Method->ParamCount; ++i)
                        if (call.Method->Params[i].Direction != ParamDirection::In
                            && t.at(c).name == QLatin1String(call.Method->Params[i].Name))
                            isParam = true;
                    if (!isParam)
                        node = c;
                }
            }
            // A result that is missing from the answer is no error; the slot keeps what it held.
            // The same goes for output parameters.
            if (node >= 0)
                rd.value(node, call.Method->Result, call.Result);
        }
        for (int i = 0; i < call.Method->ParamCount; ++i) {
            const TParamDesc &p = call.Method->Params[i];
            if (p.Direction == ParamDirection::In)
                continue;
            const int node = t.child(resp, QLatin1String(p.Name));
            if (node >= 0)
                rd.value(node, p.Type, call.Args[i]);
        }
    } catch (...) {
        // Values read before the failure would otherwise stay in the slots half filled, with
        // objects nobody expects to own.
        freeOutputs(call);
        throw;
    }
}

// Reads no values: it is called for the exception that bodyContent() throws on a fault. If the
// body holds something else, it returns normally.
void RaiseFault(const QByteArray &message, const TReaderLimits &limits)
{
    Tree t;
    t.parse(message, limits);
    int body = -1;
    bodyContent(t, body);
}

void ReadPlainResponse(const QByteArray &message, const TCall &call, const TReaderLimits &limits)
{
    checkCall(call);
    // Without a result to fill, the message is not even parsed, so a malformed one passes
    // unnoticed.
    if (!call.Method->Result || !call.Result)
        return;
    Tree t;
    t.parse(message, limits);
    Reader rd(t, limits, message.size());
    try {
        // There is no envelope: the root element is the value itself.
        rd.value(0, call.Method->Result, call.Result);
    } catch (...) {
        freeOutputs(call);
        throw;
    }
}

void ReadRequest(const QByteArray &message, const TCall &call, const TReaderLimits &limits)
{
    checkCall(call);
    Tree t;
    t.parse(message, limits);
    int body = -1;
    const int req = bodyContent(t, body);
    // Checked before any argument is read, so a request for another operation cannot fill these
    // slots.
    if (t.at(req).name != QLatin1String(call.Method->Name))
        throw ESOAPError(QStringLiteral("Request is for operation '%1', not '%2'").arg(t.at(req).name, QLatin1String(call.Method->Name)));
    Reader rd(t, limits, message.size());
    collectIds(t, body, rd);
    try {
        for (int i = 0; i < call.Method->ParamCount; ++i) {
            const TParamDesc &p = call.Method->Params[i];
            if (p.Direction == ParamDirection::Out)
                continue;
            const int node = t.child(req, QLatin1String(p.Name));
            if (node >= 0)
                rd.value(node, p.Type, call.Args[i]);
        }
    } catch (...) {
        // The objects created for the parameters belong to this read, so on failure they are freed
        // whatever their direction.
        for (int i = 0; i < call.Method->ParamCount; ++i)
            release(call.Method->Params[i].Type, call.Args[i]);
        throw;
    }
}

QByteArray WriteElement(const QString &ns, const QString &name, const TTypeInfo *type, const void *slot)
{
    Writer w(false);
    w.w.writeStartDocument();
    // Marked nillable so that a null object gives a nil root element; without the mark nothing
    // would be written and the document would have no root.
    w.value(ns, name, type, slot, mfNillable);
    w.w.writeEndDocument();
    return w.w.Result();
}

// Counterpart of WriteElement(): the root's name is not checked, only its content is read. On
// failure the slot is emptied before the error goes on.
void ReadElement(const QByteArray &xml, const TTypeInfo *type, void *slot, const TReaderLimits &limits)
{
    Tree t;
    t.parse(xml, limits);
    Reader rd(t, limits, xml.size());
    try {
        rd.value(0, type, slot);
    } catch (...) {
        release(type, slot);
        throw;
    }
}

} // namespace soap
