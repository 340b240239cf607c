#pragma once
// A message parsed into a tree of elements, within the reader's limits: the reader walks it in
// any order (encoded messages refer to elements further on).
#include "platform/soap/Message.h"

#include <QXmlStreamAttributes>
#include <QXmlStreamNamespaceDeclarations>
#include <vector>

class QXmlStreamWriter;

namespace soap::detail {

struct XNode {
    QString ns;
    QString name;
    QString text;
    int parent = -1;
    int first = -1;
    int last = -1;
    int next = -1;
    QXmlStreamAttributes attrs;
    QXmlStreamNamespaceDeclarations decls;
};

class Tree {
public:
    std::vector<XNode> nodes;

    // Raises ESOAPError for a message over the limits, not well-formed, or carrying a document
    // type or entity reference.
    void parse(const QByteArray &bytes, const TReaderLimits &lim);

    const XNode &at(int i) const { return nodes[size_t(i)]; }
    QString attr(int n, const QString &ns, const QString &name) const;
    QString attrAnyNs(int n, const QString &name) const;
    bool isNil(int n) const;
    QString resolvePrefix(int n, const QString &prefix) const;
    // xsi:type of an element as (namespace, local name); false when absent.
    bool xsiType(int n, QString &ns, QString &local) const;
    int child(int n, const QString &name) const;
    // The element with its subtree as a document of its own: the declarations in scope that the
    // element does not make itself are added to its own, so each prefix is declared once.
    QString serialize(int n) const;

private:
    // UTF-8 messages (nearly all of them) go through the message parser.
    void parseUtf8(const QByteArray &bytes, const TReaderLimits &lim);
    // Messages in other encodings go through Qt's general parser.
    void parseOther(const QByteArray &bytes, const TReaderLimits &lim);
    // A new last child of `parent` (-1: the root).
    XNode &append(int parent);
    void write(QXmlStreamWriter &w, int n) const;
};

} // namespace soap::detail
