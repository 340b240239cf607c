/*
 * Turns the bytes of a message into one flat vector of elements that refer to each other by index,
 * then answers lookups on it and writes parts of it back as XML. parse() checks the size and picks
 * one of two parsers; both add elements through append() and track the open element in a variable
 * called current. The lookups need a filled tree and take element indexes, with -1 standing for no
 * element. Namespace declarations stay on their elements, so prefixes inside values can be
 * resolved after parsing.
 */
#include "platform/soap/MessageTree.h"

#include "platform/soap/MessageShared.h"
#include "platform/soap/XmlIn.h"

#include <QMap>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace soap::detail {

void Tree::parse(const QByteArray &bytes, const TReaderLimits &lim)
{
    if (bytes.size() > lim.MaxBytes)
        throw ESOAPError(QStringLiteral("Message of %1 bytes exceeds the limit of %2 bytes").arg(bytes.size()).arg(lim.MaxBytes));
    if (XmlIn::CanRead(bytes))
        parseUtf8(bytes, lim);
    else
        parseOther(bytes, lim);
}

XNode &Tree::append(int parent)
{
    // Links are indexes, not pointers, because growing the vector moves the nodes. The references
    // below are taken after emplace_back() for the same reason, and the one returned holds only
    // until the next append().
    const int idx = int(nodes.size());
    nodes.emplace_back();
    XNode &n = nodes.back();
    n.parent = parent;
    // For a parent with children 3 and 7, a new node 9 becomes next of 7 and last of the parent,
    // while first stays 3. Keeping last spares a walk along the siblings.
    if (parent >= 0) {
        XNode &p = nodes[size_t(parent)];
        if (p.last >= 0)
            nodes[size_t(p.last)].next = idx;
        else
            p.first = idx;
        p.last = idx;
    }
    return n;
}

void Tree::parseUtf8(const QByteArray &bytes, const TReaderLimits &lim)
{
    // Starts with current at -1, so the first element becomes the root. endElement() and
    // characters() use current as an index as it stands, so they need an element to be open.
    struct Builder : XmlInHandler {
        Tree &t;
        int current = -1;
        explicit Builder(Tree &t) : t(t) {}
        void startElement(const QString &ns, const QString &name, QXmlStreamAttributes &&attrs,
                          QXmlStreamNamespaceDeclarations &&decls) override
        {
            const int idx = int(t.nodes.size());
            XNode &n = t.append(current);
            n.ns = ns;
            n.name = name;
            if (!attrs.isEmpty())
                n.attrs = std::move(attrs);
            if (!decls.isEmpty())
                n.decls = std::move(decls);
            current = idx;
        }
        void endElement() override { current = t.nodes[size_t(current)].parent; }
        void characters(const QString &text) override { t.nodes[size_t(current)].text += text; }
    } builder(*this);
    nodes.reserve(size_t(bytes.size() / 40 + 8));
    try {
        XmlIn(bytes, builder, lim.MaxDepth).Parse();
    } catch (const XmlInError &e) {
        // The cases are told apart by words in the parser's message, so a change of wording there
        // would send them to the general error at the end.
        if (e.message.contains(QLatin1String("document type")))
            throw ESOAPError(QStringLiteral("Message refused: it contains a document type declaration"));
        if (e.message.contains(QLatin1String("entity references")))
            throw ESOAPError(QStringLiteral("Message refused: it contains an entity reference"));
        if (e.message.contains(QLatin1String("nested too deeply")))
            throw ESOAPError(QStringLiteral("Message refused: elements nested deeper than %1 levels").arg(lim.MaxDepth));
        throw ESOAPError(QStringLiteral("Message is not well-formed XML (line %1, column %2): %3").arg(e.line).arg(e.column).arg(e.message));
    }
}

