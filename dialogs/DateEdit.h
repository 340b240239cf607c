#pragma once
// Date box typed through a "99/99/9999" mask in the module's short date format, with a
// calendar drop-down (button, F4 or Alt+Down). Digits typed anywhere overwrite the place under
// the caret, as a mask edit does; emptying the text empties the date. A text that is not a
// whole, real date from 1900 on reads as no date, and a whole one of that kind is flagged in
// red with the tooltip "Data inválida" as it is typed, so an overtyped year does not pass unseen.
//
// Usable as a promoted widget in .ui files (class TDateEdit, header "dialogs/DateEdit.h",
// extends QLineEdit).
#include <QDate>
#include <QLineEdit>

class QCalendarWidget;
class QToolButton;

class TDateEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TDateEdit(QWidget *parent = nullptr);
    ~TDateEdit() override;

    // Null when the box is empty or holds no real date from 1900 on.
    QDate Date() const;
    // Nothing typed (every place of the mask blank).
    bool IsEmpty() const;
    // Something typed that is no date Date() can give: incomplete, impossible, or before 1900.
    bool IsInvalid() const { return !IsEmpty() && !Date().isValid(); }
    // The earliest date the box takes (the batch's --from/--to take the same).
    static QDate FirstDate() { return QDate(1900, 1, 1); }
    // A null date empties the box.
    void SetDate(const QDate &date);

    QToolButton *DropDownButton() const { return m_button; }
    // The calendar while it is dropped down; null otherwise.
    QCalendarWidget *Calendar() const { return m_calendar; }
    void DropDown();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeButton();
    void flagInvalid();

    QToolButton *m_button;
    QCalendarWidget *m_calendar = nullptr;
};
