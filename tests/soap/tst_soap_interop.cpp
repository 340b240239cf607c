// Interoperability of the bindings with an independent SOAP stack: every call goes to a peer
// written with Python's zeep (interop/soap_peer.py) on 127.0.0.1, which reads our request
// with its own schema engine from service descriptions written by hand for this test, compares
// each value with interop/scenarios.py and answers with values that this side checks one by
// one. Each request's body element is also validated against the same schemas with xmllint.
// The postal-code service is rpc/encoded: zeep reads those requests, but its answers come from
// the scenario as written, zeep being unable to write an encoded array.
#include "SoapTestUtil.h"
#include "WSCTe.h"
#include "WSCargas.h"
#include "WSIntegracaoRavex.h"
#include "WSIntegracaoSafeTrace.h"
#include "WSMDFe.h"
#include "WSNFe.h"
#include "WS_CEP.h"
#include "services/Registration.h"
#include <QDeadlineTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace soaptest;

namespace {

// The macro must expand to a string literal, since QStringLiteral takes nothing else. Both the
// peer script and the schemas are found relative to this directory.
const QString kInterop = QStringLiteral(VELMORA_INTEROP_DIR);

// The peer process: started once, stopped by closing its standard input.
class Peer {
public:
    // Empty on success, else why the peer could not be started.
    QString Start(const QString &outDir)
    {
        m_process.setProgram(QStringLiteral(VELMORA_PYTHON3));
        // The output directory goes to the peer as its only argument. It must be the same
        // directory that requestErrors reads from, because the saved requests are looked up there.
        m_process.setArguments({kInterop + QStringLiteral("/soap_peer.py"), outDir});
        m_process.start();
        // This only shows that the interpreter was launched. A script that fails while loading
        // still passes here and is caught by the state check in the loop below.
        if (!m_process.waitForStarted(30000))
            return QStringLiteral("cannot start %1: %2").arg(m_process.program(), m_process.errorString());
        // Wait for the line that names the port: the peer listens once it has printed it.
        const QDeadlineTimer deadline(60000);
        // canReadLine is true only once a whole line has been buffered, so a port number that
        // arrives in two pieces is never read half way. It is tested before the process state, so
        // a line that has already arrived counts even if the peer has just exited.
        while (!m_process.canReadLine()) {
            // A peer that dies early ends the wait at once with its own error output, instead of
            // using up the full 60 seconds.
            if (m_process.state() != QProcess::Running || deadline.hasExpired())
                return QStringLiteral("peer did not start: %1").arg(QString::fromUtf8(m_process.readAllStandardError()));
            // The wait also moves data from the pipe into the buffer, as no event loop is running
            // here. The lower bound of 1 ms keeps the argument positive when the deadline passes
            // between the check above and this line; QProcess would take -1 as a wait without end.
            m_process.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
        }
        // readLine keeps the line ending, and trimmed removes it whether it is a line feed alone
        // or a carriage return and line feed.
        const QByteArray line = m_process.readLine().trimmed();
        if (!line.startsWith("PORT "))
            return QStringLiteral("unexpected first line from the peer: %1").arg(QString::fromUtf8(line));
        // "PORT " is five characters long, so "PORT 40123" leaves "40123" and m_port becomes
        // 40123.
        m_port = line.mid(5).toInt();
        return QString();
    }

    // May be called more than once: cleanupTestCase calls it and the destructor calls it again,
    // when the process is no longer running and the call returns at once. The same early return
    // covers a peer that was never started.
    void Stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        // Closing the write channel gives the peer end of file on its standard input, which is its
        // signal to leave. It gets ten seconds to do so before it is killed.
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            // After kill the process still has to be waited for, so that the QProcess is not
            // destroyed while its child is running.
            m_process.waitForFinished(10000);
        }
    }

    // Ends the peer even when cleanupTestCase has not done so.
    ~Peer() { Stop(); }

    // Meaningful only after Start has succeeded, because the port is 0 until then. The path is the
    // bare service name, without a slash: "ICTe" gives an address ending in "/ICTe".
    QString Url(const char *path) const { return QStringLiteral("http://127.0.0.1:%1/%2").arg(m_port).arg(QLatin1String(path)); }
    QString Errors() { return QString::fromUtf8(m_process.readAllStandardError()); }

private:
    QProcess m_process;
    // Chosen by the peer and learned from its first line of output, so no fixed port has to be
    // free on the machine.
    int m_port = 0;
};

// xmllint's verdict on a document against a schema: empty when valid.
QString schemaErrors(const QString &xsd, const QString &document)
{
    QProcess lint;
    // --noout keeps the document itself out of the output, and --nonet forbids fetching over the
    // network, so whatever a schema imports has to be found locally. The arguments are passed as a
    // list without a shell, so paths with spaces need no quoting.
    lint.start(QStringLiteral(VELMORA_XMLLINT), {QStringLiteral("--noout"), QStringLiteral("--nonet"), QStringLiteral("--schema"),
                                                kInterop + QLatin1Char('/') + xsd, document});
    // waitForFinished also returns false when xmllint could not be started at all; errorString
    // then tells the two cases apart.
    if (!lint.waitForFinished(120000))
        return QStringLiteral("xmllint did not finish: %1").arg(lint.errorString());
    // The exit code means something only after a normal exit, so a crash is tested for as well.
    // xmllint returns a non-zero code both for an invalid document and for a schema it cannot
    // compile. Its error output is used only on failure, since it also reports success there.
    if (lint.exitStatus() != QProcess::NormalExit || lint.exitCode() != 0)
        return QString::fromUtf8(lint.readAllStandardError());
    return QString();
}

// Both overloads match a unique_ptr, and the compiler picks this more specialised one. A contract
// result must therefore be non-null before a test dereferences it.
template <class T>
bool answered(const std::unique_ptr<T> &result) { return bool(result); }
// Results held by value, such as the array from RetornarAnomalias or the text from the xml
// operation, have no null state to test. Their tests check length or content instead.
template <class T>
bool answered(const T &) { return true; }

} // namespace

