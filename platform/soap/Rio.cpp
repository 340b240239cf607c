#include "platform/soap/Rio.h"
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <dlfcn.h>

namespace soap {

namespace {

QString joinUrl(const QString &base, const QString &op)
{
    QString u = base;
    if (!u.endsWith(QLatin1Char('/')))
        u += QLatin1Char('/');
    return u + op;
}

QString shortBody(const QByteArray &body)
{
    QString s = QString::fromUtf8(body.left(512)).simplified();
    if (s.size() > 200)
        s = s.left(200) + QStringLiteral("...");
    return s;
}

bool looksLikeEnvelope(const QByteArray &body)
{
    return body.contains("Envelope");
}

} // namespace

namespace {

// The HTTP transport lives in a plug-in of its own, so that QtNetwork and the libraries it
// brings (Kerberos, proxy discovery) are loaded on the first call, not with the module.
using HttpTransportFactory = ITransport *(*)();

HttpTransportFactory loadHttpTransport()
{
    QStringList tried;
    Dl_info self{};
    QStringList candidates;
    if (dladdr(reinterpret_cast<void *>(&loadHttpTransport), &self) && self.dli_fname)
        candidates << QFileInfo(QFile::decodeName(self.dli_fname)).absolutePath() + QStringLiteral("/" VELMORA_HTTP_PLUGIN_NAME);
    candidates << QStringLiteral(VELMORA_HTTP_PLUGIN);   // the build tree's, for programs linked statically
    for (const QString &path : candidates) {
        if (!QFileInfo::exists(path))
            continue;
        // Kept loaded: transports made by it may live until the process ends.
        void *handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            tried << QString::fromLocal8Bit(dlerror());
            continue;
        }
        if (auto factory = reinterpret_cast<HttpTransportFactory>(dlsym(handle, "velmora_new_http_transport")))
            return factory;
        tried << QStringLiteral("%1 has no transport").arg(path);
    }
    throw ESOAPHTTPException(QStringLiteral("The HTTP transport %1 cannot be loaded%2")
                                 .arg(QLatin1String(VELMORA_HTTP_PLUGIN_NAME),
                                      tried.isEmpty() ? QStringLiteral(": not found") : QStringLiteral(": ") + tried.join(QStringLiteral("; "))));
}

} // namespace

std::shared_ptr<ITransport> CreateHttpTransport()
{
    // A failed load throws out of the initialisation, so the next call tries again.
    static const HttpTransportFactory factory = loadHttpTransport();
    return std::shared_ptr<ITransport>(factory());
}

TRio::TRio()
    : m_masked(DefaultMaskedNames())
{
}

namespace {

// Rethrows the exception in flight, of the same class, with secrets masked in its texts:
// transports and the reader quote URLs (GET operations carry the password) and server answers.
[[noreturn]] void rethrowMasked(const QStringList &names)
{
    try {
        throw;
    } catch (const ERemotableException &e) {
        throw ERemotableException(MaskSecrets(e.FaultCode(), names), MaskSecrets(e.FaultString(), names),
                                  MaskSecrets(e.FaultActor(), names), MaskSecrets(e.FaultDetail(), names));
    } catch (const ESOAPTimeout &e) {
        throw ESOAPTimeout(MaskSecrets(e.Message(), names), e.StatusCode());
    } catch (const ESOAPHTTPException &e) {
        throw ESOAPHTTPException(MaskSecrets(e.Message(), names), e.StatusCode());
    } catch (const ESOAPError &e) {
        throw ESOAPError(MaskSecrets(e.Message(), names));
    }
}

} // namespace

