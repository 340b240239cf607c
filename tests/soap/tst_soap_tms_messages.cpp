// Messages of the CT-e, MDF-e and NF-e bindings: requests compared with envelopes written by
// hand, responses read back, calls through a loopback server.
#include "TmsMessages.h"
#include "WSCTe.h"
#include "WSMDFe.h"
#include "WSNFe.h"
#include "services/Registration.h"
#include <QtTest>

using namespace soaptest;

namespace {

// The names come from the CT-e binding but also build the expected messages for MDF-e and NF-e, so
// those tests rely on all three bindings using the same namespaces.
const TmsNames N{WSCTe::Setting_TMS_NAMESPACE, WSCTe::Setting_TMS_DATACONTRACT, WSCTe::Setting_TMS_SERIALIZATION};

// A page of CT-es [WebService.CTe], each with observations and order protocols (nested arrays).
QByteArray ctePage(int count)
{
    // The fragments declare the prefixes b, c and d themselves, while a and i must already be
    // declared by the envelope that N.Response() puts around them.
    const QByteArray cte = N.Dc("Dominio.ObjetosDeValor.WebService.CTe");
    const QByteArray obs = N.Dc("Dominio.ObjetosDeValor.CTe");
    QByteArray items;
    // Values depend on the index so that mixed-up items show. Item 1 has Chave 3520121, Numero
    // 1001, Identificador T1 and the integers 7 and 1. The second observation has no
    // Identificador, and Veiculo is nil, so both kinds of missing value occur.
    for (int i = 0; i < count; ++i)
        items += "<b:CTe><b:Chave>352012" + QByteArray::number(i) + "</b:Chave><b:Numero>" + QByteArray::number(1000 + i)
                 + "</b:Numero><b:ObservacoesContribuinte xmlns:c=\"" + obs + "\">"
                   "<c:Observacao><c:Descricao>Carga fria</c:Descricao><c:Identificador>T" + QByteArray::number(i)
                 + "</c:Identificador></c:Observacao><c:Observacao><c:Descricao>Lacre 2</c:Descricao></c:Observacao>"
                   "</b:ObservacoesContribuinte><b:ProtocolosDePedidos xmlns:d=\"" + N.Arrays() + "\"><d:int>7</d:int><d:int>"
                 + QByteArray::number(i) + "</d:int></b:ProtocolosDePedidos><b:ValorIss>12345678901234567.123</b:ValorIss>"
                   "<b:Veiculo i:nil=\"true\"/></b:CTe>";
    // With a count of 0 this is still a complete reply, with an empty Itens element and a total of
    // 0.
    return N.Response("BuscarCTes", "<a:CodigoMensagem>200</a:CodigoMensagem><a:Objeto><a:Itens xmlns:b=\"" + cte + "\">" + items
                                      + "</a:Itens><a:NumeroTotalDeRegistro>" + QByteArray::number(count)
                                      + "</a:NumeroTotalDeRegistro></a:Objeto><a:Status>true</a:Status>");
}

} // namespace

// Two kinds of test share this class. Those using Captured() inspect one message in memory, and
// those using Served() send it over HTTP to a stub and read the stub's reply.
class tst_soap_tms_messages : public QObject {
    Q_OBJECT
private slots:
    // Runs once before all tests. The proxies can only be created and their types written after
    // the bindings are registered.
    void initTestCase() { services::RegisterBindings(); }

    // Contract parameter in its own namespace, enumeration by member name, integers.
    void cte_BuscarCTes_golden()
    {
        auto t = std::make_shared<CaptureTransport>();
        auto svc = Captured<WSCTe::ICTe>(t, ctePage(0));
        auto *p = new WSCTe::Protocolos2;
        // Only this one member is set, so it must be the only one inside protocolo in the request.
        p->SetprotocoloIntegracaoCarga(77);
        svc->BuscarCTes(p, WSCTe::TipoDocumentoRetorno::Todos, 0, 50);
        // The parameter object still belongs to the caller after the call and has to be freed
        // here.
        delete p;
        QCOMPARE(t->Last.SOAPAction, QString::fromLatin1(N.Tns) + "ICTe/BuscarCTes");
        // The value 0 for inicio is written like any other number; plain integers have no state
        // that would leave them out.
        COMPARE_XML(t->Last.Body, N.Request("BuscarCTes", "<protocolo xmlns:a=\"" + N.Dc("Dominio.ObjetosDeValor.WebService.Carga")
                                                 + "\"><a:protocoloIntegracaoCarga>77</a:protocoloIntegracaoCarga></protocolo>"
                                                   "<tipoDocumentoRetorno>Todos</tipoDocumentoRetorno><inicio>0</inicio><limite>50</limite>"));
    }

