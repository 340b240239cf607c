// Speed of the SOAP runtime: small messages written and read back, one large message of
// nested contracts, a page of 500 loads with their orders, and the start-up registration of the
// bindings. Reading is set beside its anchor, measured in the same run: a bare pass of Qt's XML
// reader over the same bytes that copies every name and text (what any reader has to do).
//   bench_soap [seconds per small-message run, default 2]
#include "WSCargas.h"
#include "WSIntegracaoRavex.h"
#include "WSIntegracaoSafeTrace.h"
#include "WS_CEP.h"
#include "platform/soap/Soap.h"
#include "services/Registration.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QXmlStreamReader>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace R = WSIntegracaoRavex;

// The other transport-management units' start-up routines (their headers are large and not needed here).
namespace WSCTe { void Register(); void Finalize(); }
namespace WSMDFe { void Register(); void Finalize(); }
namespace WSNFe { void Register(); void Finalize(); }

namespace {

// Each call allocates a new value, which the callers hand straight to a setter and never delete
// themselves.
soap::TXSDateTime *dt(const char *s)
{
    auto *d = new soap::TXSDateTime;
    d->SetXSText(QString::fromLatin1(s));
    return d;
}

soap::TXSDecimal *dec(const char *s) { return new soap::TXSDecimal(QString::fromLatin1(s)); }

// About 1 KB on the wire.
void fillSmallViagem(R::Viagem &v)
{
    // The setter calls are the message's whole content here: adding or dropping one changes the
    // byte count that section 1 prints beside its rate, so old and new rates stop being
    // comparable.
    v.SetIdentificador(QStringLiteral("V-2024-000123"));
    v.SetEstimativaInicio(dt("2024-05-01T08:00:00-03:00"));
    v.SetCNPJUnidade(QStringLiteral("12345678000199"));
    v.SetDestino(QStringLiteral("Loja 77 - São Paulo"));
    v.SetPlaca(QStringLiteral("ABC1D23"));
    v.SetPeso(dec("12450.750"));
    v.SetQtdCaixas(840);
}

void fillViagem(R::Viagem &v)
{
    v.SetIdentificador(QStringLiteral("V-2024-000123"));
    v.SetEstimativaInicio(dt("2024-05-01T08:00:00-03:00"));
    v.SetEstimativaFim(dt("2024-05-01T18:00:00-03:00"));
    v.SetCNPJUnidade(QStringLiteral("12345678000199"));
    v.SetCodigoOrigem(QStringLiteral("CD01"));
    v.SetOrigem(QStringLiteral("Centro de distribuição Campinas"));
    v.SetCodigoDestino(QStringLiteral("LJ77"));
    v.SetDestino(QStringLiteral("Loja 77 - São Paulo"));
    v.SetProduto(QStringLiteral("Carnes resfriadas"));
    v.SetMotorista(QStringLiteral("José da Silva"));
    v.SetPlaca(QStringLiteral("ABC1D23"));
    v.SetFoneMotorista(QStringLiteral("+55 19 99999-0000"));
    v.SetPeso(dec("12450.750"));
    v.SetValor(dec("98765.43"));
    v.SetCubagem(dec("33.2"));
    v.SetQtdCaixas(840);
    // The & and the angle brackets cannot stand as they are in XML text, so this value makes the
    // writer escape and the reader unescape.
    v.SetObservacoes(QStringLiteral("Entregar pela doca 3 & conferir lacres <A12>"));
}

// Both figures are in milliseconds.
struct Stats {
    double median, best;
};

// Times each run on its own and sorts the results, so a slow first run or a stray pause ends up at
// the far end and hardly moves the median. For an even count the upper of the two middle values is
// taken: with 30 runs that is ms[15], the 16th fastest. runs must be at least 1, since the result
// is read from the sorted list.
template <class F>
Stats timeIt(int runs, F f)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.front()};
}

// The anchor: every element name, attribute and text of the message copied once.
void anchorPass(const QByteArray &xml)
{
    // Names are copied without their prefix, and attributes count by value only. The sum of the
    // lengths has no meaning of its own; it gives the copies a use.
    QXmlStreamReader r(xml);
    qsizetype chars = 0;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            // name() is only a view into the reader's buffer; toString() makes the copy that the
            // anchor is meant to pay for.
            chars += r.name().toString().size();
            for (const QXmlStreamAttribute &a : r.attributes())
                chars += a.value().toString().size();
        } else if (r.isCharacters()) {
            chars += r.text().toString().size();
        }
    }
    // A message that is cut short or malformed ends the loop through atEnd() as well, so the error
    // is checked here. Otherwise a partial pass would pass for a fast anchor.
    if (r.hasError() || chars == 0)
        std::abort();
}

