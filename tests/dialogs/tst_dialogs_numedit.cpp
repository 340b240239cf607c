// The numeric edit under a comma locale (pt_BR) and a point locale (en_US). Case tables are
// written in comma notation (',' decimal, '.' thousands); L() swaps them for a point locale.
#include "dialogs/NumEdit.h"

#include "ui_numedit_promoted.h"

#include <QApplication>
#include <QImage>
#include <QLocale>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {
// Rewrites a case written in comma notation for the locale now in force. The default locale is
// read on every call, so the same tables serve both passes of main. Under en_US "1.234,5" becomes
// "1,234.5".
QString L(QString s)
{
    if (QLocale().decimalPoint() == QLatin1String(","))
        return s;
    // Both characters are exchanged in one pass. Two whole-string replacements would merge them,
    // because the commas turned into points by the first would be caught by the second.
    for (QChar &c : s) {
        if (c == QLatin1Char(','))
            c = QLatin1Char('.');
        else if (c == QLatin1Char('.'))
            c = QLatin1Char(',');
    }
    return s;
}
}

// Every case starts from a new window with the numeric edit and a plain line edit, the plain one
// holding the focus. The cases then move focus, set text or send key strokes, and compare text,
// caret, signals and beeps. main runs the whole class once per locale.
class TestNumEdit : public QObject {
    Q_OBJECT
private:
    QWidget *window = nullptr;
    TNumEdit *edit = nullptr;
    QLineEdit *other = nullptr;
    // Counts calls of the beep hook. A case that checks it sets it back to 0 after its own set-up,
    // so that only the tested action is counted.
    int beeps = 0;

    // A widget reports focus only while its window is active, so the window is activated first.
    // The check retries while events are processed, since focus may arrive later than the call.
    void focusEdit()
    {
        window->activateWindow();
        edit->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(edit->hasFocus());
    }

private slots:
    void initTestCase()
    {
        // The hook belongs to the class and not to one edit, so installing it once serves the new
        // edit that init makes for each case. It captures this object, and main's second pass
        // installs its own.
        TNumEdit::SetBeepHook([this] { ++beeps; });
    }

    void init()
    {
        window = new QWidget;
        auto *lay = new QVBoxLayout(window);
        edit = new TNumEdit(window);
        edit->setObjectName(QStringLiteral("NumEdit1"));
        edit->setMinimumWidth(160);
        other = new QLineEdit(window);
        other->setObjectName(QStringLiteral("Other"));
        lay->addWidget(edit);
        lay->addWidget(other);
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        // The neighbour takes the focus so that a later focusEdit is a real entry, with the
        // rewriting and selecting that entry brings.
        other->setFocus();
        QTRY_VERIFY(other->hasFocus());
        beeps = 0;
    }

    void cleanup()
    {
        // The edit and its neighbour are children of the window and go with it. Their pointers are
        // valid only between init and cleanup.
        delete window;
        window = nullptr;
    }

