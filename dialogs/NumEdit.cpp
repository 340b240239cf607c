/*
 * Keeps a decimal number as the text of a line edit and filters the keys typed into it. A key
 * press is turned into one character in m_key, which passes ValidateKey, ToggleSign,
 * HandleDecimalSeparator and LimitDecimals in that order; a step that rejects or uses up the
 * character sets it to null, and what remains is checked against the width of the box before it
 * goes in. Gaining focus rewrites the text in fixed-point form, losing it runs the range check,
 * which may take the focus back, and while unfocused the box paints a formatted copy instead of
 * its text.
 */
#include "dialogs/NumEdit.h"

#include "platform/core/FormatSettings.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMetaMethod>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

namespace {
// Shared by the whole process: one hook replaces the beep of every TNumEdit, and setting an empty
// function brings the beep back.
std::function<void()> g_beepHook;

constexpr ushort kCtrlC = 3;
constexpr ushort kBackspace = 8;
constexpr ushort kCtrlV = 22;
constexpr ushort kCtrlX = 24;

QChar DecSep() { return FormatSettings::DecimalSeparator(); }

// The character a key event stands for, or null for keys that carry none (arrows, Delete…).
QChar CharOf(const QKeyEvent *e)
{
    if (e->key() == Qt::Key_Backspace)
        return QChar(kBackspace);
    // Ctrl with a letter becomes the letter's place in the alphabet, so Ctrl+V gives 22, which is
    // kCtrlV, whatever text the platform puts into the event.
    if ((e->modifiers() & Qt::ControlModifier) && e->key() >= Qt::Key_A && e->key() <= Qt::Key_Z)
        return QChar(ushort(e->key() - Qt::Key_A + 1));
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        return QChar(13);
    if (e->key() == Qt::Key_Escape)
        return QChar(27);
    const QString t = e->text();
    return t.isEmpty() ? QChar() : t.at(0);
}
}

TNumEdit::TNumEdit(QWidget *parent) : QLineEdit(parent)
{
    applyAlignment();
}

TNumEdit::~TNumEdit() = default;

void TNumEdit::SetBeepHook(std::function<void()> hook) { g_beepHook = std::move(hook); }

void TNumEdit::Beep()
{
    if (g_beepHook)
        g_beepHook();
    else
        QApplication::beep();
}

void TNumEdit::applyAlignment()
{
    Qt::Alignment a = Qt::AlignVCenter;
    switch (FAlignment) {
    case taLeftJustify: a |= Qt::AlignLeft; break;
    case taRightJustify: a |= Qt::AlignRight; break;
    case taCenter: a |= Qt::AlignHCenter; break;
    }
    QLineEdit::setAlignment(a);
}

void TNumEdit::selectAllIfFocused()
{
    if (hasFocus())
        selectAll();
}

void TNumEdit::setAlignment(TAlignment value)
{
    if (value == FAlignment)
        return;
    FAlignment = value;
    applyAlignment();
    selectAllIfFocused();
    update();
}

void TNumEdit::setDecimals(int value)
{
    // Lowering Decimals rounds the number for good, since the text is its store: 1,234 at three
    // digits becomes 1,23 at two, and going back to three gives 1,230.
    const double v = Value();
    FDecimals = qBound(0, value, 255);
    setText(FormatFixed(v));
    selectAllIfFocused();
    update();
}

void TNumEdit::setShowSeparator(bool value)
{
    if (value == FShowSeparator)
        return;
    FShowSeparator = value;
    // The stored text stays ungrouped either way, so a repaint is enough.
    update();
}

double TNumEdit::Value() const { return ParseText(text()); }

void TNumEdit::setValue(double value)
{
    setText(FormatFixed(value));
    selectAllIfFocused();
    update();
}

double TNumEdit::ParseText(const QString &text) const
{
    // A box that shows its own name (as in a form designer) holds nothing.
    if (!objectName().isEmpty() && text == objectName())
        return 0;
    const QChar sep = DecSep();
    QString acc = QStringLiteral("0");
    bool hasSep = false;
    for (const QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            acc += c;
        } else if (c == sep && !hasSep) {
            acc += QLatin1Char('.');
            hasSep = true;
        }
    }
    if (acc.endsWith(QLatin1Char('.')))
        acc.chop(1);
    double value = acc.toDouble();
    if (acc != QLatin1String("0") && text.startsWith(QLatin1Char('-')))
        value = -value;
    return value == 0 ? 0.0 : value;   // no negative zero
}

