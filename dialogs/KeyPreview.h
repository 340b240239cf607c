#pragma once
// Keyboard rules shared by the simple forms and the report filter forms.
#include <QEvent>
#include <QKeyEvent>
#include <QWidget>
#include <functional>

// Enter: true when the focus should move on to the next control. In a data grid Enter steps
// to the next column (back to the first after the last) and the grid still gets the key;
// a memo keeps its Enter for a new line.
bool EnterMovesToNextControl(QWidget *form, const QKeyEvent *key);

// Key preview: a key press meant for a control of `form` reaches `handler` first (under the
// exception guard); true when the handler swallowed it.
bool PreviewKeyPress(QWidget *form, QObject *watched, QEvent *event, const std::function<bool(QKeyEvent *)> &handler);
