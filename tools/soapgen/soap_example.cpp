// soap-example: calls a service through the runtime and shows the exchanged messages
// (passwords masked). An illustration for consuming code; the module itself calls nothing.
//   soap-example cep <endpoint URL> <CEP>          (hash from VELMORA_CEP_HASH)
//   soap-example ravex-auth <endpoint URL> <login>  (password from VELMORA_RAVEX_SENHA)
#include "WSIntegracaoRavex.h"
#include "WS_CEP.h"
#include "services/Registration.h"
#include <QCoreApplication>
#include <cstdio>

namespace {

// Goes to stderr, which keeps stdout for the results alone. The message is printed exactly as
// received, so any masking must happen before the entry gets here.
void showLog(const soap::TLogEntry &e)
{
    std::fprintf(stderr, "--- %s %s.%s %s\n%s\n", e.Direction == soap::LogDirection::Request ? "request" : "response",
                 qPrintable(e.Interface), qPrintable(e.Operation), qPrintable(e.URL), e.Message.constData());
}

// Timeouts and the log callback are set before the proxy is handed out, so they already apply to
// the caller's first operation. The caller owns the proxy.
template <class I>
std::unique_ptr<I> proxyFor(const QString &url)
{
    auto p = soap::GetProxy<I>(url);
    p->Rio()->SetTimeouts(30000, 15000);
    p->Rio()->SetMessageLog(&showLog);
    return p;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    // Must stay ahead of the proxyFor calls, so that the bindings are registered by the time a
    // proxy is requested.
    services::RegisterBindings();
    try {
        // The count includes the program name: 4 means the mode plus two arguments. A wrong count
        // or unknown mode falls through both branches to the usage text and exit code 2.
        if (a.size() == 4 && a[1] == QLatin1String("cep")) {
            auto svc = proxyFor<WS_CEP::ISDMCep>(a[2]);
            // An unset variable yields an empty string here and the call is still made. An empty
            // result list prints nothing and exits with 0.
            const auto list = svc->ConsultaCep(qEnvironmentVariable("VELMORA_CEP_HASH"), a[3], QString());
            for (int i = 0; i < list.Length(); ++i)
                std::printf("%s  %s, %s - %s/%s (%s)\n", qPrintable(list[i]->cep()), qPrintable(list[i]->endereco()),
                            qPrintable(list[i]->bairro()), qPrintable(list[i]->nome_munic()), qPrintable(list[i]->uf()),
                            qPrintable(list[i]->cod_munic()));
            return 0;
        }
        if (a.size() == 4 && a[1] == QLatin1String("ravex-auth")) {
            auto svc = proxyFor<WSIntegracaoRavex::SiviraFullWebServiceSoap>(a[2]);
            const auto r = svc->Autenticar(a[3], qEnvironmentVariable("VELMORA_RAVEX_SENHA"));
            // Exit code 0 means that the call completed; the returned Id is printed but not
            // tested, so a script has to read it from the output.
            std::printf("%d %s\n", r->Id(), qPrintable(r->Mensagem()));
            return 0;
        }
    } catch (const soap::ERemotableException &e) {
        std::fprintf(stderr, "fault %s: %s\n", qPrintable(e.FaultCode()), qPrintable(e.FaultString()));
        return 1;
    } catch (const Exception &e) {
        std::fprintf(stderr, "error: %s\n", qPrintable(e.Message()));
        return 1;
    }
    std::fprintf(stderr, "usage: soap-example cep <endpoint URL> <CEP>\n"
                         "       soap-example ravex-auth <endpoint URL> <login>\n");
    return 2;
}