QString TNumEdit::FormatFixed(double value) const
{
    // The separator written here has to be the one DecSep returns, because ParseText skips a
    // different one: "12,50" read with a point as separator would give 1250.
    QLocale loc;
    loc.setNumberOptions(QLocale::OmitGroupSeparator);
    QString s = loc.toString(value, 'f', FDecimals);
    return s;
}

QString TNumEdit::FormatNumber(double value) const
{
    QLocale loc;
    loc.setNumberOptions(QLocale::DefaultNumberOptions);
    return loc.toString(value, 'f', FDecimals);
}

QString TNumEdit::DisplayText() const
{
    const double v = Value();
    return FShowSeparator ? FormatNumber(v) : FormatFixed(v);
}

// QLineEdit reports -1 as the selection start when nothing is selected, so the caret position
// stands in for it.
int TNumEdit::SelStart() const { return hasSelectedText() ? selectionStart() : cursorPosition(); }

int TNumEdit::SelLength() const { return hasSelectedText() ? int(selectedText().length()) : 0; }

void TNumEdit::SetCaret(int pos) { setCursorPosition(qBound(0, pos, int(text().length()))); }

void TNumEdit::RejectKey()
{
    Beep();
    m_key = QChar();
}

void TNumEdit::ValidateKey()
{
    // Either key types the separator of the locale, so the point works where the comma is the
    // separator.
    if (m_key == QLatin1Char(',') || m_key == QLatin1Char('.'))
        m_key = DecSep();
    const ushort k = m_key.unicode();
    const bool accepted = k == kCtrlC || k == kBackspace || k == kCtrlV || k == kCtrlX
        || k == ',' || k == '-' || k == '.' || (k >= '0' && k <= '9');
    if (!accepted) {
        RejectKey();
        return;
    }
    // Anything typed in front of the minus sign would end up before it.
    if (Value() < 0 && SelStart() == 0 && SelLength() == 0 && m_key != QLatin1Char('-')) {
        RejectKey();
        return;
    }
    if (m_key == DecSep() && FDecimals == 0)
        RejectKey();
}

void TNumEdit::ToggleSign()
{
    if (WholeTextSelected())
        return;   // the "-" replaces the selection (or starts an empty box)
    const int caret = SelStart();
    const int oldLen = int(text().length());
    const double v = Value();
    if (v > 0)
        setText(QLatin1Char('-') + text());
    else if (v < 0)
        setText(text().mid(1));
    // The caret moves with the text: in "12,50" with the caret at 2, adding the sign gives
    // "-12,50" and caret 3. A value of 0 keeps its text, and the key is used up all the same.
    SetCaret(caret + (int(text().length()) - oldLen));
    m_key = QChar();
}

void TNumEdit::HandleDecimalSeparator()
{
    // p is the caret position just behind the separator, or 0 when there is none. An existing
    // separator is not doubled; the caret jumps behind it.
    const int p = int(text().indexOf(DecSep())) + 1;
    if (p > 0 && !WholeTextSelected()) {
        SetCaret(p);
        m_key = QChar();
        return;
    }
    const int caret = SelStart();
    // Digits that would exceed Decimals behind the new separator are cut first: "12345" with the
    // caret at 2 and two decimals becomes "1234", and the separator then makes it "12,34".
    if (!WholeTextSelected() && caret + FDecimals < text().length()) {
        setText(text().left(caret + FDecimals));
        SetCaret(caret);
    }
}

void TNumEdit::LimitDecimals()
{
    const int p = int(text().indexOf(DecSep())) + 1;
    const int caret = SelStart();
    const int len = int(text().length());
    if (p == 0 || caret < p || len - p < FDecimals || SelLength() != 0)
        return;
    if (m_key == QChar(kBackspace))
        return;
    // With the decimals full, a digit typed inside them pushes the last one out: 7 typed in
    // "12,50" at caret 3 cuts it to "12,5" and gives "12,75". At the end of the text there is
    // nothing to push out, so the key is rejected.
    if (caret != len) {
        setText(text().left(len - 1));
        SetCaret(caret);
    } else {
        RejectKey();
    }
}