// A page of loads as BuscarCargasPorTransportador answers it: each load with its driver,
// vehicle and four orders, each order with its consignee. Returns the number of contracts.
int fillLoadsPage(WSCargas::ArrayOfCarga &page, int loads)
{
    namespace C = WSCargas;
    // Each load adds 3 (load, driver, vehicle) and each of its four orders adds 2 (order,
    // consignee), so 11 per load and 5,500 for 500 loads. The count is kept by hand and must
    // follow any contract added below.
    int contracts = 0;
    for (int i = 0; i < loads; ++i) {
        auto *c = new C::Carga4;
        c->SetCargaDePreCarga(false);
        c->SetDataCriacaoCarga(QStringLiteral("15/12/2026 06:00:00"));
        c->SetDestino(QStringLiteral("Campinas - SP"));
        c->SetFilialOrigem(QStringLiteral("CD01"));
        auto *m = new C::Motorista6;
        m->SetCPF(QStringLiteral("12345678901"));
        m->SetCodigo(i);
        m->SetNome(QStringLiteral("José da Silva"));
        c->SetMotoristas(C::ArrayOfMotorista2{m});
        c->SetNumeroCarga(QStringLiteral("C%1").arg(i));
        c->SetOrigem(QStringLiteral("Lins - SP"));
        C::ArrayOfPedido pedidos;
        for (int j = 0; j < 4; ++j) {
            auto *p = new C::Pedido7;
            p->SetCubagemTotal(dec("33.200"));
            auto *d = new C::Pessoa2;
            d->SetCPFCNPJ(QStringLiteral("12345678000199"));
            d->SetRazaoSocial(QStringLiteral("Açougue %1-%2").arg(i).arg(j));
            d->SetTipoPessoa(C::TipoPessoa::Juridica);
            p->SetDestinatario(d);
            p->SetNumeroPedidoEmbarcador(QStringLiteral("P%1-%2").arg(i).arg(j));
            p->SetPesoBruto(dec("12450.750"));
            // Numbers the orders without gaps across the page: load 2, order 3 gives 11, and load
            // 3 starts at 12. The factor 4 has to match the loop's order count.
            p->SetProtocolo(i * 4 + j);
            pedidos.Append(p);
            contracts += 2;
        }
        c->SetPedidos(pedidos);
        c->SetProtocolo(i);
        c->SetTransportador(nullptr);
        auto *v = new C::Veiculo4;
        v->SetPlaca(QStringLiteral("ABC1D23"));
        v->SetTara(i);
        c->SetVeiculo(v);
        page.Append(c);
        contracts += 3;
    }
    return contracts;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Only section 1 uses this; the others repeat a fixed number of times. Text that is not a
    // number reads as 0, and then no message is sent and the rate printed is 0.
    const double seconds = argc > 1 ? atof(argv[1]) : 2.0;
    // Has to come before the registry lookups below, and section 4 counts on this being the one
    // round registered so far.
    services::RegisterBindings();
    const soap::TInterfaceEntry *e = soap::InvRegistry().Find(&R::SiviraFullWebServiceSoap::IntfInfo);
    // Taken by position, so it depends on the order of the Methods table. Section 3 finds its
    // method by name instead.
    const soap::TMethodDesc *importar = &R::SiviraFullWebServiceSoap::IntfInfo.Methods[6];  // ImportarViagem

    // 1. Small messages: ImportarViagem written, then read back as the service would.
    {
        R::Viagem v;
        fillSmallViagem(v);
        QString login = QStringLiteral("integracao"), senha = QStringLiteral("s3cr3t");
        R::Viagem *pv = &v;
        // Each slot is the address of a variable, in the order of the parameters. A contract
        // parameter is itself a pointer, hence &pv and not pv.
        void *const args[] = {&login, &senha, &pv};
        const soap::TCall call{e, importar, args, nullptr};
        // Written once ahead of the clock, only to report the message size.
        const QByteArray sample = soap::WriteRequest(call);
        long n = 0;
        QElapsedTimer t;
        t.start();
        // The clock is looked at once per 100 messages to keep its cost out of the figure. The
        // last batch may overrun the limit, which does no harm because the rate divides by the
        // time really taken.
        while (t.elapsed() < seconds * 1000) {
            for (int k = 0; k < 100; ++k) {
                const QByteArray msg = soap::WriteRequest(call);
                QString l2, s2;
                // Starts null and receives the contract that was read. It is deleted in every
                // round, so the rate includes freeing it.
                R::Viagem *v2 = nullptr;
                void *const back[] = {&l2, &s2, &v2};
                soap::ReadRequest(msg, {e, importar, back, nullptr});
                delete v2;
            }
            n += 100;
        }
        const double rate = n / (t.nsecsElapsed() / 1e9);
        std::printf("small messages (%d bytes) written and read back: %.0f per second (target >= 20000)\n", int(sample.size()), rate);
    }

    // 2. One message of 1,000 nested contracts: a trip, 10 deliveries, 9 invoices each, 10 items each.
    {
        R::Viagem v;
        fillViagem(v);
        // Starts at 1 for the trip itself. The printed total is 1 + 10 deliveries + 90 invoices +
        // 900 items = 1,001.
        int contracts = 1;
        R::ArrayOfEntrega entregas;
        for (int i = 0; i < 10; ++i) {
            auto *en = new R::Entrega;
            en->SetSequencia(qint16(i + 1));
            en->SetCodigo(QStringLiteral("CLI%1").arg(i));
            en->SetEstimativaInicio(dt("2024-05-01T09:00:00-03:00"));
            en->SetLatitude(dec("-22.9056"));
            en->SetLongitude(dec("-47.0608"));
            R::ArrayOfNotaFiscal nfs;
            for (int j = 0; j < 9; ++j) {
                auto *nf = new R::NotaFiscal;
                nf->SetSequencia(qint16(j + 1));
                // Gives each invoice its own number, from 100000 to 100098, as long as there are
                // at most ten invoices per delivery.
                nf->SetNumero(QString::number(100000 + i * 10 + j));
                nf->SetValor(dec("1520.33"));
                nf->SetNomeVendedor(QStringLiteral("Vendedor %1").arg(j));
                R::ArrayOfItem itens;
                for (int k = 0; k < 10; ++k) {
                    auto *it = new R::Item;
                    // The sequence is a quint8, so more than 255 items per invoice would wrap
                    // around.
                    it->SetSequencia(quint8(k + 1));
                    it->SetCodigo(QStringLiteral("P%1").arg(k));
                    it->SetDescricao(QStringLiteral("Picanha bovina resfriada"));
                    it->SetQuantidade(dec("12.5"));
                    it->SetValorUnitario(dec("59.90"));
                    itens.Append(it);
                    ++contracts;
                }
                // The tree is built from the bottom up: each list is complete before it is handed
                // to its owner.
                nf->SetItens(itens);
                nfs.Append(nf);
                ++contracts;
            }
            en->SetNotasFiscais(nfs);
            entregas.Append(en);
            ++contracts;
        }
        v.SetEntregas(entregas);
        QString login = QStringLiteral("integracao"), senha = QStringLiteral("s3cr3t");
        R::Viagem *pv = &v;
        void *const args[] = {&login, &senha, &pv};
        const soap::TCall call{e, importar, args, nullptr};
        QByteArray big;
        // Must run before the two timings below, because it leaves in big the bytes that they
        // read.
        const Stats w = timeIt(30, [&] { big = soap::WriteRequest(call); });
        // The span covers building the whole tree and deleting it again.
        const Stats r = timeIt(30, [&] {
            QString l2, s2;
            R::Viagem *v2 = nullptr;
            void *const back[] = {&l2, &s2, &v2};
            soap::ReadRequest(big, {e, importar, back, nullptr});
            delete v2;
        });
        const Stats a = timeIt(30, [&] { anchorPass(big); });
        std::printf("message of %d nested contracts (%d bytes): written in %.2f ms (best %.2f), read in %.2f ms (best %.2f) "
                    "(targets <= 10 ms each); anchor %.2f ms, read / anchor %.1f\n", contracts, int(big.size()), w.median,
                    w.best, r.median, r.best, a.median, r.median / a.median);
    }

    // 3. A page of 500 loads with their orders, read as the proxy reads the answer of
    //    BuscarCargasPorTransportador, within the reader's default limits.
    {
        namespace C = WSCargas;
        const soap::TInterfaceEntry *ce = soap::InvRegistry().Find(&C::ICargas::IntfInfo);
        // The loop below does not stop at a match, so if a name occurred twice the later entry
        // would be used.
        const soap::TMethodDesc *buscar = nullptr;
        for (int i = 0; i < C::ICargas::IntfInfo.MethodCount; ++i)
            if (qstrcmp(C::ICargas::IntfInfo.Methods[i].Name, "BuscarCargasPorTransportador") == 0)
                buscar = &C::ICargas::IntfInfo.Methods[i];
        C::RetornoOfArrayOfCargaVQbIXuKl2 answer;
        C::ArrayOfCarga page;
        // The extra 1 is the answer object around the page, which makes 5,501.
        const int contracts = fillLoadsPage(page, 500) + 1;
        answer.SetCodigoMensagem(200);
        answer.SetObjeto(page);
        answer.SetStatus(true);
        C::RetornoOfArrayOfCargaVQbIXuKl2 *pa = &answer;
        // A response carries no arguments, so that slot is null and the result slot holds the
        // address of the pointer to the answer.
        const QByteArray msg = soap::WriteResponse({ce, buscar, nullptr, &pa});
        const Stats r = timeIt(20, [&] {
            C::RetornoOfArrayOfCargaVQbIXuKl2 *back = nullptr;
            soap::ReadResponse(msg, {ce, buscar, nullptr, &back});
            // Guards the figure: a read that gave up early or dropped loads would look fast. The
            // 500 here, the count passed to fillLoadsPage and the numbers in the printed text have
            // to change together.
            if (!back || back->Objeto().Length() != 500)
                std::abort();
            delete back;
        });
        const Stats a = timeIt(20, [&] { anchorPass(msg); });
        // Scales the median to 1,000 contracts: 22 ms for 5,501 contracts would print as 4.00 ms.
        std::printf("page of 500 loads with 2000 orders: %d contracts (%d bytes) read in %.2f ms (best %.2f), "
                    "%.2f ms per 1,000 contracts (target <= 10); anchor %.2f ms, read / anchor %.1f\n", contracts,
                    int(msg.size()), r.median, r.best, r.median * 1000 / contracts, a.median, r.median / a.median);
    }

    // 4. Start-up registration of the bindings (repeated after undoing the start-up counters;
    //    each repetition adds its registrations to the registries again, as a second load would).
    {
        // Anchor: the texts of one round of registrations (the registries hold one round so far) made
        // into strings from UTF-8 and filed in a hash, with plain Qt.
        std::vector<QByteArray> texts;
        // The texts must be collected before the timings below, which add further rounds to the
        // registries and would inflate the anchor.
        const QList<soap::TXSRegistration> &xs = soap::RemClassRegistry().Entries();
        for (qsizetype i = 0; i < xs.size(); ++i)
            for (const QString *t : {&xs[i].Namespace, &xs[i].InternalName, &xs[i].ExternalName, &xs[i].Member, &xs[i].Annotation})
                texts.push_back(t->toUtf8());
        for (const soap::TInterfaceEntry &it : soap::InvRegistry().Interfaces()) {
            // Method and annotation are joined into one text, so a method costs the anchor one
            // insertion, while a class registration above costs five.
            for (qsizetype i = 0; i < it.Methods.size(); ++i)
                texts.push_back(it.Methods[i].Method.toUtf8() + it.Methods[i].Annotation.toUtf8());
            for (qsizetype i = 0; i < it.Params.size(); ++i)
                texts.push_back(it.Params[i].Method.toUtf8() + it.Params[i].Param.toUtf8() + it.Params[i].Annotation.toUtf8());
        }
        // Each timed run covers the undoing as well as the registering.
        const Stats small = timeIt(20, [] {
            WSIntegracaoRavex::Finalize();
            WSIntegracaoSafeTrace::Finalize();
            WS_CEP::Finalize();
            WSIntegracaoRavex::Register();
            WSIntegracaoSafeTrace::Register();
            WS_CEP::Register();
        });
        std::printf("start-up registration of the three small bindings: %.3f ms (best %.3f) (target <= 2 ms)\n", small.median,
                    small.best);
        // Runs after the 20 rounds above, so the registries already hold those additions when it
        // starts. All seven are undone before the first is registered again.
        const Stats all = timeIt(20, [] {
            for (void (*f)() : {&WSIntegracaoRavex::Finalize, &WSIntegracaoSafeTrace::Finalize, &WS_CEP::Finalize, &WSCTe::Finalize,
                                &WSMDFe::Finalize, &WSNFe::Finalize, &WSCargas::Finalize})
                f();
            for (void (*f)() : {&WSIntegracaoRavex::Register, &WSIntegracaoSafeTrace::Register, &WS_CEP::Register, &WSCTe::Register,
                                &WSMDFe::Register, &WSNFe::Register, &WSCargas::Register})
                f();
        });
        const Stats anchor = timeIt(20, [&] {
            // A new hash per run, so its growth is timed too. Equal texts share one entry, yet the
            // printed count is that of the texts inserted.
            QHash<QString, int> h;
            for (size_t i = 0; i < texts.size(); ++i)
                h.insert(QString::fromUtf8(texts[i]), int(i));
            if (h.isEmpty())
                std::abort();
        });
        // The share compares two separately measured medians: 0.5 ms against 4 ms prints as 12.5%.
        std::printf("start-up registration of all seven bindings: %.3f ms (best %.3f) (target <= 5 ms); "
                    "the three small ones are %.1f%% of it; anchor (%d texts into a hash) %.3f ms, registration / anchor %.1f\n",
                    all.median, all.best, 100.0 * small.median / all.median, int(texts.size()), anchor.median,
                    all.median / anchor.median);
    }
    return 0;
}
