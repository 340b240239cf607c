// Messages of the freight-load binding: requests compared with envelopes written by hand,
// answers read back into objects, calls through a loopback HTTP server.
#include "TmsMessages.h"
#include "WSCargas.h"
#include "services/Registration.h"
#include <QtTest>
#include <functional>

using namespace soaptest;
namespace C = WSCargas;

namespace {

// The order is target namespace, data contract, serialization. All three have the same type, so a
// swap would compile and surface only as wrong namespaces in the comparisons.
const TmsNames N{C::Setting_TMS_NAMESPACE, C::Setting_TMS_DATACONTRACT, C::Setting_TMS_SERIALIZATION};

// Dc() just appends the name, so the data contract setting must already end with its separator.
QByteArray wsCarga() { return N.Dc("Dominio.ObjetosDeValor.WebService.Carga"); }
QByteArray pessoas() { return N.Dc("Dominio.ObjetosDeValor.Embarcador.Pessoas"); }

// Ownership of the elements of an array handed to a contract goes with it; these build them.
template <class A, class T>
A arrayOf(std::initializer_list<T *> items)
{
    // The array holds bare pointers. Setting it on a contract passes them on; whoever keeps the
    // array instead has to call soap::FreeOwnedItems, as the AtualizarPLPeObejtoPostalCorreios row
    // does.
    A a;
    for (T *p : items)
        a.Append(p);
    return a;
}

// The address is assigned only when there is one, because assigning null is not the same as
// leaving the member alone: null is written as a nil element, an untouched optional member is left
// out.
C::Pessoa2 *party(const char *cnpj, const char *name, C::Endereco2 *address = nullptr)
{
    auto *p = new C::Pessoa2;
    p->SetCPFCNPJ(QString::fromLatin1(cnpj));
    if (address)
        p->SetEndereco(address);
    // Names are decoded as UTF-8 because callers pass accented text such as "Açougue"; Latin-1
    // would turn each accented letter into two characters.
    p->SetRazaoSocial(QString::fromUtf8(name));
    return p;
}

// The quantity is given as text so that its digits reach the wire unchanged: "0.000" must not
// shrink to "0". The product owns the decimal made from it.
C::Produto3 *product(const char *code, const char *description, const char *quantity)
{
    auto *p = new C::Produto3;
    p->SetCodigoProduto(QString::fromLatin1(code));
    p->SetDescricaoProduto(QString::fromUtf8(description));
    p->SetQuantidade(dec(quantity));
    return p;
}

// A page of loads [WebService.Carga] as the service answers BuscarCargasPorTransportador: each
// load with its driver, vehicle and `orders` orders, each order with its consignee.
QByteArray loadsPage(int loads, int orders)
{
    QByteArray items;
    // An estimate that spares repeated growth while appending: 500 loads of 4 orders reserve 500 *
    // (420 + 4 * 330) = 870000 bytes. A low estimate costs time, not correctness.
    items.reserve(loads * (420 + orders * 330));
    for (int i = 0; i < loads; ++i) {
        // The load's index reappears in its number, protocol, driver code and tare, so a reader
        // that mixed up two loads would be noticed. The CPF takes the last digit alone to keep its
        // 11 characters: load 123 gives 12345678903.
        const QByteArray n = QByteArray::number(i);
        items += "<b:Carga><b:CargaDePreCarga>false</b:CargaDePreCarga><b:DataCriacaoCarga>15/12/2026 06:00:00</b:DataCriacaoCarga>"
                 "<b:Destino>Campinas - SP</b:Destino><b:FilialOrigem>CD01</b:FilialOrigem><b:Motoristas><c:Motorista>"
                 "<c:CPF>1234567890" + n.right(1) + "</c:CPF><c:Codigo>" + n + "</c:Codigo><c:Nome>José da Silva</c:Nome>"
                 "</c:Motorista></b:Motoristas><b:NumeroCarga>C" + n + "</b:NumeroCarga><b:Origem>Lins - SP</b:Origem><b:Pedidos>";
        for (int j = 0; j < orders; ++j) {
            // Order 3 of load 2 is labelled 2-3 and, with 4 orders per load, gets protocol 2 * 4 +
            // 3 = 11, a number no other order on the page has.
            const QByteArray o = n + '-' + QByteArray::number(j);
            items += "<b:Pedido><b:CubagemTotal>33.200</b:CubagemTotal><b:Destinatario><d:CPFCNPJ>12345678000199</d:CPFCNPJ>"
                     "<d:RazaoSocial>Açougue " + o + "</d:RazaoSocial><d:TipoPessoa>Juridica</d:TipoPessoa></b:Destinatario>"
                     "<b:NumeroPedidoEmbarcador>P" + o + "</b:NumeroPedidoEmbarcador><b:PesoBruto>12450.750</b:PesoBruto>"
                     "<b:Protocolo>" + QByteArray::number(i * orders + j) + "</b:Protocolo></b:Pedido>";
        }
        // The carrier is present but nil, which the reading test tells apart from a member that is
        // missing altogether.
        items += "</b:Pedidos><b:Protocolo>" + n + "</b:Protocolo><b:Transportador i:nil=\"true\"/><b:Veiculo><e:Placa>ABC1D23</e:Placa>"
                 "<e:Tara>" + n + "</e:Tara></b:Veiculo></b:Carga>";
    }
    // The prefixes b to e used in the items are declared here on the enclosing Objeto, and i comes
    // from the envelope. The items are not well formed XML outside this frame.
    return N.Response("BuscarCargasPorTransportador",
                      "<a:CodigoMensagem>200</a:CodigoMensagem><a:Objeto xmlns:b=\"" + wsCarga() + "\" xmlns:c=\""
                          + N.Dc("Dominio.ObjetosDeValor.Embarcador.Carga") + "\" xmlns:d=\"" + pessoas() + "\" xmlns:e=\""
                          + N.Dc("Dominio.ObjetosDeValor.Embarcador.Frota") + "\">" + items + "</a:Objeto><a:Status>true</a:Status>");
}

} // namespace

using CargasCall = std::function<void(C::ICargas &)>;
// QTest::addColumn and QFETCH pass values through QVariant, which needs the type declared to Qt.
// The macro has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(CargasCall)

