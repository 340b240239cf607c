/*
 * Filters key presses for forms: PreviewKeyPress() offers a key to the form's handler and reports
 * whether it was swallowed, while EnterMovesToNextControl() tells whether Enter should move the
 * focus, stepping the column itself in a data grid.
 */
#include "KeyPreview.h"

#include "dialogs/DBGrid.h"
#include "platform/core/Application.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTextEdit>

bool EnterMovesToNextControl(QWidget *form, const QKeyEvent *key)
{
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
    QWidget *focused = QApplication::focusWidget();
    if (!focused || !form->isAncestorOf(focused)) return false;
    if (auto *grid = qobject_cast<TDBGrid *>(focused)) {
        const int columns = grid->model() ? grid->model()->columnCount() : 0;
        // With four columns, index 1 goes to 2 and index 3 wraps to 0.
        if (columns > 0) grid->SetSelectedIndex(grid->SelectedIndex() >= columns - 1 ? 0 : grid->SelectedIndex() + 1);
        return false;
    }
    return !qobject_cast<QPlainTextEdit *>(focused) && !qobject_cast<QTextEdit *>(focused);
}

bool PreviewKeyPress(QWidget *form, QObject *watched, QEvent *event, const std::function<bool(QKeyEvent *)> &handler)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
    auto *w = static_cast<QWidget *>(watched);
    // An ignored key travels on to the parent widgets, which may be watched too; taking it at the
    // focused widget alone keeps the handler from running again for the same press.
    if (w != QApplication::focusWidget() || !form->isAncestorOf(w) || w->window() != form) return false;
    bool swallowed = false;
    Application()->Guard(form, [&] { swallowed = handler(static_cast<QKeyEvent *>(event)); });
    return swallowed;
}