bool TNumEdit::FitsWidth(const QString &candidate) const
{
    // The box takes no more text than its width shows (it does not scroll).
    QStyleOptionFrame opt;
    initStyleOption(&opt);
    const QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &opt, this)
                        .marginsRemoved(textMargins());
    // The 4 pixels are the 2 on each side that paintEvent also keeps clear of text.
    return fontMetrics().horizontalAdvance(candidate) <= r.width() - 4;
}

void TNumEdit::keyPressEvent(QKeyEvent *event)
{
    // Esc is no character of the number: it goes on to the window, which closes as from any
    // other control.
    if (event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    m_key = CharOf(event);
    if (m_key.isNull() || isReadOnly()) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    const QChar typed = m_key;
    ValidateKey();
    if (m_key == QLatin1Char('-'))
        ToggleSign();
    if (!m_key.isNull() && m_key == DecSep())
        HandleDecimalSeparator();
    if (!m_key.isNull())
        LimitDecimals();

    // Accepted even when a step used up or rejected the key, so that it does not travel on to the
    // parent.
    event->accept();
    if (m_key.isNull())
        return;
    const ushort k = m_key.unicode();
    if (k == kCtrlC || k == kBackspace || k == kCtrlV || k == kCtrlX) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    QString candidate = text();
    candidate.replace(SelStart(), SelLength(), m_key);
    if (!FitsWidth(candidate))
        return;
    // The event still carries the character as typed, so the base class may insert it just when it
    // is unchanged; a point turned into a comma has to be inserted by hand.
    if (m_key == typed) {
        QLineEdit::keyPressEvent(event);
    } else {
        insert(QString(m_key));
    }
}

void TNumEdit::focusInEvent(QFocusEvent *event)
{
    if (m_refocusing) {
        // Coming back after a failed range check: keep the text as it stands.
        QLineEdit::focusInEvent(event);
        selectAll();
        return;
    }
    setText(FormatFixed(Value()));
    QLineEdit::focusInEvent(event);
    emit OnEnter();
    selectAll();
    // The press that gave the focus reaches mousePressEvent after this and would clear the
    // selection there, so the flag asks for it to be made again.
    m_selectOnClick = event->reason() == Qt::MouseFocusReason;
}

void TNumEdit::focusOutEvent(QFocusEvent *event)
{
    m_selectOnClick = false;
    // Switching windows or opening a popup is not leaving the control.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason) {
        QLineEdit::focusOutEvent(event);
        update();
        return;
    }
    // Out of range, CheckRange has already asked for the focus back, so the base class handling
    // and OnExit are left out: for the owner the box was not left.
    if (!CheckRange())
        return;
    update();
    QLineEdit::focusOutEvent(event);
    emit OnExit();
}

bool TNumEdit::CheckRange()
{
    // Both limits at 0 switch the check off; otherwise the limits themselves count as in range.
    if (FMinValue == 0 && FMaxValue == 0)
        return true;
    const double v = Value();
    if (FMinValue <= v && v <= FMaxValue)
        return true;
    if (isSignalConnected(QMetaMethod::fromSignal(&TNumEdit::OnOutOfRange)))
        emit OnOutOfRange(this);
    else
        Beep();
    selectAll();
    if (!hasFocus() && isVisible() && isEnabled()) {
        // Set around setFocus so that the focusInEvent it causes keeps the refused text and does
        // not emit OnEnter a second time.
        m_refocusing = true;
        setFocus(Qt::OtherFocusReason);
        m_refocusing = false;
    }
    selectAll();
    return false;
}

void TNumEdit::mousePressEvent(QMouseEvent *event)
{
    QLineEdit::mousePressEvent(event);
    // The first click into the box selects the whole number.
    if (m_selectOnClick) {
        m_selectOnClick = false;
        selectAll();
    }
}

void TNumEdit::paintEvent(QPaintEvent *event)
{
    if (hasFocus()) {
        QLineEdit::paintEvent(event);
        return;
    }
    const QString s = DisplayText();

    QPainter p(this);
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &p, this);

    QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this)
                  .marginsRemoved(textMargins());
    r.adjust(2, 0, -2, 0);
    p.setFont(font());
    p.setPen(isEnabled() ? palette().color(QPalette::Active, QPalette::Text)
                         : palette().color(QPalette::Disabled, QPalette::Text));
    p.setClipRect(r);
    p.drawText(r, int(QLineEdit::alignment()), s);
}
