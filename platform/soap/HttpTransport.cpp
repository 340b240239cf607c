// The HTTP transport over QtNetwork: QNetworkAccessManager driven by a local event loop. Built
// as a plug-in of its own, loaded by the SOAP runtime on the first call (see Rio.cpp).
#include "platform/soap/Rio.h"

#include <QAuthenticator>
#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThread>
#include <QTimer>
#include <QUrl>

namespace soap {

namespace {

// Makes an asynchronous request look synchronous: Execute() starts it, spins a local event loop
// until the reply finishes or a limit stops it, then returns the answer or throws.
class QtHttpTransport : public ITransport {
public:
    THttpResponse Execute(const THttpRequest &rq, const TEndpoint &ep) override
    {
        if (!QCoreApplication::instance())
            throw ESOAPHTTPException(QStringLiteral("HTTP calls need an application object"));
        const QUrl url(rq.URL);
        if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
            throw ESOAPHTTPException(QStringLiteral("Invalid endpoint URL '%1'").arg(rq.URL));
        // A network manager may be used only from the thread it lives in, so it is kept between
        // calls on one thread and replaced when another thread calls.
        if (!m_manager || m_manager->thread() != QThread::currentThread())
            m_manager = std::make_unique<QNetworkAccessManager>();

        QNetworkRequest req(url);
        // Redirects are not followed: a 3xx answer goes back to the caller with its status code.
        req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        if (!rq.ContentType.isEmpty())
            req.setHeader(QNetworkRequest::ContentTypeHeader, rq.ContentType);
        // The action travels in quotes, so an empty one is still sent, as a pair of quotes.
        if (rq.HasSOAPAction)
            req.setRawHeader("SOAPAction", '"' + rq.SOAPAction.toUtf8() + '"');

        QNetworkReply *raw = rq.Method == "GET" ? m_manager->get(req) : m_manager->post(req, rq.Body);
        // Frees the reply on every way out, including the throws below. Being declared before the
        // loop, it is destroyed after it.
        std::unique_ptr<QNetworkReply> reply(raw);

        QEventLoop loop;
        QTimer total, idle;
        total.setSingleShot(true);
        idle.setSingleShot(true);
        enum { Running, Done, TotalTimeout, IdleTimeout, TooLarge } state = Running;
        bool authTried = false;
        // Only a call still running becomes Done, so a timeout or size stop that came first keeps
        // its state.
        QObject::connect(raw, &QNetworkReply::finished, &loop, [&] { if (state == Running) state = Done; loop.quit(); });
        QObject::connect(&total, &QTimer::timeout, &loop, [&] { state = TotalTimeout; loop.quit(); });
        QObject::connect(&idle, &QTimer::timeout, &loop, [&] { state = IdleTimeout; loop.quit(); });
        // Each sign of progress restarts the idle timer; a limit of zero or less turns it off.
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
        // The loop is the context object: the manager outlives this call, and the connection must
        // end before the locals it captures do.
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
        // A reply that has already finished will not signal again, so waiting for it would hang.
        // User input stays queued meanwhile, so a click cannot start another call from inside this
        // one.
        if (!raw->isFinished())
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        else
            state = Done;

        if (state != Done) {
            // abort() emits finished, so the handlers are disconnected first.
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
        // Status 0 means no HTTP answer arrived. Error statuses such as 500 pass through with
        // their body, since SOAP faults travel that way.
        if (resp.StatusCode == 0)
            throw ESOAPHTTPException(QStringLiteral("The call to %1 failed: %2").arg(rq.URL, raw->errorString()));
        resp.Body = raw->readAll();
        // Checked again on the bytes read, as a reply finished before the loop ran skipped the
        // running check.
        if (resp.Body.size() > ep.Limits.MaxBytes)
            throw ESOAPHTTPException(QStringLiteral("The answer from %1 exceeds the limit of %2 bytes").arg(rq.URL).arg(ep.Limits.MaxBytes));
        return resp;
    }

private:
    std::unique_ptr<QNetworkAccessManager> m_manager;
};

} // namespace

} // namespace soap

// C linkage keeps the exported name unmangled, so it can be looked up in the loaded plug-in. The
// caller owns the new object.
extern "C" __attribute__((visibility("default"))) soap::ITransport *velmora_new_http_transport()
{
    return new soap::QtHttpTransport;
}
