/*
 * Keeps the module's forms under one hidden owner widget, runs forms modally and stops exceptions
 * before they reach Qt's event loop. A handler body runs at once under Guard, which sorts what it
 * raises and passes errors to HandleException. GuardLater instead stores the exception and
 * rethrows it inside Guard from a queued call, so both paths end in the same handler or warning.
 */
#include "Application.h"

#include "Exceptions.h"

#include <QDialog>
#include <QEvent>
#include <QEventLoop>

namespace {
// Ends a local event loop when the watched window is hidden or closed.
class CloseWatcher : public QObject {
public:
    explicit CloseWatcher(QEventLoop *loop) : m_loop(loop) {}
    bool eventFilter(QObject *, QEvent *e) override
    {
        // Returning false below lets the form still process the event itself.
        if (e->type() == QEvent::Hide || e->type() == QEvent::Close) m_loop->quit();
        return false;
    }
private:
    QEventLoop *m_loop;
};

TApplication::ModalHook g_modalHook;
}

TApplication::TApplication() = default;

TApplication::~TApplication() { DestroyOwnedForms(); }

QWidget *TApplication::Owner()
{
    // The QPointer turns null when the widget is destroyed, so the next call after
    // DestroyOwnedForms builds a new owner.
    if (!m_owner) {
        m_owner = new QWidget(nullptr, Qt::Window);
        m_owner->setObjectName(QStringLiteral("VelmoraApplication"));
        m_owner->setAttribute(Qt::WA_DontShowOnScreen);
    }
    return m_owner;
}

void TApplication::DestroyOwnedForms()
{
    delete m_owner.data();
    m_owner.clear();
}

void TApplication::SetModalHook(ModalHook hook) { g_modalHook = std::move(hook); }

void TApplication::ShowModal(QWidget *form)
{
    if (g_modalHook) {
        g_modalHook(form);
        return;
    }
    if (auto *dialog = qobject_cast<QDialog *>(form)) {
        dialog->exec();
        return;
    }
    QEventLoop loop;
    CloseWatcher watcher(&loop);
    // The form may be deleted while the loop runs; the guard then reads null and the clean-up
    // below is skipped.
    QPointer<QWidget> guard(form);
    form->setWindowModality(Qt::ApplicationModal);
    form->installEventFilter(&watcher);
    // A form destroyed without a hide or close event would otherwise leave the loop running.
    QObject::connect(form, &QObject::destroyed, &loop, &QEventLoop::quit);
    form->show();
    loop.exec();
    if (guard) {
        guard->removeEventFilter(&watcher);
        guard->setWindowModality(Qt::NonModal);
    }
}

bool TApplication::Guard(QObject *sender, const std::function<void()> &body)
{
    try {
        body();
        return true;
    } catch (const EAbort &) {
        return false;
    } catch (const Exception &e) {
        HandleException(sender, e);
    } catch (const std::exception &e) {
        // Rewrapped as Exception because the handler takes only that type; the text survives, the
        // original type does not.
        HandleException(sender, Exception(QString::fromLocal8Bit(e.what())));
    }
    return false;
}

void TApplication::HandleException(QObject *sender, const Exception &e)
{
    if (m_onException) {
        // The handler itself must never let an exception escape into Qt's event loop.
        try {
            m_onException(sender, e);
        } catch (const std::exception &inner) {
            qWarning("Velmora: exception handler failed: %s", inner.what());
        }
        return;
    }
    qWarning("Velmora: unhandled exception: %s", qUtf8Printable(e.Message()));
}

bool TApplication::GuardLater(QObject *sender, const std::function<void()> &body)
{
    QString message;
    std::exception_ptr error;
    try {
        body();
        return true;
    } catch (const EAbort &) {
        return false;
    } catch (const std::exception &e) {
        message = QString::fromLocal8Bit(e.what());
        error = std::current_exception();
    }
    // Ten cells failing in one paint with the same text queue one call: the first adds the text,
    // the other nine return here.
    if (m_waiting.contains(message)) return false;
    m_waiting << message;
    // The exception itself travels, so the handler sees its type (a database error...).
    QMetaObject::invokeMethod(
        this,
        [this, from = QPointer<QObject>(sender), error, message] {
            // Taken off the list before the handler runs, so the same failure raised while it is
            // busy is queued again.
            m_waiting.removeOne(message);
            // A sender destroyed in the meantime arrives as null.
            Guard(from.data(), [&] { std::rethrow_exception(error); });
        },
        Qt::QueuedConnection);
    return false;
}

TApplication *Application()
{
    static TApplication *instance = new TApplication;   // lives until the library unloads
    return instance;
}
