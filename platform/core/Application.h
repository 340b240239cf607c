#pragma once
// The module's application object: owner of the module's forms (distinct from the host's
// windows) and carrier of the application-wide exception handler.
//
// Qt cannot let exceptions cross its event loop, so every event handler of the module runs
// through Application()->Guard(sender, fn): EAbort is swallowed, any other exception goes to
// the handler installed with SetOnException (the error dialog), or to a warning when none is.
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <exception>
#include <functional>

class Exception;

class TApplication : public QObject {
    Q_OBJECT
public:
    using ExceptionHandler = std::function<void(QObject *sender, const Exception &e)>;

    TApplication();
    ~TApplication() override;

    // Hidden top-level widget that owns the module's forms; destroying it destroys them all.
    QWidget *Owner();
    void DestroyOwnedForms();

    void SetOnException(ExceptionHandler handler) { m_onException = std::move(handler); }
    void ClearOnException() { m_onException = nullptr; }
    bool HasExceptionHandler() const { return bool(m_onException); }

    // Shows a form modally and returns when it is closed (QDialog or plain top-level widget).
    static void ShowModal(QWidget *form);
    // While a hook is installed ShowModal hands the form to it instead of running a modal
    // loop (tests): the hook looks at the form, answers it or raises as its handlers could.
    using ModalHook = std::function<void(QWidget *form)>;
    static void SetModalHook(ModalHook hook);

    // Runs an event handler body; see above. Returns false when the body raised.
    bool Guard(QObject *sender, const std::function<void()> &body);
    void HandleException(QObject *sender, const Exception &e);

    // For the module's code that Qt calls in the middle of its own work, outside the guarded
    // handlers: a model's data() or fetchMore(), paint and resize events, delegates, timers,
    // queued slots. An exception does not cross Qt: it reaches the handler from the event
    // loop once Qt's work is done (a dialog opened inside a paint would re-enter it), and a
    // message already waiting is not queued again. Returns false when the body raised.
    bool GuardLater(QObject *sender, const std::function<void()> &body);

private:
    QPointer<QWidget> m_owner;
    ExceptionHandler m_onException;
    QStringList m_waiting;   // messages queued by GuardLater, not yet handled
};

// The single instance, created on first use.
TApplication *Application();

// GuardLater for code that answers Qt with a value: `fallback` when the body raised.
template <typename T, typename Body>
T GuardedValue(QObject *sender, T fallback, Body &&body)
{
    T result = std::move(fallback);
    Application()->GuardLater(sender, [&] { result = body(); });
    return result;
}

// Connects a Qt signal to a handler body that runs under the exception guard.
template <typename Sender, typename Signal, typename Body>
QMetaObject::Connection ConnectGuarded(Sender *sender, Signal signal, QObject *context, Body body)
{
    return QObject::connect(sender, signal, context, [sender, body](auto &&...) {
        Application()->Guard(sender, [&] { body(); });
    });
}
