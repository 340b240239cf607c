#include "Generator.h"
#include <QSet>
#include <QTextStream>

namespace soapgen {

namespace {

const QSet<QString> kReserved = {
    QStringLiteral("alignas"), QStringLiteral("alignof"), QStringLiteral("and"), QStringLiteral("asm"), QStringLiteral("auto"),
    QStringLiteral("bool"), QStringLiteral("break"), QStringLiteral("case"), QStringLiteral("catch"), QStringLiteral("char"),
    QStringLiteral("class"), QStringLiteral("const"), QStringLiteral("constexpr"), QStringLiteral("continue"),
    QStringLiteral("default"), QStringLiteral("delete"), QStringLiteral("do"), QStringLiteral("double"), QStringLiteral("else"),
    QStringLiteral("enum"), QStringLiteral("explicit"), QStringLiteral("export"), QStringLiteral("extern"), QStringLiteral("false"),
    QStringLiteral("float"), QStringLiteral("for"), QStringLiteral("friend"), QStringLiteral("goto"), QStringLiteral("if"),
    QStringLiteral("inline"), QStringLiteral("int"), QStringLiteral("long"), QStringLiteral("mutable"), QStringLiteral("namespace"),
    QStringLiteral("new"), QStringLiteral("noexcept"), QStringLiteral("not"), QStringLiteral("nullptr"), QStringLiteral("operator"),
    QStringLiteral("or"), QStringLiteral("private"), QStringLiteral("protected"), QStringLiteral("public"), QStringLiteral("register"),
    QStringLiteral("return"), QStringLiteral("short"), QStringLiteral("signed"), QStringLiteral("sizeof"), QStringLiteral("static"),
    QStringLiteral("struct"), QStringLiteral("switch"), QStringLiteral("template"), QStringLiteral("this"), QStringLiteral("throw"),
    QStringLiteral("true"), QStringLiteral("try"), QStringLiteral("typedef"), QStringLiteral("typeid"), QStringLiteral("typename"),
    QStringLiteral("union"), QStringLiteral("unsigned"), QStringLiteral("using"), QStringLiteral("virtual"), QStringLiteral("void"),
    QStringLiteral("volatile"), QStringLiteral("while"), QStringLiteral("xor"),
    // Qt keywords and names the generated classes use themselves
    QStringLiteral("signals"), QStringLiteral("slots"), QStringLiteral("emit"), QStringLiteral("foreach"), QStringLiteral("forever"),
    QStringLiteral("TypeInfo"), QStringLiteral("ClassInfo"), QStringLiteral("IntfInfo"), QStringLiteral("Members_"),
    QStringLiteral("Rio"), QStringLiteral("result_"), QStringLiteral("args_"), QStringLiteral("Value")};

QString cppName(const QString &n)
{
    return kReserved.contains(n) ? n + QLatin1Char('_') : n;
}

QString lit(const QString &s)
{
    QString out;
    out.reserve(s.size() + 2);
    out += QLatin1Char('"');
    for (const QChar c : s) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        out += c;
    }
    out += QLatin1Char('"');
    return out;
}

// C string literal in UTF-8 (enumeration names may carry accents).
QString u8lit(const QString &s)
{
    bool ascii = true;
    for (const QChar c : s)
        if (c.unicode() > 127) ascii = false;
    return ascii ? lit(s) : QStringLiteral("u8") + lit(s);
}

class Emitter {
public:
    explicit Emitter(const Unit &u) : u(u), ns(QStringLiteral("::") + u.Name + QStringLiteral("::")) {}

    const Unit &u;
    const QString ns;

    const Decl *decl(const TypeRef &t) const { return t.Decl >= 0 ? &u.Decls[t.Decl] : nullptr; }

    enum Kind { String, Int, Long, Short, UByte, Double, Bool, DateTime, Decimal, Any, Doc, Contract, Enum, Array };

