/*
 * Checks how DisplayFormat turns a format and a number into printed text, a rounded figure, a
 * spreadsheet number code and an upper bound on width. Expected texts use Brazilian separators, so
 * the default locale set before the first test is state that the formatting tests share. One table
 * of rows serves both the direct formatting test and the one that goes through the figure.
 */
#include "platform/core/Exceptions.h"
#include "platform/report/DisplayFormat.h"

#include <QLocale>
#include <QtTest>

class TestReportFormat : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this once, ahead of the other slots; without it the expected "1.234,500" would
    // depend on the machine's locale.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }

    // These rows also feed figureIsWhatPrints, which requires printsNumber, so a row whose format
    // prints only words cannot go here.
    void formatFloat_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("qty") << "#,0.000;-#,0.000" << 1234.5 << "1.234,500";
        QTest::newRow("qty negative") << "#,0.000;-#,0.000" << -1234.5 << "-1.234,500";
        QTest::newRow("qty zero") << "#,0.000;-#,0.000" << 0.0 << "0,000";
        QTest::newRow("value") << "#,0.00;-#,0.00" << 1234567.891 << "1.234.567,89";
        QTest::newRow("value small") << "#,0.00;-#,0.00" << 0.5 << "0,50";
        // The sign is judged after rounding: -0.001 becomes 0.00 at two places and must not print
        // as "-0,00".
        QTest::newRow("tiny negative rounds to zero") << "#,0.00;-#,0.00" << -0.001 << "0,00";
        QTest::newRow("rate half up") << "#,##0.00" << 12.345 << "12,35";
        QTest::newRow("rate grouped") << "#,##0.00" << 1234.5 << "1.234,50";
        QTest::newRow("rate negative no section") << "#,##0.00" << -2.5 << "-2,50";
        QTest::newRow("count with text") << "Total:,0" << 1234.0 << "Total:1.234";
        QTest::newRow("plain") << "0" << 7.6 << "8";
        // Rounding goes by way of the ninth place: 435299.81499999965 becomes 435299.815000000
        // there, and the half then rounds up to ,82. Rounding straight to two places would give
        // ,81.
        QTest::newRow("binary noise below the ninth place") << "#,0.00;-#,0.00" << 435299.81499999965 << "435.299,82";
        QTest::newRow("half cent") << "#,0.00;-#,0.00" << 435299.815 << "435.299,82";
        // -70.625 is exact in binary, so this is a true tie, and it goes away from zero to -70,63.
        QTest::newRow("negative half away") << "#,0.00;-#,0.00" << -70.625 << "-70,63";
        QTest::newRow("more places than a figure carries") << "0.000000000000" << 1.5 << "1,500000000000";
        QTest::newRow("fifty forced digits") << QString("#,") + QString(50, '0') << 12.0
                                             << QString("00.") + "000.000.000.000.000.000.000.000.000.000.000.000.000.000.000.012";
    }
    void formatFloat()
    {
        QFETCH(QString, format);
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(DisplayFormat::FormatFloat(format, value), text);
    }

    // The number a figure stands for prints as that figure, in the places of its format: a
    // spreadsheet cell holding it shows the page's digits.
    void figureIsWhatPrints_data() { formatFloat_data(); }
    void figureIsWhatPrints()
    {
        QFETCH(QString, format);
        QFETCH(double, value);
        QFETCH(QString, text);
        // The figure comes back already rounded, so formatting it again must change nothing. The
        // cap below matters when a format asks for more decimals than TDecimal::Places.
        const DisplayFormat::TFigure f = DisplayFormat::FigureOfFloat(format, value);
        QVERIFY(f.printsNumber);
        QCOMPARE(DisplayFormat::FormatDecimal(format, f.value), text);
        QVERIFY(f.value == f.value.Rounded(std::min(f.decimals, int(TDecimal::Places))));
    }

    // Codes keep ',' for grouping and '.' for decimals even under the Brazilian locale; the
    // negative section and literal text such as "Total:" are left out.
    void spreadsheetFormat_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("code");
        QTest::newRow("quantity") << "#,0.000;-#,0.000" << "#,##0.000";
        QTest::newRow("value") << "#,0.00;-#,0.00" << "#,##0.00";
        QTest::newRow("rate") << "#,##0.00" << "#,##0.00";
        QTest::newRow("whole, no grouping") << "0" << "0";
        QTest::newRow("optional places") << "0.0##" << "0.0##";
        QTest::newRow("grouping asked before the digits") << "Total:,0" << "#,##0";
    }
    void spreadsheetFormat()
    {
        QFETCH(QString, format);
        QFETCH(QString, code);
        QCOMPARE(DisplayFormat::SpreadsheetFormat(format), code);
    }

    // More digits than any number has: every one asked for is written; past the length a
    // report design can carry, the format is refused.
    void longFormats()
    {
        // 1234.5 rounds to 1235, padded to 50 digits: two leading ones, then sixteen groups of
        // three.
        QCOMPARE(DisplayFormat::FormatFloat("#," + QString(50, '0'), 1234.5), "00" + QString(".000").repeated(14) + ".001.235");
        QCOMPARE(DisplayFormat::FormatFloat("0;-0;" + QString(60, '0'), 0.0), QString(60, '0'));
        QVERIFY_THROWS_EXCEPTION(Exception, DisplayFormat::FormatFloat("#," + QString(300, '0'), 1.0));
    }

    // The bound a layout trusts to skip formatting a figure: no value of at most `digits`
    // integer digits prints wider, whatever the widths of the characters.
    void widthBoundHolds_data()
    {
        QTest::addColumn<QString>("format");
        for (const char *f : {"#,0.00;-#,0.00", "#,0.000;-#,0.000", "#,##0.00", "0.##", "Total:,0", "0.00;(0.00);zero",
                              "#,0000.0", "0"})
            QTest::newRow(f) << QString(f);
    }
    void widthBoundHolds()
    {
        QFETCH(QString, format);
        // Digits of different widths, as in a face without tabular figures.
        const auto width = [](const QString &t) {
            double w = 0;
            // A 9 is 1.45 wide and a 0 only 1, so a bound measured from zeros alone would fall
            // short.
            for (const QChar c : t)
                w += c == '1' ? 0.5 : c.isDigit() ? 1 + (c.unicode() - '0') * 0.05 : c == '.' || c == ',' ? 0.3 : c == '-' ? 0.6 : 1.2;
            return w;
        };
        for (int digits = 1; digits <= 14; ++digits) {
            const double top = std::pow(10.0, digits), low = top / 10;
            // Values sit at the edges of each digit count: for three digits, 998.6 rounds to 999
            // without gaining a fourth, and 100 is the smallest.
            for (double v : {top - 1.4, low, low + 0.125, low + 0.996, 0.0, 0.004, 1.0 / 3})
                for (double signed_ : {v, -v}) {
                    const QString text = DisplayFormat::FormatFloat(format, signed_);
                    QVERIFY2(width(text) <= DisplayFormat::WidthBound(format, digits, width) + 1e-9,
                             qPrintable(QString("%1 digits: \"%2\"").arg(digits).arg(text)));
                }
        }
    }

    void pointLocale()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(DisplayFormat::FormatFloat("#,0.00;-#,0.00", -9876.5), QString("-9,876.50"));
        // The default locale is process-wide, so the Brazilian one is put back.
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    }
};

QTEST_GUILESS_MAIN(TestReportFormat)
#include "tst_report_format.moc"
