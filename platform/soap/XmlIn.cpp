#include "platform/soap/XmlIn.h"
#include <QHash>
#include <cstring>

namespace soap {

namespace {
const QString kXmlNs = QStringLiteral("http://www.w3.org/XML/1998/namespace");

inline bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

inline bool isNameChar(unsigned char c)
{
    return c >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
        || c == '.' || c == ':';
}

inline bool isNameStart(unsigned char c)
{
    return c >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
}
} // namespace

bool XmlIn::CanRead(const QByteArray &data)
{
    qsizetype i = data.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    if (data.size() >= 2 && ((uchar(data[0]) == 0xFF && uchar(data[1]) == 0xFE) || (uchar(data[0]) == 0xFE && uchar(data[1]) == 0xFF)))
        return false;
    if (data.mid(i, 5) != "<?xml")
        return true;
    const qsizetype end = data.indexOf("?>", i);
    const QByteArray decl = data.mid(i, end < 0 ? 200 : end - i);
    const qsizetype e = decl.indexOf("encoding");
    if (e < 0)
        return true;
    qsizetype q = e + 8;
    while (q < decl.size() && (isSpace(decl[q]) || decl[q] == '='))
        ++q;
    if (q >= decl.size())
        return true;
    const char quote = decl[q];
    const qsizetype close = decl.indexOf(quote, q + 1);
    const QByteArray enc = decl.mid(q + 1, close < 0 ? -1 : close - q - 1).toLower();
    return enc == "utf-8" || enc == "utf8" || enc == "us-ascii" || enc == "ascii";
}

void XmlIn::fail(const char *what) const
{
    int line = 1, column = 1;
    for (qsizetype i = 0; i < p && i < n; ++i) {
        if (d[i] == '\n') { ++line; column = 1; } else { ++column; }
    }
    throw XmlInError{QString::fromLatin1(what), line, column};
}

bool XmlIn::at(const char *s) const
{
    const size_t len = std::strlen(s);
    return p + qsizetype(len) <= n && std::memcmp(d + p, s, len) == 0;
}

void XmlIn::skipSpace()
{
    while (p < n && isSpace(d[p]))
        ++p;
}

void XmlIn::Parse()
{
    if (at("\xEF\xBB\xBF"))
        p += 3;
    if (at("<?xml") && p + 5 < n && isSpace(d[p + 5]))
        pi();
    for (;;) {
        skipSpace();
        if (p >= n)
            fail("no root element");
        if (at("<!--")) comment();
        else if (at("<!DOCTYPE") || at("<!")) fail("document type declarations are not accepted");
        else if (at("<?")) pi();
        else if (d[p] == '<') break;
        else fail("text before the root element");
    }
    element();
    for (;;) {
        skipSpace();
        if (p >= n)
            return;
        if (at("<!--")) comment();
        else if (at("<?")) pi();
        else fail("content after the root element");
    }
}

void XmlIn::comment()
{
    p += 4;
    for (; p + 2 < n; ++p)
        if (d[p] == '-' && d[p + 1] == '-') {
            if (d[p + 2] != '>')
                fail("'--' inside a comment");
            p += 3;
            return;
        }
    p = n;
    fail("unterminated comment");
}

void XmlIn::pi()
{
    p += 2;
    for (; p + 1 < n; ++p)
        if (d[p] == '?' && d[p + 1] == '>') {
            p += 2;
            return;
        }
    p = n;
    fail("unterminated processing instruction");
}

QString XmlIn::name()
{
    const qsizetype start = p;
    if (p >= n || !isNameStart(uchar(d[p])))
        fail("invalid name");
    while (p < n && isNameChar(uchar(d[p])))
        ++p;
    const qsizetype len = p - start;
    Interned &slot = interned[qHashBits(d + start, size_t(len)) & 127];
    if (slot.bytes.size() != len || std::memcmp(slot.bytes.constData(), d + start, size_t(len)) != 0) {
        slot.bytes = QByteArray(d + start, len);
        slot.text = QString::fromUtf8(slot.bytes);
    }
    return slot.text;
}

QString XmlIn::resolve(const QString &prefix, bool element) const
{
    if (prefix.isEmpty() && !element)
        return QString();
    if (prefix == QLatin1String("xml"))
        return kXmlNs;
    for (size_t i = scope.size(); i-- > 0;)
        if (scope[i].prefix == prefix)
            return scope[i].uri;
    if (!prefix.isEmpty())
        fail("undeclared namespace prefix");
    return QString();
}

void XmlIn::appendText(QString &out, qsizetype from, qsizetype to, bool attribute)
{
    // Line ends become \n; in attributes every white-space character becomes a space.
    bool plain = true;
    for (qsizetype i = from; i < to; ++i) {
        const unsigned char c = uchar(d[i]);
        if (c < 0x20) {
            if (c != '\t' && c != '\n' && c != '\r') {
                p = i;
                fail("control character in text");
            }
            if (c == '\r' || attribute)
                plain = false;
        }
    }
    if (plain) {
        out += QString::fromUtf8(d + from, to - from);
        return;
    }
    QByteArray b(d + from, to - from);
    b.replace("\r\n", "\n");
    b.replace('\r', '\n');
    if (attribute) {
        b.replace('\n', ' ');
        b.replace('\t', ' ');
    }
    out += QString::fromUtf8(b);
}

void XmlIn::reference(QString &out)
{
    // p at '&'
    const qsizetype semi = [&] {
        for (qsizetype i = p + 1; i < n && i < p + 12; ++i)
            if (d[i] == ';')
                return i;
        return qsizetype(-1);
    }();
    if (semi < 0)
        fail("unterminated reference");
    const QByteArray ref(d + p + 1, semi - p - 1);
    if (ref == "lt") out += QLatin1Char('<');
    else if (ref == "gt") out += QLatin1Char('>');
    else if (ref == "amp") out += QLatin1Char('&');
    else if (ref == "quot") out += QLatin1Char('"');
    else if (ref == "apos") out += QLatin1Char('\'');
    else if (ref.startsWith('#')) {
        bool ok = false;
        const uint code = ref.startsWith("#x") ? ref.mid(2).toUInt(&ok, 16) : ref.mid(1).toUInt(&ok, 10);
        const bool valid = ok && (code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF)
                                  || (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF));
        if (!valid)
            fail("invalid character reference");
        const char32_t c = code;
        out += QString::fromUcs4(&c, 1);
    } else {
        fail("entity references are not accepted");
    }
    p = semi + 1;
}