    Kind kind(const TypeRef &t) const
    {
        if (const Decl *d = decl(t)) {
            switch (d->Kind) {
            case DeclKind::Enum: return Enum;
            case DeclKind::Array: return Array;
            default: return Contract;
            }
        }
        static const QHash<QString, Kind> b = {{"string", String}, {"int", Int}, {"long", Long}, {"short", Short},
                                               {"unsignedByte", UByte}, {"double", Double}, {"boolean", Bool},
                                               {"dateTime", DateTime}, {"decimal", Decimal}, {"anyType", Any}, {"xmldoc", Doc}};
        return b.value(t.Name);
    }

    bool isObject(const TypeRef &t) const
    {
        const Kind k = kind(t);
        return k == DateTime || k == Decimal || k == Contract;
    }

    bool ownsItems(const TypeRef &arrayRef) const
    {
        const Decl *d = decl(arrayRef);
        return d && d->Kind == DeclKind::Array && isObject(d->Item);
    }

    // Storage type of a field or variable.
    QString storage(const TypeRef &t) const
    {
        switch (kind(t)) {
        case String: return QStringLiteral("QString");
        case Int: return QStringLiteral("qint32");
        case Long: return QStringLiteral("qint64");
        case Short: return QStringLiteral("qint16");
        case UByte: return QStringLiteral("quint8");
        case Double: return QStringLiteral("double");
        case Bool: return QStringLiteral("bool");
        case DateTime: return QStringLiteral("::soap::TXSDateTime*");
        case Decimal: return QStringLiteral("::soap::TXSDecimal*");
        case Any: return QStringLiteral("QVariant");
        case Doc: return QStringLiteral("::soap::IXMLDocument");
        case Contract: return ns + decl(t)->Class + QLatin1Char('*');
        case Enum:
        case Array: return ns + decl(t)->Class;
        }
        return QString();
    }

    QString init(const TypeRef &t) const
    {
        switch (kind(t)) {
        case Int: case Long: case Short: case UByte: case Double: return QStringLiteral(" = 0");
        case Bool: return QStringLiteral(" = false");
        case DateTime: case Decimal: case Contract: return QStringLiteral(" = nullptr");
        case Enum: return QStringLiteral("{}");
        default: return QString();
        }
    }

    bool byRef(const TypeRef &t) const
    {
        const Kind k = kind(t);
        return k == String || k == Any || k == Doc || k == Array;
    }

    QString inParam(const TypeRef &t) const
    {
        return byRef(t) ? QStringLiteral("const %1&").arg(storage(t)) : storage(t);
    }

    QString typeInfo(const TypeRef &t) const
    {
        if (const Decl *d = decl(t))
            return d->Kind == DeclKind::Enum ? QStringLiteral("&%1TypeInfo_%2").arg(ns, d->Class)
                                             : QStringLiteral("&%1%2::TypeInfo").arg(ns, d->Class);
        static const QHash<QString, QString> b = {{"xmldoc", "xmlDocument"}};
        return QStringLiteral("&::soap::TypeInfo_%1").arg(b.value(t.Name, t.Name));
    }

    QString resultType(const TypeRef &t) const
    {
        if (t.Name.isEmpty())
            return QStringLiteral("void");
        if (isObject(t))
            return QStringLiteral("std::unique_ptr<%1>").arg(storage(t).chopped(1));
        if (ownsItems(t))
            return QStringLiteral("::soap::TOwnedArray<%1>").arg(storage(t));
        return storage(t);
    }

    QString getterName(const Decl &d, const Member &m) const
    {
        // A member named like its class, or like an element class derived from it, would be
        // taken for a constructor there.
        bool clash = m.Name == d.Class || kReserved.contains(m.Name);
        for (const Decl &e : u.Decls)
            if (e.Kind == DeclKind::Element && e.Base == d.Class && e.Class == m.Name)
                clash = true;
        return clash ? QStringLiteral("Get") + m.Name : m.Name;
    }