// A call to the peer; a Fault (the peer saw other values than expected) fails the test with the
// peer's list of differences.
#define PEER_CALL(result, expr)                                                                                  \
    decltype(expr) result;                                                                                       \
    try {                                                                                                        \
        result = expr;                                                                                           \
    } catch (const soap::ERemotableException &e) {                                                               \
        QFAIL(qPrintable(QStringLiteral("peer answered a Fault: ") + e.FaultString()));                          \
    }                                                                                                            \
    QVERIFY(answered(result))

// The request our side sent, as the peer saved it, is valid against the service's schema.
#define VERIFY_REQUEST_VALID(xsd, path, operation)                                                               \
    do {                                                                                                         \
        const QString errors_ = requestErrors(xsd, path, operation);                                             \
        QVERIFY2(errors_.isEmpty(), qPrintable(errors_));                                                        \
    } while (0)

// Qt Test runs initTestCase before the other slots and cleanupTestCase after them, so one peer
// serves all tests. Each test makes its own proxy, calls one operation, checks the answer and then
// validates the saved request. Saved requests are named by service path and operation, and the
// tests use each pair once; a second test of the same operation would look at the same file name.
class tst_soap_interop : public QObject {
    Q_OBJECT

    QTemporaryDir m_out;
    // Declared after m_out on purpose of order: members are destroyed in reverse, so the peer is
    // stopped before the directory it writes to is removed.
    Peer m_peer;

    template <class I>
    std::unique_ptr<I> proxyTo(const char *path)
    {
        auto p = soap::GetProxy<I>(m_peer.Url(path));
        // Set before the proxy is handed out, so the limits already hold for the test's first
        // call.
        p->Rio()->SetTimeouts(60000, 60000);
        return p;
    }

