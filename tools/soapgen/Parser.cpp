/*
 * Turns the text of a service description into a Unit in two passes. The text is folded into
 * logical lines, and each is matched against the statement patterns and added to the unit being
 * built. A second pass links type references to declaration indices, so a type may be used above
 * its declaration. Problems are thrown as a Diagnostic with the current file and line, caught per
 * statement, declaration or operation and collected, so one run can report several; Parse throws
 * them together as a GenError. Settings, namespaces and shared declarations must stand above the
 * statements that use them.
 */
#include "Generator.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

namespace soapgen {

namespace {

// These words resolve without a declaration and keep TypeRef::Decl at -1. They are also refused as
// class names, but an XML name may equal one of them; such a type is then reached by writing its
// namespace key.
const QSet<QString> kBuiltins = {
    QStringLiteral("string"), QStringLiteral("int"), QStringLiteral("long"), QStringLiteral("short"),
    QStringLiteral("unsignedByte"), QStringLiteral("double"), QStringLiteral("boolean"), QStringLiteral("dateTime"),
    QStringLiteral("decimal"), QStringLiteral("anyType"), QStringLiteral("xmldoc")};

// One statement after continuation lines are joined. Line is the 1-based number of its first
// physical line, so an error in a continuation is reported at the start of the statement.
struct LogicalLine {
    int Line;
    QString Text;
};

QList<LogicalLine> logicalLines(const QString &text)
{
    QList<LogicalLine> out;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        QString l = lines[i];
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
        const QString trimmed = l.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')))
            continue;
        // An indented line continues the statement above it.
        if ((l.startsWith(QLatin1Char(' ')) || l.startsWith(QLatin1Char('\t'))) && !out.isEmpty())
            out.last().Text += QLatin1Char(' ') + trimmed;
        else
            out.append({i + 1, trimmed});
    }
    return out;
}

// The Unicode option widens \w and \s beyond ASCII, so namespace keys may contain accented
// letters. Classes spelled out as [A-Za-z_] stay ASCII, which keeps identifiers usable as C++
// names.
QRegularExpression re(const char *p)
{
    return QRegularExpression(QString::fromUtf8(p), QRegularExpression::UseUnicodePropertiesOption);
}

const QRegularExpression kIdent = re("^[A-Za-z_][A-Za-z0-9_]*$");

// Leaves File empty; declare() fills it with the file being read unless the caller has set it
// first, as the shared declarations do.
Decl makeDecl(DeclKind kind, const QString &cls, const QString &xml, const QString &key, int line)
{
    Decl d;
    d.Kind = kind;
    d.Class = cls;
    d.XmlName = xml;
    d.NsKey = key;
    d.Line = line;
    return d;
}

// A declaration of a shared file, instantiated by each unit that uses it under its own names.
struct SharedDecl {
    Decl Template;                          // class names empty
    // The element class is empty when the unit wants none.
    QList<QPair<QString, QPair<QString, QString>>> Units;  // unit -> (class, element class)
    // Set by the first instantiation. It makes a second explicit use an error and lets "use *"
    // pass over the declaration.
    bool Used = false;
};

// Holds the state of one parse. The file and line fields are what fail() reports, so they have to
// be set before anything that can fail; importFile() and resolveAll() move them as they go. The
// overrides and the loader are kept by reference and must outlive the parser.
class Parser {
public:
    Parser(const QString &file, const QHash<QString, QString> &ov, const FileLoader &loader)
        : overrides(ov), loader(loader), file(file) { unit.File = file; }

    Unit unit;
    QList<Diagnostic> errors;
    const QHash<QString, QString> &overrides;
    const FileLoader &loader;
    QString file;       // the file being read
    bool inImport = false;
    int line = 0;
    QList<SharedDecl> shared;

    // Abandons the current statement by throwing. Being noreturn, it lets the functions that
    // return a value end in a call to it without a return statement.
    [[noreturn]] void fail(const QString &msg) { throw Diagnostic{file, line, msg}; }

    // Replaces ${NAME} one occurrence at a time and rescans from the start, so a value may itself
    // contain references. With BASE "urn:${ORG}" and ORG "demo", "${BASE}:a" becomes
    // "urn:${ORG}:a" and then "urn:demo:a". A setting wins over a namespace key of the same name.
    QString expand(const QString &s)
    {
        QString out = s;
        static const QRegularExpression var(QStringLiteral("\\$\\{([A-Za-z_][A-Za-z0-9_]*)\\}"));
        // Bounds the total number of replacements, not just the nesting, so a setting that refers
        // to itself ends in an error instead of looping. The text has to be free of references by
        // the sixteenth pass, which allows fifteen replacements.
        for (int guard = 0; guard < 16; ++guard) {
            const auto m = var.match(out);
            if (!m.hasMatch())
                return out;
            QString value;
            bool found = false;
            for (const auto &st : unit.Settings)
                if (st.first == m.captured(1)) { value = st.second; found = true; }
            if (!found) {
                for (const auto &ns : unit.Namespaces)
                    if (ns.first == m.captured(1)) { value = ns.second; found = true; }
            }
            if (!found)
                fail(QStringLiteral("unknown setting '%1'").arg(m.captured(1)));
            out.replace(m.capturedStart(), m.capturedLength(), value);
        }
        fail(QStringLiteral("settings refer to each other too deeply"));
    }

