#include "platform/soap/Message.h"
#include "platform/soap/MessageShared.h"
#include "platform/soap/MessageTree.h"
#include "platform/soap/SoapErrors.h"

#include <QLocale>
#include <cstring>
#include <limits>

namespace soap {

namespace {

using namespace detail;

void setEnumValue(void *slot, int v)
{
    std::memcpy(slot, &v, sizeof v);
}

bool parseBool(const QString &s, bool &out)
{
    const QString t = s.trimmed();
    if (t == QLatin1String("true") || t == QLatin1String("1")) { out = true; return true; }
    if (t == QLatin1String("false") || t == QLatin1String("0")) { out = false; return true; }
    return false;
}

class Reader {
public:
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
        valueBytes += 2 * qint64(chars);
        if (valueBytes > maxValueBytes)
            throw ESOAPError(QStringLiteral("Message refused: it makes the reader build more than %1 bytes of values").arg(maxValueBytes));
    }

    [[noreturn]] void bad(int n, const QString &what, const QString &value) const
    {
        throw ESOAPError(QStringLiteral("Element '%1' holds '%2', which is not a valid %3")
                             .arg(t.at(n).name, value.left(64), what));
    }

    int deref(int n)
    {
        for (int hops = 0; hops < 8; ++hops) {
            if (t.at(n).attrs.isEmpty())
                return n;
            const QString href = t.attrAnyNs(n, QStringLiteral("href"));
            if (!href.startsWith(QLatin1Char('#')))
                return n;
            const auto it = ids.constFind(href.mid(1));
            if (it == ids.constEnd())
                throw ESOAPError(QStringLiteral("Reference '%1' points at no element").arg(href));
            n = *it;
        }
        throw ESOAPError(QStringLiteral("References chain too long"));
    }

    void enter()
    {
        if (++depth > lim.MaxDepth)
            throw ESOAPError(QStringLiteral("Message refused: values nested deeper than %1 levels").arg(lim.MaxDepth));
    }

    void value(int node, const TTypeInfo *type, void *slot)
    {
        const int n = deref(node);
        const XNode &x = t.at(n);
        const bool nil = t.isNil(n);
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
            if (nil)
                return;
            bool ok = false;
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
            for (int i = 0; i < type->EnumCount; ++i)
                if (u == type->EnumNames[i]) {
                    setEnumValue(slot, i);
                    return;
                }
            bad(n, QStringLiteral("member of %1").arg(QLatin1String(type->Name)), s);
        }
        case TypeKind::DateTime:
        case TypeKind::Decimal: {
            freeObject(type, slot);
            if (nil)
                return;
            TRemotable *o = type->Create();
            type->Store(slot, o);
            if (type->Kind == TypeKind::DateTime)
                static_cast<TXSDateTime *>(o)->SetXSText(x.text);
            else
                static_cast<TXSDecimal *>(o)->SetXSText(x.text);
            return;
        }
        case TypeKind::AnyType:
            *static_cast<QVariant *>(slot) = variant(node);
            return;
        case TypeKind::XmlDocument: {
            if (nil) {
                spend(0);
                *static_cast<IXMLDocument *>(slot) = IXMLDocument();
                return;
            }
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

    static void freeObject(const TTypeInfo *type, void *slot)
    {
        if (TRemotable *old = type->Load(slot)) {
            type->Store(slot, nullptr);
            delete old;
        }
    }

    static void freeArray(const TTypeInfo *type, void *slot)
    {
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
            if (found && found != declared && InheritsFrom(found, declared))
                actual = found;
        }
        TRemotable *obj = actual->Create();
        declared->Store(slot, obj);  // owned by the slot from here, so a failure below frees it
        const TypeCache &tc = typeCache(actual);
        const size_t count = tc.members.size();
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
            if (m->Specified)
                *m->Specified(obj) = true;
        }
        --depth;
    }

    void array(int n, const TTypeInfo *type, void *slot)
    {
        if (type->Item->Kind == TypeKind::UnsignedByte) {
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
                spend(it->bytes / 2, it->values);
                return it->value;
            }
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
        if (tname == QLatin1String("Array") || x.first >= 0) {
            QVariantList list;
            for (int c = x.first; c >= 0; c = t.at(c).next)
                list.append(variant(c));
            out = list;
        } else if (!typed || tname == QLatin1String("string") || tname == QLatin1String("anyType")) {
            out = x.text;
        } else if (tname == QLatin1String("int") || tname == QLatin1String("short") || tname == QLatin1String("byte")
                   || tname == QLatin1String("unsignedShort") || tname == QLatin1String("unsignedByte")) {
            bool ok;
            const int v = x.text.trimmed().toInt(&ok);
            if (!ok) bad(n, tname, x.text);
            out = v;
        } else if (tname == QLatin1String("long") || tname == QLatin1String("unsignedInt") || tname == QLatin1String("integer")) {
            bool ok;
            const qlonglong v = x.text.trimmed().toLongLong(&ok);
            if (!ok) bad(n, tname, x.text);
            out = v;
        } else if (tname == QLatin1String("boolean")) {
            bool b;
            if (!parseBool(x.text, b)) bad(n, tname, x.text);
            out = b;
        } else if (tname == QLatin1String("double") || tname == QLatin1String("float")) {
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
            out = x.text;
        }
        --depth;
        return out;
    }

