#pragma once
// Single-line edit for decimal numbers. The text is the only store of the number: Value is
// parsed from it on every read and writing Value rewrites it. Focused, it is a plain edit in
// fixed-point form that filters keys; unfocused, it paints the formatted number itself.
// Separators follow the process-wide locale (QLocale::setDefault).
//
// Usable as a promoted widget in .ui files (class TNumEdit, header "dialogs/NumEdit.h",
// extends QLineEdit); uic sets the properties through setAlignment/setDecimals/...
#include <QLineEdit>

#include <functional>

class TNumEdit : public QLineEdit {
    Q_OBJECT
public:
    enum TAlignment { taLeftJustify, taRightJustify, taCenter };
    Q_ENUM(TAlignment)

    Q_PROPERTY(TAlignment Alignment READ Alignment WRITE setAlignment)
    Q_PROPERTY(int Decimals READ Decimals WRITE setDecimals)
    Q_PROPERTY(bool ShowSeparator READ ShowSeparator WRITE setShowSeparator)
    Q_PROPERTY(double Value READ Value WRITE setValue STORED true)
    Q_PROPERTY(double MinValue READ MinValue WRITE setMinValue)
    Q_PROPERTY(double MaxValue READ MaxValue WRITE setMaxValue)

    explicit TNumEdit(QWidget *parent = nullptr);
    ~TNumEdit() override;

    TAlignment Alignment() const { return FAlignment; }
    void setAlignment(TAlignment value);
    using QLineEdit::setAlignment;
    int Decimals() const { return FDecimals; }
    void setDecimals(int value);
    bool ShowSeparator() const { return FShowSeparator; }
    void setShowSeparator(bool value);
    double Value() const;
    void setValue(double value);
    double MinValue() const { return FMinValue; }
    void setMinValue(double value) { FMinValue = value; }
    double MaxValue() const { return FMaxValue; }
    void setMaxValue(double value) { FMaxValue = value; }

    // Text to number: digits and the first decimal separator count, everything else is
    // skipped; a leading "-" negates.
    double ParseText(const QString &text) const;
    // Fixed-point text (no grouping) and the grouped number form, with Decimals digits.
    QString FormatFixed(double value) const;
    QString FormatNumber(double value) const;
    // What the box shows while it has no focus.
    QString DisplayText() const;

    // Runs the range check as leaving the box does; false when the value is out of range.
    bool CheckRange();

    // The default beep; tests count beeps through the hook instead of hearing them.
    static void SetBeepHook(std::function<void()> hook);

signals:
    // Raised when the range check fails; without a connection the control beeps instead.
    void OnOutOfRange(TNumEdit *Sender);
    // Focus enter / exit after the control's own handling (exit only when in range).
    void OnEnter();
    void OnExit();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    static void Beep();
    void RejectKey();
    int SelStart() const;
    int SelLength() const;
    void SetCaret(int pos);
    bool WholeTextSelected() const { return SelLength() == text().length(); }
    void ValidateKey();
    void ToggleSign();
    void HandleDecimalSeparator();
    void LimitDecimals();
    bool FitsWidth(const QString &candidate) const;
    void applyAlignment();
    void selectAllIfFocused();

    TAlignment FAlignment = taRightJustify;
    int FDecimals = 2;
    double FMaxValue = 0;
    double FMinValue = 0;
    bool FShowSeparator = true;
    bool m_selectOnClick = false;
    bool m_refocusing = false;
    // The character of the key being processed, carried through the key steps; null once a
    // step has consumed or rejected it.
    QChar m_key;
};
