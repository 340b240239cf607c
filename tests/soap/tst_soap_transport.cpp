// Calls through the HTTP transport to a small server on the loopback interface.
#include "SoapTestUtil.h"
#include "WSIntegracaoRavex.h"
#include "WS_CEP.h"
#include "services/Registration.h"
#include <QElapsedTimer>
#include <QtTest>

using namespace soaptest;
namespace R = WSIntegracaoRavex;

namespace {

QByteArray tns() { return QByteArray(R::Setting_RAVEX_NAMESPACE); }

// The body is inserted as it stands, so callers must pass well-formed XML. The soap and xsi
// prefixes are declared here; a body that uses another prefix has to declare it itself.
QByteArray envelope(const QByteArray &body)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><soap:Body>" + body + "</soap:Body></soap:Envelope>";
}

// The fixed answer that most tests hand to the stub. An Id of 5 is how a test recognises that it
// was decoded.
QByteArray autenticarAnswer()
{
    return envelope("<AutenticarResponse xmlns=\"" + tns() + "\"><AutenticarResult><Id>5</Id><Mensagem>Olá</Mensagem>"
                    "</AutenticarResult></AutenticarResponse>");
}

// Makes a proxy aimed at the stub, with the total limit first and the inactivity limit second. The
// stub must outlive the calls, so tests declare it before the client.
std::unique_ptr<R::SiviraFullWebServiceSoap> client(const HttpStub &stub, int totalMs = 2000, int idleMs = 2000)
{
    auto p = soap::GetProxy<R::SiviraFullWebServiceSoap>(stub.Url());
    p->Rio()->SetTimeouts(totalMs, idleMs);
    return p;
}

} // namespace

