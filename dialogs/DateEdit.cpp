/*
 * Keeps a date as masked text: the text is the only store of the value, so Date() parses it on
 * demand and SetDate() writes it. Every text change runs flagInvalid(), which colours the text by
 * that same parse. The drop-down is a popup owned by the box, and its choice comes back through
 * SetDate(), so picked and typed dates take one path.
 */
#include "dialogs/DateEdit.h"

#include "platform/core/Application.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QKeyEvent>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const char *const kFormat = "dd/MM/yyyy";
// The part after the semicolon makes '_' the blank character. Date(), IsEmpty() and flagInvalid()
// look for it, so they must change with it.
const char *const kMask = "99/99/9999;_";
}

TDateEdit::TDateEdit(QWidget *parent) : QLineEdit(parent), m_button(new QToolButton(this))
{
    setInputMask(QLatin1String(kMask));
    m_button->setObjectName(QStringLiteral("DropDownButton"));
    m_button->setFocusPolicy(Qt::NoFocus);
    m_button->setCursor(Qt::ArrowCursor);
    m_button->setArrowType(Qt::DownArrow);
    m_button->setAutoRaise(true);
    ConnectGuarded(m_button, &QToolButton::clicked, this, [this] { DropDown(); });
    connect(this, &QLineEdit::textChanged, this, [this] { flagInvalid(); });
    placeButton();
}

TDateEdit::~TDateEdit() = default;

QDate TDateEdit::Date() const
{
    QString t = displayText();
    t.remove(QLatin1Char('_'));
    // A half-typed "12/0_/____" is "12/0/" by now, which does not fit the format and gives a null
    // date.
    const QDate date = QDate::fromString(t, QLatin1String(kFormat));
    // A null date compares below FirstDate(), so one test turns away impossible dates and those
    // before 1900.
    return date >= FirstDate() ? date : QDate();
}

bool TDateEdit::IsEmpty() const
{
    // displayText() keeps the blanks that text() strips; the mask has 2 + 2 + 4 = 8 digit places.
    return displayText().count(QLatin1Char('_')) == 8;
}

void TDateEdit::SetDate(const QDate &date)
{
    setText(date.isValid() ? date.toString(QLatin1String(kFormat)) : QString());
}

void TDateEdit::DropDown()
{
    if (m_calendar) return;
    auto *popup = new QFrame(this, Qt::Popup);
    popup->setObjectName(QStringLiteral("CalendarPopup"));
    // Closing deletes the popup with its calendar; the destroyed handler below clears m_calendar,
    // without which DropDown() would not open again.
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->setFrameShape(QFrame::StyledPanel);
    auto *layout = new QVBoxLayout(popup);
    layout->setContentsMargins(1, 1, 1, 1);
    m_calendar = new QCalendarWidget(popup);
    m_calendar->setObjectName(QStringLiteral("Calendar"));
    m_calendar->setGridVisible(true);
    const QDate current = Date();
    m_calendar->setSelectedDate(current.isValid() ? current : QDate::currentDate());
    layout->addWidget(m_calendar);
    // A day chosen by click or by Enter becomes the box's date.
    for (auto signal : {&QCalendarWidget::activated, &QCalendarWidget::clicked})
        ConnectGuarded(m_calendar, signal, this, [this, popup] {
            SetDate(m_calendar->selectedDate());
            popup->close();
        });
    connect(popup, &QObject::destroyed, this, [this] { m_calendar = nullptr; });
    popup->adjustSize();
    popup->move(mapToGlobal(QPoint(0, height())));
    popup->show();
    m_calendar->setFocus(Qt::PopupFocusReason);
}

void TDateEdit::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F4 || (event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier))) {
        Application()->Guard(this, [this] { DropDown(); });
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TDateEdit::mousePressEvent(QMouseEvent *event)
{
    QLineEdit::mousePressEvent(event);
    // A click into an empty box, or past its last digit, starts typing at the first place.
    if (!hasSelectedText() && (IsEmpty() || cursorPosition() >= displayText().length())) setCursorPosition(0);
}

void TDateEdit::flagInvalid()
{
    // Only a whole text is judged: a date half typed is no fault yet.
    const bool flagged = !displayText().contains(QLatin1Char('_')) && IsInvalid();
    // The property remembers the last verdict, so palette and tooltip change only when it flips.
    if (flagged == property("invalidDate").toBool()) return;
    setProperty("invalidDate", flagged);
    QPalette p = palette();
    p.setColor(QPalette::Text, flagged ? QColor(Qt::red) : QApplication::palette(this).color(QPalette::Text));
    setPalette(p);
    setToolTip(flagged ? QStringLiteral("Data inválida") : QString());
}

void TDateEdit::resizeEvent(QResizeEvent *event)
{
    QLineEdit::resizeEvent(event);
    placeButton();
}

void TDateEdit::placeButton()
{
    // At 120 x 24 the side is 20 and the button starts at x = 98; the text margin of 22 keeps
    // digits out from under it.
    const int side = qMax(0, height() - 4);
    m_button->setGeometry(width() - side - 2, 2, side, side);
    setTextMargins(0, 0, side + 2, 0);
}
