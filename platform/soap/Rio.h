#pragma once
// Remote invocation: the proxy core a consumer obtains for a service interface, the HTTP
// transport over QtNetwork, and the message-log hook.
#include "platform/soap/Message.h"
#include "platform/soap/SoapErrors.h"
#include <functional>
#include <memory>

namespace soap {

// Where and how a proxy calls its service.
struct TEndpoint {
    QString URL;
    int TimeoutMs = 60000;            // whole call; 0 = none
    int InactivityTimeoutMs = 30000;  // no bytes moving; 0 = none
    QString UserName;                 // answered to an authentication challenge
    QString Password;
    TReaderLimits Limits;
};

struct THttpRequest {
    QString URL;
    QByteArray Method;  // "POST" or "GET"
    QByteArray ContentType;
    QByteArray Body;
    bool HasSOAPAction = false;
    QString SOAPAction;
};

struct THttpResponse {
    int StatusCode = 0;
    QByteArray ContentType;
    QByteArray Body;
};

class ITransport {
public:
    virtual ~ITransport() = default;
    // Throws ESOAPHTTPException / ESOAPTimeout when no HTTP answer arrives in time.
    virtual THttpResponse Execute(const THttpRequest &request, const TEndpoint &endpoint) = 0;
};

// The standard transport: QNetworkAccessManager driven by a local event loop.
std::shared_ptr<ITransport> CreateHttpTransport();

enum class LogDirection { Request, Response };

struct TLogEntry {
    LogDirection Direction;
    QString Interface;
    QString Operation;
    QString URL;         // with password fields masked
    QString SOAPAction;
    int StatusCode = 0;  // responses
    QByteArray Message;  // with password elements and fields masked
};

using TMessageLog = std::function<void(const TLogEntry &)>;

class TRio : public std::enable_shared_from_this<TRio> {
public:
    TRio();
    TEndpoint &Endpoint() { return m_endpoint; }
    const TEndpoint &Endpoint() const { return m_endpoint; }
    void SetURL(const QString &url) { m_endpoint.URL = url; }
    void SetTimeouts(int totalMs, int inactivityMs)
    {
        m_endpoint.TimeoutMs = totalMs;
        m_endpoint.InactivityTimeoutMs = inactivityMs;
    }
    void SetCredentials(const QString &user, const QString &password)
    {
        m_endpoint.UserName = user;
        m_endpoint.Password = password;
    }
    void SetTransport(std::shared_ptr<ITransport> t) { m_transport = std::move(t); }
    void SetMessageLog(TMessageLog log) { m_log = std::move(log); }
    // Element and field names whose values the log never shows.
    void SetMaskedNames(const QStringList &names) { m_masked = names; }
    const QStringList &MaskedNames() const { return m_masked; }

    // Calls operation `method` of `intf`; args/result as in TCall.
    void Invoke(const TIntfInfo *intf, int method, void *const *args, void *result);

private:
    void execute(const TIntfInfo *intf, const TCall &call, const THttpRequest &rq,
                 const std::function<void(LogDirection, const QByteArray &, int)> &log);

    TEndpoint m_endpoint;
    std::shared_ptr<ITransport> m_transport;
    TMessageLog m_log;
    QStringList m_masked;
};

// A proxy for a registered service interface, calling `url`.
IInvokable *CreateProxy(const TIntfInfo *intf, std::shared_ptr<TRio> rio);

template <class I>
std::unique_ptr<I> GetProxy(const QString &url = QString(), std::shared_ptr<TRio> rio = nullptr)
{
    if (!rio)
        rio = std::make_shared<TRio>();
    if (!url.isEmpty())
        rio->SetURL(url);
    return std::unique_ptr<I>(static_cast<I *>(CreateProxy(&I::IntfInfo, std::move(rio))));
}

} // namespace soap