// A test that needs a server creates its own HttpStub, so recorded requests and behaviour do not
// carry over from one test to the next.
class tst_soap_transport : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this once before the first test, so the bindings are registered before any
    // proxy is requested.
    void initTestCase() { services::RegisterBindings(); }

    void roundTrip()
    {
        HttpStub stub;
        stub.Body = autenticarAnswer();
        auto svc = client(stub);
        auto r = svc->Autenticar(QStringLiteral("usuario"), QStringLiteral("senha123"));
        QCOMPARE(r->Id(), 5);
        QCOMPARE(r->Mensagem(), QStringLiteral("Olá"));
        QCOMPARE(stub.Requests.size(), 1);
        const auto &rq = stub.Requests[0];
        QCOMPARE(rq.Method, QByteArray("POST"));
        QCOMPARE(rq.Path, QByteArray("/service"));
        // The double quotes are part of the header value, and the action is the namespace, a slash
        // and the operation name.
        QCOMPARE(rq.Headers.value("soapaction"), "\"" + tns() + "/Autenticar\"");
        QCOMPARE(rq.Headers.value("content-type"), QByteArray("text/xml; charset=utf-8"));
        // Both sides go through Canon, so the request is compared in that form and not byte for
        // byte.
        QCOMPARE(Canon(rq.Body), Canon(envelope("<Autenticar xmlns=\"" + tns() + "\"><Login>usuario</Login><Senha>senha123</Senha>"
                                                "</Autenticar>")));
    }

    void faultRaisesException()
    {
        HttpStub stub;
        stub.Status = 500;
        // The status is 500, yet the exception expected is the remote one: a fault in the body
        // takes precedence over the HTTP status and supplies code and text.
        stub.Body = envelope("<soap:Fault><faultcode>soap:Client</faultcode><faultstring>Placa inválida</faultstring></soap:Fault>");
        auto svc = client(stub);
        try {
            svc->RetornarStatusVeiculo(QStringLiteral("u"), QStringLiteral("p"), QStringLiteral("XXX"));
            QFAIL("no exception");
        } catch (const soap::ERemotableException &e) {
            QCOMPARE(e.FaultCode(), QStringLiteral("soap:Client"));
            QCOMPARE(e.FaultString(), QStringLiteral("Placa inválida"));
        }
    }

    void serverErrorWithoutFault()
    {
        HttpStub stub;
        stub.Status = 503;
        stub.ContentType = "text/plain";
        // With no SOAP fault to decode, the failure is reported as an HTTP exception that carries
        // the status and the text of the body.
        stub.Body = "Service Unavailable";
        auto svc = client(stub);
        try {
            svc->Autenticar(QString(), QString());
            QFAIL("no exception");
        } catch (const soap::ESOAPHTTPException &e) {
            QCOMPARE(e.StatusCode(), 503);
            QVERIFY(e.Message().contains(QStringLiteral("Service Unavailable")));
        }
    }

    void totalTimeout()
    {
        HttpStub stub;
        stub.Behaviour = HttpStub::Mode::Silent;
        // The inactivity limit of 5000 ms lies far beyond the total of 200 ms, so the total limit
        // is the one that should end the call.
        auto svc = client(stub, 200, 5000);
        QElapsedTimer t;
        t.start();
        try {
            svc->Autenticar(QString(), QString());
            QFAIL("no exception");
        } catch (const soap::ESOAPTimeout &e) {
            QVERIFY(e.Message().contains(QStringLiteral("200 ms")));
        }
        // The lower bound leaves 20 ms for timer tolerance. The upper one stays below the 5000 ms
        // inactivity limit, so a call ended by the wrong limit fails.
        QVERIFY(t.elapsed() >= 180);
        QVERIFY(t.elapsed() < 3000);
    }

    void inactivityTimeout()
    {
        HttpStub stub;
        stub.Behaviour = HttpStub::Mode::Silent;
        // The limits are the other way round here: 200 ms of silence must end the call long before
        // the 10000 ms total, and the message has to name that cause.
        auto svc = client(stub, 10000, 200);
        QElapsedTimer t;
        t.start();
        try {
            svc->Autenticar(QString(), QString());
            QFAIL("no exception");
        } catch (const soap::ESOAPTimeout &e) {
            QVERIFY(e.Message().contains(QStringLiteral("received nothing")));
        }
        QVERIFY(t.elapsed() < 3000);
    }

    void slowButAliveAnswerHitsTheTotalLimit()
    {
        HttpStub stub;
        stub.Behaviour = HttpStub::Mode::Drip;
        stub.Body = autenticarAnswer();
        auto svc = client(stub, 300, 200);  // a byte every 40 ms keeps the inactivity limit away
        QElapsedTimer t;
        t.start();
        // At 40 ms a byte, about 7 bytes arrive within 300 ms, while the answer is over 200 bytes
        // long and would need more than 8 seconds. Incoming data must therefore not extend the
        // total limit.
        QVERIFY_THROWS_EXCEPTION(soap::ESOAPTimeout, svc->Autenticar(QString(), QString()));
        QVERIFY(t.elapsed() < 3000);
    }

    void credentialsAnswerTheChallenge()
    {
        HttpStub stub;
        stub.Behaviour = HttpStub::Mode::Challenge;
        stub.Body = autenticarAnswer();
        auto svc = client(stub);
        svc->Rio()->SetCredentials(QStringLiteral("svc"), QStringLiteral("pw"));
        QCOMPARE(svc->Autenticar(QString(), QString())->Id(), 5);
        // The last request is examined because an earlier one may have gone out without
        // credentials and drawn the challenge. Basic authentication joins user and password with a
        // colon before encoding them.
        QCOMPARE(stub.Requests.last().Headers.value("authorization"), "Basic " + QByteArray("svc:pw").toBase64());

        // A client without credentials cannot answer the challenge, so the 401 has to reach the
        // caller as an HTTP exception.
        HttpStub other;
        other.Behaviour = HttpStub::Mode::Challenge;
        auto anon = client(other);
        try {
            anon->Autenticar(QString(), QString());
            QFAIL("no exception");
        } catch (const soap::ESOAPHTTPException &e) {
            QCOMPARE(e.StatusCode(), 401);
        }
    }

    void answerSizeLimit()
    {
        HttpStub stub;
        stub.Body = autenticarAnswer();
        auto svc = client(stub);
        // The envelope's opening text alone is longer than 64 bytes, so an otherwise valid answer
        // must be rejected for its size.
        svc->Rio()->Endpoint().Limits.MaxBytes = 64;
        QVERIFY_THROWS_EXCEPTION(soap::ESOAPHTTPException, svc->Autenticar(QString(), QString()));
    }

    void connectionRefused()
    {
        quint16 port;
        {
            // Port 0 makes the system choose a free port. The probe closes when the inner block
            // ends, which leaves a port number with no listener behind it.
            QTcpServer probe;
            probe.listen(QHostAddress::LocalHost, 0);
            port = probe.serverPort();
        }
        auto svc = soap::GetProxy<R::SiviraFullWebServiceSoap>(QStringLiteral("http://127.0.0.1:%1/x").arg(port));
        svc->Rio()->SetTimeouts(2000, 2000);
        QVERIFY_THROWS_EXCEPTION(soap::ESOAPHTTPException, svc->Autenticar(QString(), QString()));
    }

    void invalidEndpoint()
    {
        // Creating the proxy stands outside the check, so an unsupported scheme has to surface at
        // the first call and not in GetProxy.
        auto svc = soap::GetProxy<R::SiviraFullWebServiceSoap>(QStringLiteral("file:///etc/passwd"));
        QVERIFY_THROWS_EXCEPTION(soap::ESOAPHTTPException, svc->Autenticar(QString(), QString()));
    }

    void httpGetPort()
    {
        HttpStub stub;
        // The GET binding takes the result element as the document root, without a SOAP envelope
        // around it.
        stub.Body = "<?xml version=\"1.0\"?><StatusVeiculo xmlns=\"" + tns() + "\"><Placa>ABC1234</Placa><Status>Livre</Status>"
                    "<CodigoStatus>1</CodigoStatus></StatusVeiculo>";
        auto svc = soap::GetProxy<R::SiviraFullWebServiceHttpGet>(stub.Url(QStringLiteral("/sivirafull/Service.asmx")));
        svc->Rio()->SetTimeouts(2000, 2000);
        auto r = svc->ConsultarPlacaDisponivel(QStringLiteral("u"), QStringLiteral("p"), QStringLiteral("ABC1234"));
        QCOMPARE(r->Status(), QStringLiteral("Livre"));
        QCOMPARE(stub.Requests[0].Method, QByteArray("GET"));
        // The operation name is appended to the endpoint path, and the arguments follow as a query
        // in the order they are declared.
        QCOMPARE(stub.Requests[0].Path, QByteArray("/sivirafull/Service.asmx/ConsultarPlacaDisponivel?Login=u&Senha=p&Placa=ABC1234"));
    }

    void secretsMaskedInErrors_data()
    {
        QTest::addColumn<int>("failure");
        QTest::addColumn<QString>("reason");
        // The number selects the scenario: 0 uses a closed port, 500 lets the stub answer with its
        // error page, and -1 keeps the stub silent.
        QTest::newRow("connection refused") << 0 << "failed";
        QTest::newRow("http 500") << 500 << "HTTP 500";
        QTest::newRow("time-out") << -1 << "did not complete";
    }

    void secretsMaskedInErrors()
    {
        // GET operations carry the password in the URL, and servers echo it in their error pages.
        QFETCH(int, failure);
        QFETCH(QString, reason);
        HttpStub stub;
        stub.Status = 500;
        stub.ContentType = "text/html";
        // The page repeats the password, so in the HTTP 500 row it can enter the message from the
        // body as well as from the request URL.
        stub.Body = "<html>Erro em /ConsultarPlacaDisponivel?Login=u&Senha=s3cretPw</html>";
        if (failure < 0)
            stub.Behaviour = HttpStub::Mode::Silent;
        QString url = stub.Url(QStringLiteral("/sivirafull/Service.asmx"));
        if (failure == 0) {
            QTcpServer probe;
            probe.listen(QHostAddress::LocalHost, 0);
            // The address is copied into url before the probe goes out of scope and closes the
            // port.
            url = QStringLiteral("http://127.0.0.1:%1/x").arg(probe.serverPort());
        }
        auto svc = soap::GetProxy<R::SiviraFullWebServiceHttpGet>(url);
        // Just the time-out row gets a short total limit. The others have 20 seconds, so that a
        // slow machine does not turn their failure into a time-out.
        svc->Rio()->SetTimeouts(failure < 0 ? 300 : 20000, 20000);
        try {
            svc->ConsultarPlacaDisponivel(QStringLiteral("u"), QStringLiteral("s3cretPw"), QStringLiteral("ABC1234"));
            QFAIL("no exception");
        } catch (const soap::ESOAPHTTPException &e) {
            // All three scenarios, the time-out included, must arrive in this handler. The reason
            // shows that the intended failure happened, and the next two checks require the mask
            // to be present and the password absent.
            QVERIFY2(e.Message().contains(reason), qPrintable(e.Message()));
            QVERIFY2(e.Message().contains(QStringLiteral("Senha=***")), qPrintable(e.Message()));
            QVERIFY2(!e.Message().contains(QStringLiteral("s3cretPw")), qPrintable(e.Message()));
        }
    }

    void httpPostPortProcedure()
    {
        HttpStub stub;
        auto svc = soap::GetProxy<R::SiviraFullWebServiceHttpPost>(stub.Url(QStringLiteral("/svc/")));
        svc->Rio()->SetTimeouts(2000, 2000);
        svc->GravarLog(QStringLiteral("u"), QStringLiteral("p"), QStringLiteral("linha de log"), QStringLiteral("a.txt"));
        // The endpoint already ends in a slash and still gives a single one before the operation
        // name; httpGetPort covers an endpoint without it.
        QCOMPARE(stub.Requests[0].Path, QByteArray("/svc/GravarLog"));
        // Spaces are sent as %20, not as a plus sign, and the dot in the file name stays
        // unescaped.
        QCOMPARE(stub.Requests[0].Body, QByteArray("Login=u&Senha=p&Texto=linha%20de%20log&Arquivo=a.txt"));
        QCOMPARE(stub.Requests[0].Headers.value("content-type"), QByteArray("application/x-www-form-urlencoded"));
    }

    void encodedRoundTrip()
    {
        HttpStub stub;
        // The xsi prefix comes from envelope(), but xsd does not, so the element declares it for
        // the value of its type attribute.
        stub.Body = envelope("<n:AS_GetProviderNamesResponse xmlns:n=\"urn:U_SDM-ISDMCep\"><return xsi:type=\"xsd:string\" "
                             "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">dspCep</return></n:AS_GetProviderNamesResponse>");
        auto svc = soap::GetProxy<WS_CEP::ISDMCep>(stub.Url());
        svc->Rio()->SetTimeouts(2000, 2000);
        QCOMPARE(svc->AS_GetProviderNames(), QVariant(QStringLiteral("dspCep")));
        // This service's action joins namespace and operation with "#", where the Ravex binding
        // uses a slash.
        QCOMPARE(stub.Requests[0].Headers.value("soapaction"), QByteArray("\"urn:U_SDM-ISDMCep#AS_GetProviderNames\""));
    }
};

QTEST_GUILESS_MAIN(tst_soap_transport)
#include "tst_soap_transport.moc"
