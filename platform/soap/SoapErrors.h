#pragma once
// Failures of the SOAP runtime. All derive from the module's Exception.
#include "platform/core/Exceptions.h"

namespace soap {

// Any failure of the runtime: a message that cannot be written or read, a bad value.
class ESOAPError : public Exception {
public:
    using Exception::Exception;
};

// The transport failed: connection refused, HTTP error without a fault, size limit.
class ESOAPHTTPException : public ESOAPError {
public:
    ESOAPHTTPException(const QString &message, int statusCode = 0)
        : ESOAPError(message), m_status(statusCode) {}
    int StatusCode() const { return m_status; }
private:
    int m_status;
};

// The total or the inactivity time-out of a call ran out.
class ESOAPTimeout : public ESOAPHTTPException {
public:
    using ESOAPHTTPException::ESOAPHTTPException;
};

// A SOAP Fault returned by the service.
class ERemotableException : public ESOAPError {
public:
    ERemotableException(const QString &faultCode, const QString &faultString,
                        const QString &faultActor = QString(), const QString &faultDetail = QString())
        : ESOAPError(faultString), m_code(faultCode), m_actor(faultActor), m_detail(faultDetail) {}
    const QString &FaultCode() const { return m_code; }
    const QString &FaultString() const { return Message(); }
    const QString &FaultActor() const { return m_actor; }
    const QString &FaultDetail() const { return m_detail; }
private:
    QString m_code, m_actor, m_detail;
};

} // namespace soap