    // xmllint's verdict on the request our side sent, as the peer saved it.
    QString requestErrors(const char *xsd, const char *path, const char *operation)
    {
        // Path "ICTe" and operation "EnviarCCe" give "ICTe.EnviarCCe.xml" in the output directory.
        // The name has to match the one the peer uses when it saves the request.
        return schemaErrors(QLatin1String(xsd), m_out.filePath(QStringLiteral("%1.%2.xml").arg(QLatin1String(path), QLatin1String(operation))));
    }

private slots:
    // The bindings are registered before any test asks for a proxy, and the directory is checked
    // before its path is given to the peer. If a check fails here, Qt Test runs none of the test
    // functions, so they need no check of their own that the peer is up.
    void initTestCase()
    {
        services::RegisterBindings();
        QVERIFY(m_out.isValid());
        const QString error = m_peer.Start(m_out.path());
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    void cleanupTestCase() { m_peer.Stop(); }

    // The service descriptions themselves are well-formed schemas.
    void schemasCompile_data()
    {
        // The column name must equal the variable name in QFETCH below. Each row makes
        // schemasCompile run once with its own schema.
        QTest::addColumn<QString>("xsd");
        QTest::newRow("transport management") << QStringLiteral("tms/tempuri.xsd");
        QTest::newRow("route monitoring") << QStringLiteral("ravex/Service.xsd");
        QTest::newRow("meat traceability") << QStringLiteral("safetrace/LeitorCarnesWS.xsd");
        QTest::newRow("postal codes") << QStringLiteral("cep/ISDMCep.xsd");
    }
    void schemasCompile()
    {
        QFETCH(QString, xsd);
        QTemporaryFile empty;
        // open creates the file and gives it its name; before that there is no path to hand to
        // xmllint.
        QVERIFY(empty.open());
        empty.write("<empty/>");
        // Closing flushes the content to disk for the other process. The file itself stays until
        // the object goes out of scope.
        empty.close();
        // An unknown root is the only complaint a sound schema leaves.
        const QString errors = schemaErrors(xsd, empty.fileName());
        // The text searched for comes from validation, which xmllint reaches only after the schema
        // has compiled. A broken schema yields other messages, and a document that passed would
        // yield an empty string; both fail here.
        QVERIFY2(errors.contains(QLatin1String("No matching global declaration")), qPrintable(errors));
    }

    // ------------------------------------------------------------------ ICTe

    // Nested array of contracts, a date with its zone and fraction, nil and absent members.
    void cte_EnviarCCe()
    {
        auto svc = proxyTo<WSCTe::ICTe>("ICTe");
        auto cce = std::make_unique<WSCTe::CCe2>();
        WSCTe::ArrayOfCampoCCe campos;
        // The slots must exist before they are assigned by index. The items are created with new
        // and stored as raw pointers.
        campos.SetLength(2);
        campos[0] = new WSCTe::CampoCCe2;
        campos[0]->SetDescricao(QStringLiteral("Peso bruto"));
        campos[0]->SetIndicadorRepeticao(true);
        campos[0]->SetNomeCampo(QStringLiteral("pesoBruto"));
        campos[0]->SetNumeroItemAlterado(1);
        campos[0]->SetQuantidadeCaracteres(15);
        campos[0]->SetQuantidadeDecimais(3);
        campos[0]->SetQuantidadeInteiros(12);
        campos[0]->SetTipoCampo(WSCTe::TipoCampoCCe::Decimal);
        campos[0]->SetValorAlterado(QStringLiteral("1234.567"));
        // The two items complement each other: this one sets GrupoCampo, which the first leaves
        // out, and leaves out the name, the description and the numbers that the first one sets.
        campos[1] = new WSCTe::CampoCCe2;
        campos[1]->SetGrupoCampo(QStringLiteral("infQ"));
        campos[1]->SetIndicadorRepeticao(false);
        campos[1]->SetTipoCampo(WSCTe::TipoCampoCCe::Data);
        campos[1]->SetValorAlterado(QStringLiteral("2026-12-15"));
        cce->SetCampoCCe(campos);
        cce->SetChaveCTe(QStringLiteral("35201212345678000199570010000012341000012345"));
        cce->SetCodigoErroSefaz(0);
        cce->SetCodigoIntegrador(77);
        // The zone and the milliseconds both have to reach the peer. The same instant is
        // 11:30:00.125 in UTC.
        cce->SetDataEmissao(dt("2026-12-15T08:30:00.125-03:00"));
        // Setting null explicitly is not the same as never calling the setter: the first is meant
        // to travel as a nil element, the second as no element.
        cce->SetDataRetornoSefaz(nullptr);
        // The dash lies outside Latin-1 and the accented letters outside ASCII, so a wrong text
        // encoding on the way would change the value.
        cce->SetMensagemRetornoSefaz(QStringLiteral("Autorizado o uso — correção"));
        cce->SetNumeroSequencialEvento(2);
        cce->SetStatus(WSCTe::StatusCCe::Autorizado);
        // PEER_CALL declares r in the scope of the test, so a name can be used only once per
        // function. The call is evaluated once, as decltype does not run its operand. On failure
        // the macro returns from the test, and the checks below rely on that. The request object
        // stays with the test, which passes only a plain pointer.
        PEER_CALL(r, svc->EnviarCCe(cce.get()));
        QCOMPARE(r->CodigoMensagem(), 200);
        QCOMPARE(r->DataRetorno(), QStringLiteral("15/12/2026 10:00:00"));
        // The pair of checks identifies a nil element: it was present, hence Specified, but has no
        // text, hence a null string. An absent element would fail the first check.
        QVERIFY(r->Mensagem_Specified());
        QVERIFY(r->Mensagem().isNull());
        QVERIFY(r->Objeto_Specified());
        QVERIFY(r->Objeto());
        QVERIFY(r->Status());
        // Has to follow the call, because the file exists only once the peer has received the
        // request.
        VERIFY_REQUEST_VALID("tms/tempuri.xsd", "ICTe", "EnviarCCe");
    }

    // Decimals of 20 digits in both directions of the scale; an absent text in the answer.
    void cte_QuitarTituloCTe()
    {
        auto svc = proxyTo<WSCTe::ICTe>("ICTe");
        // Seventeen digits before the point and three after it are more than a double can hold, so
        // any detour through floating point would show as a changed value.
        const std::unique_ptr<soap::TXSDecimal> acrescimo(dec("12345678901234567.891"));
        // A value this small would commonly be printed with an exponent, which the schema type
        // decimal does not allow. It has to be written out in full.
        const std::unique_ptr<soap::TXSDecimal> desconto(dec("-0.00000000000000000001"));
        PEER_CALL(r, svc->QuitarTituloCTe(4711, QStringLiteral("15/12/2026"), QStringLiteral("Pago em cartório"), acrescimo.get(),
                                          desconto.get()));
        QCOMPARE(r->CodigoMensagem(), 409);
        QVERIFY(!r->DataRetorno_Specified());
        QCOMPARE(r->Mensagem(), QStringLiteral("Título já quitado"));
        QVERIFY(r->Objeto_Specified());
        QVERIFY(!r->Objeto());
        // A missing element would read as false too. Checking Specified first proves that the
        // false was really sent.
        QVERIFY(r->Status_Specified());
        QVERIFY(!r->Status());
        VERIFY_REQUEST_VALID("tms/tempuri.xsd", "ICTe", "QuitarTituloCTe");
    }

    // Array of text out; array of contracts back, with a nil and an absent member.
    void cte_VerificarSituacaoCTe()
    {
        auto svc = proxyTo<WSCTe::ICTe>("ICTe");
        PEER_CALL(r, svc->VerificarSituacaoCTe(WSCTe::ArrayOfstring{QStringLiteral("3520A1"), QStringLiteral("3520B2")}));
        const WSCTe::ArrayOfSituacaoCTe &items = r->Objeto();
        // The length is compared before any indexing; a mismatch leaves the test here, so items[2]
        // is reached only when it exists.
        QCOMPARE(items.Length(), 3);
        QCOMPARE(items[0]->ChaveCTe(), QStringLiteral("3520A1"));
        QCOMPARE(items[0]->ProtocoloCTe(), 1001);
        QCOMPARE(items[0]->SituacaoDocumento(), WSCTe::SituacaoDocumento::Aprovado);
        QVERIFY(items[1]->ChaveCTe_Specified());
        QVERIFY(items[1]->ChaveCTe().isNull());
        // A nil integer has no null to show on this side: it reads as 0 but counts as specified.
        // The third item below has the element missing, and there Specified is false.
        QVERIFY(items[1]->ProtocoloCTe_Specified());
        QCOMPARE(items[1]->ProtocoloCTe(), 0);
        QCOMPARE(items[1]->SituacaoDocumento(), WSCTe::SituacaoDocumento::NaoLocalizado);
        QVERIFY(!items[2]->ChaveCTe_Specified());
        QVERIFY(!items[2]->ProtocoloCTe_Specified());
        QCOMPARE(items[2]->SituacaoDocumento(), WSCTe::SituacaoDocumento::Inconsistente);
        VERIFY_REQUEST_VALID("tms/tempuri.xsd", "ICTe", "VerificarSituacaoCTe");
    }

    // Contracts nested three deep, decimals exact, dates in three zones and without one, nil members.
    void cte_BuscarDadosAverbacao()
    {
        auto svc = proxyTo<WSCTe::ICTe>("ICTe");
        PEER_CALL(r, svc->BuscarDadosAverbacao(QStringLiteral("3520A1")));
        QCOMPARE(r->Objeto().Length(), 2);
        // Points into the answer and owns nothing, so r has to outlive it. The same holds for the
        // pointers taken from d below.
        const WSCTe::DadosAverbacao2 *d = r->Objeto()[0];
        QCOMPARE(d->Adicional()->DecimalString(), QStringLiteral("99999999999999999.999"));
        const WSCTe::ApoliceSeguro2 *a = d->ApoliceSeguroAverbacao();
        QVERIFY(a);
        // For an object member, nil means specified with a null pointer, so these two checks
        // belong together.
        QVERIFY(a->DataUltimoAlerta_Specified());
        QVERIFY(!a->DataUltimoAlerta());
        // Comparing date-times compares instants, which would also succeed for the same moment
        // written in another zone. The zone and its offset are therefore checked separately.
        QCOMPARE(a->FimVigencia()->AsDateTime(), QDateTime(QDate(2027, 1, 31), QTime(23, 59, 59), Qt::UTC));
        QVERIFY(a->FimVigencia()->HasZone());
        QCOMPARE(a->FimVigencia()->ZoneOffsetMinutes(), 0);
        QCOMPARE(a->InicioVigencia()->Date(), QDate(2026, 2, 1));
        QCOMPARE(a->InicioVigencia()->Time(), QTime(0, 0));
        // Offsets are in minutes, so -03:00 is -180. Date and Time give the local values as
        // written, here midnight on 1 February, which is 03:00 in UTC.
        QCOMPARE(a->InicioVigencia()->ZoneOffsetMinutes(), -180);
        QCOMPARE(a->NumeroApolice(), QStringLiteral("AP-1"));
        QVERIFY(!a->Observacao_Specified());
        QCOMPARE(a->Responsavel(), WSCTe::ResponsavelSeguro::Embarcador);
        QVERIFY(a->Seguradora());
        QCOMPARE(a->Seguradora()->Nome(), QStringLiteral("Seguradora Ação"));
        QVERIFY(a->Seguradora()->Observacao_Specified());
        QVERIFY(a->Seguradora()->Observacao().isNull());
        QVERIFY(!a->Seguradora()->ClienteSeguradora_Specified());
        QCOMPARE(a->SeguradoraAverbacao(), WSCTe::SeguradoraAverbacao::PortoSeguro);
        // The comparison is on text, so the two zeros after the point count: 1500000 would be
        // equal as a number but fails here.
        QCOMPARE(a->ValorLimiteApolice()->DecimalString(), QStringLiteral("1500000.00"));
        QCOMPARE(d->Averbacao(), QStringLiteral("AVB-1"));
        QVERIFY(d->CTe_Specified());
        QVERIFY(!d->CTe());
        QCOMPARE(d->CodigoIntegracao(), 5);
        QCOMPARE(d->DataRetorno()->Date(), QDate(2026, 12, 14));
        QCOMPARE(d->DataRetorno()->Time(), QTime(22, 15, 30, 250));
        QCOMPARE(d->DataRetorno()->ZoneOffsetMinutes(), 330);
        // 22:15:30.250 at an offset of 330 minutes, or +05:30, is 16:45:30.250 in UTC. This checks
        // the conversion, while the lines above check the parts as they were written.
        QCOMPARE(d->DataRetorno()->AsDateTime().toUTC(), QDateTime(QDate(2026, 12, 14), QTime(16, 45, 30, 250), Qt::UTC));
        QCOMPARE(d->Desconto()->DecimalString(), QStringLiteral("0.00000000000000000001"));
        QCOMPARE(d->Forma(), WSCTe::FormaAverbacaoCTE::Provisoria);
        QCOMPARE(d->IOF()->DecimalString(), QStringLiteral("-12345678901234567.89"));
        QVERIFY(d->Percentual_Specified());
        QVERIFY(!d->Percentual());
        QCOMPARE(d->SeguradoraAverbacao(), WSCTe::IntegradoraAverbacao::Senig);
        QCOMPARE(d->SituacaoFechamento(), WSCTe::SituacaoAverbacaoFechamento::EmFechamento);
        QCOMPARE(d->Status(), WSCTe::StatusAverbacaoCTe::AgCancelamento);
        QCOMPARE(d->Tipo(), WSCTe::TipoAverbacaoCTe::Cancelamento);
        QCOMPARE(d->tentativasIntegracao(), 3);
        const WSCTe::DadosAverbacao2 *e = r->Objeto()[1];
        QCOMPARE(e->Forma(), WSCTe::FormaAverbacaoCTE::Definitiva);
        QCOMPARE(e->Percentual()->DecimalString(), QStringLiteral("7.25"));
        // A local time without a zone stays without one.
        QCOMPARE(e->DataRetorno()->Date(), QDate(2026, 12, 14));
        QCOMPARE(e->DataRetorno()->Time(), QTime(8, 0));
        QVERIFY(!e->DataRetorno()->HasZone());
        // The second item leaves these members out altogether, whereas the first sent some of its
        // members as nil. Here Specified itself must be false.
        QVERIFY(!e->Adicional_Specified());
        QVERIFY(!e->ApoliceSeguroAverbacao_Specified());
        QVERIFY(!e->Status_Specified());
        VERIFY_REQUEST_VALID("tms/tempuri.xsd", "ICTe", "BuscarDadosAverbacao");
    }

    // A stream parameter: every byte value survives base64.
    void cte_EnviarArquivoXMLCTe()
    {
        auto svc = proxyTo<WSCTe::ICTe>("ICTe");
        WSCTe::StreamBody file;
        // The explicit length of 2 is needed because the plain constructor would stop at the zero
        // byte. The cast to quint8 matters where char is signed: the last byte would otherwise be
        // -1 instead of 255.
        for (const char c : QByteArray("<CTe versao=\"4.00\">\xc3\xa7</CTe>") + QByteArray("\x00\xff", 2))
            file.Append(quint8(c));
        PEER_CALL(r, svc->EnviarArquivoXMLCTe(file));
        QCOMPARE(r->Objeto(), QStringLiteral("recebido"));
        VERIFY_REQUEST_VALID("tms/tempuri.xsd", "ICTe", "EnviarArquivoXMLCTe");
    }

    // An operation the peer's description lacks: its Fault, raised as such, names the SOAP
    // action our side sent.
    void cte_faultFromPeer()
    {
        auto svc = proxyTo<WSCTe::ICTe>("ICTe");
        try {
            // Called without PEER_CALL, since that macro treats a Fault as a failure while here it
            // is the expected result. The next line is reached only if nothing was thrown.
            svc->ConfirmarIntegracaoCTeComplementar(1);
            QFAIL("no Fault raised");
        } catch (const soap::ERemotableException &e) {
            QCOMPARE(e.FaultCode(), QStringLiteral("s:Client"));
            // The action in the message is the namespace, the interface name and the operation
            // name joined by slashes, so this also checks how our side builds it.
            QCOMPARE(e.FaultString(), QStringLiteral("unknown SOAP action \"http://tempuri.org/ICTe/ConfirmarIntegracaoCTeComplementar\""));
        }
    }

    // ------------------------------------------------------------------ IMDFe

    void mdfe_AtualizarSituacaoMDFeAquaviario()
    {
        auto svc = proxyTo<WSMDFe::IMDFe>("IMDFe");
        // The test keeps ownership of a date-time passed as a parameter, so it is held in a
        // unique_ptr and only its plain pointer goes into the call. Decimal parameters are handled
        // the same way.
        const std::unique_ptr<soap::TXSDateTime> when(dt("2026-12-15T08:30:00.125-03:00"));
        PEER_CALL(r, svc->AtualizarSituacaoMDFeAquaviario(QStringLiteral("5120"), WSMDFe::StatusMDFe::EventoInclusaoMotoristaEnviado,
                                                          QStringLiteral("P-9"), when.get(), QStringLiteral("ok"),
                                                          QStringLiteral("atracação")));
        QVERIFY(r->Objeto());
        VERIFY_REQUEST_VALID("tms/tempuri.xsd", "IMDFe", "AtualizarSituacaoMDFeAquaviario");
    }

    // Two arrays of contracts, an array of integers at their limits, a nil contract member.
    void mdfe_SolicitarEmissaoMDFe()
    {
        auto svc = proxyTo<WSMDFe::IMDFe>("IMDFe");
        auto manual = std::make_unique<WSMDFe::MDFeManual2>();
        WSMDFe::ArrayOfCIOT ciots;
        ciots.SetLength(2);
        ciots[0] = new WSMDFe::CIOT2;
        ciots[0]->SetCNPJCPFResponsavel(QStringLiteral("12345678000199"));
        ciots[0]->SetNumero(QStringLiteral("CIOT-1"));
        ciots[1] = new WSMDFe::CIOT2;
        ciots[1]->SetNumero(QStringLiteral("CIOT-2"));
        manual->SetListaCIOT(ciots);
        WSMDFe::ArrayOfValePedagio vales;
        vales.SetLength(2);
        vales[0] = new WSMDFe::ValePedagio2;
        vales[0]->SetCNPJFornecedor(QStringLiteral("11222333000144"));
        vales[0]->SetQuantidadeEixos(6);
        vales[0]->SetTipoCompra(WSMDFe::TipoCompraValePedagio::Tag);
        // Sixteen digits before the point and four after it make 20, again beyond the precision of
        // a double.
        vales[0]->SetValorValePedagio(dec("1234567890123456.7891"));
        vales[1] = new WSMDFe::ValePedagio2;
        vales[1]->SetQuantidadeEixos(0);
        vales[1]->SetTipoCompra(WSMDFe::TipoCompraValePedagio::Nenhum);
        vales[1]->SetValorValePedagio(dec("0.00"));
        manual->SetListaValePedagio(vales);
        // The limits are -2147483648 and 2147483647. An overflow or a lost sign anywhere in the
        // conversion would change one of them.
        manual->SetProtocolosDasCargas(WSMDFe::ArrayOfint{10, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()});
        manual->SetVeiculo(nullptr);
        PEER_CALL(r, svc->SolicitarEmissaoMDFe(manual.get()));
        QVERIFY(r->Objeto());
        QVERIFY(r->Objeto()->protocoloMDFeManual_Specified());
        QCOMPARE(r->Objeto()->protocoloMDFeManual(), 4321);
        VERIFY_REQUEST_VALID("tms/tempuri.xsd", "IMDFe", "SolicitarEmissaoMDFe");
    }

    // A contract payload with arrays of text and of integers and nil members.
    void mdfe_BuscarMDFePorProtocolo()
    {
        auto svc = proxyTo<WSMDFe::IMDFe>("IMDFe");
        PEER_CALL(r, svc->BuscarMDFePorProtocolo(8, WSMDFe::TipoDocumentoRetorno::PDF));
        const WSMDFe::MDFe2 *m = r->Objeto();
        QVERIFY(m);
        QCOMPARE(m->Chave(), QStringLiteral("31261212345678000199580010000000081000000088"));
        QCOMPARE(m->ChavesDeCTe().Length(), 2);
        QCOMPARE(m->ChavesDeCTe()[0], QStringLiteral("A"));
        QCOMPARE(m->ChavesDeCTe()[1], QStringLiteral("B"));
        // DataAutorizacao is a real date-time and is compared as an instant, while DataEmissao
        // below is plain text and must come back character for character.
        QCOMPARE(m->DataAutorizacao()->AsDateTime(), QDateTime(QDate(2026, 12, 1), QTime(10, 0), Qt::UTC));
        QVERIFY(m->DataAutorizacao()->HasZone());
        QCOMPARE(m->DataEmissao(), QStringLiteral("01/12/2026"));
        QCOMPARE(m->Numero(), 8);
        QVERIFY(m->PDF_Specified());
        QVERIFY(m->PDF().isNull());
        QCOMPARE(m->Protocolo(), 77);
        QVERIFY(!m->ProtocoloAutorizacao_Specified());
        QCOMPARE(m->ProtocolosDeCTe().Length(), 3);
        QCOMPARE(m->ProtocolosDeCTe()[2], 3);
        QCOMPARE(m->Serie(), 1);
        QCOMPARE(m->StatusMDFe(), WSMDFe::StatusMDFe::Encerrado);
        // The nil contract is specified but null, unlike XML further down, which is not in the
        // answer at all.
        QVERIFY(m->TransportadoraEmitente_Specified());
        QVERIFY(!m->TransportadoraEmitente());
        QCOMPARE(m->UFDestino(), QStringLiteral("SP"));
        QCOMPARE(m->UFOrigem(), QStringLiteral("PR"));
        QVERIFY(!m->XML_Specified());
        VERIFY_REQUEST_VALID("tms/tempuri.xsd", "IMDFe", "BuscarMDFePorProtocolo");
    }

    // An enumeration as the payload.
    void mdfe_ConsultaStatusMDFePorChaveCTe()
    {
        auto svc = proxyTo<WSMDFe::IMDFe>("IMDFe");
        PEER_CALL(r, svc->ConsultaStatusMDFePorChaveCTe(QStringLiteral("3520A1")));
        // An enumeration member holds some value even when nothing was received, so the value
        // alone would not prove that the element came.
        QVERIFY(r->Objeto_Specified());
        QCOMPARE(r->Objeto(), WSMDFe::StatusMDFe::EmEncerramento);
        VERIFY_REQUEST_VALID("tms/tempuri.xsd", "IMDFe", "ConsultaStatusMDFePorChaveCTe");
    }

    // ------------------------------------------------------------------ INFe

    // A 20-digit decimal parameter, arrays of text, an empty array sent nil.
    void nfe_EnvioNFeColeta()
    {
        auto svc = proxyTo<WSNFe::INFe>("INFe");
        // Ten digits on each side of the point. The final zero belongs to the text and would be
        // lost by a conversion that normalises the number.
        const std::unique_ptr<soap::TXSDecimal> tara(dec("1234567890.1234567890"));
        PEER_CALL(r, svc->EnvioNFeColeta(QStringLiteral("OS1"), QStringLiteral("MSKU1234565"), tara.get(),
                                         WSNFe::ArrayOfstring{QStringLiteral("L1"), QStringLiteral("L2")}, WSNFe::ArrayOfstring()));
        QVERIFY(r->Objeto());
        VERIFY_REQUEST_VALID("tms/tempuri.xsd", "INFe", "EnvioNFeColeta");
    }

    // A contract and an array of contracts holding contracts, in four namespaces.
    void nfe_IntegrarNotasFiscais()
    {
        auto svc = proxyTo<WSNFe::INFe>("INFe");
        auto protocolo = std::make_unique<WSNFe::Protocolos4>();
        protocolo->SetRastreamentoPedido(QStringLiteral("R-1"));
        protocolo->SetprotocoloIntegracaoCarga(123);
        protocolo->SetprotocoloIntegracaoPedido(0);
        WSNFe::ArrayOfTokenNF tokens;
        tokens.SetLength(2);
        tokens[0] = new WSNFe::TokenNF2;
        // Only the first token gets a nested contract; the second leaves the member unset, so one
        // array covers both cases.
        auto *averbacao = new WSNFe::Averbacao2;
        averbacao->SetCNPJSeguradora(QStringLiteral("33444555000166"));
        averbacao->SetNumeroAverbacao(QStringLiteral("AV-1"));
        tokens[0]->SetAverbacaoNF(averbacao);
        tokens[0]->SetTipoNotaFiscalIntegrada(WSNFe::TipoNotaFiscalIntegrada::RemessaPallet);
        tokens[0]->SetToken(QStringLiteral("T0"));
        tokens[1] = new WSNFe::TokenNF2;
        tokens[1]->SetTipoNotaFiscalIntegrada(WSNFe::TipoNotaFiscalIntegrada::Faturamento);
        tokens[1]->SetToken(QStringLiteral("T1"));
        PEER_CALL(r, svc->IntegrarNotasFiscais(protocolo.get(), tokens));
        // This array goes straight into the call as a parameter rather than into a contract
        // through a setter, as in cte_EnviarCCe. Its items are therefore released here, and only
        // after the call that uses them.
        soap::FreeOwnedItems(tokens);
        QVERIFY(r->Objeto());
        VERIFY_REQUEST_VALID("tms/tempuri.xsd", "INFe", "IntegrarNotasFiscais");
    }

    // A nillable date-time parameter given in UTC.
    void nfe_EnviarImagemCanhoto()
    {
        auto svc = proxyTo<WSNFe::INFe>("INFe");
        // One second before midnight makes a zone shift easy to see: at -03:00 the time would be
        // 20:59:59, at +01:00 it would be 00:59:59 on the next day.
        const std::unique_ptr<soap::TXSDateTime> entrega(dt("2026-12-15T23:59:59Z"));
        // The four integers all differ, so two parameters written in the wrong order would show up
        // in the peer's comparison.
        PEER_CALL(r, svc->EnviarImagemCanhoto(QStringLiteral("-23.5505"), QStringLiteral("-46.6333"), 1, 2, QStringLiteral("tk"),
                                              entrega.get(), QStringLiteral("3520N1"), 3, 4, QStringLiteral("12345678000199")));
        QVERIFY(r->Objeto());
        VERIFY_REQUEST_VALID("tms/tempuri.xsd", "INFe", "EnviarImagemCanhoto");
    }

    // A page: the array of contracts inside the page inside the wrapper.
    void nfe_BuscarNotasPorNumeroCarga()
    {
        auto svc = proxyTo<WSNFe::INFe>("INFe");
        PEER_CALL(r, svc->BuscarNotasPorNumeroCarga(WSNFe::ArrayOfstring{QStringLiteral("C1")}, QStringLiteral("01/12/2026"),
                                                    QStringLiteral("15/12/2026"), QStringLiteral("F1"), QStringLiteral("D1"),
                                                    QStringLiteral("OP")));
        const auto *page = r->Objeto();
        QVERIFY(page);
        // The total is a member of the page of its own and is not derived from the array, so both
        // are checked.
        QCOMPARE(page->NumeroTotalDeRegistro(), 2);
        QCOMPARE(page->Itens().Length(), 2);
        QCOMPARE(page->Itens()[0]->Chave(), QStringLiteral("K1"));
        QCOMPARE(page->Itens()[0]->Numero(), 1);
        QCOMPARE(page->Itens()[0]->Serie(), QStringLiteral("1"));
        // NumeroCarga is absent in the first item, and Chave is nil in the second. Each is told
        // apart by Specified, as in the other services.
        QVERIFY(!page->Itens()[0]->NumeroCarga_Specified());
        QVERIFY(page->Itens()[1]->Chave_Specified());
        QVERIFY(page->Itens()[1]->Chave().isNull());
        QCOMPARE(page->Itens()[1]->NumeroCarga(), QStringLiteral("C1"));
        VERIFY_REQUEST_VALID("tms/tempuri.xsd", "INFe", "BuscarNotasPorNumeroCarga");
    }

    // Integer and text parameters out, and an enumeration back as the payload.
    void nfe_SolicitarCancelamentoDoPedido()
    {
        auto svc = proxyTo<WSNFe::INFe>("INFe");
        PEER_CALL(r, svc->SolicitarCancelamentoDoPedido(99, QStringLiteral("cliente desistiu")));
        QCOMPARE(r->Objeto(), WSNFe::RetornoSolicitacaoCancelamento::CancelamentoRejeitado);
        VERIFY_REQUEST_VALID("tms/tempuri.xsd", "INFe", "SolicitarCancelamentoDoPedido");
    }
    // ------------------------------------------------------------------ ICargas

    // No parameters: an empty operation element; a nil payload back.
    void cargas_BuscarCargasPorTransportador()
    {
        auto svc = proxyTo<WSCargas::ICargas>("ICargas");
        PEER_CALL(r, svc->BuscarCargasPorTransportador());
        QCOMPARE(r->CodigoMensagem(), 204);
        QCOMPARE(r->Mensagem(), QStringLiteral("Nenhuma carga"));
        // An array held by value cannot be null, so a nil payload appears as specified with length
        // 0.
        QVERIFY(r->Objeto_Specified());
        QCOMPARE(r->Objeto().Length(), 0);
        QVERIFY(r->Status_Specified());
        QVERIFY(!r->Status());
        VERIFY_REQUEST_VALID("tms/tempuri.xsd", "ICargas", "BuscarCargasPorTransportador");
    }

    // A date and time that travels as text.
    void cargas_InformarInicioViagemCarga()
    {
        auto svc = proxyTo<WSCargas::ICargas>("ICargas");
        // The text is passed on as it stands, in day, month, year order, without being turned into
        // a date on this side.
        PEER_CALL(r, svc->InformarInicioViagemCarga(12, QStringLiteral("15/12/2026 06:00")));
        QVERIFY(r->Objeto());
        VERIFY_REQUEST_VALID("tms/tempuri.xsd", "ICargas", "InformarInicioViagemCarga");
    }

    // ------------------------------------------------------------------ route monitoring

    // Trip, delivery, invoice and item nested four deep; required members written with their
    // defaults, nillable required ones nil, text never assigned left out.
    void ravex_ImportarViagem()
    {
        auto svc = proxyTo<WSIntegracaoRavex::SiviraFullWebServiceSoap>("Ravex");
        using namespace WSIntegracaoRavex;
        // The trip is built from the inside out, because each object is put into an array that its
        // parent receives: item, invoice, delivery, trip. Only the trip itself is held in a
        // unique_ptr.
        auto *item = new Item;
        item->SetSequencia(255);
        item->SetCodigo(QStringLiteral("P-1"));
        // The angle brackets and the ampersand have to be escaped in the request, and the peer
        // must read them back as plain characters.
        item->SetDescricao(QStringLiteral("Picanha <maturada> & resfriada"));
        item->SetUnidade(QStringLiteral("KG"));
        item->SetQuantidade(dec("2.000"));
        item->SetValorUnitario(dec("89.90"));
        item->SetPesoUnitario(dec("1.000"));
        item->SetPesoTotalBruto(dec("2.150"));
        item->SetPesoTotalLiquido(dec("2.000"));
        item->SetPesoLiquidoUnitario(dec("1.000"));
        item->SetCubagemUnitaria(dec("0.0025"));
        item->SetLote(QStringLiteral("L-7"));
        item->SetValidoAte(dt("2027-01-15T00:00:00-03:00"));
        item->SetDiasValidade(30);
        auto *nota = new NotaFiscal;
        nota->SetSequencia(1);
        nota->SetNumero(QStringLiteral("12345"));
        nota->SetSerie(1);
        nota->SetEstimativaInicio(dt("2026-12-15T09:00:00-03:00"));
        nota->SetEstimativaFim(dt("2026-12-15T09:30:00-03:00"));
        nota->SetPeso(dec("10.5"));
        // Nineteen digits, 17 of them before the point, so this amount too would be rounded by a
        // double.
        nota->SetValor(dec("99999999999999999.99"));
        nota->SetNomeVendedor(QStringLiteral("José Conceição"));
        nota->SetItens(ArrayOfItem{item});
        nota->SetQtdCaixas(40);
        nota->SetOrdemEspecial(false);
        nota->SetNumeroPedido(555);
        auto *entrega = new Entrega;
        entrega->SetSequencia(7);
        entrega->SetCodigo(QStringLiteral("CLI-1"));
        entrega->SetLatitude(dec("-23.550520"));
        entrega->SetLongitude(dec("-46.633308"));
        entrega->SetEstimativaInicio(dt("2026-12-15T09:00:00-03:00"));
        entrega->SetEstimativaFim(dt("2026-12-15T09:30:00-03:00"));
        entrega->SetNotasFiscais(ArrayOfNotaFiscal{nota});
        entrega->SetQtdCaixas(40);
        entrega->SetTempoEntrega(30);
        auto viagem = std::make_unique<Viagem>();
        viagem->SetIdentificador(QStringLiteral("V-2026-1215"));
        viagem->SetEstimativaInicio(dt("2026-12-15T06:00:00-03:00"));
        // A fraction of a single digit: .5 means 500 milliseconds, not 5.
        viagem->SetEstimativaFim(dt("2026-12-15T18:30:00.5-03:00"));
        viagem->SetIdUnidade(12);
        viagem->SetCNPJUnidade(QStringLiteral("12345678000199"));
        viagem->SetTemperaturaMinima(-18);
        viagem->SetTemperaturaMaxima(-12);
        viagem->SetPlaca(QStringLiteral("ABC1D23"));
        viagem->SetPeso(dec("12345678901234.567891"));
        viagem->SetCubagem(dec("0.001"));
        viagem->SetViagemPrioritaria(1);
        viagem->SetEntregas(ArrayOfEntrega{entrega});
        viagem->SetQtdCaixas(40);
        viagem->SetPossuiOrdemEspecial(true);
        // Given in UTC while the other times of the trip use -03:00, so one message carries both
        // forms. 05:00 in UTC is 02:00 at -03:00.
        viagem->SetInicioCarregamento(dt("2026-12-15T05:00:00Z"));
        PEER_CALL(r, svc->ImportarViagem(QStringLiteral("integra"), QStringLiteral("s3gr3do"), viagem.get()));
        QCOMPARE(r->Id(), 987);
        QCOMPARE(r->Mensagem(), QStringLiteral("Viagem importada"));
        QVERIFY(!r->Identificador_Specified());
        VERIFY_REQUEST_VALID("ravex/Service.xsd", "Ravex", "ImportarViagem");
    }

    // An array result of contracts holding arrays of contracts with nil decimals.
    void ravex_RetornarAnomalias()
    {
        auto svc = proxyTo<WSIntegracaoRavex::SiviraFullWebServiceSoap>("Ravex");
        // The two flags have opposite values, so exchanging them would be noticed by the peer.
        PEER_CALL(r, svc->RetornarAnomalias(QStringLiteral("integra"), QStringLiteral("s3gr3do"), QStringLiteral("12345678000199"),
                                            true, false, 24));
        // The result is the array itself, with no wrapper object around it. The length check
        // therefore does the work that the null check does for contracts, and it guards the
        // indexing below.
        QCOMPARE(r.Length(), 2);
        const WSIntegracaoRavex::Anomalia *a = r[0];
        QCOMPARE(a->TipoRetorno(), 2);
        QCOMPARE(a->SenhaControle(), QStringLiteral("SC-1"));
        QCOMPARE(a->Motivo(), QStringLiteral("Avaria"));
        QVERIFY(!a->CodigoMotivo_Specified());
        QCOMPARE(a->IdSetor(), 3);
        QCOMPARE(a->IdArea(), 4);
        QCOMPARE(a->IdUsuario(), 5);
        QCOMPARE(a->IdOperador(), 6);
        QCOMPARE(a->NumeroNF(), QStringLiteral("12345"));
        QCOMPARE(a->IdViagem(), 987);
        QVERIFY(a->DevolucaoContabil());
        QCOMPARE(a->ItensDevolvidos().Length(), 2);
        const WSIntegracaoRavex::ItemAnomalia *i0 = a->ItensDevolvidos()[0];
        QCOMPARE(i0->Codigo(), QStringLiteral("P-1"));
        QCOMPARE(i0->QtdeDevolvida()->DecimalString(), QStringLiteral("1.500"));
        // A nil decimal inside an array item comes back as a null pointer, while its neighbours in
        // the same item keep their values.
        QVERIFY(!i0->PesoBrutoDevolvido());
        QCOMPARE(i0->PesoLiquidoDevolvido()->DecimalString(), QStringLiteral("12345678901234567.891"));
        QCOMPARE(i0->IdSetor(), 3);
        const WSIntegracaoRavex::ItemAnomalia *i1 = a->ItensDevolvidos()[1];
        QCOMPARE(i1->Codigo(), QStringLiteral("P-2"));
        QVERIFY(!i1->QtdeDevolvida());
        QVERIFY(!i1->PesoLiquidoDevolvido());
        const WSIntegracaoRavex::Anomalia *b = r[1];
        QCOMPARE(b->TipoRetorno(), 1);
        QCOMPARE(b->IdViagem(), 988);
        QVERIFY(!b->DevolucaoContabil());
        // The second entry has no returned items, and its array can still be asked for its length
        // without a null check.
        QCOMPARE(b->ItensDevolvidos().Length(), 0);
        VERIFY_REQUEST_VALID("ravex/Service.xsd", "Ravex", "RetornarAnomalias");
    }

    // ------------------------------------------------------------------ meat traceability

    // The document travels as escaped text; an empty password as an empty element.
    void safetrace_xml()
    {
        auto svc = proxyTo<WSIntegracaoSafeTrace::LeitorCarnesWS>("SafeTrace");
        // The text already contains an entity, whose ampersand is escaped once more on the wire.
        // After one round of parsing the peer must have this exact text again, entity included.
        PEER_CALL(r, svc->xml(QStringLiteral("<rastreabilidade><lote id=\"7\">Carne &amp; osso</lote></rastreabilidade>"),
                              QStringLiteral("0042"), QString()));
        // The answer is compared after unescaping, so its angle brackets are ordinary characters
        // here.
        QCOMPARE(r, QStringLiteral("OK: 1 lote <recebido>"));
        VERIFY_REQUEST_VALID("safetrace/LeitorCarnesWS.xsd", "SafeTrace", "xml");
    }
    // ------------------------------------------------------------------ postal codes

    // Encoded parameters (leading zeros kept, empty text); an encoded array of structures back.
    void cep_ConsultaCep()
    {
        auto svc = proxyTo<WS_CEP::ISDMCep>("Cep");
        // The postal code is passed as text, since a number would turn 01001000 into 1001000.
        PEER_CALL(r, svc->ConsultaCep(QStringLiteral("h4sh"), QStringLiteral("01001000"), QString()));
        QCOMPARE(r.Length(), 1);
        QCOMPARE(r[0]->cod_munic(), QStringLiteral("3550308"));
        QCOMPARE(r[0]->cep(), QStringLiteral("01001000"));
        QCOMPARE(r[0]->endereco(), QStringLiteral("Praça da Sé"));
        QCOMPARE(r[0]->uf(), QStringLiteral("SP"));
        QCOMPARE(r[0]->nome_munic(), QStringLiteral("São Paulo"));
        QCOMPARE(r[0]->bairro(), QStringLiteral("Sé"));
        VERIFY_REQUEST_VALID("cep/ISDMCep.xsd", "Cep", "ConsultaCep");
    }

    // Same encoded service with more parameters: an empty text stands between filled ones and an
    // integer among texts, so a value that slipped by one position would be seen.
    void cep_ConsultaEndereco()
    {
        auto svc = proxyTo<WS_CEP::ISDMCep>("Cep");
        PEER_CALL(r, svc->ConsultaEndereco(QStringLiteral("h4sh"), QStringLiteral("Rua Direita"), QString(), QStringLiteral("São Paulo"),
                                           QStringLiteral("SP"), 2, QStringLiteral("x")));
        QCOMPARE(r.Length(), 2);
        // Only the second structure is looked at, which shows that the array was read past its
        // first element. The length check above makes the index valid.
        QCOMPARE(r[1]->cep(), QStringLiteral("01002000"));
        QCOMPARE(r[1]->endereco(), QStringLiteral("Rua Direita & Travessa"));
        // QString treats a null and an empty string as equal, so this accepts either form of an
        // empty element.
        QCOMPARE(r[1]->bairro(), QString());
        VERIFY_REQUEST_VALID("cep/ISDMCep.xsd", "Cep", "ConsultaEndereco");
    }
};

// Creates a QCoreApplication only, so the test needs no display. The include after it brings in
// the moc output, which is required because the Q_OBJECT class is defined in this source file and
// not in a header.
QTEST_GUILESS_MAIN(tst_soap_interop)
#include "tst_soap_interop.moc"