    // Removes just the outer pair of quotes; there is no escape syntax, so inner quotes are kept
    // as they are. The length test rejects a lone quote character, which both starts and ends with
    // a quote.
    QString unquote(const QString &s)
    {
        if (s.size() < 2 || !s.startsWith(QLatin1Char('"')) || !s.endsWith(QLatin1Char('"')))
            fail(QStringLiteral("expected a quoted string, found '%1'").arg(s));
        return s.mid(1, s.size() - 2);
    }

    void ident(const QString &s, const char *what)
    {
        if (!kIdent.match(s).hasMatch())
            fail(QStringLiteral("'%1' is not a valid %2 name").arg(s, QLatin1String(what)));
    }

    // Returns the key to store: the given one, or the current default when it is empty. The key
    // must already be declared, so the result is never empty and can be looked up with
    // NamespaceOf().
    QString nsKey(const QString &key)
    {
        const QString k = key.isEmpty() ? unit.DefaultNsKey : key;
        if (k.isEmpty())
            fail(QStringLiteral("no namespace given and no 'defaultns' declared"));
        for (const auto &ns : unit.Namespaces)
            if (ns.first == k)
                return k;
        fail(QStringLiteral("unknown namespace key '%1'").arg(k));
    }

    // "Type", "Type [key]", followed by ?/! marks; returns the rest of the text.
    TypeRef typeRef(const QString &text, QString &marks, QString &rest)
    {
        // "Order [x]? out" gives the name Order, the key x, the marks "?" and the rest "out".
        // Marks and rest are handed back uninterpreted because members, parameters, array items
        // and results each accept different ones.
        static const QRegularExpression rx(QStringLiteral("^([A-Za-z_][A-Za-z0-9_]*)\\s*(?:\\[([\\w.]+)\\])?\\s*([?!]*)\\s*(.*)$"),
                                           QRegularExpression::UseUnicodePropertiesOption);
        const auto m = rx.match(text.trimmed());
        if (!m.hasMatch())
            fail(QStringLiteral("expected a type, found '%1'").arg(text.trimmed()));
        TypeRef t;
        t.Name = m.captured(1);
        t.NsKey = m.captured(2);
        t.Line = line;
        marks = m.captured(3);
        rest = m.captured(4).trimmed();
        // Checks the key but does not fill in the default: an empty key has to stay empty, since
        // findDecl() takes it to mean any namespace.
        if (!t.NsKey.isEmpty())
            nsKey(t.NsKey);
        return t;
    }

    // Reads one "Name Type" entry with its marks and trailing words. "Lines LineList! item=Line"
    // yields a required member whose item name is Line. Without marks a member is optional and not
    // nillable; ? and ! are independent and may be combined. Whether item= fits the type is
    // checked in resolveAll(), once the type is known.
    Member member(const QString &text)
    {
        static const QRegularExpression rx(QStringLiteral("^([A-Za-z_][A-Za-z0-9_]*)\\s+(.+)$"));
        const auto m = rx.match(text.trimmed());
        if (!m.hasMatch())
            fail(QStringLiteral("expected 'Name Type' for a member, found '%1'").arg(text.trimmed()));
        Member mb;
        mb.Name = m.captured(1);
        mb.Line = line;
        QString marks, rest;
        mb.Type = typeRef(m.captured(2), marks, rest);
        mb.Nillable = marks.contains(QLatin1Char('?'));
        mb.Optional = !marks.contains(QLatin1Char('!'));
        for (const QString &word : rest.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (word == QLatin1String("ref"))
                mb.ElementRef = true;
            else if (word.startsWith(QLatin1String("item=")))
                mb.ItemName = word.mid(5);
            else
                fail(QStringLiteral("unexpected '%1' after member %2").arg(word, mb.Name));
        }
        if (mb.ElementRef && mb.Type.Name != QLatin1String("xmldoc"))
            fail(QStringLiteral("only an xmldoc member can be an element reference"));
        return mb;
    }

    // Appends to the unit after checking that the class name is new, whatever the kind of
    // declaration. Declarations are only ever appended, so the indices kept in BaseDecl and
    // TypeRef::Decl stay valid; inserting, removing or sorting entries would break them.
    void declare(Decl d)
    {
        if (d.File.isEmpty())
            d.File = file;
        for (const Decl &o : unit.Decls)
            if (o.Class == d.Class)
                fail(QStringLiteral("'%1' is already declared (line %2)").arg(d.Class).arg(o.Line));
        if (kBuiltins.contains(d.Class))
            fail(QStringLiteral("'%1' is a built-in type name").arg(d.Class));
        unit.Decls.append(std::move(d));
    }