    // The stream parameter travels as base64 text and is never nil.
    void cte_EnviarArquivoXMLCTe_golden()
    {
        auto t = std::make_shared<CaptureTransport>();
        auto svc = Captured<WSCTe::ICTe>(t, N.Response("EnviarArquivoXMLCTe", "<a:Objeto>recebido</a:Objeto><a:Status>true</a:Status>"));
        WSCTe::StreamBody file;
        // The cast goes through quint8 because char may be signed, and the stream holds unsigned
        // bytes.
        for (const char c : QByteArray("<CTe/>"))
            file.Append(quint8(c));
        auto r = svc->EnviarArquivoXMLCTe(file);
        QCOMPARE(r->Objeto(), QStringLiteral("recebido"));
        QVERIFY(r->Status());
        // This reply carries no CodigoMensagem, so the member must be reported as not given.
        QVERIFY(!r->CodigoMensagem_Specified());
        COMPARE_XML(t->Last.Body, N.Request("EnviarArquivoXMLCTe", "<arquivo>" + QByteArray("<CTe/>").toBase64() + "</arquivo>"));
        // The second call goes through the same proxy and replaces the captured request. An empty
        // stream has to give an empty element, whereas an empty array of text in nfe_golden()
        // gives a nil one.
        svc->EnviarArquivoXMLCTe(WSCTe::StreamBody());
        COMPARE_XML(t->Last.Body, N.Request("EnviarArquivoXMLCTe", "<arquivo/>"));
    }

    // Wire names as listed (Sustituicao), decimals exact, dates as text; a text parameter
    // without a value is an empty element (text is never nil), a contract without one is nil.
    void cte_AnularCTe_golden()
    {
        auto t = std::make_shared<CaptureTransport>();
        auto svc = Captured<WSCTe::ICTe>(t, N.Response("AnularCTe", kBoolOk));
        // Parameter objects stay the caller's.
        const std::unique_ptr<soap::TXSDecimal> valor(dec("12345678901234567.890"));
        // The null string is the cnpjTomador argument. The trailing zero of the decimal must reach
        // the wire, since dropping it would change the text even though the number stays the same.
        auto r = svc->AnularCTe(9, QStringLiteral("01/12/2026"), valor.get(), QString(), QStringLiteral("x"),
                                QStringLiteral("ção"));
        QVERIFY(r->Objeto());
        QCOMPARE(r->CodigoMensagem(), 200);
        // The element is present but has no value, so it counts as specified while the text is
        // null. Checking the text alone could not tell this from an element that was left out.
        QVERIFY(r->Mensagem_Specified());
        QVERIFY(r->Mensagem().isNull());
        COMPARE_XML(t->Last.Body, N.Request("AnularCTe", "<protocoloCTe>9</protocoloCTe><dataEventoDesacordo>01/12/2026</dataEventoDesacordo>"
                                            "<valorCTeSustituicao>12345678901234567.890</valorCTeSustituicao>"
                                            "<cnpjTomador/><observacaoCTeAnulacao>x</observacaoCTeAnulacao>"
                                            "<observacaoCTeSustituicao>ção</observacaoCTeSustituicao>"));
    }