    unsigned flags(const Member &m) const
    {
        return (m.Optional ? 1u : 0u) | (m.Nillable ? 4u : 0u) | (m.ElementRef ? 128u : 0u);
    }

    QString itemName(const Member &m) const
    {
        if (!m.ItemName.isEmpty())
            return m.ItemName;
        if (u.AutoItemNames && kind(m.Type) == Array) {
            const Decl *a = decl(m.Type);
            if (const Decl *item = decl(a->Item))
                return item->XmlName;
            return a->Item.Name == QLatin1String("xmldoc") ? QString() : a->Item.Name;
        }
        return QString();
    }

    // ------------------------------------------------------------ header

    QString header(const QString &source) const
    {
        QString h;
        QTextStream o(&h);
        o << "// Generated by soapgen from " << source << ". Do not edit.\n#pragma once\n";
        o << "#include \"platform/soap/Soap.h\"\n#include <memory>\n\n"
          << "#ifndef Q_MOC_RUN  // enumeration members may carry accents, which moc does not read\n"
          << "namespace " << u.Name << " {\n\n";
        o << "// Settings and namespaces in effect for this build.\n";
        for (const auto &s : u.Settings)
            o << "inline constexpr const char Setting_" << s.first << "[] = " << u8lit(s.second) << ";\n";
        o << "\n";
        for (const Decl &d : u.Decls)
            if (d.Kind == DeclKind::Contract || d.Kind == DeclKind::Element)
                o << "class " << d.Class << ";\n";
        o << "\n";
        for (const Decl &d : u.Decls) {
            if (d.Kind != DeclKind::Enum)
                continue;
            o << "enum class " << d.Class << " : int {";
            for (int i = 0; i < d.EnumMembers.size(); ++i)
                o << (i ? ", " : " ") << cppName(d.EnumMembers[i]);
            o << " };\nextern const ::soap::TTypeInfo TypeInfo_" << d.Class << ";\n";
        }
        o << "\n";
        for (const Decl &d : u.Decls) {
            if (d.Kind != DeclKind::Array)
                continue;
            o << "class " << d.Class << " : public ::soap::TArray<" << storage(d.Item) << "> {\npublic:\n"
              << "    using TArray::TArray;\n    static const ::soap::TTypeInfo TypeInfo;\n};\n";
        }
        o << "\n";
        for (const Decl &d : u.Decls) {
            if (d.Kind == DeclKind::Contract)
                contractDecl(o, d);
            else if (d.Kind == DeclKind::Element)
                o << "class " << d.Class << " : public " << ns << d.Base << " {\npublic:\n"
                  << "    static const ::soap::TTypeInfo TypeInfo;\n"
                  << "    const ::soap::TTypeInfo *ClassInfo() const override { return &TypeInfo; }\n};\n\n";
        }
        for (const Interface &it : u.Interfaces) {
            o << "class " << it.Name << " : public ::soap::IInvokable {\npublic:\n"
              << "    static const ::soap::TIntfInfo IntfInfo;  // " << it.GUID << "\n";
            for (const Operation &op : it.Ops)
                o << "    virtual " << resultType(op.Result) << ' ' << op.Name << '(' << paramList(op) << ") = 0;\n";
            o << "};\n\n";
        }
        o << "// Start-up registration with the SOAP runtime; a repeated call does nothing.\nvoid Register();\n"
          << "// Undoes one start-up call (the registrations stay).\nvoid Finalize();\nint InitCount();\n\n"
          << "} // namespace " << u.Name << "\n#endif\n";
        return h;
    }

    QString paramList(const Operation &op) const
    {
        QStringList ps;
        for (const Param &p : op.Params)
            ps << (p.Direction == Param::In ? inParam(p.Type) : storage(p.Type) + QLatin1Char('&')) + QLatin1Char(' ') + cppName(p.Name);
        return ps.join(QStringLiteral(", "));
    }

