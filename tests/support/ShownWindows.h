#pragma once
// Screens met as a user meets them: the windows the application shows, found by name, answered
// and photographed.
//
// VELMORA_SHOTS names a folder for screenshots of what a test met (none are written without it).
#include <QApplication>
#include <QDir>
#include <QMap>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QWidget>
#include <functional>

template <typename T> T *child(QWidget *window, const char *name)
{
    T *w = window ? window->findChild<T *>(QLatin1String(name)) : nullptr;
    if (!w) qWarning("no %s in %s", name, window ? qPrintable(window->objectName()) : "(no window)");
    return w;
}

inline QWidget *visibleWindow(const QString &name)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == name && w->isVisible()) return w;
    return nullptr;
}

inline void shoot(QWidget *w, const QString &name)
{
    const QString folder = qEnvironmentVariable("VELMORA_SHOTS");
    if (folder.isEmpty() || !w) return;
    QDir().mkpath(folder);
    w->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// Watches every window the application shows. A message box is read and answered with the
// button `answer` names for its first line, or its default button, as a user pressing Enter
// would; a window named in `on` gets its turn once it is up (the modal loop that shows it is
// then running).
class Windows : public QObject {
public:
    Windows() { qApp->installEventFilter(this); }
    ~Windows() override { qApp->removeEventFilter(this); }

    QStringList boxes;
    QMap<QString, QMessageBox::StandardButton> answer;
    QMap<QString, std::function<void(QWidget *)>> on;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Show) return false;
        auto *w = qobject_cast<QWidget *>(watched);
        if (!w || !w->isWindow()) return false;
        QPointer<QWidget> window(w);
        if (auto *box = qobject_cast<QMessageBox *>(w)) {
            boxes << box->text();
            static const QRegularExpression lineBreak(QStringLiteral("[\r\n]"));
            const auto button = answer.value(box->text().section(lineBreak, 0, 0).trimmed(), QMessageBox::NoButton);
            QTimer::singleShot(0, this, [window, button] {
                auto *b = qobject_cast<QMessageBox *>(window.data());
                if (!b) return;
                if (QAbstractButton *chosen = button != QMessageBox::NoButton ? b->button(button) : b->defaultButton())
                    chosen->click();
                else
                    b->close();
            });
        } else if (on.contains(w->objectName())) {
            const auto turn = on.value(w->objectName());
            QTimer::singleShot(0, this, [window, turn] {
                if (window) turn(window);
            });
        }
        return false;
    }
};