    // Handles one logical line by its first word. A statement is added to the unit near the end of
    // its branch, after its checks, so a failing declaration, interface or operation is left out
    // whole. The patterns capture names loosely and ident() tests them afterwards, which gives a
    // message about the name rather than about the syntax.
    void statement(const QString &s)
    {
        static const QRegularExpression rxUnit = re("^unit\\s+(\\S+)$");
        static const QRegularExpression rxSetting = re("^setting\\s+([A-Za-z_][A-Za-z0-9_]*)\\s+(\".*\")$");
        static const QRegularExpression rxNs = re("^namespace\\s+([\\w.]+)\\s+(\".*\")$");
        static const QRegularExpression rxEnum = re("^enum\\s+(\\S+?)(?:\\s*=\\s*(\\S+?))?(?:\\s*\\[([\\w.]+)\\])?\\s*:(.*)$");
        static const QRegularExpression rxArray = re("^array\\s+(\\S+?)(?:\\s*=\\s*(\\S+?))?(?:\\s*\\[([\\w.]+)\\])?\\s+of\\s+(.+)$");
        static const QRegularExpression rxContract = re("^contract\\s+(\\S+?)(?:\\s*=\\s*(\\S+?))?(?:\\s*\\[([\\w.]+)\\])?\\s*:(.*)$");
        static const QRegularExpression rxElement = re("^element\\s+(\\S+)\\s*:\\s*(\\S+)$");
        static const QRegularExpression rxIntf = re("^interface\\s+(\\S+)\\s+(\\{[0-9A-Fa-f-]+\\})(.*)$");
        static const QRegularExpression rxOp = re("^op\\s+(\\S+?)\\s*\\((.*)\\)\\s*->\\s*(.+)$");
        static const QRegularExpression rxGuid = re("^\\{[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\\}$");
        QRegularExpressionMatch m;
        const QString keyword = s.section(QLatin1Char(' '), 0, 0);
        // Keeps types and interfaces of a shared file out of the unit until a use statement asks
        // for them. resolveAll() relies on this when it reports interface errors against the main
        // file.
        if (inImport && keyword != QLatin1String("setting") && keyword != QLatin1String("namespace")
            && keyword != QLatin1String("shared"))
            fail(QStringLiteral("a shared file holds only 'setting', 'namespace' and 'shared' statements"));
        if (keyword == QLatin1String("shared")) {
            sharedDecl(s.mid(7).trimmed());
            return;
        }
        if (keyword == QLatin1String("unit")) {
            if (!(m = rxUnit.match(s)).hasMatch()) fail(QStringLiteral("expected 'unit Name'"));
            ident(m.captured(1), "unit");
            if (!unit.Name.isEmpty()) fail(QStringLiteral("a file describes one unit"));
            unit.Name = m.captured(1);
        } else if (unit.Name.isEmpty()) {
            fail(QStringLiteral("the file must start with 'unit Name'"));
        } else if (keyword == QLatin1String("setting")) {
            if (!(m = rxSetting.match(s)).hasMatch()) fail(QStringLiteral("expected 'setting NAME \"default\"'"));
            const QString name = m.captured(1);
            // An override replaces the default before the duplicate check below. Two files giving
            // different defaults for one setting therefore conflict, unless an override gives both
            // the same value. The override is taken as it is, without quotes to strip.
            const QString value = overrides.contains(name) ? overrides.value(name) : unquote(m.captured(2));
            for (const auto &st : unit.Settings)
                if (st.first == name) {
                    if (st.second != value) fail(QStringLiteral("setting '%1' given twice with different values").arg(name));
                    return;
                }
            unit.Settings.append({name, value});
        } else if (keyword == QLatin1String("namespace")) {
            if (!(m = rxNs.match(s)).hasMatch()) fail(QStringLiteral("expected 'namespace key \"uri\"'"));
            // Expanded at once, so the URI can refer only to settings and namespaces above it.
            // Setting values, in contrast, are stored unexpanded and expanded where they are used.
            const QString uri = expand(unquote(m.captured(2)));
            for (const auto &ns : unit.Namespaces)
                if (ns.first == m.captured(1)) {
                    if (inImport && ns.second == uri) return;  // the same key again from a shared file
                    fail(QStringLiteral("namespace key '%1' declared twice").arg(ns.first));
                }
            unit.Namespaces.append({m.captured(1), uri});
        } else if (keyword == QLatin1String("import")) {
            importFile(unquote(s.mid(7).trimmed()));
        } else if (keyword == QLatin1String("use")) {
            use(s.mid(4).trimmed());
        } else if (keyword == QLatin1String("defaultns")) {
            unit.DefaultNsKey = s.section(QLatin1Char(' '), 1).trimmed();
            // Makes sure the key is declared above. Declarations take the default when they are
            // read, so changing it later affects only the declarations that follow.
            nsKey(unit.DefaultNsKey);
        } else if (keyword == QLatin1String("refs")) {
            const QString v = s.section(QLatin1Char(' '), 1).trimmed();
            if (v != QLatin1String("class") && v != QLatin1String("xml")) fail(QStringLiteral("refs is 'class' or 'xml'"));
            unit.XmlRefs = v == QLatin1String("xml");
        } else if (keyword == QLatin1String("itemnames")) {
            const QString v = s.section(QLatin1Char(' '), 1).trimmed();
            if (v != QLatin1String("explicit") && v != QLatin1String("all")) fail(QStringLiteral("itemnames is 'explicit' or 'all'"));
            unit.AutoItemNames = v == QLatin1String("all");
        } else if (keyword == QLatin1String("enum")) {
            if (!(m = rxEnum.match(s)).hasMatch()) fail(QStringLiteral("expected 'enum Class [= XmlName] [[key]]: A, B'"));
            // "enum Color = colour [x]: Red, Blue" gives the class Color, the XML name colour and
            // the key x. Without "= colour" the class name doubles as the XML name, and without
            // "[x]" the default namespace applies. Arrays and contracts follow the same scheme.
            Decl d = makeDecl(DeclKind::Enum, m.captured(1), m.captured(2).isEmpty() ? m.captured(1) : m.captured(2), nsKey(m.captured(3)), line);
            ident(d.Class, "type");
            // Splitting an empty list still yields one empty entry, so an enumeration without
            // members is rejected, as is a trailing comma.
            for (const QString &e : m.captured(4).split(QLatin1Char(','))) {
                const QString n = e.trimmed();
                if (n.isEmpty() || n.contains(QLatin1Char(' '))) fail(QStringLiteral("invalid enumeration member '%1'").arg(n));
                if (d.EnumMembers.contains(n)) fail(QStringLiteral("enumeration member '%1' listed twice").arg(n));
                d.EnumMembers << n;
            }
            declare(d);
        } else if (keyword == QLatin1String("array")) {
            if (!(m = rxArray.match(s)).hasMatch()) fail(QStringLiteral("expected 'array Class [= XmlName] [[key]] of Item'"));
            Decl d = makeDecl(DeclKind::Array, m.captured(1), m.captured(2).isEmpty() ? m.captured(1) : m.captured(2), nsKey(m.captured(3)), line);
            ident(d.Class, "type");
            QString marks, rest;
            d.Item = typeRef(m.captured(4), marks, rest);
            if (!marks.isEmpty() || !rest.isEmpty()) fail(QStringLiteral("unexpected text after the item type"));
            declare(d);
        } else if (keyword == QLatin1String("contract")) {
            if (!(m = rxContract.match(s)).hasMatch()) fail(QStringLiteral("expected 'contract Class [= XmlName] [[key]]: members'"));
            Decl d = makeDecl(DeclKind::Contract, m.captured(1), m.captured(2).isEmpty() ? m.captured(1) : m.captured(2), nsKey(m.captured(3)), line);
            ident(d.Class, "type");
            const QString body = m.captured(4).trimmed();
            if (!body.isEmpty())
                for (const QString &part : body.split(QLatin1Char(';'))) {
                    if (part.trimmed().isEmpty()) fail(QStringLiteral("empty member in %1").arg(d.Class));
                    Member mb = member(part);
                    for (const Member &o : d.Members)
                        if (o.Name == mb.Name) fail(QStringLiteral("member '%1' listed twice in %2").arg(mb.Name, d.Class));
                    d.Members.append(mb);
                }
            declare(d);
        } else if (keyword == QLatin1String("element")) {
            if (!(m = rxElement.match(s)).hasMatch()) fail(QStringLiteral("expected 'element Class : TypeClass'"));
            Decl d = makeDecl(DeclKind::Element, m.captured(1), QString(), QString(), line);
            ident(d.Class, "type");
            d.Base = m.captured(2);
            // The base is looked up immediately rather than in the second pass because the element
            // class copies its XML name and namespace key just below.
            for (int i = 0; i < unit.Decls.size(); ++i)
                if (unit.Decls[i].Class == d.Base && unit.Decls[i].Kind == DeclKind::Contract) d.BaseDecl = i;
            if (d.BaseDecl < 0) fail(QStringLiteral("element class %1: type class '%2' must be declared above it").arg(d.Class, d.Base));
            d.XmlName = unit.Decls[d.BaseDecl].XmlName;
            d.NsKey = unit.Decls[d.BaseDecl].NsKey;
            declare(d);
        } else if (keyword == QLatin1String("interface")) {
            if (!(m = rxIntf.match(s)).hasMatch()) fail(QStringLiteral("expected 'interface Name {GUID} attributes'"));
            Interface it;
            it.Name = m.captured(1);
            ident(it.Name, "interface");
            it.GUID = m.captured(2);
            it.Line = line;
            // The statement pattern accepts any hex digits and dashes in braces, so a malformed
            // GUID such as {12} gets this message instead of the general syntax error.
            if (!rxGuid.match(it.GUID).hasMatch()) fail(QStringLiteral("'%1' is not a GUID").arg(it.GUID));
            attributes(it, m.captured(3));
            for (const Interface &o : unit.Interfaces)
                if (o.Name == it.Name) fail(QStringLiteral("interface '%1' declared twice").arg(it.Name));
            unit.Interfaces.append(it);
        } else if (keyword == QLatin1String("op")) {
            if (unit.Interfaces.isEmpty()) fail(QStringLiteral("'op' before any 'interface'"));
            if (!(m = rxOp.match(s)).hasMatch()) fail(QStringLiteral("expected 'op Name(params) -> Result'"));
            Operation op;
            op.Name = m.captured(1);
            op.Line = line;
            ident(op.Name, "operation");
            const QString params = m.captured(2).trimmed();
            if (!params.isEmpty())
                for (const QString &p : params.split(QLatin1Char(','))) {
                    static const QRegularExpression rxP(QStringLiteral("^([A-Za-z_][A-Za-z0-9_]*)\\s+(.+)$"));
                    const auto pm = rxP.match(p.trimmed());
                    if (!pm.hasMatch()) fail(QStringLiteral("expected 'name Type' for a parameter, found '%1'").arg(p.trimmed()));
                    Param pr;
                    pr.Name = pm.captured(1);
                    QString marks, rest;
                    pr.Type = typeRef(pm.captured(2), marks, rest);
                    pr.Nillable = marks.contains(QLatin1Char('?'));
                    // A parameter with no trailing word keeps the default direction In.
                    if (rest == QLatin1String("inout")) pr.Direction = Param::InOut;
                    else if (rest == QLatin1String("out")) pr.Direction = Param::Out;
                    else if (!rest.isEmpty()) fail(QStringLiteral("unexpected '%1' after parameter %2").arg(rest, pr.Name));
                    for (const Param &o : op.Params)
                        if (o.Name == pr.Name) fail(QStringLiteral("parameter '%1' listed twice").arg(pr.Name));
                    op.Params.append(pr);
                }
            const QString result = m.captured(3).trimmed();
            // "none" leaves the result name empty, which resolveAll() reads as no result to look
            // up.
            if (result != QLatin1String("none")) {
                QString marks, rest;
                op.Result = typeRef(result, marks, rest);
                if (!rest.isEmpty()) fail(QStringLiteral("unexpected text after the result type"));
            }
            for (const Operation &o : unit.Interfaces.last().Ops)
                if (o.Name == op.Name) fail(QStringLiteral("operation '%1' declared twice").arg(op.Name));
            // Operations carry no interface name; they belong to the interface statement most
            // recently accepted above them.
            unit.Interfaces.last().Ops.append(op);
        } else {
            fail(QStringLiteral("unknown statement '%1'").arg(keyword));
        }
    }