    void contractDecl(QTextStream &o, const Decl &d) const
    {
        o << "class " << d.Class << " : public ::soap::TRemotable {\npublic:\n    " << d.Class << "() = default;\n";
        if (ownsSomething(d))
            o << "    ~" << d.Class << "() override;\n";
        o << "    static const ::soap::TTypeInfo TypeInfo;\n"
          << "    const ::soap::TTypeInfo *ClassInfo() const override { return &TypeInfo; }\n\n";
        for (const Member &m : d.Members) {
            const QString g = getterName(d, m);
            const QString st = storage(m.Type);
            const bool obj = isObject(m.Type);
            o << "    " << (byRef(m.Type) ? QStringLiteral("const %1&").arg(st) : st) << ' ' << g << "() const { return F" << m.Name << "; }\n";
            o << "    void Set" << m.Name << '(' << inParam(m.Type) << " Value) { ";
            if (obj)
                o << "if (F" << m.Name << " != Value) ::soap::FreeOwned(F" << m.Name << "); ";
            o << 'F' << m.Name << " = Value;";
            if (m.Optional)
                o << " F" << m.Name << "_Specified = true;";
            o << " }\n";
            if (m.Optional)
                o << "    bool " << m.Name << "_Specified() const { return F" << m.Name << "_Specified; }\n";
        }
        o << "\nprivate:\n";
        if (!d.Members.isEmpty())
            o << "    static const ::soap::TMemberInfo Members_[];\n";
        for (const Member &m : d.Members) {
            o << "    " << storage(m.Type) << " F" << m.Name << init(m.Type) << ";\n";
            if (m.Optional)
                o << "    bool F" << m.Name << "_Specified = false;\n";
        }
        o << "};\n\n";
    }

    bool ownsSomething(const Decl &d) const
    {
        for (const Member &m : d.Members)
            if (isObject(m.Type) || ownsItems(m.Type) || kind(m.Type) == Doc)
                return true;
        return false;
    }

    // ------------------------------------------------------------ source

    QString source(const QString &headerInclude, const QString &src) const
    {
        QString c;
        QTextStream o(&c);
        o << "// Generated by soapgen from " << src << ". Do not edit.\n#include \"" << headerInclude << "\"\n#include <cstddef>\n\n"
          << "// Members are reached by their offsets (see ::soap::FieldAt); contracts derive from one class only.\n"
          << "#pragma GCC diagnostic ignored \"-Winvalid-offsetof\"\n\n"
          << "namespace " << u.Name << " {\n\n";
        for (const Decl &d : u.Decls) {
            if (d.Kind == DeclKind::Enum) {
                o << "static const char *const EnumNames_" << d.Class << "[] = {";
                for (int i = 0; i < d.EnumMembers.size(); ++i)
                    o << (i ? ", " : "") << u8lit(d.EnumMembers[i]);
                o << "};\nconst ::soap::TTypeInfo TypeInfo_" << d.Class << " = {::soap::TypeKind::Enumeration, " << lit(d.Class)
                  << ", nullptr, nullptr, 0, nullptr, nullptr, nullptr, EnumNames_" << d.Class << ", " << d.EnumMembers.size()
                  << ", nullptr, nullptr, nullptr, nullptr};\n\n";
            } else if (d.Kind == DeclKind::Array) {
                o << "const ::soap::TTypeInfo " << d.Class << "::TypeInfo = {::soap::TypeKind::Array, " << lit(d.Class)
                  << ", nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0, " << typeInfo(d.Item)
                  << ", &::soap::TArrayOps<" << d.Class << ">::Length, &::soap::TArrayOps<" << d.Class
                  << ">::SetLength, &::soap::TArrayOps<" << d.Class << ">::Item};\n\n";
            } else {
                contractDef(o, d);
            }
        }
        for (const Interface &it : u.Interfaces)
            interfaceDef(o, it);
        registration(o);
        o << "} // namespace " << u.Name << "\n";
        return c;
    }

