// Runtime pieces: exact decimals, date-times, arrays, annotations, and a binding in the
// shape of the transport-management services (data-contract namespaces, WCF-style method info).
#include "SoapTestUtil.h"
#include "SoapTestBinding.h"
#include <QtTest>

using namespace soaptest;
namespace T = SoapTestBinding;

namespace {
// The table and the class refer to each other, so the table is declared here and defined only
// after Loose is complete. ClassInfo() needs just its address.
extern const soap::TTypeInfo LooseInfo;
struct Loose : soap::TRemotable {
    const soap::TTypeInfo *ClassInfo() const override { return &LooseInfo; }
};
// A usable description with a name and load and store functions, but this file never hands it to a
// registry. unregisteredClassIsRefused() depends on that.
const soap::TTypeInfo LooseInfo = {soap::TypeKind::Contract, "Loose", nullptr, nullptr, 0, nullptr, &soap::TObjectOps<Loose>::Load,
                                   &soap::TObjectOps<Loose>::Store, nullptr, 0, nullptr, nullptr, nullptr, nullptr};
} // namespace

// Qt Test runs each private slot as a test, and a slot with the suffix _data supplies the rows for
// the slot of the same name. A check that fails returns from its slot, so later lines of that slot
// do not run.
class tst_soap_runtime : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the first test. The registry lookups and the proxies below need the
    // binding's types and interface to be registered by then.
    void initTestCase() { T::Register(); }

    // The column "stored" is the text expected back after parsing. Rows marked invalid leave it
    // empty because decimal() returns before comparing it.
    void decimal_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("stored");
        QTest::newRow("plain") << "12.50" << true << "12.50";
        QTest::newRow("trailing zeros kept") << "0.10" << true << "0.10";
        // This has 20 digits before the point and 12 after it. A double keeps about 17 significant
        // digits, so the row passes only if the value never goes through one.
        QTest::newRow("beyond double") << "12345678901234567890.123456789012" << true << "12345678901234567890.123456789012";
        QTest::newRow("signed") << "-0.001" << true << "-0.001";
        QTest::newRow("plus") << "+7" << true << "+7";
        QTest::newRow("leading dot") << ".5" << true << ".5";
        QTest::newRow("trailing dot") << "5." << true << "5.";
        QTest::newRow("spaces trimmed") << "  3.0 " << true << "3.0";
        // XML Schema decimals have no exponent form and no NaN, unlike its floating-point types,
        // so this row and the "nan" row must be refused even though a general number parser would
        // take them.
        QTest::newRow("exponent") << "1e5" << false << "";
        QTest::newRow("comma") << "1,5" << false << "";
        QTest::newRow("empty") << "" << false << "";
        QTest::newRow("sign only") << "-" << false << "";
        QTest::newRow("dot only") << "." << false << "";
        QTest::newRow("nan") << "NaN" << false << "";
    }

    void decimal()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(QString, stored);
        soap::TXSDecimal d;
        if (!valid) {
            QVERIFY_THROWS_EXCEPTION(soap::ESOAPError, d.SetXSText(text));
            // A refused text must leave the object readable: d still reports the value of a fresh
            // decimal, with no part of the bad input in it.
            QCOMPARE(d.DecimalString(), QStringLiteral("0"));
            return;
        }
        d.SetXSText(text);
        QCOMPARE(d.DecimalString(), stored);
    }

    void dateTime_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("zone") << "2024-05-01T08:00:00-03:00" << true;
        QTest::newRow("utc") << "2024-02-29T23:59:59Z" << true;
        // Seven fraction digits are more than QDateTime can hold, since it stops at milliseconds.
        // Text rebuilt from a QDateTime would end in .123, so the original text has to be kept.
        QTest::newRow("fraction") << "2024-05-01T08:00:00.1234567+05:30" << true;
        QTest::newRow("no zone") << "2001-01-01T00:00:00" << true;
        // 2023 has no 29 February while 2024 in the "utc" row does, so the day is checked against
        // the year and not just against a limit of 31.
        QTest::newRow("not leap") << "2023-02-29T00:00:00" << false;
        QTest::newRow("hour") << "2024-05-01T25:00:00" << false;
        QTest::newRow("date only") << "2024-05-01" << false;
        // An offset needs hours and minutes with two digits each, as in +03:00.
        QTest::newRow("bad zone") << "2024-05-01T08:00:00+3" << false;
        QTest::newRow("garbage") << "ontem" << false;
        // A point after the seconds promises at least one digit, so going straight on to the zone
        // is an error.
        QTest::newRow("empty fraction") << "2024-05-01T08:00:00.Z" << false;
    }

    void dateTime()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        soap::TXSDateTime d;
        if (!valid) {
            QVERIFY_THROWS_EXCEPTION(soap::ESOAPError, d.SetXSText(text));
            return;
        }
        d.SetXSText(text);
        QCOMPARE(d.NativeToXS(), text);  // the exact lexical form comes back
    }

    void dateTimeFromQt()
    {
        // The offset is given in seconds: -3 * 3600 is -10800, which has to come out as -03:00.
        // The 89 milliseconds check the zero padding, because they must be written as .089 and not
        // .89.
        const QDateTime v(QDate(2024, 3, 4), QTime(5, 6, 7, 89), Qt::OffsetFromUTC, -3 * 3600);
        soap::TXSDateTime d(v);
        QCOMPARE(d.NativeToXS(), QStringLiteral("2024-03-04T05:06:07.089-03:00"));
        // QDateTime equality compares the instant and not the way it is expressed, so the offset
        // itself is proved by the text comparison before this one.
        QCOMPARE(d.AsDateTime(), v);
    }

    // Copying an array copies a reference, and writing an element does not separate the copies as
    // it would with Qt's own containers. Code that needs an independent array cannot rely on
    // assignment alone.
    void arraysShareStorage()
    {
        T::ArrayOfint a{1, 2, 3};
        T::ArrayOfint b = a;
        QVERIFY(a.SharesWith(b));
        b[0] = 9;
        QCOMPARE(a[0], 9);  // one array, two references
        b.SetLength(4);     // resizing a shared array gives the resizer its own copy
        QVERIFY(!a.SharesWith(b));
        // The resize touched b only: a keeps its three elements while b has grown to four.
        QCOMPARE(a.Length(), 3);
        QCOMPARE(b.Length(), 4);
        b.SetLength(0);
        QVERIFY(b.IsEmpty());
    }

    void annotations_data()
    {
        QTest::addColumn<QString>("annotation");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("return") << "[ReturnName=\"BuscarCTesResult\"]" << "ReturnName" << "BuscarCTesResult";
        QTest::newRow("namespace") << "[Namespace=\"urn:a\"]" << "Namespace" << "urn:a";
        QTest::newRow("absent") << "[Namespace=\"urn:a\"]" << "ArrayItemName" << "";
        // A plain search for Namespace= would first hit the tail of XNamespace and return a. The
        // key has to match as a whole word, which gives b.
        QTest::newRow("prefix of other key") << "[XNamespace=\"a\", Namespace=\"b\"]" << "Namespace" << "b";
    }

    void annotations()
    {
        QFETCH(QString, annotation);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QCOMPARE(soap::AnnotationValue(annotation, key), value);
    }

    void wcfMethodAndParamInfo()
    {
        // The entry is looked up by the address of the interface's type info, so the very object
        // the binding registered must be passed.
        const soap::TInterfaceEntry *e = soap::InvRegistry().Find(&T::ITeste::IntfInfo);
        QVERIFY(e);
        const QString dc = QString::fromLatin1(T::Setting_DC);
        QCOMPARE(e->SOAPAction(QStringLiteral("SalvarMotorista")), QString::fromLatin1(T::Setting_TEST_NS) + "ITeste/SalvarMotorista");
        const auto *mi = e->MethodInfo(QStringLiteral("SalvarMotorista"));
        QVERIFY(mi);
        QCOMPARE(mi->Annotation, QStringLiteral("[ReturnName=\"SalvarMotoristaResult\"]"));
        QCOMPARE(mi->Flags, 5u);
        // Collects the rows of one method in table order, as name, annotation and flags, so that a
        // single comparison covers content and order.
        QStringList params;
        for (const auto &p : e->Params)
            if (p.Method == QLatin1String("SalvarMotorista"))
                params << QStringLiteral("%1 %2 %3").arg(p.Param, p.Annotation).arg(p.Flags);
        // The return value is the last row, under its name on the wire. The parameter valor has no
        // row here. The two spaces in the observacao row are the separators on either side of an
        // empty annotation.
        QCOMPARE(params, QStringList({
            QStringLiteral("motorista [Namespace=\"%1Dominio.ObjetosDeValor.Embarcador.Carga\"] 4").arg(dc),
            QStringLiteral("tipo [Namespace=\"%1Dominio.ObjetosDeValor.Embarcador.Enumeradores\"] 0").arg(dc),
            QStringLiteral("codigos [Namespace=\"http://schemas.microsoft.com/2003/10/Serialization/Arrays\"] 4"),
            QStringLiteral("observacao  4"),
            QStringLiteral("SalvarMotoristaResult [Namespace=\"%1SGT.WebService\"] 4").arg(dc)}));
        QCOMPARE(e->ReturnName(QStringLiteral("BuscarMotoristas")), QStringLiteral("BuscarMotoristasResult"));
    }

    // Makes a complete call through the proxy. The transport answers with a prepared reply and
    // keeps the request, so both directions are checked without a network.
    void dataContractNamespacesOnTheWire()
    {
        auto t = std::make_shared<CaptureTransport>();
        const QByteArray dc(T::Setting_DC);
        t->Reply.Body = "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
                        "<SalvarMotoristaResponse xmlns=\"http://tempuri.org/teste/\"><SalvarMotoristaResult xmlns:a=\""
                        + dc + "SGT.WebService\"><a:CodigoMensagem>200</a:CodigoMensagem><a:Objeto>true</a:Objeto>"
                        "<a:Status>true</a:Status></SalvarMotoristaResult></SalvarMotoristaResponse></s:Body></s:Envelope>";
        auto rio = std::make_shared<soap::TRio>();
        // The transport has to be in place before the call. The .invalid domain is reserved and
        // never resolves, so a request that bypassed the capture would fail.
        rio->SetTransport(t);
        auto svc = soap::GetProxy<T::ITeste>(QStringLiteral("http://h.invalid/svc"), rio);
        T::Motorista6 m;
        m.SetNome(QStringLiteral("João"));
        // The nested objects db and c are handed to m and are not deleted here, unlike valor,
        // which is passed as a parameter and lives on the stack.
        auto *db = new T::DadosBancarios2;
        db->SetTipoConta(T::TipoContaBanco::Poupança);
        m.SetDadosBancarios(db);
        auto *c = new T::MotoristaContato2;
        c->SetNome(QStringLiteral("Ana"));
        m.SetListaContatos(T::ArrayOfMotoristaContato{c});
        m.SetCodigos(T::ArrayOfint{4, 5});
        soap::TXSDecimal valor(QStringLiteral("1.50"));  // parameters stay the caller's
        // The empty array and the null string are deliberate. Both lack content, yet the array is
        // expected as a nil element and the string as an empty one.
        auto r = svc->SalvarMotorista(&m, T::TipoContaBanco::Salario, T::ArrayOfint(), &valor, QString());
        const QByteArray carga = dc + "Dominio.ObjetosDeValor.Embarcador.Carga";
        const QByteArray pessoas = dc + "Dominio.ObjetosDeValor.Embarcador.Pessoas";
        const QByteArray arrays = "http://schemas.microsoft.com/2003/10/Serialization/Arrays";
        // Each member takes the namespace of the contract that declares it: DadosBancarios is in
        // the Carga namespace, but TipoConta inside it is in Pessoas. Members follow the
        // contract's order and not the order of the setter calls, so Nome comes third although it
        // was set first. Members that were never set are absent.
        const QByteArray expected =
            "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\">"
            "<s:Body><SalvarMotorista xmlns=\"http://tempuri.org/teste/\">"
            "<motorista xmlns:c=\"" + carga + "\" xmlns:p=\"" + pessoas + "\" xmlns:a=\"" + arrays + "\">"
            "<c:DadosBancarios><p:TipoConta>Poupança</p:TipoConta></c:DadosBancarios>"
            "<c:ListaContatos><c:MotoristaContato><c:Nome>Ana</c:Nome></c:MotoristaContato></c:ListaContatos>"
            "<c:Nome>João</c:Nome>"
            "<c:Codigos><a:int>4</a:int><a:int>5</a:int></c:Codigos>"
            "</motorista>"
            "<tipo>Salario</tipo>"
            "<codigos i:nil=\"true\"/>"
            "<valor>1.50</valor>"
            "<observacao></observacao>"
            "</SalvarMotorista></s:Body></s:Envelope>";
        // Canon() replaces prefixes with their namespaces, so the writer is free to choose other
        // prefixes than the c, p and a used above.
        QCOMPARE(Canon(t->Last.Body), Canon(expected));
        QVERIFY(r->Objeto());
        QCOMPARE(r->CodigoMensagem(), 200);
        QVERIFY(r->CodigoMensagem_Specified());
        // The reply has no Mensagem element, and the reader must report that and not pass it off
        // as an empty text.
        QVERIFY(!r->Mensagem_Specified());
    }

    void requestAndResponseRoundTrip()
    {
        // What the writer produces, the reader takes back: the service side of a call.
        const soap::TInterfaceEntry *e = soap::InvRegistry().Find(&T::ITeste::IntfInfo);
        T::Motorista6 *m = new T::Motorista6;
        m->SetAtivo(false);
        m->SetNascimento(new soap::TXSDateTime(QDateTime(QDate(1980, 1, 2), QTime(3, 4, 5), Qt::UTC)));
        m->SetSalario(new soap::TXSDecimal(QStringLiteral("123456789012345678.99")));
        auto *e1 = new T::Endereco2;
        // Angle brackets, the ampersand and quotes are markup characters, so this text survives
        // only if the writer escapes them and the reader undoes it.
        e1->SetLogradouro(QStringLiteral("Rua <1> & \"2\""));
        m->SetEndereco(e1);
        T::TipoContaBanco tipo = T::TipoContaBanco::Corrente;
        // A negative number and the largest 32-bit signed integer cover the sign and the upper
        // limit.
        T::ArrayOfint codigos{1, -2, 2147483647};
        soap::TXSDecimal *valor = nullptr;
        QString obs = QStringLiteral("linha 1\nlinha 2\ttab");
        // Each slot holds the address of a variable, in the order of the method's parameters. For
        // object parameters that variable is itself a pointer, so the slot is a pointer to a
        // pointer. The slots are untyped, and a wrong order or type would not be caught by the
        // compiler.
        void *const args[] = {&m, &tipo, &codigos, &valor, &obs};
        soap::TCall call{e, &T::ITeste::IntfInfo.Methods[0], args, nullptr};
        const QByteArray request = soap::WriteRequest(call);

        T::Motorista6 *m2 = nullptr;
        T::TipoContaBanco tipo2{};
        T::ArrayOfint codigos2;
        soap::TXSDecimal *valor2 = nullptr;
        QString obs2;
        // The same layout serves for reading, where the slots are outputs: the reader creates the
        // objects and stores their addresses in these variables.
        void *const args2[] = {&m2, &tipo2, &codigos2, &valor2, &obs2};
        soap::TCall call2{e, &T::ITeste::IntfInfo.Methods[0], args2, nullptr};
        soap::ReadRequest(request, call2);
        // Ownership is taken before the first check, because a failing check returns at once and
        // would otherwise leak both objects.
        std::unique_ptr<T::Motorista6> own(m2), ownOrig(m);
        QVERIFY(m2);
        // Ativo was set to false, which is also what an unset flag could look like. Only the
        // specified mark shows that the value really travelled.
        QVERIFY(m2->Ativo_Specified());
        QCOMPARE(m2->Ativo(), false);
        QCOMPARE(m2->Nascimento()->NativeToXS(), QStringLiteral("1980-01-02T03:04:05Z"));
        QCOMPARE(m2->Salario()->DecimalString(), QStringLiteral("123456789012345678.99"));
        QCOMPARE(m2->Endereco()->Logradouro(), QStringLiteral("Rua <1> & \"2\""));
        QCOMPARE(tipo2, T::TipoContaBanco::Corrente);
        QCOMPARE(codigos2.Length(), 3);
        QCOMPARE(codigos2[2], 2147483647);
        QVERIFY(!valor2);
        QCOMPARE(obs2, obs);
        QVERIFY(!m2->Nome_Specified());

        // A response with an array payload of element-class items.
        auto *ret = new T::RetornoOfArrayOfMotorista2;
        // The null item is intentional: it must keep its place as a nil element, so that the array
        // read back still has length two.
        ret->SetObjeto(T::ArrayOfMotorista{new T::Motorista6, nullptr});
        ret->SetStatus(true);
        // A response needs no arguments, only the address of the result pointer. The method entry
        // must be one that returns this type.
        soap::TCall respCall{e, &T::ITeste::IntfInfo.Methods[1], nullptr, &ret};
        const QByteArray response = soap::WriteResponse(respCall);
        // The response is already bytes at this point, so what is read next cannot share anything
        // with ret.
        delete ret;
        T::RetornoOfArrayOfMotorista2 *back = nullptr;
        soap::TCall readCall{e, &T::ITeste::IntfInfo.Methods[1], nullptr, &back};
        soap::ReadResponse(response, readCall);
        std::unique_ptr<T::RetornoOfArrayOfMotorista2> ownBack(back);
        QVERIFY(back);
        QCOMPARE(back->Objeto().Length(), 2);
        QVERIFY(back->Objeto()[0]);
        QVERIFY(!back->Objeto()[1]);  // nil item
        QVERIFY(back->Status());
    }

    void specifiedAndNilKeptApart()
    {
        // Never assigned: left out. Assigned no object: written as nil. Read back the same way.
        T::Motorista6 m;
        // Assigning null still counts as an assignment. This call is what separates Endereco from
        // Transportador, which is never touched.
        m.SetEndereco(nullptr);
        const QByteArray xml = WriteObj(QStringLiteral("urn:x"), QStringLiteral("m"), &m);
        const QString carga = QString::fromLatin1(T::Setting_DC) + QStringLiteral("Dominio.ObjetosDeValor.Embarcador.Carga");
        // The canonical form puts each element on its own line, indented by depth, with its
        // attributes after the name. The exact match also proves that no unset member was written.
        QCOMPARE(Canon(xml), QStringLiteral("{urn:x}m\n  {%1}Endereco {http://www.w3.org/2001/XMLSchema-instance}nil=true").arg(carga));
        auto back = ReadObj<T::Motorista6>(xml);
        QVERIFY(back->Endereco_Specified());
        QVERIFY(!back->Endereco());
        QVERIFY(!back->Transportador_Specified());
    }

    void streamBodyAsBase64()
    {
        auto t = std::make_shared<CaptureTransport>();
        // The elements inside this Body have no namespace at all, and the result must still be
        // found in them.
        t->Reply.Body = "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><EnviarArquivoResponse>"
                        "<EnviarArquivoResult><Objeto>true</Objeto></EnviarArquivoResult></EnviarArquivoResponse></s:Body></s:Envelope>";
        auto rio = std::make_shared<soap::TRio>();
        rio->SetTransport(t);
        auto svc = soap::GetProxy<T::ITeste>(QStringLiteral("http://h.invalid/svc"), rio);
        T::StreamBody file;
        // The length is given because the data contains a zero byte, at which a plain C string
        // would end after five bytes. The count is 5 + 2 + 6 = 13.
        const QByteArray content("<NFe>\x00\xff</NFe>", 13);
        file.SetLength(content.size());
        for (int i = 0; i < content.size(); ++i)
            file[i] = quint8(content[i]);
        QVERIFY(svc->EnviarArquivo(file)->Objeto());
        const QString c = Canon(t->Last.Body);
        // The text line is indented by eight spaces because it lies four levels below the root:
        // Body, method, arquivo, text, at two spaces each.
        QVERIFY2(c.contains(QStringLiteral("arquivo\n        text:") + QString::fromLatin1(content.toBase64())), qPrintable(c));

        // And back.
        const soap::TInterfaceEntry *e = soap::InvRegistry().Find(&T::ITeste::IntfInfo);
        T::StreamBody back;
        void *const args[] = {&back};
        // The captured request is fed to the service-side reader, so the decoded bytes come from
        // what was really sent.
        soap::ReadRequest(t->Last.Body, {e, &T::ITeste::IntfInfo.Methods[2], args, nullptr});
        QCOMPARE(back.Length(), content.size());
        // Index 12 is the closing angle bracket, the last of the 13 bytes, and index 6 is the 0xff
        // byte after the zero byte. Together they show that decoding neither stopped at the zero
        // nor changed a high byte.
        QCOMPARE(back[12], quint8(0x3e));
        QCOMPARE(back[6], quint8(0xff));
    }

    void variantListInDocumentMessage()
    {
        // An anyType value holding a list carries its array type with a declared prefix.
        QVariant v = QVariantList{1, QStringLiteral("a")};
        const QByteArray xml = soap::WriteElement(QStringLiteral("urn:x"), QStringLiteral("v"), &soap::TypeInfo_anyType, &v);
        // The prefix inside a type attribute is part of its value, so it needs a declaration of
        // its own. Canon() reports unusable XML as text starting with MALFORMED.
        QVERIFY2(!Canon(xml).startsWith(QStringLiteral("MALFORMED")), xml.constData());
        QVERIFY(Canon(xml).contains(QStringLiteral("type={http://schemas.xmlsoap.org/soap/encoding/}Array")));
        QVariant back;
        soap::ReadElement(xml, &soap::TypeInfo_anyType, &back);
        // The items must come back with their kinds intact, 1 as a number and "a" as text,
        // although the declared type says nothing about them.
        QCOMPARE(back, v);
    }

    void textThatXmlCannotCarry()
    {
        T::Endereco2 e;
        // XML 1.0 does not allow U+0001, not even as a character reference. Escaping cannot help,
        // so writing has to fail and not drop the character silently.
        e.SetLogradouro(QStringLiteral("a\x01z"));
        QVERIFY_THROWS_EXCEPTION(soap::ESOAPError, WriteObj(QStringLiteral("urn:x"), QStringLiteral("e"), &e));
    }

    void enumerationOutOfRange()
    {
        T::DadosBancarios2 d;
        // The cast makes a value with no member name. Enumerations travel by name, so there is
        // nothing to write for it.
        d.SetTipoConta(static_cast<T::TipoContaBanco>(9));
        QVERIFY_THROWS_EXCEPTION(soap::ESOAPError, WriteObj(QStringLiteral("urn:x"), QStringLiteral("d"), &d));
        // Names must match exactly: Poupanca without the cedilla is refused, while the correct
        // spelling on the next line is accepted.
        QVERIFY_THROWS_EXCEPTION(soap::ESOAPError, ReadObj<T::DadosBancarios2>("<d><TipoConta>Poupanca</TipoConta></d>"));
        QCOMPARE(ReadObj<T::DadosBancarios2>("<d><TipoConta>Poupança</TipoConta></d>")->TipoConta(), T::TipoContaBanco::Poupança);
    }

    void unregisteredClassIsRefused()
    {
        // A class the registry does not know has no XML name to be written under.
        Loose l;
        // An object is passed to the writer as the address of a pointer to it, the same convention
        // as in the argument arrays of a call.
        Loose *p = &l;
        QVERIFY_THROWS_EXCEPTION(soap::ESOAPError, soap::WriteElement(QString(), QStringLiteral("x"), &LooseInfo, &p));
    }
};

// Supplies main() without a GUI application, so the tests also run on machines without a display.
QTEST_GUILESS_MAIN(tst_soap_runtime)
#include "tst_soap_runtime.moc"
