#include "platform/soap/Rio.h"
#include <QAuthenticator>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QUrl>

namespace soap {

namespace {

class QtHttpTransport : public ITransport {
public:
    THttpResponse Execute(const THttpRequest &rq, const TEndpoint &ep) override
    {
        if (!QCoreApplication::instance())
            throw ESOAPHTTPException(QStringLiteral("HTTP calls need an application object"));
        const QUrl url(rq.URL);
        if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
            throw ESOAPHTTPException(QStringLiteral("Invalid endpoint URL '%1'").arg(rq.URL));
        if (!m_manager || m_manager->thread() != QThread::currentThread())
            m_manager = std::make_unique<QNetworkAccessManager>();

        QNetworkRequest req(url);
        req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        if (!rq.ContentType.isEmpty())
            req.setHeader(QNetworkRequest::ContentTypeHeader, rq.ContentType);
        if (rq.HasSOAPAction)
            req.setRawHeader("SOAPAction", '"' + rq.SOAPAction.toUtf8() + '"');

        QNetworkReply *raw = rq.Method == "GET" ? m_manager->get(req) : m_manager->post(req, rq.Body);
        std::unique_ptr<QNetworkReply> reply(raw);

        QEventLoop loop;
        QTimer total, idle;
        total.setSingleShot(true);
        idle.setSingleShot(true);
        enum { Running, Done, TotalTimeout, IdleTimeout, TooLarge } state = Running;
        bool authTried = false;
        QObject::connect(raw, &QNetworkReply::finished, &loop, [&] { if (state == Running) state = Done; loop.quit(); });
        QObject::connect(&total, &QTimer::timeout, &loop, [&] { state = TotalTimeout; loop.quit(); });
        QObject::connect(&idle, &QTimer::timeout, &loop, [&] { state = IdleTimeout; loop.quit(); });
        auto activity = [&] {
            if (ep.InactivityTimeoutMs > 0)
                idle.start(ep.InactivityTimeoutMs);
        };
        QObject::connect(raw, &QNetworkReply::uploadProgress, &loop, activity);
        QObject::connect(raw, &QNetworkReply::downloadProgress, &loop, [&](qint64 received, qint64) {
            activity();
            if (received > ep.Limits.MaxBytes) {
                state = TooLarge;
                loop.quit();
            }
        });
        QObject::connect(m_manager.get(), &QNetworkAccessManager::authenticationRequired, &loop,
                         [&](QNetworkReply *r, QAuthenticator *auth) {
                             // Answer one challenge; a second means the credentials were refused.
                             if (r != raw || authTried || ep.UserName.isEmpty())
                                 return;
                             authTried = true;
                             auth->setUser(ep.UserName);
                             auth->setPassword(ep.Password);
                         });
        if (ep.TimeoutMs > 0)
            total.start(ep.TimeoutMs);
        activity();
        if (!raw->isFinished())
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        else
            state = Done;

        if (state != Done) {
            QObject::disconnect(raw, nullptr, &loop, nullptr);
            raw->abort();
            if (state == TotalTimeout)
                throw ESOAPTimeout(QStringLiteral("The call to %1 did not complete within %2 ms").arg(rq.URL).arg(ep.TimeoutMs));
            if (state == IdleTimeout)
                throw ESOAPTimeout(QStringLiteral("The call to %1 received nothing for %2 ms").arg(rq.URL).arg(ep.InactivityTimeoutMs));
            throw ESOAPHTTPException(QStringLiteral("The answer from %1 exceeds the limit of %2 bytes").arg(rq.URL).arg(ep.Limits.MaxBytes));
        }

        THttpResponse resp;
        resp.StatusCode = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        resp.ContentType = raw->header(QNetworkRequest::ContentTypeHeader).toByteArray();
        if (resp.StatusCode == 0)
            throw ESOAPHTTPException(QStringLiteral("The call to %1 failed: %2").arg(rq.URL, raw->errorString()));
        resp.Body = raw->readAll();
        if (resp.Body.size() > ep.Limits.MaxBytes)
            throw ESOAPHTTPException(QStringLiteral("The answer from %1 exceeds the limit of %2 bytes").arg(rq.URL).arg(ep.Limits.MaxBytes));
        return resp;
    }

private:
    std::unique_ptr<QNetworkAccessManager> m_manager;
};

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

std::shared_ptr<ITransport> CreateHttpTransport()
{
    return std::make_shared<QtHttpTransport>();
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