void TRio::Invoke(const TIntfInfo *intf, int method, void *const *args, void *result)
{
    const TInterfaceEntry *entry = InvRegistry().Find(intf);
    if (!entry)
        throw ESOAPError(QStringLiteral("Interface %1 is not registered").arg(QLatin1String(intf->Name)));
    if (method < 0 || method >= intf->MethodCount)
        throw ESOAPError(QStringLiteral("Interface %1 has no operation %2").arg(QLatin1String(intf->Name)).arg(method));
    if (m_endpoint.URL.isEmpty())
        throw ESOAPError(QStringLiteral("No endpoint set for %1").arg(QLatin1String(intf->Name)));
    if (!m_transport)
        m_transport = CreateHttpTransport();

    TCall call;
    call.Entry = entry;
    call.Method = &intf->Methods[method];
    call.Args = args;
    call.Result = result;
    const QString op = QLatin1String(call.Method->Name);

    THttpRequest rq;
    if (intf->Transport == Binding::Soap) {
        rq.URL = m_endpoint.URL;
        rq.Method = "POST";
        const QString charset = entry->Encoding.isEmpty() ? QStringLiteral("utf-8") : entry->Encoding;
        rq.ContentType = "text/xml; charset=" + charset.toLatin1();
        rq.HasSOAPAction = true;
        rq.SOAPAction = entry->SOAPAction(op);
        rq.Body = WriteRequest(call);
    } else {
        const QByteArray form = WriteForm(call);
        if (intf->Transport == Binding::HttpGet) {
            rq.Method = "GET";
            rq.URL = joinUrl(m_endpoint.URL, op) + (form.isEmpty() ? QString() : QLatin1Char('?') + QString::fromLatin1(form));
        } else {
            rq.Method = "POST";
            rq.URL = joinUrl(m_endpoint.URL, op);
            rq.ContentType = "application/x-www-form-urlencoded";
            rq.Body = form;
        }
    }

    auto log = [&](LogDirection dir, const QByteArray &msg, int status) {
        if (!m_log)
            return;
        TLogEntry e;
        e.Direction = dir;
        e.Interface = QLatin1String(intf->Name);
        e.Operation = op;
        e.URL = MaskSecrets(rq.URL, m_masked);
        e.SOAPAction = rq.SOAPAction;
        e.StatusCode = status;
        e.Message = MaskSecrets(msg, m_masked);
        m_log(e);
    };
    log(LogDirection::Request, rq.Body, 0);
    try {
        execute(intf, call, rq, log);
    } catch (const ESOAPError &) {
        rethrowMasked(m_masked);
    }
}

void TRio::execute(const TIntfInfo *intf, const TCall &call, const THttpRequest &rq,
                   const std::function<void(LogDirection, const QByteArray &, int)> &log)
{
    const THttpResponse resp = m_transport->Execute(rq, m_endpoint);
    log(LogDirection::Response, resp.Body, resp.StatusCode);

    const bool ok = resp.StatusCode >= 200 && resp.StatusCode < 300;
    if (intf->Transport == Binding::Soap) {
        if (!ok && !looksLikeEnvelope(resp.Body))
            throw ESOAPHTTPException(QStringLiteral("HTTP %1 from %2: %3").arg(resp.StatusCode).arg(rq.URL, shortBody(resp.Body)),
                                     resp.StatusCode);
        if (!ok) {
            // A fault arrives with status 500 and raises ERemotableException here.
            RaiseFault(resp.Body, m_endpoint.Limits);
            throw ESOAPHTTPException(QStringLiteral("HTTP %1 from %2").arg(resp.StatusCode).arg(rq.URL), resp.StatusCode);
        }
        ReadResponse(resp.Body, call, m_endpoint.Limits);
    } else {
        if (!ok)
            throw ESOAPHTTPException(QStringLiteral("HTTP %1 from %2: %3").arg(resp.StatusCode).arg(rq.URL, shortBody(resp.Body)),
                                     resp.StatusCode);
        ReadPlainResponse(resp.Body, call, m_endpoint.Limits);
    }
}

IInvokable *CreateProxy(const TIntfInfo *intf, std::shared_ptr<TRio> rio)
{
    if (!InvRegistry().Find(intf))
        throw ESOAPError(QStringLiteral("Interface %1 is not registered").arg(QLatin1String(intf->Name)));
    if (!intf->CreateProxy)
        throw ESOAPError(QStringLiteral("Interface %1 has no proxy").arg(QLatin1String(intf->Name)));
    return intf->CreateProxy(std::move(rio));
}

} // namespace soap