    // A page of CT-es with nested arrays of contracts and of integers, read back over HTTP.
    void cte_pageRoundTrip()
    {
        // The stub answers over a real connection, so this test also covers the HTTP headers,
        // which the captured tests do not see.
        HttpStub stub;
        stub.Body = ctePage(3);
        auto svc = Served<WSCTe::ICTe>(stub);
        auto r = svc->BuscarCTes(nullptr, WSCTe::TipoDocumentoRetorno::XML, 0, 3);
        QCOMPARE(stub.Requests.size(), 1);
        // In the HTTP header the action is enclosed in double quotes, as SOAP 1.1 requires, while
        // the captured transport receives it without them.
        QCOMPARE(stub.Requests[0].Headers.value("soapaction"), "\"" + N.Tns + "ICTe/BuscarCTes\"");
        QVERIFY(r->Status());
        WSCTe::PaginacaoOfCTepIzbOyUQ2 *page = r->Objeto();
        QVERIFY(page);
        QCOMPARE(page->NumeroTotalDeRegistro(), 3);
        QCOMPARE(page->Itens().Length(), 3);
        // Checks each item against the rules in ctePage(), so a change to the values there has to
        // be repeated here.
        for (int i = 0; i < 3; ++i) {
            WSCTe::CTe4 *c = page->Itens()[i];
            QCOMPARE(c->Numero(), 1000 + i);
            QCOMPARE(c->ObservacoesContribuinte().Length(), 2);
            QCOMPARE(c->ObservacoesContribuinte()[0]->Identificador(), QStringLiteral("T%1").arg(i));
            // The second observation was sent without an Identificador, and it must not inherit
            // the one read for the first.
            QVERIFY(!c->ObservacoesContribuinte()[1]->Identificador_Specified());
            QCOMPARE(c->ProtocolosDePedidos().Length(), 2);
            QCOMPARE(c->ProtocolosDePedidos()[1], i);
            // With 17 digits before the point and 3 after it, the value is too long for a double,
            // so equality proves that the text was kept.
            QCOMPARE(c->ValorIss()->DecimalString(), QStringLiteral("12345678901234567.123"));
            // Veiculo was sent as nil: it is specified, yet there is no object behind it. Callers
            // have to test the pointer even when the member is marked as given.
            QVERIFY(c->Veiculo_Specified());
            QVERIFY(!c->Veiculo());
        }
        // The request: no protocol given, so the nillable parameter is written nil.
        COMPARE_XML(stub.Requests[0].Body, N.Request("BuscarCTes", "<protocolo i:nil=\"true\"/><tipoDocumentoRetorno>XML</tipoDocumentoRetorno>"
                                             "<inicio>0</inicio><limite>3</limite>"));
    }

    void cte_faultRoundTrip()
    {
        HttpStub stub;
        // SOAP over HTTP reports faults with status 500. The client must still read the body and
        // raise the fault, not stop at the status.
        stub.Status = 500;
        stub.Body = TmsNames::Envelope("<s:Fault><faultcode>s:Client</faultcode><faultstring xml:lang=\"pt-BR\">Protocolo inválido</faultstring>"
                             "</s:Fault>");
        auto svc = Served<WSCTe::ICTe>(stub);
        try {
            svc->ConfirmarIntegracaoCTeComplementar(1);
            // Reached only if the call returns normally. Without it the test would pass when no
            // exception is raised.
            QFAIL("no exception");
        } catch (const soap::ERemotableException &e) {
            // The code keeps its prefix exactly as sent, so callers that compare it must expect
            // s:Client and not just Client.
            QCOMPARE(e.FaultCode(), QStringLiteral("s:Client"));
            // The language attribute on the element must not disturb the text, and the accented
            // letter checks that the body is decoded as UTF-8.
            QCOMPARE(e.FaultString(), QStringLiteral("Protocolo inválido"));
        }
    }

