// Speed of the SOAP runtime: small messages written and read back, one large message of
// nested contracts, and the start-up registration of the bindings.
//   bench_soap [seconds per small-message run, default 2]
#include "WSIntegracaoRavex.h"
#include "WSIntegracaoSafeTrace.h"
#include "WS_CEP.h"
#include "platform/soap/Soap.h"
#include "services/Registration.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace R = WSIntegracaoRavex;

// The transport-management units' start-up routines (their headers are large and not needed here).
namespace WSCTe { void Register(); void Finalize(); }
namespace WSMDFe { void Register(); void Finalize(); }
namespace WSNFe { void Register(); void Finalize(); }
namespace WSCargas { void Register(); void Finalize(); }

namespace {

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
    v.SetObservacoes(QStringLiteral("Entregar pela doca 3 & conferir lacres <A12>"));
}

struct Stats {
    double median, best;
};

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

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const double seconds = argc > 1 ? atof(argv[1]) : 2.0;
    services::RegisterBindings();
    const soap::TInterfaceEntry *e = soap::InvRegistry().Find(&R::SiviraFullWebServiceSoap::IntfInfo);
    const soap::TMethodDesc *importar = &R::SiviraFullWebServiceSoap::IntfInfo.Methods[6];  // ImportarViagem

    // 1. Small messages: ImportarViagem written, then read back as the service would.
    {
        R::Viagem v;
        fillSmallViagem(v);
        QString login = QStringLiteral("integracao"), senha = QStringLiteral("s3cr3t");
        R::Viagem *pv = &v;
        void *const args[] = {&login, &senha, &pv};
        const soap::TCall call{e, importar, args, nullptr};
        const QByteArray sample = soap::WriteRequest(call);
        long n = 0;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < seconds * 1000) {
            for (int k = 0; k < 100; ++k) {
                const QByteArray msg = soap::WriteRequest(call);
                QString l2, s2;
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
                nf->SetNumero(QString::number(100000 + i * 10 + j));
                nf->SetValor(dec("1520.33"));
                nf->SetNomeVendedor(QStringLiteral("Vendedor %1").arg(j));
                R::ArrayOfItem itens;
                for (int k = 0; k < 10; ++k) {
                    auto *it = new R::Item;
                    it->SetSequencia(quint8(k + 1));
                    it->SetCodigo(QStringLiteral("P%1").arg(k));
                    it->SetDescricao(QStringLiteral("Picanha bovina resfriada"));
                    it->SetQuantidade(dec("12.5"));
                    it->SetValorUnitario(dec("59.90"));
                    itens.Append(it);
                    ++contracts;
                }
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
        const Stats w = timeIt(30, [&] { big = soap::WriteRequest(call); });
        const Stats r = timeIt(30, [&] {
            QString l2, s2;
            R::Viagem *v2 = nullptr;
            void *const back[] = {&l2, &s2, &v2};
            soap::ReadRequest(big, {e, importar, back, nullptr});
            delete v2;
        });
        std::printf("message of %d nested contracts (%d bytes): written in %.2f ms (best %.2f), read in %.2f ms (best %.2f) "
                    "(targets <= 10 ms each)\n", contracts, int(big.size()), w.median, w.best, r.median, r.best);
    }

    // 3. Start-up registration of the bindings (repeated after undoing the start-up counters;
    //    each repetition adds its registrations to the registries again, as a second load would).
    {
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
        const Stats all = timeIt(20, [] {
            for (void (*f)() : {&WSIntegracaoRavex::Finalize, &WSIntegracaoSafeTrace::Finalize, &WS_CEP::Finalize, &WSCTe::Finalize,
                                &WSMDFe::Finalize, &WSNFe::Finalize, &WSCargas::Finalize})
                f();
            for (void (*f)() : {&WSIntegracaoRavex::Register, &WSIntegracaoSafeTrace::Register, &WS_CEP::Register, &WSCTe::Register,
                                &WSMDFe::Register, &WSNFe::Register, &WSCargas::Register})
                f();
        });
        std::printf("start-up registration of all seven bindings: %.3f ms (best %.3f) (target <= 5 ms); "
                    "the three small ones are %.1f%% of it\n", all.median, all.best, 100.0 * small.median / all.median);
    }
    return 0;
}