    // Runs the statements of a shared file against the same unit, with file and line switched so
    // that its errors name the shared file. A relative path is taken from the folder of the
    // importing file. Failure to load is recognised by a non-empty error text, so an empty file
    // imports without complaint.
    void importFile(const QString &path)
    {
        if (inImport) fail(QStringLiteral("a shared file cannot import another"));
        const QString full = QDir::isAbsolutePath(path) ? path : QFileInfo(file).dir().filePath(path);
        QString error;
        const QString text = loader(QDir::cleanPath(full), error);
        if (!error.isEmpty()) fail(QStringLiteral("cannot import '%1': %2").arg(path, error));
        unit.Imports << QDir::cleanPath(full);
        const QString savedFile = file;
        const int savedLine = line;
        file = QDir::cleanPath(full);
        inImport = true;
        for (const LogicalLine &l : logicalLines(text)) {
            line = l.Line;
            // Catching here rather than in Parse() lets the rest of the shared file be read after
            // an error, and makes sure the code after the loop restores file, line and inImport.
            try {
                statement(l.Text);
            } catch (const Diagnostic &e) {
                errors.append(e);
            }
        }
        inImport = false;
        file = savedFile;
        line = savedLine;
    }

    // shared enum|array|contract <Xml> [[key]] (<Unit> [<Class>[/<Element>]]; ...) ...
    void sharedDecl(const QString &s)
    {
        static const QRegularExpression rx = re("^(enum|array|contract)\\s+(\\S+?)\\s*\\[([\\w.]+)\\](?:\\s+of\\s+(.+?))?\\s*\\(([^)]*)\\)\\s*(?::(.*))?$");
        const auto m = rx.match(s);
        if (!m.hasMatch())
            fail(QStringLiteral("expected 'shared enum|array|contract XmlName [key] (Unit Class; ...)'"));
        SharedDecl sd;
        const QString kind = m.captured(1);
        sd.Template = makeDecl(kind == QLatin1String("enum") ? DeclKind::Enum : kind == QLatin1String("array") ? DeclKind::Array
                                                                                                              : DeclKind::Contract,
                               QString(), m.captured(2), nsKey(m.captured(3)), line);
        sd.Template.File = file;
        ident(sd.Template.XmlName, "type");
        const bool isArray = kind == QLatin1String("array");
        if (isArray && m.captured(4).isEmpty())
            fail(QStringLiteral("a shared array needs 'of <Item>'"));
        if (!isArray && !m.captured(4).isEmpty())
            fail(QStringLiteral("'of' belongs to arrays"));
        for (const QString &part : m.captured(5).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            // Collapses runs of blanks and joins "A / B" into "A/B", so a class pair counts as one
            // word in the size check below.
            const QStringList words = part.simplified().replace(QStringLiteral(" / "), QStringLiteral("/")).split(QLatin1Char(' '));
            if (words.isEmpty() || words.size() > 2) fail(QStringLiteral("expected 'Unit [Class]' in '%1'").arg(part.trimmed()));
            ident(words[0], "unit");
            QString cls = words.value(1, sd.Template.XmlName);
            QString elem;
            if (cls.contains(QLatin1Char('/'))) {
                if (kind != QLatin1String("contract")) fail(QStringLiteral("only contracts have element classes"));
                elem = cls.section(QLatin1Char('/'), 1);
                cls = cls.section(QLatin1Char('/'), 0, 0);
                ident(elem, "type");
            }
            ident(cls, "type");
            sd.Units.append({words[0], {cls, elem}});
        }
        if (sd.Units.isEmpty()) fail(QStringLiteral("no unit declares %1").arg(sd.Template.XmlName));
        const QString body = m.captured(6).trimmed();
        if (kind == QLatin1String("enum")) {
            for (const QString &e : body.split(QLatin1Char(','))) {
                const QString n = e.trimmed();
                if (n.isEmpty() || n.contains(QLatin1Char(' '))) fail(QStringLiteral("invalid enumeration member '%1'").arg(n));
                if (sd.Template.EnumMembers.contains(n)) fail(QStringLiteral("enumeration member '%1' listed twice").arg(n));
                sd.Template.EnumMembers << n;
            }
        } else if (isArray) {
            if (!body.isEmpty()) fail(QStringLiteral("unexpected text after the array's units"));
            QString marks, rest;
            sd.Template.Item = typeRef(m.captured(4), marks, rest);
            if (!marks.isEmpty() || !rest.isEmpty()) fail(QStringLiteral("unexpected text after the item type"));
        } else if (!body.isEmpty()) {
            for (const QString &part : body.split(QLatin1Char(';'))) {
                if (part.trimmed().isEmpty()) fail(QStringLiteral("empty member in %1").arg(sd.Template.XmlName));
                Member mb = member(part);
                for (const Member &o : sd.Template.Members)
                    if (o.Name == mb.Name) fail(QStringLiteral("member '%1' listed twice in %2").arg(mb.Name, sd.Template.XmlName));
                sd.Template.Members.append(mb);
            }
        }
        // The same XML name may be shared again under another key or as another kind.
        for (const SharedDecl &o : shared)
            if (o.Template.XmlName == sd.Template.XmlName && o.Template.NsKey == sd.Template.NsKey
                && o.Template.Kind == sd.Template.Kind)
                fail(QStringLiteral("%1 [%2] is already shared (line %3)").arg(sd.Template.XmlName, sd.Template.NsKey).arg(o.Template.Line));
        shared.append(sd);
    }