class tst_soap_cargas_messages : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the first test. Calling it is harmless if start-up has already registered
    // the bindings, as registration then does nothing more.
    void initTestCase() { services::RegisterBindings(); }

    // One request per row: the operation's element, its parameters in order under their wire
    // names, and its SOAP action.
    void request_golden_data()
    {
        // op serves three purposes in request_golden(): the request element, the name of the
        // canned response and the end of the SOAP action. children holds only what lies inside the
        // request element.
        QTest::addColumn<QByteArray>("op");
        QTest::addColumn<CargasCall>("call");
        QTest::addColumn<QByteArray>("children");
        const QByteArray arrays = N.Arrays();

        // Operations without parameters send an empty operation element.
        for (const char *op : {"BuscarCargasPorTransportador", "BuscarCargasAgrupadasAguardandoIntegracao",
                               "BuscarCargasCanceladasPorTransportador", "BuscarCargaPedidoDestinado"}) {
            // Static, so the table is built once and not on every pass of the loop. Each name in
            // the loop needs a key here: value() would answer an unknown one with an empty
            // function, which throws when called.
            static const QHash<QByteArray, CargasCall> calls = {
                {"BuscarCargasPorTransportador", [](C::ICargas &s) { s.BuscarCargasPorTransportador(); }},
                {"BuscarCargasAgrupadasAguardandoIntegracao", [](C::ICargas &s) { s.BuscarCargasAgrupadasAguardandoIntegracao(); }},
                {"BuscarCargasCanceladasPorTransportador", [](C::ICargas &s) { s.BuscarCargasCanceladasPorTransportador(); }},
                {"BuscarCargaPedidoDestinado", [](C::ICargas &s) { s.BuscarCargaPedidoDestinado(); }}};
            QTest::newRow(op) << QByteArray(op) << calls.value(op) << QByteArray();
        }

        // Dates and times that travel as text: written exactly as given, whatever their form.
        QTest::newRow("InformarInicioViagemCarga") << QByteArray("InformarInicioViagemCarga")
            << CargasCall([](C::ICargas &s) { s.InformarInicioViagemCarga(12, QStringLiteral("15/12/2026 06:00")); })
            << QByteArray("<protocoloCarga>12</protocoloCarga><dataHora>15/12/2026 06:00</dataHora>");
        // This date is in ISO form and the one above is day first; both pass unchanged because the
        // parameters are text and nothing parses them.
        QTest::newRow("BuscarEDINotfisCargas") << QByteArray("BuscarEDINotfisCargas")
            << CargasCall([](C::ICargas &s) { s.BuscarEDINotfisCargas(QStringLiteral("2026-12-15T06:00:00")); })
            << QByteArray("<dataHoraInicio>2026-12-15T06:00:00</dataHoraInicio>");
        // The accented name also checks the encoding: it has to arrive as the same UTF-8 text that
        // the expectation contains.
        QTest::newRow("IniciarViagem") << QByteArray("IniciarViagem")
            << CargasCall([](C::ICargas &s) {
                   s.IniciarViagem(QStringLiteral("35201212345678000199570010000001231000001234"), QStringLiteral("15/12/2026"),
                                   QStringLiteral("Empurrador São José"));
               })
            << QByteArray("<chaveCTe>35201212345678000199570010000001231000001234</chaveCTe>"
                          "<dataInicioViagem>15/12/2026</dataInicioViagem><nomeEmpurrador>Empurrador São José</nomeEmpurrador>");
        // Text is never nil: a text parameter without a value is an empty element.
        QTest::newRow("FinalizarViagem without a date") << QByteArray("FinalizarViagem")
            << CargasCall([](C::ICargas &s) { s.FinalizarViagem(QStringLiteral("k"), QString()); })
            << QByteArray("<chaveCTe>k</chaveCTe><dataFinalViagem/>");

        // Wire names as the service spells them.
        QTest::newRow("AverbarCarga") << QByteArray("AverbarCarga")
            << CargasCall([](C::ICargas &s) {
                   // The proxy does not take over parameter objects, so the row frees the decimal
                   // itself. Its 19 significant digits are more than a double can hold, so a
                   // detour through floating point would change the last ones.
                   const std::unique_ptr<soap::TXSDecimal> valor(dec("98765432109876543.21"));
                   s.AverbarCarga(1, 2, QStringLiteral("BK-1"), 3, QStringLiteral("OS-9"), C::FormaAverbacaoCTE::Provisoria,
                                  valor.get());
               })
            << QByteArray("<protocoloIntegracaoCarga>1</protocoloIntegracaoCarga><codigoBooking>2</codigoBooking>"
                          "<numeroBooking>BK-1</numeroBooking><codigoOrdemServico>3</codigoOrdemServico>"
                          "<numeroOrgemServico>OS-9</numeroOrgemServico><forma>Provisoria</forma>"
                          "<novoValorMercadoria>98765432109876543.21</novoValorMercadoria>");
        // Zero and empty text are values too: the integers are written as 0 and the booking number
        // as an empty element, and none of them is dropped.
        QTest::newRow("InformarSinitroAvariaCarga") << QByteArray("InformarSinitroAvariaCarga")
            << CargasCall([](C::ICargas &s) { s.InformarSinitroAvariaCarga(7, 0, QString(), 0, QStringLiteral("OS"), QStringLiteral("k")); })
            << QByteArray("<protocoloIntegracaoCarga>7</protocoloIntegracaoCarga><codigoBooking>0</codigoBooking><numeroBooking/>"
                          "<codigoOrdemServico>0</codigoOrdemServico><numeroOrgemServico>OS</numeroOrgemServico><chaveCTe>k</chaveCTe>");
        // The second parameter starts with a capital letter, unlike the first. XML names are
        // case-sensitive, so this must stay as it is.
        QTest::newRow("EncerrarCarga") << QByteArray("EncerrarCarga")
            << CargasCall([](C::ICargas &s) { s.EncerrarCarga(5, QStringLiteral("Entregue")); })
            << QByteArray("<protocoloIntegracaoCarga>5</protocoloIntegracaoCarga><ObservacaoEncerramento>Entregue</ObservacaoEncerramento>");
        // The 5 occurs twice on purpose: items go out in the given order and duplicates are kept.
        QTest::newRow("AgruparCargas") << QByteArray("AgruparCargas")
            << CargasCall([](C::ICargas &s) { s.AgruparCargas(C::ArrayOfint{5, 6, 5}); })
            << "<ProtocoloCargas xmlns:a=\"" + arrays + "\"><a:int>5</a:int><a:int>6</a:int><a:int>5</a:int></ProtocoloCargas>";
        // An empty array parameter is nillable: written nil.
        QTest::newRow("ConfirmarIntegracaoCargasAgrupadas") << QByteArray("ConfirmarIntegracaoCargasAgrupadas")
            << CargasCall([](C::ICargas &s) { s.ConfirmarIntegracaoCargasAgrupadas(C::ArrayOfint()); })
            << QByteArray("<ListaProtocoloCarga i:nil=\"true\"/>");
        QTest::newRow("AdicionarAgrupamentoDeCargas") << QByteArray("AdicionarAgrupamentoDeCargas")
            << CargasCall([](C::ICargas &s) {
                   // A local object will do, since a parameter stays the caller's and nothing
                   // deletes it during or after the call.
                   C::Agrupador2 a;
                   a.SetCodigoAgrupador(QStringLiteral("AG-1"));
                   a.SetDataPrevisaoInicioViagem(QStringLiteral("16/12/2026 05:30"));
                   s.AdicionarAgrupamentoDeCargas(&a);
               })
            << "<Agrupador xmlns:a=\"" + N.Dc("Dominio.ObjetosDeValor.WebService.Carga.Agrupamento")
                   + "\"><a:CodigoAgrupador>AG-1</a:CodigoAgrupador><a:DataPrevisaoInicioViagem>16/12/2026 05:30"
                     "</a:DataPrevisaoInicioViagem></Agrupador>";
        QTest::newRow("AtualizarPLPeObejtoPostalCorreios") << QByteArray("AtualizarPLPeObejtoPostalCorreios")
            << CargasCall([](C::ICargas &s) {
                   auto *p = new C::PostagemCorreios2;
                   p->SetNumeroEtiqueta(QStringLiteral("SS123456789BR"));
                   p->SetPLP(QStringLiteral("PLP-7"));
                   C::ArrayOfPostagemCorreios a = arrayOf<C::ArrayOfPostagemCorreios>({p});
                   s.AtualizarPLPeObejtoPostalCorreios(a);
                   // The array was passed as a parameter and not set on a contract, so nobody else
                   // owns its item. It is freed after the call because the request is written from
                   // it.
                   soap::FreeOwnedItems(a);
               })
            << "<postagensCorreios xmlns:a=\"" + wsCarga() + "\"><a:PostagemCorreios><a:NumeroEtiqueta>SS123456789BR</a:NumeroEtiqueta>"
                                                             "<a:PLP>PLP-7</a:PLP></a:PostagemCorreios></postagensCorreios>";

        // Decimal parameters: never nil where not nillable (left out without a value), nil where nillable.
        QTest::newRow("CriarFaixaTemperatura") << QByteArray("CriarFaixaTemperatura")
            << CargasCall([](C::ICargas &s) {
                   // Negative values with and without a fraction: -12 must not gain decimals on
                   // its way out.
                   const std::unique_ptr<soap::TXSDecimal> de(dec("-18.5")), ate(dec("-12"));
                   s.CriarFaixaTemperatura(QStringLiteral("CONG"), QStringLiteral("Congelados"), de.get(), ate.get());
               })
            << QByteArray("<codigoIntegracao>CONG</codigoIntegracao><descricao>Congelados</descricao>"
                          "<faixaInicial>-18.5</faixaInicial><faixaFinal>-12</faixaFinal>");
        QTest::newRow("CriarFaixaTemperatura without values") << QByteArray("CriarFaixaTemperatura")
            << CargasCall([](C::ICargas &s) { s.CriarFaixaTemperatura(QStringLiteral("X"), QString(), nullptr, nullptr); })
            << QByteArray("<codigoIntegracao>X</codigoIntegracao><descricao/>");
        // The arguments equal those of the row before, yet the result differs. Whether a missing
        // decimal is left out or written nil depends on how the operation declares the parameter,
        // not on the value.
        QTest::newRow("AtualizarFaixaTemperatura without values") << QByteArray("AtualizarFaixaTemperatura")
            << CargasCall([](C::ICargas &s) { s.AtualizarFaixaTemperatura(QStringLiteral("X"), QString(), nullptr, nullptr); })
            << QByteArray("<codigoIntegracao>X</codigoIntegracao><descricao/><faixaInicial i:nil=\"true\"/>"
                          "<faixaFinal i:nil=\"true\"/>");
        // A nillable Boolean parameter is written when given.
        QTest::newRow("BuscarCargasPorTransportadorV2") << QByteArray("BuscarCargasPorTransportadorV2")
            << CargasCall([](C::ICargas &s) { s.BuscarCargasPorTransportadorV2(false); })
            << QByteArray("<naoRetornarCargasComplementares>false</naoRetornarCargasComplementares>");
        // 40 and 100 differ, so swapping the two integer parameters would be noticed.
        QTest::newRow("InformarSeparacaoMercadoria") << QByteArray("InformarSeparacaoMercadoria")
            << CargasCall([](C::ICargas &s) { s.InformarSeparacaoMercadoria(40, 100, true); })
            << QByteArray("<protocolo>40</protocolo><percentualSeparacao>100</percentualSeparacao>"
                          "<separacaoMercadoriaConfirmada>true</separacaoMercadoriaConfirmada>");
        // The first operation of the interface; a contract parameter without an object is nil.
        QTest::newRow("GerarEncaixeRetira") << QByteArray("GerarEncaixeRetira")
            << CargasCall([](C::ICargas &s) { s.GerarEncaixeRetira(nullptr); })
            << QByteArray("<carregamentoIntegracao i:nil=\"true\"/>");
    }

    // Each row gets a transport and proxy of its own, so the call count starts at 0. The lambdas
    // drop the returned wrapper; what matters is the request left in the transport, though the
    // reply must still be readable for the call to return.
    void request_golden()
    {
        QFETCH(QByteArray, op);
        QFETCH(CargasCall, call);
        QFETCH(QByteArray, children);
        auto t = std::make_shared<CaptureTransport>();
        // Every wrapper of the service reads a bare status.
        auto svc = Captured<C::ICargas>(t, N.Response(op.constData(), "<a:Status>true</a:Status>"));
        call(*svc);
        QCOMPARE(t->Calls, 1);
        // The target namespace setting ends with its own slash, so none is added before the
        // interface name. The action has no quotation marks at this level; they appear in the HTTP
        // header, as loadsPage_roundTrip() shows.
        QCOMPARE(t->Last.SOAPAction, QString::fromLatin1(N.Tns + "ICargas/" + op));
        // Canon has removed the prefixes from both sides, so the expectation may pick any prefix
        // as long as the namespace is right.
        COMPARE_XML(t->Last.Body, N.Request(op.constData(), children));
    }

    // A load with its orders, their products and consignees down to the city; optional members
    // left out until assigned, nillable ones written nil when assigned no object.
    void nestedLoad_golden()
    {
        // Parameter objects stay the caller's; the load owns everything below it.
        auto carga = std::make_unique<C::CargaIntegracaoCompleta2>();
        carga->SetDataCriacaoCarga(QStringLiteral("15/12/2026 06:00"));
        carga->SetFecharCargaAutomaticamente(false);  // optional and nillable, assigned its default: written
        carga->SetNumeroCarga(QStringLiteral("C-77"));
        carga->SetNumeroPreCarga(QString());          // assigned empty text: an empty element

        // The tree is built from the leaves up, and each setter passes the new object to its
        // parent: city to address, address to consignee, consignee to order, order to load.
        // Freeing the load then frees them all, so none of these pointers may be deleted here.
        auto *cidade = new C::Localidade2;
        cidade->SetDescricao(QStringLiteral("São Paulo"));
        cidade->SetIBGE(3550308);
        cidade->SetSiglaUF(QStringLiteral("SP"));
        auto *endereco = new C::Endereco2;
        endereco->SetCidade(cidade);
        // Contains the characters that XML reserves. Written without escaping they would make the
        // request malformed, and Canon would report that instead of the element lines.
        endereco->SetLogradouro(QStringLiteral("Rua das Carnes & Cia <Box 3>"));
        endereco->SetNumero(QStringLiteral("100"));

        auto *p1 = new C::Pedido7;
        p1->SetDestinatario(party("12345678000199", "Açougue Central Ltda", endereco));
        p1->SetFormaAverbacaoCTE(C::FormaAverbacaoCTE::Definitiva);
        p1->SetNumeroPedidoEmbarcador(QStringLiteral("P-1"));
        // The trailing zero has to survive: the expectation has 1520.750, not 1520.75.
        p1->SetPesoBruto(dec("1520.750"));
        p1->SetProdutosPedido(arrayOf<C::ArrayOfProduto>({product("PIC-01", "Picanha bovina", "12.5"),
                                                          product("ALC-02", "Alcatra", "0.000")}));
        auto *p2 = new C::Pedido7;
        p2->SetDestinatario(nullptr);  // assigned no object: nil
        p2->SetExecaoCap(true);
        p2->SetNumeroPedidoEmbarcador(QStringLiteral("P-2"));
        // An assigned zero is still written. The first order never assigns its protocol and has no
        // such element in the expectation, while this one shows 0.
        p2->SetProtocolo(0);
        carga->SetPedidos(arrayOf<C::ArrayOfPedido>({p1, p2}));

        auto t = std::make_shared<CaptureTransport>();
        auto svc = Captured<C::ICargas>(t, N.Response("AdicionarCargaCompleta", "<a:Objeto>4711</a:Objeto><a:Status>true</a:Status>"));
        auto r = svc->AdicionarCargaCompleta(carga.get());
        QCOMPARE(r->Objeto(), 4711);

        // One load spans five namespaces, because each contract's members are written in the
        // namespace of that contract and not in that of the element around it.
        const QByteArray ws = wsCarga(), ps = pessoas(), loc = N.Dc("Dominio.ObjetosDeValor.Embarcador.Localidade"),
                         ov = N.Dc("Dominio.ObjetosDeValor"), ped = N.Dc("Dominio.ObjetosDeValor.Embarcador.Pedido");
        // Canon keeps the order of elements, so members are listed exactly as the binding writes
        // them. Only the order of attributes is free.
        COMPARE_XML(t->Last.Body, N.Request("AdicionarCargaCompleta",
            "<cargaIntegracaoCompleta xmlns:a=\"" + ws + "\">"
              "<a:DataCriacaoCarga>15/12/2026 06:00</a:DataCriacaoCarga>"
              "<a:FecharCargaAutomaticamente>false</a:FecharCargaAutomaticamente>"
              "<a:NumeroCarga>C-77</a:NumeroCarga><a:NumeroPreCarga/>"
              "<a:Pedidos><a:Pedido>"
                "<a:Destinatario xmlns:b=\"" + ps + "\"><b:CPFCNPJ>12345678000199</b:CPFCNPJ>"
                  "<b:Endereco xmlns:c=\"" + loc + "\"><c:Cidade xmlns:d=\"" + ov + "\"><d:Descricao>São Paulo</d:Descricao>"
                    "<d:IBGE>3550308</d:IBGE><d:SiglaUF>SP</d:SiglaUF></c:Cidade>"
                    "<c:Logradouro>Rua das Carnes &amp; Cia &lt;Box 3&gt;</c:Logradouro><c:Numero>100</c:Numero></b:Endereco>"
                  "<b:RazaoSocial>Açougue Central Ltda</b:RazaoSocial></a:Destinatario>"
                "<a:FormaAverbacaoCTE>Definitiva</a:FormaAverbacaoCTE>"
                "<a:NumeroPedidoEmbarcador>P-1</a:NumeroPedidoEmbarcador><a:PesoBruto>1520.750</a:PesoBruto>"
                "<a:ProdutosPedido xmlns:e=\"" + ped + "\">"
                  "<e:Produto><e:CodigoProduto>PIC-01</e:CodigoProduto><e:DescricaoProduto>Picanha bovina</e:DescricaoProduto>"
                    "<e:Quantidade>12.5</e:Quantidade></e:Produto>"
                  "<e:Produto><e:CodigoProduto>ALC-02</e:CodigoProduto><e:DescricaoProduto>Alcatra</e:DescricaoProduto>"
                    "<e:Quantidade>0.000</e:Quantidade></e:Produto>"
                "</a:ProdutosPedido></a:Pedido>"
              "<a:Pedido><a:Destinatario i:nil=\"true\"/><a:ExecaoCap>true</a:ExecaoCap>"
                "<a:NumeroPedidoEmbarcador>P-2</a:NumeroPedidoEmbarcador><a:Protocolo>0</a:Protocolo></a:Pedido>"
              "</a:Pedidos></cargaIntegracaoCompleta>"));
    }

    // Booking contracts have required members only: always written, integers as 0 and
    // contracts without an object as nil; member names as the service misspells them.
    void booking_golden()
    {
        // Just a few members are set here, on purpose: the rest of the expected text shows what
        // untouched required members look like, in contrast to the optional ones of the load
        // above, which disappear.
        auto b = std::make_unique<C::Booking2>();
        b->SetReference(QStringLiteral("R1"));
        auto *status = new C::BookingStatus2;
        auto *maritime = new C::BookingStatusMaritme2;
        maritime->SetStatusCode(QStringLiteral("DEP"));
        // The offset is part of the value: 08:30 at -03:00 must go out like that and not be
        // converted to 11:30 UTC.
        maritime->SetStatusDateTime(dt("2026-12-15T08:30:00-03:00"));
        status->SetStatusMaritme(maritime);
        b->SetStatus(status);
        auto *portage = new C::BookingPortage2;
        auto *routing = new C::BookingPortageRoutingInformation2;
        // The names come in confusingly similar pairs: the one ending in Location takes the port
        // as text, its neighbour takes a date. Both kinds are set so that a mix-up shows.
        routing->SetPortOfoadingLocation(QStringLiteral("Santos"));
        routing->SetPortOfLoading(dt("2026-12-20T00:00:00Z"));
        routing->SetPortOfDischargLocation(QStringLiteral("Roterdã"));
        routing->SetPortOfDischarge(dt("2027-01-10T00:00:00Z"));
        portage->SetRoutingInformation(routing);
        b->SetPortage(portage);

        auto t = std::make_shared<CaptureTransport>();
        auto svc = Captured<C::ICargas>(t, N.Response("RecebimentoBooking", kBoolOk));
        QVERIFY(svc->RecebimentoBooking(b.get())->Objeto());
        // Within the port leg only the routing was assigned, so Freight before it and CargoDetails
        // after it are nil. Routing code and voyage number were never set and appear as 0, the
        // vessel name as an empty element.
        COMPARE_XML(t->Last.Body, N.Request("RecebimentoBooking",
            "<booking xmlns:a=\"" + wsCarga() + "\"><a:ProtocolReferenceIntegration/><a:ClientReference/>"
              "<a:Reference>R1</a:Reference><a:ModeOfTransport>0</a:ModeOfTransport><a:TypeOfTransport>0</a:TypeOfTransport>"
              "<a:Status><a:ShipmentStatus>0</a:ShipmentStatus><a:StatusMaritme><a:StatusCode>DEP</a:StatusCode>"
                "<a:StatusDateTime>2026-12-15T08:30:00-03:00</a:StatusDateTime><a:UTCTimeDifference/><a:StatusLocation/>"
                "<a:StatusRemarks/></a:StatusMaritme><a:StatusAir i:nil=\"true\"/></a:Status>"
              "<a:Portage><a:Freight i:nil=\"true\"/><a:RoutingInformation><a:RoutingCode>0</a:RoutingCode><a:VoyageNo>0</a:VoyageNo>"
                "<a:VesselName/><a:PortOfoadingLocation>Santos</a:PortOfoadingLocation>"
                "<a:PortOfLoading>2026-12-20T00:00:00Z</a:PortOfLoading><a:PortOfDischargLocation>Roterdã</a:PortOfDischargLocation>"
                "<a:PortOfDischarge>2027-01-10T00:00:00Z</a:PortOfDischarge></a:RoutingInformation>"
                "<a:CargoDetails i:nil=\"true\"/></a:Portage>"
              "<a:Container i:nil=\"true\"/></booking>"));
    }

    // The REST-side contracts: orders [WebService.Rest.Unilever] whose stages name a shipper
    // [ObjetosDeValor] with an array of variants, drivers [WebService.Rest], trailers nested in a vehicle.
    void transportDocument_golden()
    {
        auto doc = std::make_unique<C::DocumentoTransporte2>();
        doc->SetDocumentoGlobalizado(true);
        // Text items are held by value, so unlike the arrays of contracts around it this one
        // involves no ownership.
        doc->SetLacres(C::ArrayOfstring{QStringLiteral("L1")});
        auto *m = new C::Motorista4;
        m->SetNome(QStringLiteral("João"));
        doc->SetMotoristas(arrayOf<C::ArrayOfMotorista>({m}));
        auto *expedidor = new C::Cliente2;
        // The item type is open, so every item has to state its own: the text variant is written
        // with xsi:type string and the integer one with int. Without that attribute the receiver
        // could not tell them apart.
        expedidor->SetCidades(C::ArrayOfanyType{QVariant(QStringLiteral("Campinas")), QVariant(3509502)});
        // 12.5 has an exact binary form, so the expected text does not depend on how a floating
        // point number is rounded.
        expedidor->SetCodigo(12.5);
        auto *stage = new C::Stage2;
        stage->SetExpedidor(expedidor);
        stage->SetNumeroStage(QStringLiteral("S1"));
        // An enumeration value travels as its name, here Volta, and not as a number.
        stage->SetTipoPercurso(C::Vazio::Volta);
        auto *pedido = new C::Pedido5;
        pedido->SetProtocoloPedido(QStringLiteral("9"));
        // The member and its items have the same XML name, so Stage appears twice in a row on the
        // wire: the outer element is the array, the inner one the item. The same holds for Pedido
        // below.
        pedido->SetStage(arrayOf<C::ArrayOfStage>({stage}));
        doc->SetPedido(arrayOf<C::ArrayOfPedido2>({pedido}));
        // A trailer is of the same class as the vehicle that pulls it. The vehicle owns its
        // trailers through the array, so only the vehicle is handed to the document.
        auto *reboque = new C::Veiculo3;
        reboque->SetPlaca(QStringLiteral("REB0001"));
        auto *veiculo = new C::Veiculo3;
        veiculo->SetPlaca(QStringLiteral("CAV0001"));
        veiculo->SetReboques(arrayOf<C::ArrayOfVeiculo>({reboque}));
        doc->SetVeiculo(veiculo);

        auto t = std::make_shared<CaptureTransport>();
        auto svc = Captured<C::ICargas>(t, N.Response("SalvarDocumentoTransporte", "<a:Objeto>1</a:Objeto>"));
        svc->SalvarDocumentoTransporte(doc.get());
        const QByteArray rest = N.Dc("Dominio.ObjetosDeValor.WebService.Rest"),
                         uni = N.Dc("Dominio.ObjetosDeValor.WebService.Rest.Unilever"), ov = N.Dc("Dominio.ObjetosDeValor"),
                         xsd = "http://www.w3.org/2001/XMLSchema";
        // The prefix x has to be declared in the expectation although no element uses it: Canon
        // resolves the xsi:type values through it. Undeclared, x:string would stay as it is and
        // match nothing.
        COMPARE_XML(t->Last.Body, N.Request("SalvarDocumentoTransporte",
            "<documentoTransporte xmlns:a=\"" + rest + "\" xmlns:x=\"" + xsd + "\">"
              "<a:DocumentoGlobalizado>true</a:DocumentoGlobalizado>"
              "<a:Lacres xmlns:b=\"" + N.Arrays() + "\"><b:string>L1</b:string></a:Lacres>"
              "<a:Motoristas><a:Motorista><a:Nome>João</a:Nome></a:Motorista></a:Motoristas>"
              "<a:Pedido xmlns:c=\"" + uni + "\"><c:Pedido><c:ProtocoloPedido>9</c:ProtocoloPedido><c:Stage><c:Stage>"
                "<c:Expedidor xmlns:d=\"" + ov + "\"><d:Cidades xmlns:b=\"" + N.Arrays() + "\">"
                  "<b:anyType i:type=\"x:string\">Campinas</b:anyType><b:anyType i:type=\"x:int\">3509502</b:anyType></d:Cidades>"
                  "<d:Codigo>12.5</d:Codigo></c:Expedidor>"
                "<c:NumeroStage>S1</c:NumeroStage><c:TipoPercurso>Volta</c:TipoPercurso></c:Stage></c:Stage></c:Pedido></a:Pedido>"
              "<a:Veiculo><a:Placa>CAV0001</a:Placa><a:Reboques><a:Veiculo><a:Placa>REB0001</a:Placa></a:Veiculo></a:Reboques>"
              "</a:Veiculo></documentoTransporte>"));
    }

    // Arrays of the same XML name in several namespaces: items named after their item type, in
    // the array's namespace, in index order.
    void sameArrayNames_golden()
    {
        auto docs = std::make_unique<C::CargaDocumentos2>();
        C::ArrayOfCTe2 ctes;
        // Numbered 1 to 3 in the order of appending, so the expected text also proves that items
        // keep their index order.
        for (int i = 0; i < 3; ++i) {
            auto *c = new C::CTe4;
            c->SetNumero(i + 1);
            ctes.Append(c);
        }
        // From here on the document owns the three items. The local array still points to them but
        // must not free them.
        docs->SetConhecimentos(ctes);
        docs->SetProtocoloCarga(3);
        auto t = std::make_shared<CaptureTransport>();
        auto svc = Captured<C::ICargas>(t, N.Response("EnviarCargaDocumentos", kBoolOk));
        svc->EnviarCargaDocumentos(docs.get());
        const QByteArray wsCte = N.Dc("Dominio.ObjetosDeValor.WebService.CTe");
        COMPARE_XML(t->Last.Body, N.Request("EnviarCargaDocumentos",
            "<cargaDocumentos xmlns:a=\"" + wsCarga() + "\"><a:Conhecimentos xmlns:b=\"" + wsCte + "\">"
              "<b:CTe><b:Numero>1</b:Numero></b:CTe><b:CTe><b:Numero>2</b:Numero></b:CTe><b:CTe><b:Numero>3</b:Numero></b:CTe>"
              "</a:Conhecimentos><a:ProtocoloCarga>3</a:ProtocoloCarga></cargaDocumentos>"));

        // Here the items are also called CTe on the wire, but they belong to another class and
        // namespace. Deriving the namespace from the element name alone would get one of the two
        // requests wrong.
        auto carga = std::make_unique<C::CargaIntegracao2>();
        auto *cte = new C::CTe3;
        cte->SetChave(QStringLiteral("k1"));
        carga->SetCTes(arrayOf<C::ArrayOfCTe>({cte}));
        auto *nfe = new C::NotaFiscal5;
        nfe->SetChave(QStringLiteral("n1"));
        carga->SetNotasFiscais(arrayOf<C::ArrayOfNotaFiscal2>({nfe}));
        // The proxy is reused, so the reply must be replaced before the call: the response
        // elements carry the operation's name.
        t->Reply.Body = N.Response("AdicionarCarga", "<a:Status>true</a:Status>");
        svc->AdicionarCarga(carga.get());
        // Last now holds the second request, which is why the first one had to be compared before
        // this call.
        COMPARE_XML(t->Last.Body, N.Request("AdicionarCarga",
            "<cargaIntegracao xmlns:a=\"" + wsCarga() + "\">"
              "<a:CTes xmlns:b=\"" + N.Dc("Dominio.ObjetosDeValor.Embarcador.CTe") + "\"><b:CTe><b:Chave>k1</b:Chave></b:CTe></a:CTes>"
              "<a:NotasFiscais xmlns:c=\"" + N.Dc("Dominio.ObjetosDeValor.Embarcador.NFe") + "\"><c:NotaFiscal><c:Chave>n1</c:Chave>"
              "</c:NotaFiscal></a:NotasFiscais></cargaIntegracao>"));
    }

    // A page of 500 loads with their orders, read back over HTTP within the reader's default limits.
    void loadsPage_roundTrip()
    {
        // 500 loads with 4 orders make 2000 orders on one page.
        constexpr int kLoads = 500, kOrders = 4;
        HttpStub stub;
        stub.Body = loadsPage(kLoads, kOrders);
        // Stub and proxy live in the test's own thread. The stub can answer only because the call
        // runs an event loop while it waits; a plain blocking wait would end in a timeout.
        auto svc = Served<C::ICargas>(stub);
        // Confirms that the proxy works with the default limit and has not been given a larger
        // one, since the point is that a page of this size fits within it.
        QCOMPARE(svc->Rio()->Endpoint().Limits.MaxBytes, soap::TReaderLimits().MaxBytes);
        auto r = svc->BuscarCargasPorTransportador();
        QCOMPARE(stub.Requests.size(), 1);
        // The stub stores header names in lower case, hence the spelling of the key. SOAP 1.1 puts
        // the action in quotation marks in the header, so they belong to the expected value.
        QCOMPARE(stub.Requests[0].Headers.value("soapaction"), "\"" + N.Tns + "ICargas/BuscarCargasPorTransportador\"");
        COMPARE_XML(stub.Requests[0].Body, N.Request("BuscarCargasPorTransportador", ""));
        QVERIFY(r->Status());
        QCOMPARE(r->CodigoMensagem(), 200);
        // A reference into the result, as are the load and order pointers below, so r has to stay
        // alive until the loops are done.
        const C::ArrayOfCarga &loads = r->Objeto();
        QCOMPARE(loads.Length(), kLoads);
        for (int i = 0; i < kLoads; ++i) {
            const C::Carga4 *c = loads[i];
            QCOMPARE(c->Protocolo(), i);
            QCOMPARE(c->NumeroCarga(), QStringLiteral("C%1").arg(i));
            // The page sends false here, which by value looks the same as a member that never
            // came. The Specified flag is what separates it from the delivery forecast on the next
            // line, which the page does not contain.
            QVERIFY(c->CargaDePreCarga_Specified());
            QVERIFY(!c->DataPrevisaoEntrega_Specified());
            QCOMPARE(c->Motoristas().Length(), 1);
            QCOMPARE(c->Motoristas()[0]->Nome(), QStringLiteral("José da Silva"));
            // A nil element counts as received, yet there is no object behind it. Code that reads
            // the carrier has to test the pointer, not just the flag.
            QVERIFY(c->Transportador_Specified());
            QVERIFY(!c->Transportador());
            QCOMPARE(c->Veiculo()->Tara(), i);
            QCOMPARE(c->Pedidos().Length(), kOrders);
            for (int j = 0; j < kOrders; ++j) {
                const C::Pedido7 *p = c->Pedidos()[j];
                // The same formula loadsPage() wrote: the last order of the last load gets 499 * 4
                // + 3 = 1999. A lost or doubled order would shift the numbers after it.
                QCOMPARE(p->Protocolo(), i * kOrders + j);
                // Compared as text because the trailing zero has to survive reading too.
                QCOMPARE(p->PesoBruto()->DecimalString(), QStringLiteral("12450.750"));
                QCOMPARE(p->Destinatario()->RazaoSocial(), QStringLiteral("Açougue %1-%2").arg(i).arg(j));
                QCOMPARE(p->Destinatario()->TipoPessoa(), C::TipoPessoa::Juridica);
                QVERIFY(!p->Destino_Specified());
            }
        }
    }

    // Two contracts of the XML name Carga: the summary [WebService.Carga.Resumo] and the load
    // [WebService.Carga], each read into its own class.
    void twoCargaContracts_roundTrip()
    {
        HttpStub stub;
        const QByteArray resumo = N.Dc("Dominio.ObjetosDeValor.WebService.Carga.Resumo");
        // The first document has a status and the second has none, and the invoice list is nil, so
        // one answer covers present, missing and nil members.
        stub.Body = N.Response("BuscarResumoCargaPorCodigosIntegracao",
            "<a:Objeto xmlns:b=\"" + resumo + "\"><b:NumeroCarga>C9</b:NumeroCarga><b:Pedidos><b:Pedido>"
              "<b:CTe><b:Documento><b:ChaveCTe>k1</b:ChaveCTe><b:Status>Autorizado</b:Status></b:Documento>"
              "<b:Documento><b:ChaveCTe>k2</b:ChaveCTe></b:Documento></b:CTe><b:NFSe i:nil=\"true\"/>"
              "<b:NumeroPedidoEmbarcador>P1</b:NumeroPedidoEmbarcador><b:Protocolo>31</b:Protocolo></b:Pedido></b:Pedidos>"
              "<b:Protocolo>9</b:Protocolo><b:Situacao>EmTransporte</b:Situacao></a:Objeto><a:Status>true</a:Status>");
        auto svc = Served<C::ICargas>(stub);
        auto codigos = std::make_unique<C::CodigosIntegracao2>();
        codigos->SetNumeroCarga(QStringLiteral("C9"));
        auto r = svc->BuscarResumoCargaPorCodigosIntegracao(codigos.get());
        // The result wrapper owns the summary, so this pointer is valid only while r exists.
        C::Carga3 *summary = r->Objeto();
        QVERIFY(summary);
        // ClassInfo() tells the class actually created, which proves that the namespace and not
        // just the element name decided which of the two was used.
        QCOMPARE(summary->ClassInfo(), &C::Carga3::TypeInfo);
        QCOMPARE(summary->Situacao(), QStringLiteral("EmTransporte"));
        QCOMPARE(summary->Pedidos().Length(), 1);
        QCOMPARE(summary->Pedidos()[0]->CTe().Length(), 2);
        QCOMPARE(summary->Pedidos()[0]->CTe()[1]->ChaveCTe(), QStringLiteral("k2"));
        // A nil array reads as an empty one with its flag set, so a loop over it needs no special
        // case.
        QVERIFY(summary->Pedidos()[0]->NFSe_Specified());
        QCOMPARE(summary->Pedidos()[0]->NFSe().Length(), 0);
        COMPARE_XML(stub.Requests[0].Body, N.Request("BuscarResumoCargaPorCodigosIntegracao",
            "<codigosIntegracao xmlns:a=\"" + wsCarga() + "\"><a:NumeroCarga>C9</a:NumeroCarga></codigosIntegracao>"));

        // The stub takes Body when it answers, so changing it between calls is enough to give the
        // next operation its own response; the proxy stays the same.
        stub.Body = N.Response("BuscarCargaPorTransportador",
                               "<a:Objeto xmlns:b=\"" + wsCarga() + "\"><b:NumeroCarga>C9</b:NumeroCarga><b:Protocolo>9</b:Protocolo>"
                               "</a:Objeto><a:Status>true</a:Status>");
        auto load = svc->BuscarCargaPorTransportador(9);
        QVERIFY(load->Objeto());
        QCOMPARE(load->Objeto()->ClassInfo(), &C::Carga4::TypeInfo);
        QCOMPARE(load->Objeto()->Protocolo(), 9);
        // Requests are kept in order of arrival, so index 1 is the second call.
        COMPARE_XML(stub.Requests[1].Body, N.Request("BuscarCargaPorTransportador", "<protocoloCarga>9</protocoloCarga>"));
    }

    // Payloads of other shapes: an enumeration (never nil), a page of integers, an array of text,
    // a load cancellation with its enumeration member.
    void otherPayloads_roundTrip()
    {
        HttpStub stub;
        auto svc = Served<C::ICargas>(stub);

        stub.Body = N.Response("SolicitarCancelamentoDaCarga",
                               "<a:CodigoMensagem>200</a:CodigoMensagem><a:Objeto>AguardandoAprovacao</a:Objeto><a:Status>true</a:Status>");
        // The three arguments appear in this order in the request below, each under the name the
        // service expects.
        auto cancel = svc->SolicitarCancelamentoDaCarga(77, QStringLiteral("Cliente desistiu"), QStringLiteral("ana"));
        QCOMPARE(cancel->Objeto(), C::RetornoSolicitacaoCancelamento::AguardandoAprovacao);
        COMPARE_XML(stub.Requests.last().Body, N.Request("SolicitarCancelamentoDaCarga",
            "<protocoloIntegracaoCarga>77</protocoloIntegracaoCarga><motivoDoCancelamento>Cliente desistiu</motivoDoCancelamento>"
            "<usuarioERPSolicitouCancelamento>ana</usuarioERPSolicitouCancelamento>"));

        // The page is an object in its own right: the items sit one level deeper, in Itens, beside
        // the total number of records.
        stub.Body = N.Response("BuscarCargasAguardandoConfirmacaoCancelamento",
                               "<a:Objeto><a:Itens xmlns:b=\"" + N.Arrays() + "\"><b:int>3</b:int><b:int>-4</b:int></a:Itens>"
                               "<a:NumeroTotalDeRegistro>2</a:NumeroTotalDeRegistro></a:Objeto><a:Status>true</a:Status>");
        auto page = svc->BuscarCargasAguardandoConfirmacaoCancelamento(0, 50);
        QVERIFY(page->Objeto());
        QCOMPARE(page->Objeto()->NumeroTotalDeRegistro(), 2);
        QCOMPARE(page->Objeto()->Itens().Length(), 2);
        // A negative item shows that the integers are read as signed.
        QCOMPARE(page->Objeto()->Itens()[1], -4);

        stub.Body = N.Response("BuscarListaReciboValePedagio",
                               "<a:Objeto xmlns:b=\"" + N.Arrays() + "\"><b:string>PDF1</b:string><b:string/></a:Objeto>"
                               "<a:Status>true</a:Status>");
        auto recibos = svc->BuscarListaReciboValePedagio(5);
        QCOMPARE(recibos->Objeto().Length(), 2);
        QCOMPARE(recibos->Objeto()[0], QStringLiteral("PDF1"));
        // An empty element inside an array is an item like any other. Dropping it would shorten
        // the list and move those behind it.
        QVERIFY(recibos->Objeto()[1].isEmpty());

        stub.Body = N.Response("ConsultarDetalhesCancelamentoDaCarga",
                               "<a:Objeto xmlns:b=\"" + wsCarga() + "\"><b:DataCancelamento>16/12/2026</b:DataCancelamento>"
                               "<b:SituacaoCancelamento>Cancelada</b:SituacaoCancelamento><b:UsuarioERP i:nil=\"true\"/>"
                               "</a:Objeto><a:Status>true</a:Status>");
        auto detalhes = svc->ConsultarDetalhesCancelamentoDaCarga(77);
        QVERIFY(detalhes->Objeto());
        QCOMPARE(detalhes->Objeto()->DataCancelamento(), QStringLiteral("16/12/2026"));
        QCOMPARE(detalhes->Objeto()->SituacaoCancelamento(), C::RetornoSolicitacaoCancelamento::Cancelada);
        // Text has no nil value of its own, so the flag alone shows that the user element arrived,
        // while the reason for cancelling was not in the answer at all.
        QVERIFY(detalhes->Objeto()->UsuarioERP_Specified());
        QVERIFY(!detalhes->Objeto()->MotivoCancelamento_Specified());
        // Four calls, four requests: none was repeated or left out.
        QCOMPARE(stub.Requests.size(), 4);
    }

    // A load update sent over HTTP: an array of enumeration values, a nillable enumeration
    // member, a member name as the service misspells it; then the service's fault as an exception.
    void updateLoadAndFault_roundTrip()
    {
        HttpStub stub;
        stub.Body = N.Response("AtualizarCarga", kBoolOk);
        auto svc = Served<C::ICargas>(stub);
        auto carga = std::make_unique<C::CargaIntegracao2>();
        // The items are enumeration values, so each element is named after the enumeration and
        // lies in the namespace of the enumerations, not in that of the load.
        carga->SetDiasRestricaoEntrega(C::ArrayOfDiaSemana{C::DiaSemana::Domingo, C::DiaSemana::Sabado});
        carga->SetNumeroCarga(QStringLiteral("C-1"));
        carga->SetProdutos(arrayOf<C::ArrayOfProduto>({product("PIC-01", "Picanha", "1")}));
        carga->SetRemetente(party("98765432000155", "Frigorífico Lins"));
        // Enumeration names go out literally, so this spelling and MetroCubito below are part of
        // the protocol and must not be corrected.
        carga->SetSituacaoCarga(C::SituacaoCarga::PendeciaDocumentos);
        carga->SetTipoCalculoCargaFracionada(C::TipoCalculoCargaFracionada::MetroCubito);
        auto protocolo = std::make_unique<C::Protocolos4>();
        // The wire name of this member begins in lower case, and the setter keeps that spelling.
        protocolo->SetprotocoloIntegracaoCarga(41);
        QVERIFY(svc->AtualizarCarga(carga.get(), protocolo.get())->Objeto());
        const QByteArray ps = pessoas();
        // Both parameters declare the prefix a for themselves: a declaration ends with its
        // element, so the second cannot borrow it from the first.
        COMPARE_XML(stub.Requests[0].Body, N.Request("AtualizarCarga",
            "<cargaIntegracao xmlns:a=\"" + wsCarga() + "\">"
              "<a:DiasRestricaoEntrega xmlns:b=\"" + N.Dc("Dominio.ObjetosDeValor.Embarcador.Enumeradores") + "\">"
                "<b:DiaSemana>Domingo</b:DiaSemana><b:DiaSemana>Sabado</b:DiaSemana></a:DiasRestricaoEntrega>"
              "<a:NumeroCarga>C-1</a:NumeroCarga>"
              "<a:Produtos xmlns:c=\"" + N.Dc("Dominio.ObjetosDeValor.Embarcador.Pedido") + "\"><c:Produto>"
                "<c:CodigoProduto>PIC-01</c:CodigoProduto><c:DescricaoProduto>Picanha</c:DescricaoProduto>"
                "<c:Quantidade>1</c:Quantidade></c:Produto></a:Produtos>"
              "<a:Remetente xmlns:d=\"" + ps + "\"><d:CPFCNPJ>98765432000155</d:CPFCNPJ>"
                "<d:RazaoSocial>Frigorífico Lins</d:RazaoSocial></a:Remetente>"
              "<a:SituacaoCarga>PendeciaDocumentos</a:SituacaoCarga>"
              "<a:TipoCalculoCargaFracionada>MetroCubito</a:TipoCalculoCargaFracionada></cargaIntegracao>"
            "<protocolo xmlns:a=\"" + wsCarga() + "\"><a:protocoloIntegracaoCarga>41</a:protocoloIntegracaoCarga></protocolo>"));

        // SOAP 1.1 sends faults with HTTP status 500. The client must therefore still read the
        // body of a failed response; stopping at the status would lose the service's message.
        stub.Status = 500;
        stub.Body = TmsNames::Envelope("<s:Fault><faultcode>s:Client</faultcode>"
                                       "<faultstring xml:lang=\"pt-BR\">Carga não encontrada</faultstring></s:Fault>");
        try {
            // The second parameter may be null here because only the answer matters. Reaching the
            // next line means that the fault was taken for an ordinary result.
            svc->AtualizarCarga(carga.get(), nullptr);
            QFAIL("no exception");
        } catch (const soap::ERemotableException &e) {
            // The code is returned with its prefix, exactly as it stood in the element, so callers
            // must not compare it with a bare Client.
            QCOMPARE(e.FaultCode(), QStringLiteral("s:Client"));
            QCOMPARE(e.FaultString(), QStringLiteral("Carga não encontrada"));
        }
        // One request for the update and one for the faulted call, so a fault does not lead to a
        // second attempt.
        QCOMPARE(stub.Requests.size(), 2);
    }
};

// Sets up a QCoreApplication without a window system; the sockets and timers of the stub need its
// event handling.
QTEST_GUILESS_MAIN(tst_soap_cargas_messages)
#include "tst_soap_cargas_messages.moc"
