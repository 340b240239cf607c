/*
 * Builds an XML document as one growing string while tracking which namespace prefixes are in
 * scope. A start tag is left without its closing bracket until content, a child or the end tag
 * arrives, so attributes and declarations can still join it. An open element remembers how long
 * the scope list was before it, and ending the element cuts the list back to that length. Calls
 * must follow document order: attributes directly after their start element, and one end for each
 * start.
 */
#pragma once
// A small XML writer for the message writer: namespace-aware like QXmlStreamWriter, but it
// builds the text in one buffer and encodes it once, which matters for large messages.
#include <QByteArray>
#include <QString>
#include <vector>

namespace soap {

class XmlOut {
public:
    XmlOut() { m_buf.reserve(2048); }

    void writeStartDocument() { m_buf += QLatin1String("<?xml version=\"1.0\" encoding=\"utf-8\"?>"); }
    void writeEndDocument()
    {
        while (!m_stack.empty())
            writeEndElement();
    }

    // Declares a namespace on the open element, or on the next element when none is open.
    // An empty prefix asks for a generated one unless the namespace is already in scope.
    void writeNamespace(const QString &uri, const QString &prefix = QString())
    {
        // Default declarations do not count here: attributes cannot use them, so a namespace bound
        // only as the default still gets a prefix such as n1.
        if (prefix.isEmpty() && findPrefix(uri, false))
            return;
        const QString p = prefix.isEmpty() ? QStringLiteral("n%1").arg(++m_auto) : prefix;
        if (m_open)
            declare(uri, p);
        else
            m_pending.push_back({uri, p});
    }

    void writeDefaultNamespace(const QString &uri)
    {
        if (m_open)
            declare(uri, QString());
        else
            m_pending.push_back({uri, QString()});
    }

    void writeStartElement(const QString &name) { writeStartElement(QString(), name); }

    void writeStartElement(const QString &ns, const QString &name)
    {
        closeStart();
        Elem e;
        // Taken before the pending declarations join the scope, so they are dropped again when
        // this element ends.
        e.mark = m_scope.size();
        m_buf += QLatin1Char('<');
        std::vector<Decl> pending;
        pending.swap(m_pending);
        for (const Decl &d : pending)
            m_scope.push_back(d);
        QString qname;
        if (ns.isEmpty()) {
            const QString *def = findDefault();
            if (def && !def->isEmpty()) {
                // Undeclare the default namespace for an unqualified element.
                pending.push_back({QString(), QString()});
                m_scope.push_back({QString(), QString()});
            }
            qname = name;
        } else {
            const QString *p = findPrefix(ns, true);
            if (!p) {
                const Decl d{ns, QStringLiteral("n%1").arg(++m_auto)};
                m_scope.push_back(d);
                pending.push_back(d);
                p = &m_scope.back().prefix;
            }
            qname = p->isEmpty() ? name : *p + QLatin1Char(':') + name;
        }
        m_buf += qname;
        for (const Decl &d : pending)
            appendDecl(d);
        e.qname = qname;
        m_stack.push_back(std::move(e));
        m_open = true;
    }

    void writeAttribute(const QString &name, const QString &value) { writeAttribute(QString(), name, value); }

    void writeAttribute(const QString &ns, const QString &name, const QString &value)
    {
        // The text goes straight into the buffer, so the start tag must still be open. For a
        // namespace without a usable prefix the declaration is written first, as in
        // xmlns:n1="urn:a" n1:id="5".
        m_buf += QLatin1Char(' ');
        if (!ns.isEmpty()) {
            const QString *p = findPrefix(ns, false);
            if (!p) {
                const QString np = QStringLiteral("n%1").arg(++m_auto);
                declare(ns, np);
                m_buf += QLatin1Char(' ');
                p = &m_scope.back().prefix;
            }
            m_buf += *p;
            m_buf += QLatin1Char(':');
        }
        m_buf += name;
        m_buf += QLatin1String("=\"");
        escape(value, true);
        m_buf += QLatin1Char('"');
    }