    // Copies the template into the unit under the class names listed for this unit. The copy keeps
    // the file and line of the shared declaration, so type errors found later point there, whereas
    // a name clash found here is reported at the use statement.
    void instantiate(SharedDecl &sd)
    {
        QPair<QString, QString> names;
        bool found = false;
        for (const auto &u : sd.Units)
            if (u.first == unit.Name) { names = u.second; found = true; }
        if (!found)
            fail(QStringLiteral("%1 [%2] is not declared for unit %3").arg(sd.Template.XmlName, sd.Template.NsKey, unit.Name));
        if (sd.Used)
            fail(QStringLiteral("%1 [%2] is used twice").arg(sd.Template.XmlName, sd.Template.NsKey));
        sd.Used = true;
        Decl d = sd.Template;
        d.Class = names.first;
        declare(d);
        if (!names.second.isEmpty()) {
            Decl e = makeDecl(DeclKind::Element, names.second, d.XmlName, d.NsKey, d.Line);
            e.File = d.File;
            e.Base = d.Class;
            // The contract was appended just above, so it is the last entry. It has to be declared
            // before its element class for this index to be right.
            e.BaseDecl = unit.Decls.size() - 1;
            declare(e);
        }
    }

    // use <Xml> [[key]]  |  use *
    void use(const QString &s)
    {
        // Units may give the same shared type different class names, so shared members can name
        // their types only by XML name. The refs statement must therefore come before the first
        // use.
        if (!unit.XmlRefs) fail(QStringLiteral("shared declarations need 'refs xml'"));
        if (s == QLatin1String("*")) {
            for (SharedDecl &sd : shared) {
                // Skipping used entries allows a few types to be named first, to place them early
                // in the declaration order, with "use *" adding the rest. Declarations meant for
                // other units are passed over silently, while naming one explicitly is an error.
                if (sd.Used) continue;
                for (const auto &u : sd.Units)
                    if (u.first == unit.Name) { instantiate(sd); break; }
            }
            return;
        }
        static const QRegularExpression rx = re("^(\\S+?)\\s*(?:\\[([\\w.]+)\\])?$");
        const auto m = rx.match(s);
        if (!m.hasMatch()) fail(QStringLiteral("expected 'use XmlName [key]' or 'use *'"));
        SharedDecl *match = nullptr;
        for (SharedDecl &sd : shared) {
            if (sd.Template.XmlName != m.captured(1) || (!m.captured(2).isEmpty() && sd.Template.NsKey != m.captured(2)))
                continue;
            // The search continues after the first hit just to detect this; otherwise the order of
            // the shared files would silently decide which type is meant.
            if (match) fail(QStringLiteral("'%1' is shared in several namespaces: give its key in brackets").arg(m.captured(1)));
            match = &sd;
        }
        if (!match) fail(QStringLiteral("no shared declaration '%1'").arg(s));
        instantiate(*match);
    }