    void contractDef(QTextStream &o, const Decl &d) const
    {
        const bool element = d.Kind == DeclKind::Element;
        if (!element && !d.Members.isEmpty()) {
            o << "const ::soap::TMemberInfo " << d.Class << "::Members_[] = {\n";
            for (const Member &m : d.Members) {
                o << "    {" << lit(m.Name) << ", " << typeInfo(m.Type) << ", " << flags(m) << ", &::soap::FieldAt<offsetof("
                  << d.Class << ", F" << m.Name << ")>, ";
                if (m.Optional)
                    o << "&::soap::FlagAt<offsetof(" << d.Class << ", F" << m.Name << "_Specified)>";
                else
                    o << "nullptr";
                o << "},\n";
            }
            o << "};\n";
        }
        o << "const ::soap::TTypeInfo " << d.Class << "::TypeInfo = {::soap::TypeKind::Contract, " << lit(d.Class) << ", "
          << (element ? QStringLiteral("&%1::TypeInfo").arg(d.Base) : QStringLiteral("nullptr")) << ", "
          << (!element && !d.Members.isEmpty() ? QStringLiteral("Members_") : QStringLiteral("nullptr")) << ", "
          << (element ? 0 : d.Members.size()) << ", &::soap::TObjectOps<" << d.Class << ">::Create, &::soap::TObjectOps<"
          << d.Class << ">::Load, &::soap::TObjectOps<" << d.Class << ">::Store, nullptr, 0, nullptr, nullptr, nullptr, nullptr};\n";
        if (!element && ownsSomething(d)) {
            // Arrays of owned objects first, element by element; then the owned object members.
            o << d.Class << "::~" << d.Class << "()\n{\n";
            for (const Member &m : d.Members)
                if (ownsItems(m.Type))
                    o << "    ::soap::FreeOwnedItems(F" << m.Name << ");\n";
            for (const Member &m : d.Members)
                if (isObject(m.Type))
                    o << "    ::soap::FreeOwned(F" << m.Name << ");\n";
            for (const Member &m : d.Members)
                if (kind(m.Type) == Doc)
                    o << "    F" << m.Name << ".reset();\n";
            o << "}\n";
        }
        o << "\n";
    }