    // Required date-time and an enumeration parameter; stream parameter of the MDF-e.
    void mdfe_AtualizarSituacao_golden()
    {
        auto t = std::make_shared<CaptureTransport>();
        auto svc = Captured<WSMDFe::IMDFe>(t, N.Response("AtualizarSituacaoMDFeAquaviario", kBoolOk));
        // The milliseconds and the offset must appear unchanged in the request. The object is only
        // lent to the call and is deleted after it.
        auto *when = dt("2026-12-15T08:30:00.125-03:00");
        auto r = svc->AtualizarSituacaoMDFeAquaviario(QStringLiteral("5120"), WSMDFe::StatusMDFe::EventoInclusaoMotoristaEnviado,
                                                      QString(), when, QStringLiteral("ok"), QString());
        delete when;
        QVERIFY(r->Objeto());
        QCOMPARE(t->Last.SOAPAction,
                 QString::fromLatin1(N.Tns) + "IMDFe/AtualizarSituacaoMDFeAquaviario");
        // The two null strings, protocolo and motivo, become empty elements in their places, so
        // the number and order of the elements do not depend on the values.
        COMPARE_XML(t->Last.Body, N.Request("AtualizarSituacaoMDFeAquaviario",
                               "<chaveMDFe>5120</chaveMDFe><statusMDFe>EventoInclusaoMotoristaEnviado</statusMDFe>"
                               "<protocolo/><dataEvento>2026-12-15T08:30:00.125-03:00</dataEvento>"
                               "<mensagemRetornoSefaz>ok</mensagemRetornoSefaz><motivo/>"));
    }

    // The payload of this wrapper is an enumeration value, not a contract.
    void mdfe_enumerationPayload()
    {
        auto t = std::make_shared<CaptureTransport>();
        auto svc = Captured<WSMDFe::IMDFe>(t, N.Response("ConsultaStatusMDFePorChaveCTe",
                                                       "<a:Objeto>EmEncerramento</a:Objeto><a:Status>true</a:Status>"));
        auto r = svc->ConsultaStatusMDFePorChaveCTe(QStringLiteral("k"));
        // An enumeration has no null value, so only the specified mark can tell a payload that
        // arrived from one that did not.
        QVERIFY(r->Objeto_Specified());
        QCOMPARE(r->Objeto(), WSMDFe::StatusMDFe::EmEncerramento);
    }

    void mdfe_roundTrip()
    {
        HttpStub stub;
        const QByteArray mdfe = N.Dc("Dominio.ObjetosDeValor.WebService.MDFe");
        // The array of keys is in the arrays namespace while the members around it are in the
        // contract's own, so the reader has to follow a change of namespace inside one object.
        stub.Body = N.Response("BuscarMDFePorProtocolo",
                             "<a:Objeto xmlns:b=\"" + mdfe + "\"><b:Chave>3126</b:Chave><b:ChavesDeCTe xmlns:c=\"" + N.Arrays()
                                 + "\"><c:string>A</c:string><c:string>B</c:string></b:ChavesDeCTe>"
                                   "<b:DataAutorizacao>2026-12-01T10:00:00Z</b:DataAutorizacao><b:Numero>8</b:Numero></a:Objeto>"
                                   "<a:Status>true</a:Status>");
        auto svc = Served<WSMDFe::IMDFe>(stub);
        auto r = svc->BuscarMDFePorProtocolo(8, WSMDFe::TipoDocumentoRetorno::PDF);
        QVERIFY(r->Objeto());
        QCOMPARE(r->Objeto()->Chave(), QStringLiteral("3126"));
        QCOMPARE(r->Objeto()->ChavesDeCTe().Length(), 2);
        // Checking the second item shows that the order of the array is kept, not just its length.
        QCOMPARE(r->Objeto()->ChavesDeCTe()[1], QStringLiteral("B"));
        // The time comes back with its Z, as it was sent, and not converted to local time or to
        // +00:00.
        QCOMPARE(r->Objeto()->DataAutorizacao()->NativeToXS(), QStringLiteral("2026-12-01T10:00:00Z"));
        COMPARE_XML(stub.Requests[0].Body, N.Request("BuscarMDFePorProtocolo", "<protocoloMDFe>8</protocoloMDFe><tipoDocumentoRetorno>PDF</tipoDocumentoRetorno>"));
    }