    void parseText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("plain") << "1234,5" << 1234.5;
        // The points are dropped and the first comma starts the decimals. The second comma is
        // skipped, which leaves 123 and 45.
        QTest::newRow("thousands and second separator skipped") << "1.2.3,4,5" << 123.45;
        QTest::newRow("trailing minus ignored") << "5-" << 5.0;
        QTest::newRow("leading minus") << "-12,5" << -12.5;
        QTest::newRow("minus alone") << "-" << 0.0;
        QTest::newRow("letters") << "abc" << 0.0;
        // Letters are passed over and the digits joined: 1 and 2 give 12.
        QTest::newRow("letters and digits") << "a1b2" << 12.0;
        QTest::newRow("ends in separator") << "5," << 5.0;
        // This is the object name given in init. Skipping letters alone would give 1, so a text
        // equal to the control's own name has to be treated as no number.
        QTest::newRow("own name") << "NumEdit1" << 0.0;
    }
    void parseText()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        edit->setText(text == QLatin1String("NumEdit1") ? text : L(text));
        QCOMPARE(edit->Value(), value);
    }

    // A selLength of 0 means that selStart is the caret position. Positions count characters from
    // 0, so in "12,34" the caret after the comma is 3.
    void keys_data()
    {
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("selStart");
        QTest::addColumn<int>("selLength");
        QTest::addColumn<QString>("keys");   // '<' backspace, '^' Ctrl+A, '#' Enter, others typed
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("caret");
        QTest::addColumn<int>("expectedBeeps");

        QTest::newRow("point becomes the decimal separator") << 2 << "12" << 2 << 0 << "." << "12," << 3 << 0;
        QTest::newRow("comma becomes the decimal separator") << 2 << "12" << 2 << 0 << "," << "12," << 3 << 0;
        QTest::newRow("separator without decimals beeps") << 0 << "12" << 2 << 0 << "," << "12" << 2 << 1;
        // The caret stands between 3 and 4 with both decimals taken, so the 5 overwrites the 4
        // instead of being inserted.
        QTest::newRow("digit inside full decimals replaces") << 2 << "12,34" << 4 << 0 << "5" << "12,35" << 5 << 0;
        QTest::newRow("digit after full decimals beeps") << 2 << "12,34" << 5 << 0 << "5" << "12,34" << 5 << 1;
        QTest::newRow("backspace after full decimals") << 2 << "12,34" << 5 << 0 << "<" << "12,3" << 4 << 0;
        // The text already has its separator, so the key only moves the caret from 1 to 3, just
        // behind the comma.
        QTest::newRow("separator moves caret after it") << 2 << "12,34" << 1 << 0 << "," << "12,34" << 3 << 0;
        // A comma after the 1 would leave three decimals, "1,234". The text is cut to the two
        // allowed.
        QTest::newRow("separator cuts excess digits") << 2 << "1234" << 1 << 0 << "," << "1,23" << 2 << 0;
        QTest::newRow("separator at the end") << 2 << "1234" << 4 << 0 << "," << "1234," << 5 << 0;
        QTest::newRow("minus on positive") << 2 << "5" << 1 << 0 << "-" << "-5" << 2 << 0;
        QTest::newRow("minus on negative") << 2 << "-5" << 2 << 0 << "-" << "5" << 1 << 0;
        QTest::newRow("minus on zero") << 2 << "0,00" << 4 << 0 << "-" << "0,00" << 4 << 0;
        // The caret goes from 1 to 2 because the sign takes a place in front. It still stands
        // between the 1 and the 2.
        QTest::newRow("minus keeps caret by the digits") << 2 << "123" << 1 << 0 << "-" << "-123" << 2 << 0;
        QTest::newRow("digit before minus beeps") << 2 << "-5" << 0 << 0 << "1" << "-5" << 0 << 1;
        // With everything selected the minus replaces the text and does not toggle the sign, so
        // "-12,34" would be wrong here.
        QTest::newRow("minus replaces whole selection") << 2 << "12,34" << 0 << 5 << "-" << "-" << 1 << 0;
        QTest::newRow("minus then digits in empty box") << 2 << "" << 0 << 0 << "-5" << "-5" << 2 << 0;
        QTest::newRow("digit replaces whole selection") << 2 << "12,34" << 0 << 5 << "7" << "7" << 1 << 0;
        QTest::newRow("letter beeps") << 2 << "12" << 2 << 0 << "a" << "12" << 2 << 1;
        QTest::newRow("blank beeps") << 2 << "12" << 2 << 0 << " " << "12" << 2 << 1;
        QTest::newRow("Enter beeps") << 2 << "12" << 2 << 0 << "#" << "12" << 2 << 1;
        QTest::newRow("Ctrl+A beeps") << 2 << "12" << 1 << 0 << "^" << "12" << 1 << 1;
        // Seven keys give "1234,56". The eighth would be a third decimal with the caret at the
        // end, hence one beep.
        QTest::newRow("typing a number") << 2 << "" << 0 << 0 << "1234,567" << "1234,56" << 7 << 1;
        // The comma moves the caret from 3 back to 2, and the 7 then goes in before the 5.
        QTest::newRow("second separator never inserted") << 2 << "1,5" << 3 << 0 << ",7" << "1,75" << 3 << 0;
    }
    void keys()
    {
        QFETCH(int, decimals);
        QFETCH(QString, text);
        QFETCH(int, selStart);
        QFETCH(int, selLength);
        QFETCH(QString, keys);
        QFETCH(QString, expected);
        QFETCH(int, caret);
        QFETCH(int, expectedBeeps);

        // Decimals come first because the setter rewrites the text. Focus comes before the text
        // because entering the box rewrites it too: "12" would become "12,00" and the caret
        // positions of the table would no longer fit.
        edit->setDecimals(decimals);
        focusEdit();
        edit->setText(L(text));
        if (selLength > 0)
            edit->setSelection(selStart, selLength);
        else {
            edit->deselect();
            edit->setCursorPosition(selStart);
        }
        beeps = 0;
        for (const QChar c : L(keys)) {
            if (c == QLatin1Char('<'))
                QTest::keyClick(edit, Qt::Key_Backspace);
            else if (c == QLatin1Char('^'))
                QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
            else if (c == QLatin1Char('#'))
                QTest::keyClick(edit, Qt::Key_Return);
            else
                QTest::keyClick(edit, c.toLatin1());
        }
        QCOMPARE(edit->text(), L(expected));
        QCOMPARE(edit->cursorPosition(), caret);
        QCOMPARE(beeps, expectedBeeps);
    }

    void focusEnterRewritesFixedPoint_data()
    {
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // An empty box counts as 0, which two decimals write as "0,00".
        QTest::newRow("empty box") << 2 << "" << "0,00";
        QTest::newRow("one decimal typed") << 2 << "1234,5" << "1234,50";
        QTest::newRow("grouped text") << 2 << "1.234,5" << "1234,50";
        QTest::newRow("no decimals") << 0 << "7" << "7";
    }
    void focusEnterRewritesFixedPoint()
    {
        QFETCH(int, decimals);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        edit->setDecimals(decimals);
        edit->setText(L(text));
        // The spy has to exist before the focus moves, or the one expected signal would be missed.
        QSignalSpy entered(edit, &TNumEdit::OnEnter);
        focusEdit();
        QCOMPARE(edit->text(), L(expected));
        QCOMPARE(edit->selectedText(), L(expected));
        QCOMPARE(entered.count(), 1);
    }

    void decimalsSetterRounds()
    {
        edit->setText(L("12,56"));
        edit->setDecimals(0);
        QCOMPARE(edit->text(), QStringLiteral("13"));
        // The digits lost by rounding 12,56 to 13 do not come back. The setter works from the
        // rewritten text, so three decimals give 13,000 and not 12,560.
        edit->setDecimals(3);
        QCOMPARE(edit->text(), L("13,000"));
    }

    void valueSetter()
    {
        edit->setValue(-1234.567);
        // The text has no thousands separator even while the separator is switched on. Only
        // DisplayText groups the digits.
        QCOMPARE(edit->text(), L("-1234,57"));
        QCOMPARE(edit->DisplayText(), L("-1.234,57"));
        edit->setShowSeparator(false);
        QCOMPARE(edit->DisplayText(), L("-1234,57"));
    }

    void unfocusedShowsGroupedNumber()
    {
        focusEdit();
        // Set after the focus has arrived, since entering the box would turn it into "1234,50" and
        // hide whether leaving changes it.
        edit->setText(L("1234,5"));
        other->setFocus();
        QTRY_VERIFY(!edit->hasFocus());
        QCOMPARE(edit->text(), L("1234,5"));   // the text stays as typed
        QCOMPARE(edit->DisplayText(), L("1.234,50"));
    }

    void range_data()
    {
        QTest::addColumn<double>("minValue");
        QTest::addColumn<double>("maxValue");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("passes");
        QTest::newRow("above the range, handler") << 1.0 << 10.0 << "11" << true << false;
        QTest::newRow("above the range, beep") << 1.0 << 10.0 << "11" << false << false;
        QTest::newRow("upper bound") << 1.0 << 10.0 << "10" << true << true;
        QTest::newRow("below the range") << 1.0 << 10.0 << "0,5" << true << false;
        // Two zero bounds switch the check off, so even -99999 may leave the box.
        QTest::newRow("no range") << 0.0 << 0.0 << "-99999" << true << true;
        // With a maximum of 10 the zero minimum is a real bound, and -1 is refused.
        QTest::newRow("one bound uses zero as the other") << 0.0 << 10.0 << "-1" << true << false;
    }
    void range()
    {
        QFETCH(double, minValue);
        QFETCH(double, maxValue);
        QFETCH(QString, text);
        QFETCH(bool, connected);
        QFETCH(bool, passes);
        edit->setMinValue(minValue);
        edit->setMaxValue(maxValue);
        int outOfRange = 0;
        // A failed comparison in the handler returns before the count is raised, so a wrong sender
        // also shows as a missing call below.
        if (connected)
            connect(edit, &TNumEdit::OnOutOfRange, this, [&](TNumEdit *sender) {
                QCOMPARE(sender, edit);
                ++outOfRange;
            });
        QSignalSpy exits(edit, &TNumEdit::OnExit);
        focusEdit();
        edit->setText(L(text));
        beeps = 0;
        other->setFocus(Qt::TabFocusReason);
        // Lets events posted by the focus change run before the focus is judged.
        QCoreApplication::processEvents();
        if (passes) {
            QVERIFY(!edit->hasFocus());
            QCOMPARE(exits.count(), 1);
            QCOMPARE(outOfRange + beeps, 0);
        } else {
            // A refused value keeps the focus in the box, with no OnExit and the whole text
            // selected. The handler and the beep exclude each other: exactly one of them happens.
            QVERIFY(edit->hasFocus());
            QCOMPARE(exits.count(), 0);
            QCOMPARE(outOfRange, connected ? 1 : 0);
            QCOMPARE(beeps, connected ? 0 : 1);
            QCOMPARE(edit->selectedText(), edit->text());
            QCOMPARE(edit->text(), L(text));   // not clamped
        }
    }

    void firstClickSelectsAll()
    {
        edit->setText(L("1234,5"));
        other->setFocus();
        QTRY_VERIFY(other->hasFocus());
        QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(10, edit->height() / 2));
        QVERIFY(edit->hasFocus());
        // The click enters the box like the Tab key does: the text gains its second decimal and is
        // selected whole.
        QCOMPARE(edit->selectedText(), L("1234,50"));
        // A second click places the caret.
        QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(10, edit->height() / 2));
        QVERIFY(!edit->hasSelectedText());
    }

    void disabledPaintsGrey()
    {
        edit->setValue(8888);
        // Without focus there is no caret or selection in the pictures to be taken for dark text.
        other->setFocus();
        QTRY_VERIFY(!edit->hasFocus());
        // Finds the lowest sum of red, green and blue, from 0 for black to 765 for white. Four
        // columns on either side are left out.
        auto darkest = [](const QImage &img) {
            int best = 255 * 3;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 4; x < img.width() - 4; ++x) {
                    const QColor c = img.pixelColor(x, y);
                    best = qMin(best, c.red() + c.green() + c.blue());
                }
            return best;
        };
        const QImage enabled = edit->grab().toImage();
        edit->setEnabled(false);
        const QImage disabled = edit->grab().toImage();
        enabled.save(QStringLiteral("/tmp/shots-dialogs/numedit-enabled-%1.png").arg(QLocale().name()));
        disabled.save(QStringLiteral("/tmp/shots-dialogs/numedit-disabled-%1.png").arg(QLocale().name()));
        // Enabled text must have a nearly black pixel, under 50 per channel on average. Disabled
        // text may have none darker than about 67.
        QVERIFY(darkest(enabled) < 150);
        QVERIFY(darkest(disabled) > 200);
    }

    void boxTakesNoMoreThanItsWidth()
    {
        edit->setMinimumWidth(0);
        edit->setFixedWidth(60);
        edit->setDecimals(0);
        focusEdit();
        edit->setText(QString());
        QTest::keyClicks(edit, QStringLiteral("12345678901234567890123456789"));
        // How many of the 29 digits fit in 60 pixels depends on the font, so only limits are
        // checked: more than 3 were taken and some were refused.
        QVERIFY(edit->text().length() > 3);
        QVERIFY(edit->text().length() < 29);

        // The preview's page box: 34 pixels, bold 13-pixel font, three-digit pages fit.
        QFont f = edit->font();
        f.setPixelSize(13);
        f.setBold(true);
        edit->setFont(f);
        edit->setFixedSize(34, 24);
        edit->setAlignment(TNumEdit::taCenter);
        edit->setText(QString());
        QTest::keyClicks(edit, QStringLiteral("123"));
        QCOMPARE(edit->text(), QStringLiteral("123"));
    }

    void promotedInDesignFile()
    {
        QWidget w;
        Ui::NumEditPromoted ui;
        ui.setupUi(&w);
        auto *n = w.findChild<TNumEdit *>(QStringLiteral("NumEdit1"));
        // The search goes by type as well as name, so it finds nothing if the form made a plain
        // line edit.
        QVERIFY(n);
        QCOMPARE(n->Alignment(), TNumEdit::taCenter);
        QCOMPARE(n->Decimals(), 0);
        QCOMPARE(n->Value(), 1.0);
        QCOMPARE(n->MaxValue(), 999.0);
        // The qualified call asks the base class, which shows that the control's own Alignment
        // also reached the line edit beneath.
        QVERIFY(n->QLineEdit::alignment() & Qt::AlignHCenter);
        QCOMPARE(n->property("Decimals").toInt(), 0);
    }
};

// The default locale is set before the test object and its widgets are made. The failures of both
// passes are added, so a failure under either locale gives a non-zero exit code.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    int failures = 0;
    for (const char *name : {"pt_BR", "en_US"}) {
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
        TestNumEdit tc;
        failures += QTest::qExec(&tc, argc, argv);
    }
    return failures;
}

#include "tst_dialogs_numedit.moc"
