/*
 * Writes the arguments and result of a call as SOAP messages, a single value as an XML document,
 * or simple parameters as a URL-encoded form. writeMessage() opens the envelope and the
 * operation's element, then hands each slot to Writer::value(), which picks a form by type kind
 * and recurses through contract(), array() and variant(). Two styles run through it: encoded
 * messages state types with xsi:type and leave members unqualified, while literal ones use
 * namespaces and state a type only where the declaration does not settle it. A Writer holds the
 * nesting depth and the prefixes handed out, so it serves one message.
 */
#include "platform/soap/Message.h"
#include "platform/soap/MessageShared.h"
#include "platform/soap/SoapErrors.h"
#include "platform/soap/XmlOut.h"

#include <QLocale>
#include <QUrl>
#include <QXmlStreamReader>
#include <cmath>
#include <cstring>

namespace soap {

namespace {

using namespace detail;

int enumValue(const void *slot)
{
    int v;
    std::memcpy(&v, slot, sizeof v);
    return v;
}

// XML Schema spells the special values NaN, INF and -INF, so they are not left to number
// formatting. Other values get the fewest digits that read back as the same double, so 0.1 goes
// out as 0.1.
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
    case TypeKind::Enumeration: {
        const int v = enumValue(slot);
        // The value indexes EnumNames, so with an EnumCount of 3 only 0 to 2 pass; anything else
        // raises an error before the table is read.
        if (v < 0 || v >= t->EnumCount)
            throw ESOAPError(QStringLiteral("Value %1 is out of the range of enumeration %2").arg(v).arg(QLatin1String(t->Name)));
        return QString::fromUtf8(t->EnumNames[v]);
    }
    case TypeKind::DateTime: {
        // A null object gives an empty string here. value() has dealt with null before it calls,
        // but WriteForm() has not, so there a null date is sent as a name with nothing after the
        // equals sign.
        const auto *o = static_cast<const TXSDateTime *>(t->Load(slot));
        return o ? o->NativeToXS() : QString();
    }
    case TypeKind::Decimal: {
        const auto *o = static_cast<const TXSDecimal *>(t->Load(slot));
        return o ? o->DecimalString() : QString();
    }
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
    // The registry is asked first, so a registered name overrides the fallbacks. An unregistered
    // contract, enumeration or array answers its own name with no namespace; other kinds are taken
    // as XML Schema types.
    if (RemClassRegistry().ClassToURI(t, ns, name))
        return;
    switch (t->Kind) {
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

void checkText(const QString &s)
{
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        // XML 1.0 permits no characters below U+0020 but tab, line feed and carriage return, not
        // even as character references. Raising here names the character, as in U+0001, instead of
        // sending a message the receiver would have to reject.
        if ((u < 0x20 && u != 0x9 && u != 0xA && u != 0xD) || u == 0xFFFE || u == 0xFFFF)
            throw ESOAPError(QStringLiteral("Text contains the character U+%1, which XML cannot carry")
                                 .arg(int(u), 4, 16, QLatin1Char('0')));
    }
}

class Writer {
public:
    explicit Writer(bool encoded) : encoded(encoded) {}

    void startEnvelope()
    {
        w.writeStartDocument();
        // Declared ahead of the start tag so that they land on Envelope and stay in scope for the
        // whole message.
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
        // operator[] adds the entry before the size is read, so the first new namespace gets NS1
        // and the second NS2. A later request for the same one finds its prefix again.
        QString &p = prefixes[ns];
        if (p.isEmpty())
            p = QStringLiteral("NS%1").arg(prefixes.size());
        return p;
    }

