/*
 * Puts off a widget's decoration until its first polish event. WhenFirstPolished() hands the work
 * to the application object's GuardLater() at once for a polished widget; otherwise a
 * FirstPolishWatch, owned by the widget, waits for the event and does so.
 */
#include "platform/core/FirstPolish.h"

#include "platform/core/Application.h"

#include <QEvent>
#include <QWidget>

namespace {

// Watches its parent for the polish event, runs the decoration once and goes.
class FirstPolishWatch : public QObject {
public:
    FirstPolishWatch(QWidget *widget, std::function<void()> decorate)
        : QObject(widget), m_widget(widget), m_decorate(std::move(decorate))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_widget && event->type() == QEvent::Polish && m_decorate) {
            m_widget->removeEventFilter(this);
            // The callback is moved out and m_decorate emptied before anything else happens, so a
            // second polish event arriving before deleteLater() takes effect finds nothing to run.
            const std::function<void()> decorate = std::move(m_decorate);
            m_decorate = nullptr;
            deleteLater();
            Application()->GuardLater(m_widget, decorate);
        }
        return false;
    }

private:
    QWidget *m_widget;
    std::function<void()> m_decorate;
};

} // namespace

void WhenFirstPolished(QWidget *widget, std::function<void()> decorate)
{
    if (widget->testAttribute(Qt::WA_WState_Polished)) {
        Application()->GuardLater(widget, decorate);
        return;
    }
    new FirstPolishWatch(widget, std::move(decorate));
}