void Tree::parseOther(const QByteArray &bytes, const TReaderLimits &lim)
{
    QXmlStreamReader r(bytes);
    nodes.reserve(size_t(bytes.size() / 40 + 8));
    int current = -1;
    int depth = 0;
    QString lastNs;
    // A table of 256 slots indexed by the low bits of the name's hash. Two names that share a slot
    // replace each other, which costs a new string but never gives a wrong name, since the slot is
    // compared first.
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
            XNode &n = append(current);
            const QStringView nsv = r.namespaceUri();
            if (nsv != lastNs)
                lastNs = nsv.toString();
            n.ns = lastNs;
            // Element names repeat all through a message: share one string per name.
            const QStringView nv = r.name();
            QString &slotName = names[qHash(nv) & 255];
            if (slotName != nv)
                slotName = nv.toString();
            n.name = slotName;
            const QXmlStreamAttributes attrs = r.attributes();
            if (!attrs.isEmpty())
                n.attrs = attrs;
            if (!r.namespaceDeclarations().isEmpty())
                n.decls = r.namespaceDeclarations();
            current = idx;
            break;
        }
        case QXmlStreamReader::EndElement:
            --depth;
            current = nodes[size_t(current)].parent;
            break;
        case QXmlStreamReader::Characters:
            // Text outside the root has no element to go to and is dropped. Pieces around child
            // elements are joined: x, a child, then y leaves xy on the parent.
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
    if (nodes.empty())
        throw ESOAPError(QStringLiteral("Message is empty"));
}

QString Tree::attr(int n, const QString &ns, const QString &name) const
{
    const XNode &x = at(n);
    for (const auto &a : x.attrs)
        if (a.name() == name && a.namespaceUri() == ns)
            return a.value().toString();
    return QString();
}

QString Tree::attrAnyNs(int n, const QString &name) const
{
    for (const auto &a : at(n).attrs)
        if (a.name() == name)
            return a.value().toString();
    return QString();
}

bool Tree::isNil(int n) const
{
    if (at(n).attrs.isEmpty())
        return false;
    const QString v = attr(n, kXsi, QStringLiteral("nil")).trimmed();
    return v == QLatin1String("true") || v == QLatin1String("1");
}

// Walks from the element itself up to the root, so the nearest declaration wins. An empty prefix
// finds the default namespace, and an undeclared prefix gives an empty string.
QString Tree::resolvePrefix(int n, const QString &prefix) const
{
    for (int i = n; i >= 0; i = at(i).parent)
        for (const auto &d : at(i).decls)
            if (d.prefix() == prefix)
                return d.namespaceUri().toString();
    return QString();
}

bool Tree::xsiType(int n, QString &ns, QString &local) const
{
    if (at(n).attrs.isEmpty())
        return false;
    const QString raw = attr(n, kXsi, QStringLiteral("type")).trimmed();
    if (raw.isEmpty())
        return false;
    // The value xsd:int gives the local name int and the namespace bound to xsd; a bare int is
    // looked up with the empty prefix, which means the default namespace. An unbound prefix still
    // returns true, with ns empty.
    const int colon = raw.indexOf(QLatin1Char(':'));
    local = colon < 0 ? raw : raw.mid(colon + 1);
    ns = resolvePrefix(n, colon < 0 ? QString() : raw.left(colon));
    return true;
}

int Tree::child(int n, const QString &name) const
{
    for (int c = at(n).first; c >= 0; c = at(c).next)
        if (at(c).name == name)
            return c;
    return -1;
}

QString Tree::serialize(int n) const
{
    QString out;
    QXmlStreamWriter w(&out);
    QMap<QString, QString> scope;  // prefix -> uri, nearest wins; in prefix order, so the text is stable
    // Goes from the parent outwards and keeps the first uri met for each prefix, so a prefix
    // rebound by a nearer ancestor hides the outer one.
    for (int i = at(n).parent; i >= 0; i = at(i).parent)
        for (const auto &d : at(i).decls)
            if (!scope.contains(d.prefix().toString()))
                scope.insert(d.prefix().toString(), d.namespaceUri().toString());
    for (const auto &d : at(n).decls)
        scope.remove(d.prefix().toString());  // written with the element below
    // These come before the start tag is written, so they attach to the element that write() opens
    // first.
    for (auto it = scope.constBegin(); it != scope.constEnd(); ++it) {
        if (it.key().isEmpty())
            w.writeDefaultNamespace(it.value());
        else
            w.writeNamespace(it.value(), it.key());
    }
    write(w, n);
    return out;
}

void Tree::write(QXmlStreamWriter &w, int n) const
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
    if (x.first < 0) {
        w.writeCharacters(x.text);
    } else {
        // Whitespace between child elements is dropped, while a leaf keeps its text exactly. Other
        // text beside children goes out ahead of them, because the tree holds no position for it.
        if (!x.text.trimmed().isEmpty())
            w.writeCharacters(x.text);
        for (int c = x.first; c >= 0; c = at(c).next)
            write(w, c);
    }
    w.writeEndElement();
}

} // namespace soap::detail