QString XmlIn::attrValue()
{
    if (p >= n || (d[p] != '"' && d[p] != '\''))
        fail("attribute value must be quoted");
    const char quote = d[p++];
    QString out;
    qsizetype run = p;
    while (p < n && d[p] != quote) {
        if (d[p] == '<')
            fail("'<' in an attribute value");
        if (d[p] == '&') {
            appendText(out, run, p, true);
            reference(out);
            run = p;
            continue;
        }
        ++p;
    }
    if (p >= n)
        fail("unterminated attribute value");
    appendText(out, run, p, true);
    ++p;
    return out;
}

void XmlIn::element()
{
    if (++depth > maxDepth)
        fail("nested too deeply");
    ++p;  // '<'
    const qsizetype qnameAt = p;
    const QString qname = name();
    const qsizetype qnameLen = p - qnameAt;
    struct RawAttr {
        QString qname;
        QString value;
    };
    std::vector<RawAttr> raw;
    const size_t mark = scope.size();
    QXmlStreamNamespaceDeclarations decls;
    bool empty = false;
    for (;;) {
        const qsizetype before = p;
        skipSpace();
        if (p >= n)
            fail("unterminated start tag");
        if (d[p] == '>') { ++p; break; }
        if (d[p] == '/') {
            if (p + 1 >= n || d[p + 1] != '>')
                fail("expected '>'");
            p += 2;
            empty = true;
            break;
        }
        if (p == before)
            fail("expected white space between attributes");
        QString an = name();
        skipSpace();
        if (p >= n || d[p] != '=')
            fail("expected '=' after attribute name");
        ++p;
        skipSpace();
        QString av = attrValue();
        for (const auto &a : raw)
            if (a.qname == an)
                fail("attribute given twice");
        if (an == QLatin1String("xmlns")) {
            scope.push_back({QString(), av});
            decls.append(QXmlStreamNamespaceDeclaration(QString(), av));
        } else if (an.startsWith(QLatin1String("xmlns:"))) {
            const QString prefix = an.mid(6);
            if (av.isEmpty())
                fail("empty namespace for a prefix");
            scope.push_back({prefix, av});
            decls.append(QXmlStreamNamespaceDeclaration(prefix, av));
        }
        raw.push_back({std::move(an), std::move(av)});
    }
    QXmlStreamAttributes attrs;
    for (const auto &a : raw) {
        if (a.qname == QLatin1String("xmlns") || a.qname.startsWith(QLatin1String("xmlns:")))
            continue;
        const qsizetype colon = a.qname.indexOf(QLatin1Char(':'));
        const QString local = colon < 0 ? a.qname : a.qname.mid(colon + 1);
        const QString ns = colon < 0 ? QString() : resolve(a.qname.left(colon), false);
        attrs.append(ns, local, a.value);
    }
    const qsizetype colon = qname.indexOf(QLatin1Char(':'));
    const QString ns = resolve(colon < 0 ? QString() : qname.left(colon), true);
    if (ns != lastNs)
        lastNs = ns;
    h.startElement(lastNs, colon < 0 ? qname : qname.mid(colon + 1), std::move(attrs), std::move(decls));
    if (!empty) {
        content();
        // p is past "</"
        const qsizetype start = p;
        while (p < n && isNameChar(uchar(d[p])))
            ++p;
        if (p - start != qnameLen || std::memcmp(d + start, d + qnameAt, size_t(qnameLen)) != 0)
            fail("end tag does not match the start tag");
        skipSpace();
        if (p >= n || d[p] != '>')
            fail("expected '>'");
        ++p;
    }
    h.endElement();
    scope.resize(mark);
    --depth;
}

void XmlIn::content()
{
    QString text;
    qsizetype run = p;
    auto flush = [&] {
        if (p > run)
            appendText(text, run, p, false);
    };
    for (;;) {
        if (p >= n)
            fail("unterminated element");
        const char c = d[p];
        if (c == '<') {
            flush();
            if (at("</")) {
                if (!text.isEmpty())
                    h.characters(text);
                p += 2;
                return;
            }
            if (at("<!--")) {
                comment();
            } else if (at("<![CDATA[")) {
                p += 9;
                const qsizetype start = p;
                while (p + 2 < n && !(d[p] == ']' && d[p + 1] == ']' && d[p + 2] == '>'))
                    ++p;
                if (p + 2 >= n)
                    fail("unterminated CDATA section");
                appendText(text, start, p, false);
                p += 3;
            } else if (at("<!")) {
                fail("declarations are not accepted inside elements");
            } else if (at("<?")) {
                pi();
            } else {
                if (!text.isEmpty()) {
                    h.characters(text);
                    text.clear();
                }
                element();
            }
            run = p;
        } else if (c == '&') {
            flush();
            reference(text);
            run = p;
        } else if (c == '>' && p >= 2 && d[p - 1] == ']' && d[p - 2] == ']') {
            fail("']]>' in text");
        } else {
            ++p;
        }
    }
}

} // namespace soap
