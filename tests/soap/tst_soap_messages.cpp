// Messages of the route-monitoring, postal-code and traceability bindings, compared with
// expected envelopes written by hand, and responses read back into contracts.
#include "SoapTestUtil.h"
#include "WSIntegracaoRavex.h"
#include "WSIntegracaoSafeTrace.h"
#include "WS_CEP.h"
#include "services/Registration.h"
#include <QtTest>

using namespace soaptest;
namespace R = WSIntegracaoRavex;

namespace {

// Returned as bytes so it can be spliced with + into the hand-written messages. Where a test needs
// text, it converts with QString::fromLatin1.
QByteArray tns() { return QByteArray(R::Setting_RAVEX_NAMESPACE); }

// Serves both as the canned answer and as the expected request. Only soap, xsi and xsd are bound
// here, so a body that uses another prefix, such as SOAP-ENC, has to declare it itself or pass the
// declaration in extraNs; otherwise the message is not namespace-well-formed. No default namespace
// is set, so a body element without a prefix or its own xmlns is in no namespace.
QByteArray envelope(const QByteArray &body, const QByteArray &extraNs = QByteArray())
{
    // The xmlns:xsd literal ends in a space, which is why callers pass extraNs without a leading
    // one.
    return "<?xml version=\"1.0\"?><soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\""
           " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
           + extraNs + "><soap:Body>" + body + "</soap:Body></soap:Envelope>";
}

} // namespace