    // Nillable date-time and an empty array written nil; arrays of text in the arrays namespace.
    void nfe_golden()
    {
        auto t = std::make_shared<CaptureTransport>();
        auto svc = Captured<WSNFe::INFe>(t, N.Response("EnvioNFeColeta", kBoolOk));
        // A value this small would usually be printed in exponent form after passing through a
        // double, and a decimal must not be written that way.
        const std::unique_ptr<soap::TXSDecimal> tara(dec("0.00000000000000000001"));
        // One array is filled and the other empty, so a single request shows both forms: items
        // inside the element, and a nil element without items.
        svc->EnvioNFeColeta(QStringLiteral("OS1"), QString(), tara.get(), WSNFe::ArrayOfstring{QStringLiteral("L1"), QStringLiteral("L2")},
                            WSNFe::ArrayOfstring());
        COMPARE_XML(t->Last.Body, N.Request("EnvioNFeColeta", "<numeroOS>OS1</numeroOS><numeroContainer/>"
                                                 "<taraContainer>0.00000000000000000001</taraContainer>"
                                                 "<listaLacres xmlns:a=\"" + N.Arrays() + "\"><a:string>L1</a:string><a:string>L2</a:string>"
                                                 "</listaLacres><listaChaves i:nil=\"true\"/>"));
        // The reply is replaced before the second call, because the same transport and proxy are
        // used again and the wrapper elements must name the method being called.
        t->Reply.Body = N.Response("EnviarImagemCanhoto", kBoolOk);
        // The null date-time is expected as nil, while the null strings in the same call become
        // empty elements. The difference comes from the parameter's type.
        svc->EnviarImagemCanhoto(QString(), QString(), 1, 2, QStringLiteral("tk"), nullptr, QString(), 3, 4, QString());
        QVERIFY(t->Last.Body.contains("dataEntregaNotaCliente"));
        COMPARE_XML(t->Last.Body, N.Request("EnviarImagemCanhoto", "<latitude/><longitude/><usuario>1</usuario>"
                                                      "<canhoto>2</canhoto><tokenImagem>tk</tokenImagem>"
                                                      "<dataEntregaNotaCliente i:nil=\"true\"/><chaveNFe/>"
                                                      "<numeroNota>3</numeroNota><serieNota>4</serieNota><cnpjCpfEmissor/>"));
    }

    // Array of contracts as a parameter, with an enumeration member and a nested contract.
    void nfe_IntegrarNotasFiscais_roundTrip()
    {
        HttpStub stub;
        stub.Body = N.Response("IntegrarNotasFiscais", kBoolOk);
        auto svc = Served<WSNFe::INFe>(stub);
        WSNFe::ArrayOfTokenNF tokens;
        // SetLength() only makes room for two pointers; the loop has to put an object into each.
        tokens.SetLength(2);
        for (int i = 0; i < 2; ++i) {
            tokens[i] = new WSNFe::TokenNF2;
            tokens[i]->SetToken(QStringLiteral("T%1").arg(i));
            tokens[i]->SetTipoNotaFiscalIntegrada(WSNFe::TipoNotaFiscalIntegrada::RemessaPallet);
        }
        auto r = svc->IntegrarNotasFiscais(nullptr, tokens);
        // The array holds plain pointers, and neither it nor the call frees the items, so the
        // caller deletes them. They must live until the call has returned.
        for (WSNFe::TokenNF2 *tk : tokens)
            delete tk;
        QVERIFY(r->Objeto());
        const QByteArray nfe = N.Dc("Dominio.ObjetosDeValor.Embarcador.NFe");
        // Token was set first but is written second, because the members follow the contract's
        // order. The item element is called TokenNF although the class is TokenNF2, so the name on
        // the wire does not come from the C++ name.
        COMPARE_XML(stub.Requests[0].Body, N.Request("IntegrarNotasFiscais",
                               "<protocolo i:nil=\"true\"/><TokensXMLNotasFiscais xmlns:a=\"" + nfe + "\">"
                               "<a:TokenNF><a:TipoNotaFiscalIntegrada>RemessaPallet</a:TipoNotaFiscalIntegrada><a:Token>T0</a:Token></a:TokenNF>"
                               "<a:TokenNF><a:TipoNotaFiscalIntegrada>RemessaPallet</a:TipoNotaFiscalIntegrada><a:Token>T1</a:Token></a:TokenNF>"
                               "</TokensXMLNotasFiscais>"));
    }
};

// This defines a main() of its own, so this file has to be built as a separate program from the
// other test.
QTEST_GUILESS_MAIN(tst_soap_tms_messages)
#include "tst_soap_tms_messages.moc"