    // xsi:type on the current element; declares the type's namespace on it where needed.
    void xsiType(const QString &ns, const QString &name)
    {
        // A prefix keeps its meaning through the message but is declared on each element that
        // needs it, since an earlier declaration may have ended with its element.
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

    // Counts the contracts, arrays and variants that are open; each lowers depth again when it
    // closes. With 256 open, the next one raises an error. That also stops an object graph that
    // refers back to itself, where the recursion would otherwise run until the stack overflowed.
    void enter()
    {
        if (++depth > maxDepth)
            throw ESOAPError(QStringLiteral("Object graph is nested deeper than %1 levels").arg(maxDepth));
    }

    QString defaultItemName(const TTypeInfo *item)
    {
        if (encoded)
            return QStringLiteral("item");
        QString ns, name;
        typeURI(item, ns, name);
        return name;
    }

    // Writes one slot by the kind of its type. A null object or variant becomes xsi:nil if the
    // member is nillable or the message encoded, and is otherwise left out altogether. itemName
    // matters to arrays only and names their items.
    void value(const QString &ns, const QString &name, const TTypeInfo *t, const void *slot, unsigned flags,
               const QString &itemName = QString())
    {
        const bool nillable = flags & mfNillable;
        switch (t->Kind) {
        case TypeKind::DateTime:
        case TypeKind::Decimal:
        case TypeKind::Contract: {
            const TRemotable *obj = t->Load(slot);
            if (!obj) {
                if (nillable || encoded)
                    nil(ns, name);
                return;
            }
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
        case TypeKind::XmlDocument: {
            const IXMLDocument &doc = *static_cast<const IXMLDocument *>(slot);
            if (!doc) {
                if (nillable)
                    nil(ns, name);
                return;
            }
            // The fragment brings its own root element, so the member's name and namespace are not
            // written.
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
        // The object's own class decides which members are written, so a derived object in a slot
        // declared as its base keeps its extra members.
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
            // Literal messages name the type only when the object's class differs from the
            // declared one and has another XML name or namespace, as the receiver could not tell
            // it from the declaration.
            if (actual != declared) {
                QString dns, dname;
                typeURI(declared, dns, dname);
                if (dns != childNs || dname != xmlName)
                    xsiType(childNs, xmlName);
            }
            if (childNs != ns && !childNs.isEmpty())
                w.writeNamespace(childNs);
        }
        auto *self = const_cast<TRemotable *>(obj);
        for (size_t i = 0; i < tc.members.size(); ++i) {
            const TMemberInfo *m = tc.members[i];
            // A member whose Specified flag is false is left out, whatever its value. The loop
            // index also picks the name and item name, as the three vectors run in step.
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
        // In literal messages an empty nillable array goes out as xsi:nil, and this comes before
        // the byte test so that it covers byte arrays too. Otherwise an empty array is written as
        // an element with no items.
        if (n == 0 && nillable && !encoded) {
            nil(ns, name);
            return;
        }
        if (t->Item->Kind == TypeKind::UnsignedByte) {
            // Byte arrays (stream bodies, files) travel as base64 text.
            QByteArray bytes;
            bytes.resize(n);
            void *a = const_cast<void *>(slot);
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
            if (t->Item->Kind == TypeKind::AnyType)
                ins = kXsd;
            xsiType(kSoapEnc, QStringLiteral("Array"));
            // With three items of a type T whose namespace holds the prefix NS1, arrayType reads
            // NS1:T[3]. Such a prefix has to be declared on this element, whereas xsd and SOAP-ENC
            // are already on the envelope.
            const QString p = prefixFor(ins);
            if (p.startsWith(QLatin1String("NS")))
                w.writeNamespace(ins, p);
            w.writeAttribute(kSoapEnc, QStringLiteral("arrayType"), QStringLiteral("%1:%2[%3]").arg(p, iname).arg(n));
        } else {
            QString aname;
            if (!RemClassRegistry().ClassToURI(t, itemNs, aname) || itemNs.isEmpty())
                itemNs = ns;
            if (itemNs != ns)
                w.writeNamespace(itemNs);
        }
        const QString item = itemName.isEmpty() ? defaultItemName(t->Item) : itemName;
        void *a = const_cast<void *>(slot);
        // Null items of object kinds are written as xsi:nil: leaving them out would shift the
        // items after them and make the count in arrayType wrong.
        const unsigned itemFlags = IsObjectKind(t->Item->Kind) ? unsigned(mfNillable) : 0u;
        for (int i = 0; i < n; ++i)
            value(itemNs, item, t->Item, t->ArrayItem(a, i), itemFlags);
        w.writeEndElement();
        --depth;
    }

    // The receiver has no declared type to go by, so xsi:type is written in both styles.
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
        // An unsigned int can reach 4294967295, past the range of xsd:int, so it travels as long.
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
            w.writeCharacters(QString::fromLatin1(v.toByteArray().toBase64()));
            break;
        case QMetaType::QDateTime:
            xsiType(kXsd, QStringLiteral("dateTime"));
            text(TXSDateTime(v.toDateTime()).NativeToXS());
            break;
        case QMetaType::QVariantList: {
            const QVariantList list = v.toList();
            // xsiType() runs first because in a literal message it declares SOAP-ENC on this
            // element, and arrayType needs that prefix.
            xsiType(kSoapEnc, QStringLiteral("Array"));
            w.writeAttribute(kSoapEnc, QStringLiteral("arrayType"), QStringLiteral("xsd:anyType[%1]").arg(list.size()));
            for (const QVariant &item : list) {
                if (!item.isValid() || item.isNull())
                    nil(QString(), QStringLiteral("item"));
                else
                    variant(QString(), QStringLiteral("item"), item);
            }
            break;
        }
        default:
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
        QXmlStreamReader r(xml);
        int level = 0;
        while (!r.atEnd()) {
            switch (r.readNext()) {
            case QXmlStreamReader::DTD:
            case QXmlStreamReader::EntityReference:
                throw ESOAPError(QStringLiteral("XML document member contains a DTD or entity reference"));
            case QXmlStreamReader::StartElement:
                if (++level > maxDepth)
                    throw ESOAPError(QStringLiteral("XML document member is nested too deeply"));
                // Declarations made while the parent's start tag is open would land on the parent.
                if (!r.namespaceDeclarations().isEmpty())
                    w.writeCharacters(QString());
                // Declarations are copied with their prefixes, since text or attribute values in
                // the fragment may use them, as a type attribute of xsd:int does.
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
            default:
                break;
            }
        }
        if (r.hasError())
            throw ESOAPError(QStringLiteral("XML document member is not well-formed: %1").arg(r.errorString()));
    }

    XmlOut w;
    bool encoded;
    int depth = 0;
    int maxDepth = 256;
    QHash<QString, QString> prefixes;
};

bool isEncoded(const TCall &call)
{
    return !call.Entry->IsDocument();
}

unsigned paramFlags(const TCall &call, const TParamDesc &p)
{
    const auto *info = call.Entry->ParamInfo(QLatin1String(call.Method->Name), QLatin1String(p.Name));
    return info ? info->Flags : 0u;
}

// One SOAP message of the call: the operation's element (request) or its Response element
// holding the result, then the parameters the message carries.
QByteArray writeMessage(const TCall &call, Leg leg)
{
    checkCall(call);
    const bool encoded = isEncoded(call);
    Writer w(encoded);
    w.startEnvelope();
    const QString op = QLatin1String(call.Method->Name);
    const QString ns = call.Entry->Namespace;
    const QString paramNs = encoded ? QString() : ns;
    w.start(ns, leg == Leg::Request ? op : op + QLatin1String("Response"));
    if (leg == Leg::Response && call.Method->Result && call.Result) {
        const auto *info = call.Entry->ParamInfo(op, call.Entry->ReturnName(op));
        // The result counts as nillable when nothing is recorded for it, so a null result still
        // shows as xsi:nil. paramFlags() gives a parameter 0 in that case, and a null object in a
        // literal message is left out.
        const unsigned flags = info ? info->Flags : unsigned(mfNillable);
        w.value(paramNs, call.Entry->ReturnName(op), call.Method->Result, call.Result, flags);
    }
    // The index counts all parameters of the operation, so Args needs a place for those not
    // carried too. With a in, b out and c in, a request reads Args[0] and Args[2].
    forEachParam(call, leg, [&](int i, const TParamDesc &p) {
        w.value(paramNs, QLatin1String(p.Name), p.Type, call.Args[i], paramFlags(call, p));
    });
    w.w.writeEndElement();
    w.endEnvelope();
    return w.w.Result();
}

} // namespace

QByteArray WriteRequest(const TCall &call)
{
    return writeMessage(call, Leg::Request);
}

QByteArray WriteResponse(const TCall &call)
{
    return writeMessage(call, Leg::Response);
}

QByteArray WriteForm(const TCall &call)
{
    checkCall(call);
    QByteArray out;
    // Only simple values have a single text form, so structured kinds raise an error. Names and
    // values are percent-encoded separately, which keeps an ampersand in a value, sent as %26,
    // apart from the separators.
    forEachParam(call, Leg::Request, [&](int i, const TParamDesc &p) {
        if (p.Type->Kind == TypeKind::Contract || p.Type->Kind == TypeKind::Array || p.Type->Kind == TypeKind::AnyType
            || p.Type->Kind == TypeKind::XmlDocument)
            throw ESOAPError(QStringLiteral("Parameter %1 cannot travel in a form").arg(QLatin1String(p.Name)));
        if (!out.isEmpty())
            out += '&';
        out += QUrl::toPercentEncoding(QLatin1String(p.Name));
        out += '=';
        out += QUrl::toPercentEncoding(scalarText(p.Type, call.Args[i]));
    });
    return out;
}

QByteArray WriteElement(const QString &ns, const QString &name, const TTypeInfo *type, const void *slot)
{
    Writer w(false);
    w.w.writeStartDocument();
    // Passing mfNillable makes a null value an element with xsi:nil; without it nothing would be
    // written and the document would have no root.
    w.value(ns, name, type, slot, mfNillable);
    w.w.writeEndDocument();
    return w.w.Result();
}

} // namespace soap
