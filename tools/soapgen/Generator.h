#pragma once
// Binding generator: reads a service description file and writes the C++ declarations of its
// contracts, enumerations, array types and interfaces, and its start-up registration.
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <stdexcept>

namespace soapgen {

struct Diagnostic {
    QString File;
    int Line = 0;
    QString Message;
    QString Text() const { return QStringLiteral("%1:%2: error: %3").arg(File).arg(Line).arg(Message); }
};

class GenError : public std::runtime_error {
public:
    explicit GenError(QList<Diagnostic> d)
        : std::runtime_error(d.isEmpty() ? std::string("error") : d.first().Text().toStdString()), Diagnostics(std::move(d)) {}
    QList<Diagnostic> Diagnostics;
};

// A type as a member, parameter or item refers to it.
struct TypeRef {
    QString Name;     // builtin word, class name or XML name
    QString NsKey;    // optional [key] (XML-name references)
    int Line = 0;
    // resolved
    int Decl = -1;    // index into Unit::Decls, -1 for builtins
};

struct Member {
    QString Name;
    TypeRef Type;
    bool Optional = true;
    bool Nillable = false;
    bool ElementRef = false;
    QString ItemName;  // explicit item-name annotation
    int Line = 0;
};

enum class DeclKind { Enum, Array, Contract, Element };

struct Decl {
    DeclKind Kind;
    QString Class;     // C++ / internal name
    QString XmlName;
    QString NsKey;
    int Line = 0;
    QString File;              // where it is written (shared declarations: the shared file)
    QStringList EnumMembers;
    TypeRef Item;              // arrays
    QList<Member> Members;     // contracts
    QString Base;              // element classes: type class name
    int BaseDecl = -1;
};

struct Param {
    QString Name;
    TypeRef Type;
    bool Nillable = false;
    enum Dir { In, InOut, Out } Direction = In;
};

struct Operation {
    QString Name;
    QList<Param> Params;
    TypeRef Result;  // empty name = no result
    int Line = 0;
};

struct Interface {
    QString Name;
    QString GUID;
    QString Namespace;    // resolved URI
    QString Encoding = QStringLiteral("utf-8");
    bool HasAction = false;
    QString Action;
    bool Document = false;
    QString Binding = QStringLiteral("soap");
    bool WcfMethodInfo = false;
    QString ResultNsKey;
    QList<Operation> Ops;
    int Line = 0;
};

struct Unit {
    QString Name;
    QString File;
    QList<QPair<QString, QString>> Settings;     // name, effective value, in file order
    QList<QPair<QString, QString>> Namespaces;   // key, URI, in file order
    QString DefaultNsKey;
    bool XmlRefs = false;
    bool AutoItemNames = false;
    QList<Decl> Decls;       // declaration order
    QList<Interface> Interfaces;
    QStringList Imports;     // files read through 'import', for build dependencies

    QString NamespaceOf(const QString &key) const;
};

// Reads an imported file: its text, or an error message in `error`.
using FileLoader = std::function<QString(const QString &path, QString &error)>;
// Loads files from disk, relative paths resolved against the importing file's folder.
FileLoader DiskLoader();

// Parses one description. `overrides` replace the defaults of the file's settings.
Unit Parse(const QString &text, const QString &fileName, const QHash<QString, QString> &overrides = {},
           const FileLoader &loader = DiskLoader());

struct Output {
    QString Header;
    QString Source;
};
Output Emit(const Unit &unit, const QString &headerInclude);

} // namespace soapgen
