#pragma once
// A strict, non-validating XML parser for UTF-8 messages, built for the message reader.
//
// It accepts elements, attributes, namespaces, character data, CDATA, comments, processing
// instructions and character references. It refuses document type declarations and every
// entity other than the five predefined ones, so nothing can expand or reach outside the
// message. Depth is bounded by the caller.
#include <QByteArray>
#include <QString>
#include <QXmlStreamAttributes>
#include <QXmlStreamNamespaceDeclarations>
#include <vector>

namespace soap {

class XmlInHandler {
public:
    virtual ~XmlInHandler() = default;
    virtual void startElement(const QString &ns, const QString &name, QXmlStreamAttributes &&attrs,
                              QXmlStreamNamespaceDeclarations &&decls) = 0;
    virtual void endElement() = 0;
    virtual void characters(const QString &text) = 0;
};

// Thrown with the position (1-based line and column in bytes) of the fault.
struct XmlInError {
    QString message;
    int line;
    int column;
};

class XmlIn {
public:
    XmlIn(const QByteArray &data, XmlInHandler &h, int maxDepth) : d(data.constData()), n(data.size()), h(h), maxDepth(maxDepth) {}

    // True when the declared encoding is one this parser reads (UTF-8 or its ASCII subset).
    static bool CanRead(const QByteArray &data);

    void Parse();

private:
    [[noreturn]] void fail(const char *what) const;
    bool at(const char *s) const;
    void skipSpace();
    void prologItem();
    void comment();
    void pi();
    void element();
    QString name();
    QString attrValue();
    void content();
    void appendText(QString &out, qsizetype from, qsizetype to, bool attribute);
    void reference(QString &out);
    QString resolve(const QString &prefix, bool element) const;

    const char *d;
    qsizetype n;
    qsizetype p = 0;
    XmlInHandler &h;
    int maxDepth;
    int depth = 0;
    struct Decl {
        QString prefix;
        QString uri;
    };
    std::vector<Decl> scope;
    QString lastNs;
    // Names repeat all through a message: one string per distinct name.
    struct Interned {
        QByteArray bytes;
        QString text;
    };
    std::vector<Interned> interned = std::vector<Interned>(128);
};

} // namespace soap