// Each service test follows the same path: fill Reply of a CaptureTransport, call an operation
// through a proxy built on it, then inspect Last for what was sent and the return value for what
// was read. Other tests write or read a contract directly, with no transport. The class has no
// fields, so the tests share only the bindings registered at the start, and each can run alone.
class tst_soap_messages : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this slot once, before the first test function, so the bindings are registered
    // by the time a test asks for a proxy or writes a contract.
    void initTestCase() { services::RegisterBindings(); }

    // Checks a whole literal-style message against an expected envelope, together with its HTTP
    // headers and the reading of the answer.
    void sgrAdicionarProgramacao_golden()
    {
        // The test keeps its own shared pointer to the transport, so it can still read Last after
        // the proxy has made the call. Reply must be filled before the call, because the call
        // reads its answer from there.
        auto t = std::make_shared<CaptureTransport>();
        t->Reply.Body = envelope("<sgrAdicionarProgramacaoResponse xmlns=\"" + tns() + "\"><sgrAdicionarProgramacaoResult>"
                                 "<ReturnID>42</ReturnID><ReturnDescription>OK</ReturnDescription></sgrAdicionarProgramacaoResult>"
                                 "</sgrAdicionarProgramacaoResponse>");
        auto svc = proxy<R::SiviraFullWebServiceSoap>(t);

        R::programacao prog;
        prog.SetnrProgramacao(QStringLiteral("P-1"));
        // The trailing zero is deliberate: the expected message carries 1234.560, so the decimal
        // must keep its digits as given. A round trip through a double would give 1234.56.
        prog.SetvlPeso(dec("1234.560"));
        prog.SetdtPrevIniCarreg(dt("2024-05-01T08:00:00-03:00"));
        prog.SetdtPrevFimCarreg(dt("2024-05-01T18:30:00-03:00"));
        auto *d1 = new R::DestinatarioProgramacao;
        d1->SetnrCGCCPFLocalDescarga(QStringLiteral("11222333000181"));
        // The bare ampersand must reach the message as &amp;, so the writer does the escaping and
        // callers pass plain text.
        d1->SetdsCliDestino(QStringLiteral("Mercado Central & Filhos"));
        d1->SetdtPrevChegada(dt("2024-05-02T07:00:00-03:00"));
        // Assigning a null string still counts as assigning: this recipient is expected to carry
        // an empty Observacao element, while the second one, which never sets it, has none.
        d1->SetObservacao(QString());
        auto *d2 = new R::DestinatarioProgramacao;
        // The two recipients show two rules for unset members side by side. The first never sets
        // vlProdutoDestinatario, and it goes out as xsi:nil; the second never sets dtPrevChegada,
        // and it is left out altogether.
        d2->SetcdCidDestino(QStringLiteral("3550308"));
        d2->SetvlProdutoDestinatario(dec("99.90"));
        prog.Setdestinatarios(R::ArrayOfDestinatarioProgramacao{d1, d2});

        auto result = svc->sgrAdicionarProgramacao(QStringLiteral("usuario"), QStringLiteral("s3cr3t"),
                                                   QStringLiteral("12345678000199"), 7, &prog);

        const QByteArray expected = envelope(
            "<sgrAdicionarProgramacao xmlns=\"" + tns() + "\">"
            "<Login>usuario</Login><Senha>s3cr3t</Senha><CNPJUnidade>12345678000199</CNPJUnidade><IdUnidade>7</IdUnidade>"
            "<programacao>"
            "<nrProgramacao>P-1</nrProgramacao>"
            "<vlPeso>1234.560</vlPeso>"
            "<dtPrevIniCarreg>2024-05-01T08:00:00-03:00</dtPrevIniCarreg>"
            "<dtPrevFimCarreg>2024-05-01T18:30:00-03:00</dtPrevFimCarreg>"
            "<destinatarios>"
            "<DestinatarioProgramacao>"
            "<nrCGCCPFLocalDescarga>11222333000181</nrCGCCPFLocalDescarga>"
            "<dsCliDestino>Mercado Central &amp; Filhos</dsCliDestino>"
            "<dtPrevChegada>2024-05-02T07:00:00-03:00</dtPrevChegada>"
            "<vlProdutoDestinatario xsi:nil=\"true\"/>"
            "<Observacao/>"
            "</DestinatarioProgramacao>"
            "<DestinatarioProgramacao>"
            "<cdCidDestino>3550308</cdCidDestino>"
            "<vlProdutoDestinatario>99.90</vlProdutoDestinatario>"
            "</DestinatarioProgramacao>"
            "</destinatarios>"
            "</programacao>"
            "</sgrAdicionarProgramacao>");
        // Canonical forms are compared, not bytes, so the writer may choose other prefixes, or
        // write an empty element in its long or short form, without breaking the test.
        QCOMPARE(Canon(t->Last.Body), Canon(expected));
        // For this binding the action is the namespace, a slash and the operation name.
        QCOMPARE(t->Last.SOAPAction, QString::fromLatin1(tns() + "/sgrAdicionarProgramacao"));
        // Tested apart from the value, because an action can be present and empty, as in the
        // traceability test, or missing, as in the GET test.
        QVERIFY(t->Last.HasSOAPAction);
        QCOMPARE(t->Last.ContentType, QByteArray("text/xml; charset=utf-8"));
        QVERIFY(result);
        QCOMPARE(result->ReturnID(), 42);
        QCOMPARE(result->ReturnDescription(), QStringLiteral("OK"));
        QVERIFY(result->ReturnDescription_Specified());
        // The answer has no ReturnDataset element, and the contract must report that as not
        // specified.
        QVERIFY(!result->ReturnDataset_Specified());
    }

    void importarViagem_unsetMembers()
    {
        // Only the identifier and the plate are set below, so every other element of the expected
        // request comes from the rules for unset members.
        auto t = std::make_shared<CaptureTransport>();
        t->Reply.Body = envelope("<ImportarViagemResponse xmlns=\"" + tns() + "\"><ImportarViagemResult><Id>0</Id>"
                                 "<Mensagem>Viagem importada</Mensagem></ImportarViagemResult></ImportarViagemResponse>");
        auto svc = proxy<R::SiviraFullWebServiceSoap>(t);
        R::Viagem v;
        v.SetIdentificador(QStringLiteral("V-100"));
        v.SetPlaca(QStringLiteral("ABC1D23"));
        auto r = svc->ImportarViagem(QStringLiteral("u"), QStringLiteral("p"), &v);
        // Optional texts never assigned are left out; required numbers go out as 0; required
        // nillable objects without a value are nil; required plain date-times without one are left out.
        const QByteArray expected = envelope(
            "<ImportarViagem xmlns=\"" + tns() + "\"><Login>u</Login><Senha>p</Senha><Viagem>"
            "<Identificador>V-100</Identificador>"
            "<IdCliente>0</IdCliente><IdEmbarcador>0</IdEmbarcador><IdUnidade>0</IdUnidade>"
            "<IdCooperativa>0</IdCooperativa><IdTransportadora>0</IdTransportadora>"
            "<TemperaturaMinima>0</TemperaturaMinima><TemperaturaMaxima>0</TemperaturaMaxima>"
            "<Placa>ABC1D23</Placa>"
            "<Peso xsi:nil=\"true\"/><Valor xsi:nil=\"true\"/><Cubagem xsi:nil=\"true\"/>"
            "<ViagemPrioritaria>0</ViagemPrioritaria><QtdCaixas>0</QtdCaixas><PossuiOrdemEspecial>false</PossuiOrdemEspecial>"
            "<InicioCarregamento xsi:nil=\"true\"/><FimCarregamento xsi:nil=\"true\"/><InicioPreFrio xsi:nil=\"true\"/>"
            "</Viagem></ImportarViagem>");
        QCOMPARE(Canon(t->Last.Body), Canon(expected));
        QCOMPARE(r->Mensagem(), QStringLiteral("Viagem importada"));
        // The answer carries Id and Mensagem only; a text that never arrived must stay
        // unspecified.
        QVERIFY(!r->Identificador_Specified());
    }

    // What decides is whether the setter was called, not what it was given. A writer that skipped
    // empty values would lose the difference between "cleared" and "not mentioned". The other
    // members of Pessoa are never assigned and so do not appear.
    void optionalDefaultValueIsWritten()
    {
        R::Pessoa p;
        p.SetNome(QString());  // assigned, though empty
        const QByteArray xml = WriteObj(QString::fromLatin1(tns()), QStringLiteral("Pessoa"), &p);
        QCOMPARE(Canon(xml), Canon("<Pessoa xmlns=\"" + tns() + "\"><Nome/></Pessoa>"));
    }

    void unannotatedArrayItemsUseItemTypeName()
    {
        // Viagem.Entregas has no registered item name: items are named after the item type.
        R::Viagem v;
        // Builds four nested levels, trip, delivery, invoice and item, so the naming rule is
        // checked for arrays inside arrays.
        auto *e = new R::Entrega;
        e->SetSequencia(3);
        auto *nf = new R::NotaFiscal;
        nf->SetNumero(QStringLiteral("123"));
        auto *it = new R::Item;
        // 255 is the largest unsigned byte. It must be written as 255; a writer treating the
        // member as a signed byte would give -1.
        it->SetSequencia(255);
        it->SetQuantidade(dec("1.5"));
        nf->SetItens(R::ArrayOfItem{it});
        e->SetNotasFiscais(R::ArrayOfNotaFiscal{nf});
        v.SetEntregas(R::ArrayOfEntrega{e});
        const QByteArray xml = WriteObj(QString::fromLatin1(tns()), QStringLiteral("Viagem"), &v);
        // Canon prints one node per line and indents two spaces per level, with names as
        // {namespace}name. The patterns below rely on that: Entregas is at 2 spaces, Entrega at 4,
        // its Sequencia at 6 and the text at 8.
        const QString c = Canon(xml);
        const QString ns = QString::fromLatin1(tns());
        QVERIFY2(c.contains(QStringLiteral("  {%1}Entregas\n    {%1}Entrega\n      {%1}Sequencia\n        text:3").arg(ns)), qPrintable(c));
        // Continues from Entrega at 4 spaces: NotasFiscais at 6 and NotaFiscal at 8. The numbers
        // grow the same way for Itens, at 10, and Item, at 12.
        QVERIFY(c.contains(QStringLiteral("      {%1}NotasFiscais\n        {%1}NotaFiscal").arg(ns)));
        QVERIFY(c.contains(QStringLiteral("          {%1}Itens\n            {%1}Item\n              {%1}Sequencia\n                text:255").arg(ns)));
    }

    void readResponseWithArrayResult()
    {
        auto t = std::make_shared<CaptureTransport>();
        // The first Anomalia has an element the contract does not know, Desconhecido, and a nil
        // quantity in its second item. The second Anomalia leaves out SenhaControle and
        // ItensDevolvidos. One answer thus covers unknown, nil and absent members.
        t->Reply.Body = envelope(
            "<RetornarAnomaliasResponse xmlns=\"" + tns() + "\"><RetornarAnomaliasResult>"
            "<Anomalia><TipoRetorno>1</TipoRetorno><SenhaControle>X9</SenhaControle><IdSetor>2</IdSetor><IdArea>3</IdArea>"
            "<IdUsuario>4</IdUsuario><IdOperador>5</IdOperador><IdViagem>6</IdViagem><DevolucaoContabil>true</DevolucaoContabil>"
            "<ItensDevolvidos><ItemAnomalia><Codigo>A1</Codigo><QtdeDevolvida>2.000</QtdeDevolvida><IdSetor>1</IdSetor><IdArea>1</IdArea>"
            "</ItemAnomalia><ItemAnomalia><Codigo>A2</Codigo><QtdeDevolvida xsi:nil=\"true\"/><IdSetor>1</IdSetor><IdArea>1</IdArea>"
            "</ItemAnomalia></ItensDevolvidos><Desconhecido>ignorado</Desconhecido></Anomalia>"
            "<Anomalia><TipoRetorno>2</TipoRetorno><IdSetor>0</IdSetor><IdArea>0</IdArea><IdUsuario>0</IdUsuario>"
            "<IdOperador>0</IdOperador><IdViagem>0</IdViagem><DevolucaoContabil>false</DevolucaoContabil></Anomalia>"
            "</RetornarAnomaliasResult></RetornarAnomaliasResponse>");
        auto svc = proxy<R::SiviraFullWebServiceSoap>(t);
        auto list = svc->RetornarAnomalias(QStringLiteral("u"), QStringLiteral("p"), QStringLiteral("1"), true, false, 24);
        QCOMPARE(list.Length(), 2);
        QCOMPARE(list[0]->SenhaControle(), QStringLiteral("X9"));
        QCOMPARE(list[0]->ItensDevolvidos().Length(), 2);
        // The quantity is an object that may be null, read here through its decimal text so that
        // the three decimals of 2.000 are seen to survive.
        QCOMPARE(list[0]->ItensDevolvidos()[0]->QtdeDevolvida()->DecimalString(), QStringLiteral("2.000"));
        // A nil element is read as a null pointer, so code using the quantity has to test it
        // before dereferencing.
        QVERIFY(!list[0]->ItensDevolvidos()[1]->QtdeDevolvida());
        QVERIFY(list[0]->DevolucaoContabil());
        QCOMPARE(list[1]->TipoRetorno(), 2);
        // An array element missing from the answer leaves the member unspecified.
        QVERIFY(!list[1]->ItensDevolvidos_Specified());
        // Booleans and numbers of the request travel as XML Schema values.
        const QString c = Canon(t->Last.Body);
        // The eight spaces before text: are the depth of Envelope, Body, operation and parameter,
        // two each. The Boolean must travel as true, not as 1.
        QVERIFY(c.contains(QStringLiteral("viagemFechadas\n        text:true")));
        QVERIFY(c.contains(QStringLiteral("periodoHoras\n        text:24")));
    }

    void datasetSchemaTravelsAsElementReference()
    {
        // Kept in its own variable because it is used three times: inside the answer, as the
        // expected document, and as the expected content when the contract is written back.
        const QByteArray schema = "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" id=\"NewDataSet\">"
                                  "<xs:element name=\"Table\"/></xs:schema>";
        auto t = std::make_shared<CaptureTransport>();
        // The diffgram beside the schema is not part of the schema member, which is why it is
        // missing from the contract written back at the end.
        t->Reply.Body = envelope("<sgrEditarProgramacaoResponse xmlns=\"" + tns() + "\"><sgrEditarProgramacaoResult>"
                                 "<ReturnID>0</ReturnID><ReturnDataset>" + schema + "<diffgr:diffgram xmlns:diffgr=\"urn:d\"/>"
                                 "</ReturnDataset></sgrEditarProgramacaoResult></sgrEditarProgramacaoResponse>");
        auto svc = proxy<R::SiviraFullWebServiceSoap>(t);
        R::programacao prog;
        auto r = svc->sgrEditarProgramacao(QString(), QString(), QString(), 0, &prog);
        QVERIFY(r->ReturnDataset());
        const soap::IXMLDocument doc = r->ReturnDataset()->schema();
        // Checked before use, as the next comparison dereferences the document.
        QVERIFY(doc);
        QCOMPARE(Canon(doc->XML().toUtf8()), Canon(schema));
        // Written back, the schema element appears under its own name, not the member's.
        const QByteArray again = WriteObj(QStringLiteral("urn:x"), QStringLiteral("ReturnDataset"), r->ReturnDataset());
        QCOMPARE(Canon(again), Canon("<ReturnDataset xmlns=\"urn:x\">" + schema + "</ReturnDataset>"));
    }

    // Qt Test runs this slot first and then calls xmlDocumentMemberWellFormed once per row. The
    // column names and types must match the QFETCH lines there.
    void xmlDocumentMemberWellFormed_data()
    {
        // The answer declares prefixes on the result, on the dataset element and on the schema
        // itself; the schema handed back must declare what it uses, each prefix once.
        QTest::addColumn<QByteArray>("resultDecls");
        QTest::addColumn<QByteArray>("datasetDecls");
        QTest::addColumn<QByteArray>("schema");
        // Both declarations start with a space so they can be appended straight after an element
        // name or another attribute.
        const QByteArray ms = " xmlns:msdata=\"urn:schemas-microsoft-com:xml-msdata\"";
        const QByteArray xs = " xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"";
        // Holds everything after the opening tag of the schema, including its end tag, so each row
        // can write an opening tag with the declarations it wants.
        const QByteArray body = "<xs:element name=\"NewDataSet\" msdata:IsDataSet=\"true\"><xs:complexType><xs:choice>"
                                "<xs:element name=\"Table\" type=\"xs:string\" msdata:Ordinal=\"0\"/></xs:choice></xs:complexType>"
                                "</xs:element></xs:schema>";
        // Here msdata is declared on the result, on the dataset and on the schema. Copying the
        // outer ones down without looking would declare it twice on one element, which is not
        // well-formed XML.
        QTest::newRow("declared on the schema and above") << ms << ms << "<xs:schema id=\"NewDataSet\"" + xs + ms + ">" + body;
        // Here the schema declares nothing itself, so both prefixes have to be brought down from
        // the result element.
        QTest::newRow("declared above only") << ms + xs << QByteArray() << "<xs:schema id=\"NewDataSet\">" + body;
        // The body is cut just before the complexType, keeping the element that uses
        // msdata:IsDataSet. A nested annotation then binds msdata to urn:outro. The schema root
        // still needs the outer msdata for that element, and the inner binding must stay as it is.
        QTest::newRow("prefix bound again below") << xs << ms
                                                  << "<xs:schema id=\"NewDataSet\"" + xs + ">" + body.left(body.indexOf("<xs:complexType>"))
                                                         + "<xs:annotation xmlns:msdata=\"urn:outro\" msdata:x=\"1\"/></xs:element></xs:schema>";
    }

    void xmlDocumentMemberWellFormed()
    {
        QFETCH(QByteArray, resultDecls);
        QFETCH(QByteArray, datasetDecls);
        QFETCH(QByteArray, schema);
        auto t = std::make_shared<CaptureTransport>();
        // The declarations are put exactly where the row wants them, so the schema relies on its
        // ancestors for whatever it does not declare itself.
        t->Reply.Body = envelope("<sgrEditarProgramacaoResponse xmlns=\"" + tns() + "\"><sgrEditarProgramacaoResult" + resultDecls
                                 + "><ReturnID>0</ReturnID><ReturnDataset" + datasetDecls + ">" + schema
                                 + "</ReturnDataset></sgrEditarProgramacaoResult></sgrEditarProgramacaoResponse>");
        auto svc = proxy<R::SiviraFullWebServiceSoap>(t);
        R::programacao prog;
        auto r = svc->sgrEditarProgramacao(QString(), QString(), QString(), 0, &prog);
        const QString xml = r->ReturnDataset()->schema()->XML();
        // Reads the document on its own, without the answer around it. The reader handles
        // namespaces, so a prefix left undeclared ends the loop with an error, which is checked
        // afterwards.
        QXmlStreamReader reader(xml);
        QStringList rootPrefixes;
        while (!reader.atEnd()) {
            reader.readNext();
            // Once the list is filled, later elements are ignored. In the third row this keeps the
            // annotation's own msdata from being counted as a second declaration.
            if (reader.isStartElement() && rootPrefixes.isEmpty())
                for (const auto &d : reader.namespaceDeclarations())
                    rootPrefixes << d.prefix().toString();
        }
        QVERIFY2(!reader.hasError(), qPrintable(reader.errorString() + QLatin1Char('\n') + xml));
        // A count of exactly one fails both when the prefix is missing and when it is repeated.
        QCOMPARE(rootPrefixes.count(QStringLiteral("msdata")), 1);
        QCOMPARE(rootPrefixes.count(QStringLiteral("xs")), 1);  // also names the type in type="xs:string"
        // The schema is the one in the answer, its names resolved where the answer declared them.
        QStringList expected = Canon("<w" + resultDecls + "><v" + datasetDecls + ">" + schema + "</v></w>").split(QLatin1Char('\n')).mid(2);
        // The expected text comes from the schema placed inside w and v, which repeat the
        // declarations of the answer. mid(2) drops the lines of those two wrappers, and the four
        // leading spaces removed here are the indentation they added, two for each.
        for (QString &line : expected)
            line.remove(0, 4);
        QCOMPARE(Canon(xml.toUtf8()), expected.join(QLatin1Char('\n')));
        // Written back inside its contract, the schema keeps its declarations to itself.
        const QByteArray again = WriteObj(QStringLiteral("urn:x"), QStringLiteral("ReturnDataset"), r->ReturnDataset());
        // The same comparison with a single wrapper: the ReturnDataset line is dropped and two
        // spaces are taken from each remaining line, which brings the schema back to the left
        // margin.
        QStringList wrapped = Canon(again).split(QLatin1Char('\n'));
        // Looked at before the lines are changed, so that a broken document is reported with its
        // raw text and not as a puzzling difference further down.
        QVERIFY2(!wrapped[0].startsWith(QLatin1String("MALFORMED")), again.constData());
        wrapped.removeFirst();
        for (QString &line : wrapped)
            line.remove(0, 2);
        QCOMPARE(wrapped.join(QLatin1Char('\n')), expected.join(QLatin1Char('\n')));
    }

    // The response element is empty and holds no result. The call must accept that without
    // throwing, and only the request is left to check.
    void gravarLogReturnsNothing()
    {
        auto t = std::make_shared<CaptureTransport>();
        t->Reply.Body = envelope("<GravarLogResponse xmlns=\"" + tns() + "\"/>");
        auto svc = proxy<R::SiviraFullWebServiceSoap>(t);
        svc->GravarLog(QStringLiteral("u"), QStringLiteral("p"), QStringLiteral("linha"), QStringLiteral("log.txt"));
        QCOMPARE(Canon(t->Last.Body), Canon(envelope("<GravarLog xmlns=\"" + tns() + "\"><Login>u</Login><Senha>p</Senha>"
                                                     "<Texto>linha</Texto><Arquivo>log.txt</Arquivo></GravarLog>")));
    }

    void httpGetAndPostForms()
    {
        // Two proxies share this transport. Reply is replaced before the second call, and Last
        // then describes the POST and no longer the GET.
        auto t = std::make_shared<CaptureTransport>();
        // The HTTP GET and POST bindings get plain XML with no envelope, and the root is named
        // after the returned type, not after the operation.
        t->Reply.Body = "<?xml version=\"1.0\"?><Retorno xmlns=\"" + tns() + "\"><Id>9</Id><Mensagem>cancelada</Mensagem></Retorno>";
        auto get = proxy<R::SiviraFullWebServiceHttpGet>(t);
        auto r = get->CancelarViagem(QStringLiteral("u"), QStringLiteral("a b&c"), QStringLiteral("15"), QStringLiteral("V 1"),
                                     QStringLiteral("1"), QStringLiteral("motivo"));
        QCOMPARE(t->Last.Method, QByteArray("GET"));
        // Values are percent-encoded: in "a b&c" the space becomes %20, not +, and the ampersand
        // %26, as it would otherwise start a new parameter. The operation name is appended to the
        // endpoint path.
        QCOMPARE(t->Last.URL, QStringLiteral("http://services.invalid/endpoint/CancelarViagem?Login=u&Senha=a%20b%26c&IdViagem=15"
                                             "&Identificador=V%201&Cnpj=1&Anomalia=motivo"));
        QVERIFY(!t->Last.HasSOAPAction);
        QCOMPARE(r->Id(), 9);
        QCOMPARE(r->Mensagem(), QStringLiteral("cancelada"));

        // An array result is itself the root element, with its items directly below.
        t->Reply.Body = "<ArrayOfNotaEntregue xmlns=\"" + tns() + "\"><NotaEntregue><IdViagem>1</IdViagem><Serie>2</Serie>"
                        "<InicioEntrega>2024-01-01T10:00:00</InicioEntrega><EntregaManual>true</EntregaManual>"
                        "<IdOperador>0</IdOperador><ConclusaoEntrega>2024-01-01T11:00:00</ConclusaoEntrega></NotaEntregue></ArrayOfNotaEntregue>";
        auto post = proxy<R::SiviraFullWebServiceHttpPost>(t);
        // These bindings take their parameters as text, so the caller writes "true" and "48"
        // itself.
        auto list = post->RetornarNFsEntregues(QStringLiteral("u"), QStringLiteral("p"), QStringLiteral("123"), QStringLiteral("true"),
                                               QStringLiteral("48"));
        QCOMPARE(t->Last.Method, QByteArray("POST"));
        QCOMPARE(t->Last.URL, QStringLiteral("http://services.invalid/endpoint/RetornarNFsEntregues"));
        QCOMPARE(t->Last.ContentType, QByteArray("application/x-www-form-urlencoded"));
        // The parameters go in the body in the same name=value form as the query, and the URL
        // checked above stays free of them.
        QCOMPARE(t->Last.Body, QByteArray("Login=u&Senha=p&CNPJEmissor=123&viagemFechadas=true&periodoHoras=48"));
        QCOMPARE(list.Length(), 1);
        // The answer gives no time zone, and none may be added: the value must come back without a
        // Z or a local offset.
        QCOMPARE(list[0]->ConclusaoEntrega()->NativeToXS(), QStringLiteral("2024-01-01T11:00:00"));
    }

    // Covers the RPC-encoded style: the operation element is qualified, its parameters are not,
    // and each carries an xsi:type.
    void consultaCep_encoded_golden()
    {
        auto t = std::make_shared<CaptureTransport>();
        // The accented text goes in as UTF-8 bytes and is compared as Unicode below, so a wrong
        // decoding on the way would show.
        t->Reply.Body = envelope(
            "<n1:ConsultaCepResponse xmlns:n1=\"urn:U_SDM-ISDMCep\" xmlns:n2=\"urn:ActionWebService\" "
            "soap:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">"
            "<return xsi:type=\"SOAP-ENC:Array\" SOAP-ENC:arrayType=\"n2:CepStruct[1]\">"
            "<item xsi:type=\"n2:CepStruct\"><cod_munic xsi:type=\"xsd:string\">3550308</cod_munic>"
            "<cep xsi:type=\"xsd:string\">01001000</cep><endereco xsi:type=\"xsd:string\">Praça da Sé</endereco>"
            "<uf xsi:type=\"xsd:string\">SP</uf><nome_munic xsi:type=\"xsd:string\">São Paulo</nome_munic>"
            "<bairro xsi:type=\"xsd:string\">Sé</bairro></item></return></n1:ConsultaCepResponse>",
            "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\"");
        auto svc = proxy<WS_CEP::ISDMCep>(t);
        auto list = svc->ConsultaCep(QStringLiteral("h4sh"), QStringLiteral("01001000"), QString());
        // Written out in full because the Body needs an encodingStyle attribute, which envelope()
        // has no way to add. The null third argument is still expected, as an empty pInfo with its
        // type.
        const QByteArray expected =
            "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""
            " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\">"
            "<SOAP-ENV:Body SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">"
            "<NS1:ConsultaCep xmlns:NS1=\"urn:U_SDM-ISDMCep\">"
            "<pHashAut xsi:type=\"xsd:string\">h4sh</pHashAut>"
            "<cep xsi:type=\"xsd:string\">01001000</cep>"
            "<pInfo xsi:type=\"xsd:string\"></pInfo>"
            "</NS1:ConsultaCep></SOAP-ENV:Body></SOAP-ENV:Envelope>";
        QCOMPARE(Canon(t->Last.Body), Canon(expected));
        // This service joins namespace and operation with #, where the route-monitoring binding
        // uses a slash.
        QCOMPARE(t->Last.SOAPAction, QStringLiteral("urn:U_SDM-ISDMCep#ConsultaCep"));
        QCOMPARE(list.Length(), 1);
        QCOMPARE(list[0]->cep(), QStringLiteral("01001000"));
        QCOMPARE(list[0]->endereco(), QStringLiteral("Praça da Sé"));
        QCOMPARE(list[0]->nome_munic(), QStringLiteral("São Paulo"));
    }

    void consultaEndereco_limitIsInteger()
    {
        auto t = std::make_shared<CaptureTransport>();
        // The return element has no items and no array type; it must be read as an array of length
        // 0, not as an error.
        t->Reply.Body = envelope("<n1:ConsultaEnderecoResponse xmlns:n1=\"urn:U_SDM-ISDMCep\"><return/></n1:ConsultaEnderecoResponse>");
        auto svc = proxy<WS_CEP::ISDMCep>(t);
        auto list = svc->ConsultaEndereco(QStringLiteral("h"), QStringLiteral("Rua A"), QStringLiteral("Centro"),
                                          QStringLiteral("Campinas"), QStringLiteral("SP"), 20, QStringLiteral("i"));
        QCOMPARE(list.Length(), 0);
        const QString c = Canon(t->Last.Body);
        // Canon resolves the prefix inside the xsi:type value, so the check is for the XML Schema
        // int type itself, whatever prefix the writer picks.
        QVERIFY2(c.contains(QStringLiteral("limit {http://www.w3.org/2001/XMLSchema-instance}type={http://www.w3.org/2001/XMLSchema}int\n        text:20")),
                 qPrintable(c));
        QVERIFY(c.contains(QStringLiteral("uf {http://www.w3.org/2001/XMLSchema-instance}type={http://www.w3.org/2001/XMLSchema}string\n        text:SP")));
    }

    // Contrast with Pessoa, whose unset texts are dropped: here only cep is set and the other five
    // members still go out as empty elements.
    void cepStructAlwaysWritesEveryMember()
    {
        WS_CEP::CepStruct s;
        s.Setcep(QStringLiteral("01001000"));
        // WriteElement takes the address of the value, and the value here is a pointer to the
        // struct. The cast turns &s into a temporary pointer that has an address. That temporary
        // ends with this statement, so it is good only for the duration of the call.
        const QByteArray xml = soap::WriteElement(QStringLiteral("urn:ActionWebService"), QStringLiteral("CepStruct"),
                                                  &WS_CEP::CepStruct::TypeInfo, &static_cast<WS_CEP::CepStruct *const &>(&s));
        QCOMPARE(Canon(xml), Canon("<CepStruct xmlns=\"urn:ActionWebService\"><cod_munic/><cep>01001000</cep><endereco/><uf/>"
                                   "<nome_munic/><bairro/></CepStruct>"));
    }

    // Params and OwnerData travel both ways: their values are sent with the request and the same
    // variables are overwritten from the answer.
    void asExecute_encoded_inOut()
    {
        auto t = std::make_shared<CaptureTransport>();
        // The answer uses other types than the request does: an int and base64 data in the array,
        // and a string for the owner data. The results must follow the xsi:type in the answer, not
        // what the variables held before.
        t->Reply.Body = envelope(
            "<NS1:AS_ExecuteResponse xmlns:NS1=\"urn:U_SDM-ISDMCep\">"
            "<Params xsi:type=\"SOAP-ENC:Array\" SOAP-ENC:arrayType=\"xsd:anyType[2]\"><item xsi:type=\"xsd:int\">2</item>"
            "<item xsi:type=\"xsd:base64Binary\">AAEC</item></Params>"
            "<OwnerData xsi:type=\"xsd:string\">devolvido</OwnerData></NS1:AS_ExecuteResponse>",
            "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\"");
        auto svc = proxy<WS_CEP::ISDMCep>(t);
        // A list of mixed values becomes an encoded array of anyType with its length, here 2, and
        // each item states its own type.
        QVariant params = QVariantList{1, QStringLiteral("a")};
        // Left unset, so the request must carry OwnerData as nil.
        QVariant owner;
        svc->AS_Execute(QStringLiteral("dspCep"), QStringLiteral("select 1"), params, owner);
        const QByteArray expected =
            "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""
            " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\">"
            "<SOAP-ENV:Body SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">"
            "<NS1:AS_Execute xmlns:NS1=\"urn:U_SDM-ISDMCep\">"
            "<ProviderName xsi:type=\"xsd:string\">dspCep</ProviderName>"
            "<CommandText xsi:type=\"xsd:string\">select 1</CommandText>"
            "<Params xsi:type=\"SOAP-ENC:Array\" SOAP-ENC:arrayType=\"xsd:anyType[2]\">"
            "<item xsi:type=\"xsd:int\">1</item><item xsi:type=\"xsd:string\">a</item></Params>"
            "<OwnerData xsi:nil=\"true\"/>"
            "</NS1:AS_Execute></SOAP-ENV:Body></SOAP-ENV:Envelope>";
        QCOMPARE(Canon(t->Last.Body), Canon(expected));
        QCOMPARE(t->Last.SOAPAction, QStringLiteral("urn:U_SDM-ISDMCep#AS_Execute"));
        // The length 3 is given explicitly because the data starts with a zero byte; without it
        // the array would end there and be empty. AAEC is the base64 form of these three bytes.
        QCOMPARE(params, QVariant(QVariantList{2, QByteArray("\x00\x01\x02", 3)}));
        QCOMPARE(owner, QVariant(QStringLiteral("devolvido")));
    }

    void asApplyUpdates_outParameter()
    {
        auto t = std::make_shared<CaptureTransport>();
        t->Reply.Body = envelope(
            "<NS1:AS_ApplyUpdatesResponse xmlns:NS1=\"urn:U_SDM-ISDMCep\">"
            "<OwnerData xsi:type=\"xsd:int\">7</OwnerData><ErrorCount xsi:type=\"xsd:int\">3</ErrorCount>"
            "<return xsi:type=\"xsd:boolean\">true</return></NS1:AS_ApplyUpdatesResponse>");
        auto svc = proxy<WS_CEP::ISDMCep>(t);
        // Starting values that differ from the answer, 1 against 7 here and -1 against 3 for the
        // error count, prove that both variables were really written.
        QVariant owner = 1;
        qint32 errors = -1;
        const QVariant r = svc->AS_ApplyUpdates(QStringLiteral("p"), QVariant(), 10, owner, errors);
        QCOMPARE(r, QVariant(true));
        QCOMPARE(owner, QVariant(7));
        QCOMPARE(errors, 3);
        // The out parameter is not sent; the unset variant goes as nil.
        const QString c = Canon(t->Last.Body);
        QVERIFY(!c.contains(QStringLiteral("ErrorCount")));
        QVERIFY(c.contains(QStringLiteral("Delta {http://www.w3.org/2001/XMLSchema-instance}nil=true")));
    }

    void encodedMultiReference()
    {
        // Encoded answers may carry values out of line, referenced by href.
        auto t = std::make_shared<CaptureTransport>();
        // The chain has two steps: return points to #a, the array, and its only item points to #b,
        // the struct. Both targets stand beside the response element in the Body, so the
        // references have to be looked up across the whole Body. The struct has no xsi:type, so
        // its type must come from the contract.
        t->Reply.Body = envelope(
            "<n1:ConsultaCepResponse xmlns:n1=\"urn:U_SDM-ISDMCep\"><return href=\"#a\"/></n1:ConsultaCepResponse>"
            "<arr id=\"a\" xsi:type=\"SOAP-ENC:Array\"><item href=\"#b\"/></arr>"
            "<s id=\"b\"><cod_munic>1</cod_munic><cep>2</cep><endereco>3</endereco><uf>4</uf><nome_munic>5</nome_munic>"
            "<bairro>6</bairro></s>",
            "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\"");
        auto svc = proxy<WS_CEP::ISDMCep>(t);
        auto list = svc->ConsultaCep(QString(), QStringLiteral("2"), QString());
        QCOMPARE(list.Length(), 1);
        QCOMPARE(list[0]->bairro(), QStringLiteral("6"));
    }

    // The service takes a whole XML document as a string, so the document must arrive as escaped
    // text and not as child elements.
    void traceability_xmlAsEscapedText()
    {
        auto t = std::make_shared<CaptureTransport>();
        const QByteArray ns(WSIntegracaoSafeTrace::Setting_SAFETRACE_NAMESPACE);
        t->Reply.Body = envelope("<ns2:xmlResponse xmlns:ns2=\"" + ns + "\"><return>recebido</return></ns2:xmlResponse>");
        auto svc = proxy<WSIntegracaoSafeTrace::LeitorCarnesWS>(t);
        // The document already holds an entity. Escaping it again turns BR&amp;01 into
        // BR&amp;amp;01, and the receiver, after undoing one level, has the original text back.
        const QString doc = QStringLiteral("<rastreio lote=\"1\"><animal>BR&amp;01</animal></rastreio>");
        const QString answer = svc->xml(doc, QStringLiteral("12"), QString());
        const QByteArray expected = envelope("<xml xmlns=\"" + ns + "\"><xml>&lt;rastreio lote=\"1\"&gt;&lt;animal&gt;BR&amp;amp;01"
                                             "&lt;/animal&gt;&lt;/rastreio&gt;</xml><codigoEmpresa>12</codigoEmpresa><senha/></xml>");
        QCOMPARE(Canon(t->Last.Body), Canon(expected));
        // The raw bytes are checked as well, to fix the escaped form in which the text is sent.
        QVERIFY(t->Last.Body.contains("&lt;rastreio"));
        // Here the header must be present with an empty value, which is why presence and value are
        // tested separately.
        QVERIFY(t->Last.HasSOAPAction);
        QCOMPARE(t->Last.SOAPAction, QString());
        // The charset is in capitals here and in lower case for the route-monitoring service. The
        // comparison is exact, so the content type must be kept per binding.
        QCOMPARE(t->Last.ContentType, QByteArray("text/xml; charset=UTF-8"));
        QCOMPARE(answer, QStringLiteral("recebido"));
    }

    // The status is 500, yet the body holds a SOAP fault. The fault must win over the plain HTTP
    // error so that the caller gets its code, text and detail.
    void faultBecomesException()
    {
        auto t = std::make_shared<CaptureTransport>();
        t->Reply.StatusCode = 500;
        t->Reply.Body = envelope("<soap:Fault><faultcode>soap:Server</faultcode><faultstring>Usuário inválido</faultstring>"
                                 "<detail><erro codigo=\"17\">login</erro></detail></soap:Fault>");
        auto svc = proxy<R::SiviraFullWebServiceSoap>(t);
        try {
            svc->Autenticar(QStringLiteral("u"), QStringLiteral("p"));
            // Reached only if the call returns normally. An exception of another type is not
            // caught below and so cannot pass either.
            QFAIL("no exception");
        } catch (const soap::ERemotableException &e) {
            // The fault code keeps its prefix as written in the answer, and the detail is handed
            // over as markup, with its attributes still in it.
            QCOMPARE(e.FaultCode(), QStringLiteral("soap:Server"));
            QCOMPARE(e.FaultString(), QStringLiteral("Usuário inválido"));
            QVERIFY(e.FaultDetail().contains(QStringLiteral("codigo=\"17\"")));
        }
    }

    // The body is well-formed XML, so a parse error cannot be what tells this case apart. The
    // failure must surface as an HTTP exception carrying the status code.
    void httpErrorWithoutEnvelope()
    {
        auto t = std::make_shared<CaptureTransport>();
        t->Reply.StatusCode = 404;
        t->Reply.Body = "<html>not here</html>";
        auto svc = proxy<R::SiviraFullWebServiceSoap>(t);
        try {
            svc->Autenticar(QStringLiteral("u"), QStringLiteral("p"));
            QFAIL("no exception");
        } catch (const soap::ESOAPHTTPException &e) {
            QCOMPARE(e.StatusCode(), 404);
            QVERIFY(e.Message().contains(QStringLiteral("404")));
        }
    }

    // An empty expected text marks a row that must succeed; otherwise it is a part of the error
    // message.
    void invalidValueInResponse_data()
    {
        QTest::addColumn<QByteArray>("result");
        QTest::addColumn<QString>("expected");
        QTest::newRow("int") << QByteArray("<Id>doze</Id>") << QStringLiteral("not a valid int");
        // 4294967296 is 2 to the power of 32. A conversion that cut it to 32 bits would quietly
        // give 0, so the range has to be checked.
        QTest::newRow("int range") << QByteArray("<Id>4294967296</Id>") << QStringLiteral("not a valid int");
        QTest::newRow("unknown member skipped") << QByteArray("<Id>1</Id><Status>talvez</Status>") << QString();
    }

    void invalidValueInResponse()
    {
        QFETCH(QByteArray, result);
        QFETCH(QString, expected);
        auto t = std::make_shared<CaptureTransport>();
        t->Reply.Body = envelope("<AutenticarResponse xmlns=\"" + tns() + "\"><AutenticarResult>" + result
                                 + "</AutenticarResult></AutenticarResponse>");
        auto svc = proxy<R::SiviraFullWebServiceSoap>(t);
        if (expected.isEmpty()) {
            // Unknown members are skipped.
            QCOMPARE(svc->Autenticar(QString(), QString())->Id(), 1);
            return;
        }
        // The text of the exception is checked too, so an error raised for some other reason does
        // not count as a pass.
        try {
            svc->Autenticar(QString(), QString());
            QFAIL("no exception");
        } catch (const soap::ESOAPError &e) {
            QVERIFY2(e.Message().contains(expected), qPrintable(e.Message()));
        }
    }

    // Values outside the range must raise an error and not wrap. As an unsigned byte, -1 would
    // become 255 and 256 would become 0; as a signed short, 40000 would become -25536.
    void itemSequenceTypes()
    {
        // Sequencia is an unsigned byte in Item and a signed short in Entrega and NotaFiscal.
        QVERIFY_THROWS_EXCEPTION(soap::ESOAPError, ReadObj<R::Item>("<Item><Sequencia>-1</Sequencia></Item>"));
        QVERIFY_THROWS_EXCEPTION(soap::ESOAPError, ReadObj<R::Item>("<Item><Sequencia>256</Sequencia></Item>"));
        // The upper limit itself is still accepted, which together with 256 above fixes the exact
        // border.
        QCOMPARE(ReadObj<R::Item>("<Item><Sequencia>255</Sequencia></Item>")->Sequencia(), quint8(255));
        // -300 does not fit in any byte, so it also shows that the delivery's member is wider than
        // the item's.
        QCOMPARE(ReadObj<R::Entrega>("<Entrega><Sequencia>-300</Sequencia></Entrega>")->Sequencia(), qint16(-300));
        QVERIFY_THROWS_EXCEPTION(soap::ESOAPError, ReadObj<R::NotaFiscal>("<NotaFiscal><Sequencia>40000</Sequencia></NotaFiscal>"));
    }

    void messageLogMasksPasswords()
    {
        auto t = std::make_shared<CaptureTransport>();
        t->Reply.Body = envelope("<AutenticarResponse xmlns=\"" + tns() + "\"><AutenticarResult><Id>1</Id>"
                                 "</AutenticarResult></AutenticarResponse>");
        // Built by hand, not through proxy(), because the log callback has to be set on the object
        // that the proxies share.
        auto rio = std::make_shared<soap::TRio>();
        rio->SetTransport(t);
        QList<soap::TLogEntry> log;
        // The callback refers to the local list, so no call may go through rio once that list has
        // gone out of scope.
        rio->SetMessageLog([&](const soap::TLogEntry &e) { log.append(e); });
        auto svc = soap::GetProxy<R::SiviraFullWebServiceSoap>(QStringLiteral("http://h.invalid/s"), rio);
        svc->Autenticar(QStringLiteral("usuario"), QStringLiteral("segredo123"));
        // Each call logs two entries, the request and then the response. The indexes below depend
        // on it: 0 and 1 belong to the SOAP call, 2 and 3 to the GET.
        QCOMPARE(log.size(), 2);
        QCOMPARE(log[0].Direction, soap::LogDirection::Request);
        QVERIFY(!log[0].Message.contains("segredo123"));
        QVERIFY(log[0].Message.contains("***"));
        QVERIFY(log[0].Message.contains("usuario"));
        QVERIFY(t->Last.Body.contains("segredo123"));  // only the log is masked
        QCOMPARE(log[1].Direction, soap::LogDirection::Response);

        // Uses the same rio, so its entries are appended to the same log. In a GET the password is
        // part of the URL, so the URL of an entry needs masking as well as its message.
        auto get = soap::GetProxy<R::SiviraFullWebServiceHttpGet>(QStringLiteral("http://h.invalid/s"), rio);
        t->Reply.Body = "<Retorno xmlns=\"" + tns() + "\"><Id>1</Id></Retorno>";
        get->Autenticar(QStringLiteral("usuario"), QStringLiteral("segredo123"));
        QVERIFY(!log.last().URL.isEmpty());
        QVERIFY(!log[2].URL.contains(QStringLiteral("segredo123")));
        QVERIFY(log[2].URL.contains(QStringLiteral("Senha=***")));
    }

    // The comparison is exact, order included, so a change to the default list has to be repeated
    // here.
    void defaultMaskedNames()
    {
        // Passwords, the certificate password and the postal-code service's authentication hash.
        QCOMPARE(soap::TRio().MaskedNames(),
                 QStringList({"Senha", "senha", "SenhaCertificado", "pHashAut"}));
    }

    void maskSecrets_data()
    {
        QTest::addColumn<QByteArray>("in");
        QTest::addColumn<QByteArray>("out");
        QTest::newRow("element") << QByteArray("<a><Senha>x</Senha></a>") << QByteArray("<a><Senha>***</Senha></a>");
        // The name is matched without its prefix, the attributes stay, and the content is replaced
        // as a whole, entity included.
        QTest::newRow("prefixed") << QByteArray("<n1:senha a=\"1\">x&amp;y</n1:senha>") << QByteArray("<n1:senha a=\"1\">***</n1:senha>");
        // An empty-element tag has no content to hide. Treating it as an opening tag would mask
        // the text of the element that follows.
        QTest::newRow("nil untouched") << QByteArray("<Senha xsi:nil=\"true\"/><b>keep</b>") << QByteArray("<Senha xsi:nil=\"true\"/><b>keep</b>");
        // Names must match in full: SenhaControle merely begins with Senha and is left readable.
        // For the same reason SenhaCertificado needs an entry of its own.
        QTest::newRow("control code kept") << QByteArray("<SenhaControle>X9</SenhaControle>") << QByteArray("<SenhaControle>X9</SenhaControle>");
        QTest::newRow("certificate") << QByteArray("<SenhaCertificado>pfx</SenhaCertificado>") << QByteArray("<SenhaCertificado>***</SenhaCertificado>");
        // In a form or query the value runs to the next ampersand, or to the end of the text as in
        // the row below.
        QTest::newRow("form") << QByteArray("Login=a&Senha=b%20c&x=1") << QByteArray("Login=a&Senha=***&x=1");
        QTest::newRow("query") << QByteArray("http://h/op?senha=zz") << QByteArray("http://h/op?senha=***");
        QTest::newRow("cdata") << QByteArray("<Senha><![CDATA[s3cret]]></Senha>") << QByteArray("<Senha>***</Senha>");
        // The content has to be followed to the real end tag. Stopping at the first < or at the
        // tag inside the CDATA section would leave part of the value in view.
        QTest::newRow("cdata holding tags") << QByteArray("<Senha>a<![CDATA[<b>]]>c</Senha><x>1</x>") << QByteArray("<Senha>***</Senha><x>1</x>");
        // Input cut off before the end tag is masked up to its end, and no closing tag is made up.
        // The next row does the same for plain text.
        QTest::newRow("cut in cdata") << QByteArray("<a><Senha><![CDATA[s3c") << QByteArray("<a><Senha>***");
        QTest::newRow("cut in text") << QByteArray("<a><Senha>s3c") << QByteArray("<a><Senha>***");
        // The closing quote ends the value and is kept, so an error message that quotes a URL
        // stays readable.
        QTest::newRow("quoted url") << QByteArray("Invalid endpoint URL 'http://h/op?Login=u&Senha=p'") << QByteArray("Invalid endpoint URL 'http://h/op?Login=u&Senha=***'");
        // A password in the user part of a URL has no name to match, so it is masked whatever list
        // is passed; the user name stays.
        QTest::newRow("url password") << QByteArray("http://u:p4ss@h/op") << QByteArray("http://u:***@h/op");
    }

    void maskSecrets()
    {
        QFETCH(QByteArray, in);
        QFETCH(QByteArray, out);
        // The names are passed in, so these rows do not depend on the default list checked above.
        QCOMPARE(soap::MaskSecrets(in, {QStringLiteral("Senha"), QStringLiteral("senha"), QStringLiteral("SenhaCertificado")}), out);
    }
};

// Provides a main function with a QCoreApplication and no GUI, then runs the private slots. The
// moc output has to be included after it because the Q_OBJECT class is defined in this source file
// and not in a header.
QTEST_GUILESS_MAIN(tst_soap_messages)
#include "tst_soap_messages.moc"