    const Tree &t;
    TReaderLimits lim;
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
    forEachParam(call, Leg::Response, [&](int i, const TParamDesc &p) { release(p.Type, call.Args[i]); });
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
        if (t.at(d).first >= 0)
            for (int c = t.at(d).first; c >= 0; c = t.at(c).next)
                detail += t.serialize(c);
        else
            detail = t.at(d).text.trimmed();
    }
    QString code = childText("faultcode");
    const QString str = childText("faultstring");
    if (code.isEmpty() && str.isEmpty())
        throw ESOAPError(QStringLiteral("Malformed SOAP Fault: no fault code or fault string"));
    throw ERemotableException(code, str, childText("faultactor"), detail);
}

// Envelope -> Body -> first element of the body.
int bodyContent(const Tree &t, int &body)
{
    if (t.at(0).name != QLatin1String("Envelope"))
        throw ESOAPError(QStringLiteral("Response is not a SOAP envelope (root element '%1')").arg(t.at(0).name));
    body = t.child(0, QStringLiteral("Body"));
    if (body < 0)
        throw ESOAPError(QStringLiteral("SOAP envelope has no Body"));
    const int first = t.at(body).first;
    if (first < 0)
        throw ESOAPError(QStringLiteral("SOAP Body is empty"));
    if (t.at(first).name == QLatin1String("Fault"))
        throwFault(t, first);
    return first;
}

void collectIds(const Tree &t, int body, Reader &rd)
{
    for (int c = t.at(body).first; c >= 0; c = t.at(c).next) {
        const QString id = t.attrAnyNs(c, QStringLiteral("id"));
        if (!id.isEmpty())
            rd.ids.insert(id, c);
    }
}

// Reads the parameters the message carries, each from the child of `parent` named after it;
// a parameter the message leaves out keeps its value.
void readParams(Reader &rd, const Tree &t, int parent, const TCall &call, Leg leg)
{
    forEachParam(call, leg, [&](int i, const TParamDesc &p) {
        const int node = t.child(parent, QLatin1String(p.Name));
        if (node >= 0)
            rd.value(node, p.Type, call.Args[i]);
    });
}

// Parses an envelope carrying `call` and hands `read` the tree, the body's content element and a
// reader that knows the message's multi-ref ids.
template <typename Read>
void readEnvelope(const QByteArray &message, const TCall &call, const TReaderLimits &limits, Read &&read)
{
    checkCall(call);
    Tree t;
    t.parse(message, limits);
    int body = -1;
    const int content = bodyContent(t, body);
    Reader rd(t, limits, message.size());
    collectIds(t, body, rd);
    read(t, content, rd);
}

} // namespace

void ReadResponse(const QByteArray &message, const TCall &call, const TReaderLimits &limits)
{
    readEnvelope(message, call, limits, [&](const Tree &t, int resp, Reader &rd) {
        const QString op = QLatin1String(call.Method->Name);
        try {
            if (call.Method->Result && call.Result) {
                int node = t.child(resp, call.Entry->ReturnName(op));
                if (node < 0) {
                    // Take the first element that is not an output parameter.
                    for (int c = t.at(resp).first; c >= 0 && node < 0; c = t.at(c).next) {
                        bool isParam = false;
                        forEachParam(call, Leg::Response, [&](int, const TParamDesc &p) {
                            if (t.at(c).name == QLatin1String(p.Name))
                                isParam = true;
                        });
                        if (!isParam)
                            node = c;
                    }
                }
                if (node >= 0)
                    rd.value(node, call.Method->Result, call.Result);
            }
            readParams(rd, t, resp, call, Leg::Response);
        } catch (...) {
            freeOutputs(call);
            throw;
        }
    });
}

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
    if (!call.Method->Result || !call.Result)
        return;
    Tree t;
    t.parse(message, limits);
    Reader rd(t, limits, message.size());
    try {
        rd.value(0, call.Method->Result, call.Result);
    } catch (...) {
        freeOutputs(call);
        throw;
    }
}

void ReadRequest(const QByteArray &message, const TCall &call, const TReaderLimits &limits)
{
    readEnvelope(message, call, limits, [&](const Tree &t, int req, Reader &rd) {
        if (t.at(req).name != QLatin1String(call.Method->Name))
            throw ESOAPError(QStringLiteral("Request is for operation '%1', not '%2'").arg(t.at(req).name, QLatin1String(call.Method->Name)));
        try {
            readParams(rd, t, req, call, Leg::Request);
        } catch (...) {
            for (int i = 0; i < call.Method->ParamCount; ++i)
                release(call.Method->Params[i].Type, call.Args[i]);
            throw;
        }
    });
}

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