    void interfaceDef(QTextStream &o, const Interface &it) const
    {
        const QString px = QStringLiteral("Proxy_") + it.Name;
        for (int i = 0; i < it.Ops.size(); ++i) {
            const Operation &op = it.Ops[i];
            if (op.Params.isEmpty())
                continue;
            o << "static const ::soap::TParamDesc Params_" << it.Name << '_' << i << "[] = {";
            for (const Param &p : op.Params)
                o << "{" << lit(p.Name) << ", " << typeInfo(p.Type) << ", ::soap::ParamDirection::"
                  << (p.Direction == Param::In ? "In" : p.Direction == Param::InOut ? "InOut" : "Out") << "}, ";
            o << "};\n";
        }
        o << "static const ::soap::TMethodDesc Methods_" << it.Name << "[] = {\n";
        for (int i = 0; i < it.Ops.size(); ++i) {
            const Operation &op = it.Ops[i];
            o << "    {" << lit(op.Name) << ", "
              << (op.Params.isEmpty() ? QStringLiteral("nullptr") : QStringLiteral("Params_%1_%2").arg(it.Name).arg(i)) << ", "
              << op.Params.size() << ", " << (op.Result.Name.isEmpty() ? QStringLiteral("nullptr") : typeInfo(op.Result)) << "},\n";
        }
        o << "};\n\nnamespace {\nclass " << px << " final : public " << it.Name << " {\npublic:\n"
          << "    explicit " << px << "(std::shared_ptr<::soap::TRio> rio) : m_rio(std::move(rio)) {}\n"
          << "    ::soap::TRio *Rio() const override { return m_rio.get(); }\n";
        for (int i = 0; i < it.Ops.size(); ++i) {
            const Operation &op = it.Ops[i];
            o << "    " << resultType(op.Result) << ' ' << op.Name << '(' << paramList(op) << ") override\n    {\n";
            if (!op.Params.isEmpty()) {
                o << "        void *const args_[] = {";
                for (const Param &p : op.Params) {
                    const bool constRef = p.Direction == Param::In && byRef(p.Type);
                    o << (constRef ? QStringLiteral("const_cast<%1 *>(&%2)").arg(storage(p.Type), cppName(p.Name))
                                   : QStringLiteral("&") + cppName(p.Name))
                      << ", ";
                }
                o << "};\n";
            }
            const QString args = op.Params.isEmpty() ? QStringLiteral("nullptr") : QStringLiteral("args_");
            if (op.Result.Name.isEmpty()) {
                o << "        m_rio->Invoke(&IntfInfo, " << i << ", " << args << ", nullptr);\n";
            } else {
                o << "        " << storage(op.Result) << " result_" << init(op.Result) << ";\n"
                  << "        m_rio->Invoke(&IntfInfo, " << i << ", " << args << ", &result_);\n";
                if (isObject(op.Result))
                    o << "        return " << resultType(op.Result) << "(result_);\n";
                else if (ownsItems(op.Result))
                    o << "        return " << resultType(op.Result) << "(std::move(result_));\n";
                else
                    o << "        return result_;\n";
            }
            o << "    }\n";
        }
        o << "\nprivate:\n    std::shared_ptr<::soap::TRio> m_rio;\n};\n\n"
          << "::soap::IInvokable *Create" << px << "(std::shared_ptr<::soap::TRio> rio) { return new " << px << "(std::move(rio)); }\n"
          << "} // namespace\n\n";
        const QString binding = it.Binding == QLatin1String("httpget") ? QStringLiteral("HttpGet")
                              : it.Binding == QLatin1String("httppost") ? QStringLiteral("HttpPost") : QStringLiteral("Soap");
        o << "const ::soap::TIntfInfo " << it.Name << "::IntfInfo = {" << lit(it.Name) << ", " << lit(it.GUID)
          << ", ::soap::Binding::" << binding << ", Methods_" << it.Name << ", " << it.Ops.size() << ", &Create" << px << "};\n\n";
    }

    QString nsOfType(const TypeRef &t) const
    {
        const Decl *d = decl(t);
        return d ? u.NamespaceOf(d->NsKey) : QString();
    }

    // A text of a registration step: a UTF-8 literal, or nullptr for an empty one.
    static QString stepText(const QString &s) { return s.isEmpty() ? QStringLiteral("nullptr") : u8lit(s); }

    static QString intfStep(const char *kind, const Interface &it, const QString &a, const QString &b, const QString &c,
                            const QString &flags)
    {
        return QStringLiteral("    {S::%1, &%2::IntfInfo, nullptr, %3, %4, %5, %6},\n")
            .arg(QLatin1String(kind), it.Name, stepText(a), stepText(b), stepText(c), flags);
    }

    static QString typeStep(const char *kind, const QString &typeInfo, const QString &a, const QString &b, const QString &c)
    {
        return QStringLiteral("    {S::%1, nullptr, %2, %3, %4, %5, 0},\n")
            .arg(QLatin1String(kind), typeInfo, stepText(a), stepText(b), stepText(c));
    }