    // Reads a run of "key", "key=word" and "key=\"text\"" items into the interface. Only quoted
    // values have ${NAME} expanded; bare words are taken literally.
    void attributes(Interface &it, const QString &text)
    {
        static const QRegularExpression rx(QStringLiteral("\\s*([a-z]+)(?:=(\"[^\"]*\"|\\S+))?"));
        int pos = 0;
        const QString t = text.trimmed();
        bool nsSeen = false;
        while (pos < t.size()) {
            // Anchoring at the offset forces each match to begin where the last one ended, so
            // stray characters cause an error rather than being skipped.
            const auto m = rx.match(t, pos, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
            if (!m.hasMatch() || m.capturedLength() == 0) fail(QStringLiteral("cannot read interface attributes at '%1'").arg(t.mid(pos)));
            pos = m.capturedEnd();
            const QString key = m.captured(1);
            QString value = m.captured(2);
            if (value.startsWith(QLatin1Char('"'))) value = expand(unquote(value));
            if (key == QLatin1String("ns")) {
                nsSeen = true;
                // A colon marks the value as a URI; anything else is a namespace key. A bare "ns"
                // has an empty value and so selects the default namespace.
                it.Namespace = value.contains(QLatin1Char(':')) ? value : unit.NamespaceOf(nsKey(value));
            } else if (key == QLatin1String("encoding")) {
                it.Encoding = value;
            } else if (key == QLatin1String("action")) {
                // Kept apart from the text so that action="" can be told from no action at all.
                it.HasAction = true;
                it.Action = value;
            } else if (key == QLatin1String("document")) {
                it.Document = true;
            } else if (key == QLatin1String("binding")) {
                if (value != QLatin1String("soap") && value != QLatin1String("httpget") && value != QLatin1String("httppost"))
                    fail(QStringLiteral("binding is soap, httpget or httppost"));
                it.Binding = value;
            } else if (key == QLatin1String("methodinfo")) {
                if (value != QLatin1String("wcf")) fail(QStringLiteral("methodinfo is 'wcf'"));
                it.WcfMethodInfo = true;
            } else if (key == QLatin1String("resultns")) {
                it.ResultNsKey = nsKey(value);
            } else {
                fail(QStringLiteral("unknown interface attribute '%1'").arg(key));
            }
        }
        if (!nsSeen) fail(QStringLiteral("interface %1 needs ns=").arg(it.Name));
        if (it.WcfMethodInfo && it.ResultNsKey.isEmpty()) fail(QStringLiteral("methodinfo=wcf needs resultns="));
    }

    // Returns the index of the declaration meant by a reference, or -1. With "refs class" the
    // class name decides, and a key in brackets plays no part. With "refs xml" the XML name
    // decides, narrowed by the key if there is one: if Order exists under keys a and b, "Order" is
    // ambiguous and "Order [b]" finds the second.
    int findDecl(const TypeRef &t, bool arrayItem)
    {
        Q_UNUSED(arrayItem);
        if (!unit.XmlRefs || t.NsKey.isEmpty()) {
            for (int i = 0; i < unit.Decls.size(); ++i)
                if (unit.Decls[i].Class == t.Name && !unit.XmlRefs)
                    return i;
        }
        if (unit.XmlRefs) {
            int found = -1;
            for (int i = 0; i < unit.Decls.size(); ++i) {
                const Decl &d = unit.Decls[i];
                // An element class has the XML name and key of its contract, so counting it would
                // make every reference to such a contract ambiguous.
                if (d.Kind == DeclKind::Element || d.XmlName != t.Name)
                    continue;
                if (!t.NsKey.isEmpty() && d.NsKey != t.NsKey)
                    continue;
                if (found >= 0)
                    fail(QStringLiteral("'%1' is ambiguous: give its namespace key in brackets").arg(t.Name));
                found = i;
            }
            return found;
        }
        return -1;
    }

    void resolve(TypeRef &t)
    {
        line = t.Line;
        // A key turns the built-in meaning off: "string" is the built-in type, while "string [x]"
        // looks for a declaration with that XML name.
        if (kBuiltins.contains(t.Name) && t.NsKey.isEmpty())
            return;
        t.Decl = findDecl(t, false);
        if (t.Decl < 0)
            fail(QStringLiteral("unknown type '%1'").arg(t.Name));
        if (unit.Decls[t.Decl].Kind == DeclKind::Element && !unit.XmlRefs)
            return;
    }

    // Second pass, run only when the first found no errors, so that each name can be checked
    // against the complete list of declarations. Each declaration and each operation has its own
    // try block: the first problem in one ends its check, and the next is still examined.
    void resolveAll()
    {
        for (Decl &d : unit.Decls) {
            file = d.File;
            try {
                if (d.Kind == DeclKind::Array) {
                    resolve(d.Item);
                    // resolve() has moved the line to that of the item reference, so it is set
                    // back before the check below can report.
                    line = d.Line;
                    if (d.Item.Name == QLatin1String("xmldoc")) fail(QStringLiteral("an array cannot hold xmldoc items"));
                }
                for (Member &m : d.Members) {
                    resolve(m.Type);
                    line = m.Line;
                    if (m.ElementRef && !m.ItemName.isEmpty()) fail(QStringLiteral("item= on a non-array member"));
                    // Built-in types have index -1, so that test must come first to keep the
                    // lookup in range.
                    if (!m.ItemName.isEmpty() && (m.Type.Decl < 0 || unit.Decls[m.Type.Decl].Kind != DeclKind::Array))
                        fail(QStringLiteral("item= on member %1, which is not an array").arg(m.Name));
                }
            } catch (const Diagnostic &e) {
                errors.append(e);
            }
        }
        file = unit.File;
        for (Interface &it : unit.Interfaces)
            for (Operation &op : it.Ops) {
                try {
                    for (Param &p : op.Params)
                        resolve(p.Type);
                    if (!op.Result.Name.isEmpty())
                        resolve(op.Result);
                    line = op.Line;
                    // The HTTP form bindings accept only input parameters that are enumerations or
                    // built-in types other than anyType and xmldoc. Contracts and arrays are
                    // refused.
                    if (it.Binding != QLatin1String("soap"))
                        for (const Param &p : op.Params)
                            if (p.Direction != Param::In || (p.Type.Decl >= 0 && unit.Decls[p.Type.Decl].Kind != DeclKind::Enum)
                                || p.Type.Name == QLatin1String("anyType") || p.Type.Name == QLatin1String("xmldoc"))
                                fail(QStringLiteral("parameter %1 of %2 cannot travel in an HTTP form").arg(p.Name, op.Name));
                } catch (const Diagnostic &e) {
                    errors.append(e);
                }
            }
    }
};

} // namespace

// Gives a null string for an unknown key rather than failing, so the parser passes keys through
// nsKey() first.
QString Unit::NamespaceOf(const QString &key) const
{
    for (const auto &ns : Namespaces)
        if (ns.first == key)
            return ns.second;
    return QString();
}

// Opens the path as given, since importFile() has already resolved it, and reports failure through
// the error text. The bytes are decoded as UTF-8 with line ends untouched; logicalLines() copes
// with a trailing carriage return.
FileLoader DiskLoader()
{
    return [](const QString &path, QString &error) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            error = f.errorString();
            return QString();
        }
        return QString::fromUtf8(f.readAll());
    };
}

Unit Parse(const QString &text, const QString &fileName, const QHash<QString, QString> &overrides, const FileLoader &loader)
{
    Parser p(fileName, overrides, loader);
    for (const LogicalLine &l : logicalLines(text)) {
        p.line = l.Line;
        try {
            p.statement(l.Text);
        } catch (const Diagnostic &e) {
            p.errors.append(e);
            // Without a unit name nearly every later statement would fail with the same message,
            // so reading stops at the first error.
            if (p.unit.Name.isEmpty())
                break;
        }
    }
    // Covers input holding nothing but blank lines and comments, where no statement ran that could
    // have complained.
    if (p.unit.Name.isEmpty() && p.errors.isEmpty())
        p.errors.append({fileName, 1, QStringLiteral("no 'unit' statement")});
    // After a failed declaration, references to it would be reported as unknown types, so
    // resolving is skipped to keep such follow-on errors out of the list.
    if (p.errors.isEmpty())
        p.resolveAll();
    if (!p.errors.isEmpty())
        throw GenError(p.errors);
    return p.unit;
}

} // namespace soapgen