    void writeCharacters(const QString &text)
    {
        closeStart();
        escape(text, false);
    }

    void writeEndElement()
    {
        Elem &e = m_stack.back();
        if (m_open) {
            m_buf += QLatin1String("/>");
            m_open = false;
        } else {
            m_buf += QLatin1String("</");
            m_buf += e.qname;
            m_buf += QLatin1Char('>');
        }
        // The element's own declarations leave the scope. e refers into the stack, so it is used
        // before the pop.
        m_scope.resize(e.mark);
        m_stack.pop_back();
    }

    QByteArray Result() const { return m_buf.toUtf8(); }

private:
    struct Decl {
        QString uri;
        QString prefix;
    };
    struct Elem {
        QString qname;
        size_t mark = 0;
    };

    void closeStart()
    {
        if (m_open) {
            m_buf += QLatin1Char('>');
            m_open = false;
        }
    }

    void appendDecl(const Decl &d)
    {
        m_buf += d.prefix.isEmpty() ? QLatin1String(" xmlns=\"") : QLatin1String(" xmlns:");
        if (!d.prefix.isEmpty()) {
            m_buf += d.prefix;
            m_buf += QLatin1String("=\"");
        }
        escape(d.uri, true);
        m_buf += QLatin1Char('"');
    }

    void declare(const QString &uri, const QString &prefix)
    {
        m_scope.push_back({uri, prefix});
        appendDecl(m_scope.back());
    }

    // The nearest prefix bound to `uri` that no later declaration shadows.
    const QString *findPrefix(const QString &uri, bool allowDefault) const
    {
        // With p bound to A and then to B further in, a lookup of A skips the outer entry, since p
        // now means B, and yields null if nothing else binds A. The pointer is into m_scope and
        // lasts only until the list changes.
        for (size_t i = m_scope.size(); i-- > 0;) {
            const Decl &d = m_scope[i];
            if (d.uri != uri || (d.prefix.isEmpty() && !allowDefault))
                continue;
            bool shadowed = false;
            for (size_t j = i + 1; j < m_scope.size() && !shadowed; ++j)
                shadowed = m_scope[j].prefix == d.prefix;
            if (!shadowed)
                return &d.prefix;
        }
        return nullptr;
    }

    const QString *findDefault() const
    {
        // Only the innermost default counts. The result may point to an empty string, which means
        // the default was undeclared, so the caller tests for both null and empty.
        for (size_t i = m_scope.size(); i-- > 0;)
            if (m_scope[i].prefix.isEmpty())
                return &m_scope[i].uri;
        return nullptr;
    }

    void escape(const QString &s, bool attribute)
    {
        const QChar *p = s.constData();
        const qsizetype n = s.size();
        // Start of the stretch not yet copied. For a<b, the first append copies a, the reference
        // follows, run becomes 2 and the final append copies b.
        qsizetype run = 0;
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t c = p[i].unicode();
            const char *rep = nullptr;
            switch (c) {
            case '&': rep = "&amp;"; break;
            case '<': rep = "&lt;"; break;
            case '>': rep = "&gt;"; break;
            // A parser turns a raw carriage return into a line feed, and raw tabs or line feeds in
            // attributes into spaces; character references survive both.
            case '\r': rep = "&#13;"; break;
            case '"': rep = attribute ? "&quot;" : nullptr; break;
            case '\n': rep = attribute ? "&#10;" : nullptr; break;
            case '\t': rep = attribute ? "&#9;" : nullptr; break;
            default: break;
            }
            if (!rep)
                continue;
            m_buf.append(p + run, i - run);
            m_buf += QLatin1String(rep);
            run = i + 1;
        }
        m_buf.append(p + run, n - run);
    }

    QString m_buf;
    std::vector<Decl> m_scope;
    // Declarations made while no start tag was open; the next start element takes them all.
    std::vector<Decl> m_pending;
    std::vector<Elem> m_stack;
    bool m_open = false;
    int m_auto = 0;
};

} // namespace soap
