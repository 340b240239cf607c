// The binding generator: what it accepts, what it refuses (with file and line), what it writes.
#include "Generator.h"
#include <QtTest>

namespace {

const QString kHead = QStringLiteral("unit U\nnamespace N \"urn:n\"\ndefaultns N\n");

// Parses the text under a fixed path and turns the exception into a value: the diagnostics carried
// by GenError, or an empty list when parsing succeeds. Callers must check for emptiness before
// they take the first entry. Other exception types are not caught.
QList<soapgen::Diagnostic> errorsOf(const QString &text)
{
    try {
        soapgen::Parse(text, QStringLiteral("svc/U.svc"));
    } catch (const soapgen::GenError &e) {
        return e.Diagnostics;
    }
    return {};
}

} // namespace

// Each private slot is run by Qt Test, except refused_data, which supplies the rows for refused.
// Inputs are strings in memory, and imports go through loader lambdas, so no service files are
// read from disk. Generated code is checked as text, not compiled, so a change in spacing or line
// breaks in the emitter can fail these tests.
class tst_soap_generator : public QObject {
    Q_OBJECT
private slots:
    // Rows of input text, the line the first diagnostic must name, and a fragment of its message.
    // Each input is built to have one fault, because refused looks only at the first diagnostic.
    void refused_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("message");
        QTest::newRow("no unit") << "contract A: x string" << 1 << "must start with 'unit Name'";
        QTest::newRow("unknown statement") << kHead + "struct A: x string" << 4 << "unknown statement 'struct'";
        QTest::newRow("unknown type") << kHead + "contract A: x Strin" << 4 << "unknown type 'Strin'";
        QTest::newRow("bad member") << kHead + "contract A: x" << 4 << "expected 'Name Type'";
        QTest::newRow("duplicate class") << kHead + "contract A: x string\ncontract A: y int" << 5 << "already declared (line 4)";
        QTest::newRow("duplicate member") << kHead + "contract A: x string; x int" << 4 << "listed twice";
        // An element needs its base contract earlier in the text. This is stricter than member and
        // parameter types, which may be declared later, as the operation in wcfMethodInfo shows.
        QTest::newRow("element first") << kHead + "element B : A\ncontract A: x string" << 4 << "must be declared above it";
        QTest::newRow("bad guid") << kHead + "interface I {1234} ns=N" << 4 << "is not a GUID";
        QTest::newRow("short guid") << kHead + "interface I {1234-5678} ns=N" << 4 << "is not a GUID";
        QTest::newRow("op first") << kHead + "op X() -> none" << 4 << "'op' before any 'interface'";
        QTest::newRow("unknown ns") << kHead + "contract A [Other]: x string" << 4 << "unknown namespace key 'Other'";
        QTest::newRow("unknown setting") << QStringLiteral("unit U\nnamespace N \"${NOPE}/x\"") << 2 << "unknown setting 'NOPE'";
        QTest::newRow("item on scalar") << kHead + "contract A: x string item=y" << 4 << "not an array";
        QTest::newRow("ref on text") << kHead + "contract A: x string ref" << 4 << "only an xmldoc member";
        QTest::newRow("form contract") << kHead + "contract A: x string\ninterface I {11111111-2222-3333-4444-555555555555} ns=N binding=httpget\n"
                                              "op X(a A) -> none" << 6 << "cannot travel in an HTTP form";
        QTest::newRow("continued line") << kHead + "contract A: x string;\n    y Nada" << 4 << "unknown type 'Nada'";
        QTest::newRow("ambiguous xml ref") << QStringLiteral("unit U\nnamespace N \"urn:n\"\nnamespace M \"urn:m\"\nrefs xml\n"
                                                             "contract A2 = A [N]: x string\ncontract A3 = A [M]: x string\n"
                                                             "contract B [N]: a A")
                                           << 7 << "ambiguous";
        QTest::newRow("enum duplicate") << kHead + "enum E: A, B, A" << 4 << "listed twice";
        QTest::newRow("bad attribute") << kHead + "interface I {11111111-2222-3333-4444-555555555555} ns=N colour=blue" << 4
                                       << "unknown interface attribute 'colour'";
    }

    // Runs once for each row of refused_data. The QFETCH names and types must match the columns
    // added there.
    void refused()
    {
        QFETCH(QString, text);
        QFETCH(int, line);
        QFETCH(QString, message);
        const auto errors = errorsOf(text);
        // Must come before the first() calls, which need a non-empty list; on failure QVERIFY
        // leaves the function here.
        QVERIFY(!errors.isEmpty());
        QCOMPARE(errors.first().File, QStringLiteral("svc/U.svc"));
        QCOMPARE(errors.first().Line, line);
        QVERIFY2(errors.first().Message.contains(message), qPrintable(errors.first().Message));
        QVERIFY(errors.first().Text().startsWith(QStringLiteral("svc/U.svc:%1: error: ").arg(line)));
    }

    void everyErrorReported()
    {
        const auto errors = errorsOf(kHead + "contract A: x Nada\nfoo\ncontract B: y Outra\nbar");
        QCOMPARE(errors.size(), 2);  // statement errors; they stop type resolution
        QCOMPARE(errors[0].Line, 5);
        QCOMPARE(errors[1].Line, 7);
        // The same two contracts without the bad statements: now type lookup runs, and it too
        // reports every failure instead of stopping at the first.
        const auto resolveErrors = errorsOf(kHead + "contract A: x Nada\ncontract B: y Outra");
        QCOMPARE(resolveErrors.size(), 2);
        QCOMPARE(resolveErrors[0].Line, 4);
        QCOMPARE(resolveErrors[1].Line, 5);
    }

    void settingsAndOverrides()
    {
        // HOST is used both in the namespace and in the action, so one override has to reach both.
        // %operationName% is not a setting and must come through parsing unchanged.
        const QString text = QStringLiteral("unit U\nsetting HOST \"http://a.example\"\nnamespace N \"${HOST}/svc\"\n"
                                            "interface I {11111111-2222-3333-4444-555555555555} ns=N action=\"${HOST}/%operationName%\"\n");
        const auto plain = soapgen::Parse(text, QStringLiteral("u.svc"));
        QCOMPARE(plain.NamespaceOf(QStringLiteral("N")), QStringLiteral("http://a.example/svc"));
        // A value passed by the caller wins over the default that the setting statement gives in
        // the text.
        const auto over = soapgen::Parse(text, QStringLiteral("u.svc"), {{QStringLiteral("HOST"), QStringLiteral("https://b.example")}});
        QCOMPARE(over.NamespaceOf(QStringLiteral("N")), QStringLiteral("https://b.example/svc"));
        QCOMPARE(over.Interfaces[0].Action, QStringLiteral("https://b.example/%operationName%"));
        // The interface stores the expanded address, not the key N it was written with.
        QCOMPARE(over.Interfaces[0].Namespace, QStringLiteral("https://b.example/svc"));
    }

    void emitsContractsAndRegistration()
    {
        // One unit that covers most of the emitter. An unmarked member such as Obs is optional,
        // "!" makes it required, and "?" makes it nillable, so Valor with "?!" is nillable but
        // required. Pedido2 = Pedido gives the class name first and the XML name second.
        const QString text = kHead + QStringLiteral(
            "enum Tipo: Nenhum, Poupança, delete\n"
            "array ArrayOfItem of Item\n"
            "contract Item: Nome string\n"
            "contract Pedido2 = Pedido: Numero int!; Obs string; Itens ArrayOfItem item=Item; Valor decimal?!; Cliente Item;\n"
            "    Tipo Tipo; Quando dateTime; Pedido string\n"
            "element Pedido : Pedido2\n"
            "interface IPedidos {11111111-2222-3333-4444-555555555555} ns=N encoding=utf-8 action=\"urn:n/%operationName%\" document\n"
            "op Enviar(pedido Pedido2, quantos int, ajuste anyType inout) -> ArrayOfItem\n");
        const auto unit = soapgen::Parse(text, QStringLiteral("U.svc"));
        const auto out = soapgen::Emit(unit, QStringLiteral("U.h"));
        const QString &h = out.Header;
        const QString &c = out.Source;
        // Fields, specified flags, setters and stored predicates.
        QVERIFY(h.contains(QStringLiteral("qint32 FNumero = 0;")));
        // A required member has no specified flag, since there is no absence to record; Obs, which
        // is optional, gets the flag and a setter that raises it.
        QVERIFY(!h.contains(QStringLiteral("FNumero_Specified")));
        QVERIFY(h.contains(QStringLiteral("QString FObs;\n    bool FObs_Specified = false;")));
        QVERIFY(h.contains(QStringLiteral("void SetObs(const QString& Value) { FObs = Value; FObs_Specified = true; }")));
        QVERIFY(h.contains(QStringLiteral("bool Obs_Specified() const { return FObs_Specified; }")));
        // A decimal is held through a pointer that starts as null, which is why FValor also
        // appears in the destructor checked below, while the plain FNumero does not.
        QVERIFY(h.contains(QStringLiteral("::soap::TXSDecimal* FValor = nullptr;")));
        // A member named like its class gets a prefixed getter; keywords get a trailing underscore.
        QVERIFY(h.contains(QStringLiteral("GetPedido() const")));
        QVERIFY(h.contains(QStringLiteral("enum class Tipo : int { Nenhum, Poupança, delete_ };")));
        QVERIFY(c.contains(QStringLiteral("u8\"Poupança\"")));
        // Only the C++ enumerator is renamed to delete_; the string that stands for the value
        // keeps the original spelling.
        QVERIFY(c.contains(QStringLiteral("\"delete\"")));
        // Two-pass destructor: arrays of objects, then object members in member order.
        QVERIFY(c.contains(QStringLiteral("Pedido2::~Pedido2()\n{\n    ::soap::FreeOwnedItems(FItens);\n    ::soap::FreeOwned(FValor);\n"
                                          "    ::soap::FreeOwned(FCliente);\n    ::soap::FreeOwned(FQuando);\n}")));
        QVERIFY(!h.contains(QStringLiteral("~Item()")));  // owns nothing
        // Member flags: optional 1, nillable 4.
        QVERIFY(c.contains(QStringLiteral("{\"Numero\", &::soap::TypeInfo_int, 0,")));
        // 4 alone: the "?" sets the nillable bit, and the "!" keeps the optional bit 1 clear.
        // Without the "!" the two would add up to 5.
        QVERIFY(c.contains(QStringLiteral("{\"Valor\", &::soap::TypeInfo_decimal, 4,")));
        QVERIFY(c.contains(QStringLiteral("{\"Obs\", &::soap::TypeInfo_string, 1,")));
        // Registration in declaration order, item names right after their class.
        const QStringList order = {QStringLiteral("{S::Interface, &IPedidos::IntfInfo, nullptr, \"urn:n\", \"utf-8\", nullptr, 0},"),
                                   QStringLiteral("{S::DefaultSOAPAction, &IPedidos::IntfInfo, nullptr, \"urn:n/%operationName%\", nullptr, nullptr, 0},"),
                                   QStringLiteral("{S::InvokeOptions, &IPedidos::IntfInfo, nullptr, nullptr, nullptr, nullptr, ::soap::ioDocument},"),
                                   QStringLiteral("{S::XSInfo, nullptr, &TypeInfo_Tipo, \"urn:n\", \"Tipo\", nullptr, 0},"),
                                   QStringLiteral("{S::XSInfo, nullptr, &ArrayOfItem::TypeInfo,"),
                                   QStringLiteral("{S::XSClass, nullptr, &Item::TypeInfo, \"urn:n\", \"Item\", nullptr, 0},"),
                                   QStringLiteral("{S::XSClass, nullptr, &Pedido2::TypeInfo, \"urn:n\", \"Pedido2\", \"Pedido\", 0},"),
                                   QStringLiteral("{S::ExternalPropName, nullptr, &Pedido2::TypeInfo, \"Itens\", \"[ArrayItemName=\\\"Item\\\"]\", nullptr, 0},"),
                                   QStringLiteral("{S::XSClass, nullptr, &Pedido::TypeInfo, \"urn:n\", \"Pedido\", nullptr, 0},"),
                                   QStringLiteral("::soap::RegisterSteps(Steps_, sizeof Steps_ / sizeof Steps_[0]);")};
        int at = 0;
        // Each search starts where the previous line was found, so a line that is present but too
        // early fails just like a missing one. Other lines may stand in between. The interface
        // rows are expected first, although the interface comes after the types in the input.
        for (const QString &line : order) {
            const int found = c.indexOf(line, at);
            QVERIFY2(found >= 0, qPrintable(line));
            at = found;
        }
        // The emitted guard lets only the call that finds the count at zero go on; later calls
        // raise the count and return.
        QVERIFY(c.contains(QStringLiteral("if (g_initCount++ != 0)\n        return;")));
        // Proxy: in-out by reference, array of objects handed over owned.
        QVERIFY(h.contains(QStringLiteral("virtual ::soap::TOwnedArray<::U::ArrayOfItem> Enviar(::U::Pedido2* pedido, qint32 quantos, QVariant& ajuste) = 0;")));
        QVERIFY(c.contains(QStringLiteral("::soap::ParamDirection::InOut")));
    }

    void wcfMethodInfo()
    {
        // Parameters are chosen to separate the two reasons for a metadata row: a nillable mark,
        // and a type from a namespace other than the interface's urn:n. The operation refers to
        // Dado and Ret by XML name, before the classes Dado2 and Ret2 are declared.
        const QString text = QStringLiteral(
            "unit U\nnamespace N \"urn:n\"\nnamespace C \"urn:c\"\nnamespace S \"urn:s\"\nrefs xml\n"
            "interface I {11111111-2222-3333-4444-555555555555} ns=N action=\"urn:n/I/%operationName%\" document methodinfo=wcf resultns=S\n"
            "op Op(a string?, b Dado?, e Tipo, n int, d decimal, f decimal?) -> Ret\n"
            "enum Tipo [C]: X, Y\ncontract Dado2 = Dado [C]: v int\ncontract Ret2 = Ret [S]: Status boolean\n");
        const auto out = soapgen::Emit(soapgen::Parse(text, QStringLiteral("U.svc")), QStringLiteral("U.h"));
        const QString &c = out.Source;
        QVERIFY(c.contains(QStringLiteral("{S::MethodInfo, &I::IntfInfo, nullptr, \"Op\", \"[ReturnName=\\\"OpResult\\\"]\", nullptr, "
                                          "::soap::pfOptional | ::soap::pfNillable},")));
        // A nillable string gets a row for its flag alone; it has no namespace to state, hence the
        // nullptr.
        QVERIFY(c.contains(QStringLiteral("\"Op\", \"a\", nullptr, ::soap::pfNillable},")));
        QVERIFY(c.contains(QStringLiteral("\"Op\", \"b\", \"[Namespace=\\\"urn:c\\\"]\", ::soap::pfNillable},")));
        // Not nillable, so the flags are 0, yet the row is still needed because Tipo lives in
        // urn:c.
        QVERIFY(c.contains(QStringLiteral("\"Op\", \"e\", \"[Namespace=\\\"urn:c\\\"]\", 0},")));
        // Neither reason applies to n, so no row may appear. The same holds for d: being a decimal
        // is not enough, and only f, with its "?", gets one.
        QVERIFY(!c.contains(QStringLiteral("\"Op\", \"n\",")));
        QVERIFY(!c.contains(QStringLiteral("\"Op\", \"d\",")));
        QVERIFY(c.contains(QStringLiteral("\"Op\", \"f\", nullptr, ::soap::pfNillable},")));
        // The result's name is the operation name followed by "Result", the same name the method
        // row gives as ReturnName. Here both resultns=S and the contract's own [S] lead to urn:s.
        QVERIFY(c.contains(QStringLiteral("\"Op\", \"OpResult\", \"[Namespace=\\\"urn:s\\\"]\", ::soap::pfNillable},")));
        // XML-name references resolve to type classes.
        QVERIFY(out.Header.contains(QStringLiteral("std::unique_ptr<::U::Ret2> Op(")));
    }

    void sharedDeclarations()
    {
        // The parentheses list, for each unit, the class names a declaration takes there: Tipo
        // stays Tipo in unit A and becomes Tipo2 in B. Dado yields two classes per unit, split by
        // the slash. Extra lists only B, which the error case for unit A relies on.
        const QString sharedText = QStringLiteral(
            "namespace P \"urn:p\"\n"
            "shared enum Tipo [P] (A; B Tipo2): X, Y\n"
            "shared contract Dado [P] (A Dado2 / Dado; B Dado5 / Dado3): t Tipo; itens ArrayOfDado?\n"
            "shared array ArrayOfDado [P] of Dado (A; B ArrayOfDado4)\n"
            "shared contract Extra [P] (B Extra2): v int\n");
        // Stands in for the file system. It answers only to "dir/shared/S.svc", so it also proves
        // that the import path "shared/S.svc" is resolved against the folder of the importing
        // dir/B.svc.
        soapgen::FileLoader loader = [&](const QString &path, QString &error) {
            if (path == QLatin1String("dir/shared/S.svc"))
                return sharedText;
            error = QStringLiteral("no such file");
            return QString();
        };
        // Tipo is placed first by name, then the unit's own contract, and "use *" brings in what
        // is left in the shared file's order. Tipo is skipped there because it was already placed.
        const QString b = QStringLiteral("unit B\nnamespace N \"urn:n\"\nrefs xml\nimport \"shared/S.svc\"\n"
                                         "use Tipo\ncontract Proprio [N]: d Dado\nuse *\n");
        const auto unit = soapgen::Parse(b, QStringLiteral("dir/B.svc"), {}, loader);
        QStringList classes;
        for (const auto &d : unit.Decls)
            classes << d.Class;
        // Each unit's own names, in the order the unit places them.
        QCOMPARE(classes, QStringList({"Tipo2", "Proprio", "Dado5", "Dado3", "ArrayOfDado4", "Extra2"}));
        QCOMPARE(unit.Imports, QStringList({"dir/shared/S.svc"}));
        const auto out = soapgen::Emit(unit, QStringLiteral("B.h"));
        // Dado was declared for B as "Dado5 / Dado3". Array items use the name before the slash,
        // while the class after it is the one registered under the XML name Dado, as checked
        // below.
        QVERIFY(out.Header.contains(QStringLiteral("class ArrayOfDado4 : public ::soap::TArray<::B::Dado5*>")));
        QVERIFY(out.Header.contains(QStringLiteral("::B::Tipo2 Ft{};")));
        QVERIFY(out.Source.contains(QStringLiteral("{S::XSClass, nullptr, &Dado3::TypeInfo, \"urn:p\", \"Dado\", nullptr, 0},")));

        // Parses a text as dir/A.svc with the shared loader and returns the first diagnostic. If
        // nothing is thrown it returns a default Diagnostic, so the message checks that follow
        // fail instead of reading an empty list.
        auto errorOf = [&](const QString &unitText) {
            try {
                soapgen::Parse(unitText, QStringLiteral("dir/A.svc"), {}, loader);
            } catch (const soapgen::GenError &e) {
                return e.Diagnostics.first();
            }
            return soapgen::Diagnostic{};
        };
        const QString head = QStringLiteral("unit A\nrefs xml\nimport \"shared/S.svc\"\n");
        auto d = errorOf(head + "use Extra");
        QCOMPARE(d.Line, 4);
        QVERIFY2(d.Message.contains(QStringLiteral("not declared for unit A")), qPrintable(d.Message));
        // Naming a declaration twice is an error, unlike "use *" after a named use, which passes
        // over it quietly.
        d = errorOf(head + "use Tipo\nuse Tipo");
        QVERIFY(d.Message.contains(QStringLiteral("used twice")));
        // The loader refuses this path, and the fault is charged to the file holding the import
        // statement, not to the file that could not be loaded.
        d = errorOf(QStringLiteral("unit A\nimport \"shared/Nada.svc\""));
        QCOMPARE(d.File, QStringLiteral("dir/A.svc"));
        QVERIFY(d.Message.contains(QStringLiteral("cannot import")));
        // Leaves out head so that "refs xml" is absent, which is the condition under test.
        d = errorOf(QStringLiteral("unit A\nimport \"shared/S.svc\"\nuse Tipo"));
        QVERIFY(d.Message.contains(QStringLiteral("refs xml")));
        // A fault inside the shared file is reported there; so is a member type it cannot find.
        const QString broken = sharedText + QStringLiteral("shared contract Ruim [P] (A Ruim2): x Inexistente\ncontract Z: a int\n");
        soapgen::FileLoader brokenLoader = [&](const QString &, QString &) { return broken; };
        try {
            soapgen::Parse(head + "use *", QStringLiteral("dir/A.svc"), {}, brokenLoader);
            QFAIL("no error");
        } catch (const soapgen::GenError &e) {
            QCOMPARE(e.Diagnostics.first().File, QStringLiteral("dir/shared/S.svc"));
            QCOMPARE(e.Diagnostics.first().Line, 7);
            QVERIFY(e.Diagnostics.first().Message.contains(QStringLiteral("only 'setting', 'namespace' and 'shared'")));
        }
        const QString unresolved = sharedText + QStringLiteral("shared contract Ruim [P] (A Ruim2): x Inexistente\n");
        soapgen::FileLoader unresolvedLoader = [&](const QString &, QString &) { return unresolved; };
        try {
            soapgen::Parse(head + "use *", QStringLiteral("dir/A.svc"), {}, unresolvedLoader);
            QFAIL("no error");
        } catch (const soapgen::GenError &e) {
            QCOMPARE(e.Diagnostics.first().File, QStringLiteral("dir/shared/S.svc"));
            QCOMPARE(e.Diagnostics.first().Line, 6);
            QVERIFY(e.Diagnostics.first().Message.contains(QStringLiteral("unknown type 'Inexistente'")));
        }
    }
};

// The guiless main runs the tests under QCoreApplication, so no display is needed. The moc file
// has to be included below because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(tst_soap_generator)
#include "tst_soap_generator.moc"
