#include "Application.h"

#include "Exceptions.h"

#include <QDebug>

TApplication::TApplication() = default;

TApplication::~TApplication() { DestroyOwnedForms(); }

QWidget *TApplication::Owner()
{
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

TApplication *Application()
{
    static TApplication *instance = new TApplication;   // lives until the library unloads
    return instance;
}
