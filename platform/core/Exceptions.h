#pragma once
// Exception types shared by the whole module. Handlers raise these; the event guard
// (Application.h) swallows EAbort and hands every other one to the installed handler.
#include <QString>
#include <stdexcept>

class Exception : public std::runtime_error {
public:
    explicit Exception(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &Message() const { return m_message; }
private:
    QString m_message;
};

// The platform's silent abort: cancels the action after a user-facing check has spoken.
class EAbort : public Exception {
public:
    EAbort() : Exception(QStringLiteral("Operation aborted")) {}
};

// Any failure reported by the database or the database layer.
class EDatabaseError : public Exception {
public:
    using Exception::Exception;
};

[[noreturn]] inline void Abort() { throw EAbort(); }
