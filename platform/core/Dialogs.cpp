#include "Dialogs.h"

#include <QApplication>
#include <QFontMetrics>
#include <QScreen>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace {
MessageBoxHook g_hook;
// What a window frame puts beside its title: the window icon and the close, maximise and
// minimise buttons, with their margins.
constexpr int kTitleBarFurniture = 160;

// A message box sizes itself by its text, allowing its caption little room, so a short text
// under a long caption (".:: Processo Concluído ::.") gets its title cut by the window frame.
// This one is wide enough for the caption in the frame's usually bold face beside the frame's
// icon and buttons (within the screen).
class TitledMessageBox : public QMessageBox {
protected:
    // The box sizes itself when shown and again whenever its layout, font or style changes: each
    // time it is widened again.
    void showEvent(QShowEvent *event) override
    {
        QMessageBox::showEvent(event);
        widen();
    }
    bool event(QEvent *event) override
    {
        const bool handled = QMessageBox::event(event);
        switch (event->type()) {
        case QEvent::LayoutRequest:
        case QEvent::Resize:
        case QEvent::FontChange:
        case QEvent::StyleChange:
            widen();
            break;
        default:
            break;
        }
        return handled;
    }

private:
    void widen()
    {
        if (!isVisible()) return;
        QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
        titleFont.setBold(true);
        int wanted = QFontMetrics(titleFont).horizontalAdvance(windowTitle()) + kTitleBarFurniture;
        if (const QScreen *s = screen()) wanted = qMin(wanted, s->availableGeometry().width());
        if (width() < wanted) setFixedSize(wanted, height());
    }
};
}

QString MessageDlgTitle(TMsgDlgType type)
{
    switch (type) {
    case TMsgDlgType::Warning: return QCoreApplication::translate("MessageDlg", "Aviso");
    case TMsgDlgType::Error: return QCoreApplication::translate("MessageDlg", "Erro");
    case TMsgDlgType::Information: return QCoreApplication::translate("MessageDlg", "Informação");
    case TMsgDlgType::Confirmation: return QCoreApplication::translate("MessageDlg", "Confirmação");
    }
    return QString();
}

void SetMessageBoxHook(MessageBoxHook hook) { g_hook = std::move(hook); }

int MessageDlg(const QString &text, TMsgDlgType type, unsigned buttons, const QString &caption)
{
    if (g_hook)
        return g_hook({text, type, buttons, caption});

    // The box has no owner (an owner could be destroyed under its loop): the window the user was
    // in gets the keyboard back by hand once it closes.
    const QPointer<QWidget> before = QApplication::activeWindow();
    TitledMessageBox box;
    switch (type) {
    case TMsgDlgType::Warning: box.setIcon(QMessageBox::Warning); break;
    case TMsgDlgType::Error: box.setIcon(QMessageBox::Critical); break;
    case TMsgDlgType::Information: box.setIcon(QMessageBox::Information); break;
    case TMsgDlgType::Confirmation: box.setIcon(QMessageBox::Question); break;
    }
    box.setWindowTitle(MessageDlgTitle(type));
    if (!caption.isEmpty()) box.setWindowTitle(caption);
    box.setText(text);

    struct { unsigned flag; QMessageBox::StandardButton std; int result; } map[] = {
        {mbYes, QMessageBox::Yes, mrYes}, {mbNo, QMessageBox::No, mrNo},
        {mbOK, QMessageBox::Ok, mrOk}, {mbCancel, QMessageBox::Cancel, mrCancel}};
    QMessageBox::StandardButtons std;
    for (const auto &m : map)
        if (buttons & m.flag) std |= m.std;
    box.setStandardButtons(std ? std : QMessageBox::Ok);
    const int pressed = box.exec();
    if (before && before->isVisible()) before->activateWindow();
    for (const auto &m : map)
        if (pressed == m.std) return m.result;
    return mrCancel;
}

TWaitCursor::TWaitCursor() : m_shown(qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr)
{
    if (m_shown) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}
TWaitCursor::~TWaitCursor()
{
    if (m_shown) QGuiApplication::restoreOverrideCursor();
}