    // The start-up registration as one table in registration order, walked by the runtime: a
    // table of constants compiles in a fraction of the time of as many calls.
    void registration(QTextStream &o) const
    {
        QString steps;
        for (const Interface &it : u.Interfaces) {
            steps += intfStep("Interface", it, it.Namespace, it.Encoding, QString(), QStringLiteral("0"));
            if (it.HasAction)
                steps += intfStep("DefaultSOAPAction", it, it.Action, QString(), QString(), QStringLiteral("0"));
            if (it.Document)
                steps += intfStep("InvokeOptions", it, QString(), QString(), QString(), QStringLiteral("::soap::ioDocument"));
            if (!it.WcfMethodInfo)
                continue;
            const QString resultNs = u.NamespaceOf(it.ResultNsKey);
            for (const Operation &op : it.Ops) {
                steps += intfStep("MethodInfo", it, op.Name, QStringLiteral("[ReturnName=\"%1Result\"]").arg(op.Name), QString(),
                                  QStringLiteral("::soap::pfOptional | ::soap::pfNillable"));
                for (const Param &p : op.Params) {
                    const Kind k = kind(p.Type);
                    QString annotation;
                    bool reg = false;
                    if (k == String) {
                        reg = true;
                    } else if (k == Contract || k == Array || k == Enum) {
                        reg = true;
                        annotation = QStringLiteral("[Namespace=\"%1\"]").arg(nsOfType(p.Type));
                    } else if ((k == Decimal || k == Bool || k == DateTime) && p.Nillable) {
                        reg = true;
                    }
                    if (!reg)
                        continue;
                    const bool nillable = p.Nillable && k != Enum;
                    steps += intfStep("ParamInfo", it, op.Name, p.Name, annotation,
                                      nillable ? QStringLiteral("::soap::pfNillable") : QStringLiteral("0"));
                }
                if (!op.Result.Name.isEmpty())
                    steps += intfStep("ParamInfo", it, op.Name, op.Name + QLatin1String("Result"),
                                      QStringLiteral("[Namespace=\"%1\"]").arg(resultNs), QStringLiteral("::soap::pfNillable"));
            }
        }
        for (const Decl &d : u.Decls) {
            const QString nsUri = u.NamespaceOf(d.NsKey);
            const QString external = d.XmlName == d.Class ? QString() : d.XmlName;
            switch (d.Kind) {
            case DeclKind::Enum:
                steps += typeStep("XSInfo", QStringLiteral("&TypeInfo_") + d.Class, nsUri, d.Class, external);
                break;
            case DeclKind::Array:
                steps += typeStep("XSInfo", QStringLiteral("&%1::TypeInfo").arg(d.Class), nsUri, d.Class, external);
                break;
            case DeclKind::Element:
                steps += typeStep("XSClass", QStringLiteral("&%1::TypeInfo").arg(d.Class), nsUri, d.XmlName, QString());
                break;
            case DeclKind::Contract:
                steps += typeStep("XSClass", QStringLiteral("&%1::TypeInfo").arg(d.Class), nsUri, d.Class, external);
                for (const Member &m : d.Members) {
                    const QString item = itemName(m);
                    if (!item.isEmpty())
                        steps += typeStep("ExternalPropName", QStringLiteral("&%1::TypeInfo").arg(d.Class), m.Name,
                                          QStringLiteral("[ArrayItemName=\"%1\"]").arg(item), QString());
                }
                break;
            }
        }
        o << "namespace {\nint g_initCount = 0;\n";
        if (!steps.isEmpty())
            o << "\nusing S = ::soap::TRegistrationStep;\nconst S Steps_[] = {\n" << steps << "};\n";
        o << "} // namespace\n\nint InitCount() { return g_initCount; }\n\n"
          << "void Finalize()\n{\n    if (g_initCount > 0)\n        --g_initCount;\n}\n\n"
          << "void Register()\n{\n    if (g_initCount++ != 0)\n        return;\n";
        if (!steps.isEmpty())
            o << "    ::soap::RegisterSteps(Steps_, sizeof Steps_ / sizeof Steps_[0]);\n";
        o << "}\n\n";
    }
};

} // namespace

Output Emit(const Unit &unit, const QString &headerInclude)
{
    Emitter e(unit);
    return {e.header(unit.File), e.source(headerInclude, unit.File)};
}

} // namespace soapgen
