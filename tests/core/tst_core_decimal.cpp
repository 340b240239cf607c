// Exact decimals: what enters from a double, what a sum keeps and how a figure is rounded.
#include "platform/core/Decimal.h"
#include "platform/core/Exceptions.h"

#include <QtTest>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

// Checks TDecimal by feeding it doubles, text and variants, adding, subtracting and scaling the
// results, and comparing them with known decimals, mostly as text. Where a slot has a partner
// ending in _data, Qt Test calls that partner first and then runs the slot once for each row, and
// QFETCH picks up the columns by name and type. The other slots build their own values, two of
// them from generators with fixed seeds, so a failure repeats on the next run. Slots share no
// state and can run alone or in any order.
class TestCoreDecimal : public QObject {
    Q_OBJECT
private slots:
    // The column names and types here must match the QFETCH lines of fromDouble; a mismatch shows
    // up only when the test runs, not when it compiles.
    void fromDouble_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("text");
        // The double's decimal text decides, not its binary value.
        QTest::newRow("12.345 up") << 12.345 << 2 << "12.35";
        // 70.625 is exact in binary, so this is a true tie: half away from zero gives 70.63, where
        // half to even would give 70.62. The row for 0.125 is a tie of the same kind.
        QTest::newRow("70.625 up") << 70.625 << 2 << "70.63";
        QTest::newRow("2.345 up") << 2.345 << 2 << "2.35";
        QTest::newRow("0.125 up") << 0.125 << 2 << "0.13";
        // The double nearest to 2.675 lies slightly below it, so rounding its binary value would
        // give 2.67; going by its shortest text, 2.675, gives 2.68.
        QTest::newRow("2.675 up") << 2.675 << 2 << "2.68";
        QTest::newRow("negative half away") << -0.005 << 2 << "-0.01";
        // A negative value that rounds to zero must lose its sign, so the text is 0.00 and not
        // -0.00.
        QTest::newRow("negative rounds to zero, no sign") << -0.004 << 2 << "0.00";
        QTest::newRow("three places") << 1234.5675 << 3 << "1234.568";
        QTest::newRow("whole") << 7.0 << 0 << "7";
        QTest::newRow("tiny") << 1e-12 << 2 << "0.00";
        QTest::newRow("large") << 123456789012.25 << 1 << "123456789012.3";
        // The tenth digit is a 5, so the value is rounded on entry and 0.1234567895 becomes
        // 0.123456790, with the carry running into the eighth place.
        QTest::newRow("beyond nine places rounds at the ninth") << 0.1234567895 << 9 << "0.123456790";
    }
    void fromDouble()
    {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(QString, text);
        QCOMPARE(TDecimal::FromDouble(value).ToText(decimals), text);
    }

    // The weight sum of the report: exactly 435299.815, which a binary sum misses.
    void sumLandsOnHalfCent()
    {
        const std::vector<double> parts = {241318.677, 63383.684, 130597.454};
        double binary = 0;
        TDecimal exact;
        for (double p : parts) {
            binary += p;
            exact += TDecimal::FromDouble(p);
        }
        // The binary total falls just short of the half cent and would round to 435299.81, while
        // the exact one gives 435299.82. The check also keeps the example honest: with parts that
        // added up cleanly in binary, the test would show nothing.
        QVERIFY(binary < 435299.815);    // the noise the type exists for
        QCOMPARE(exact.ToText(2), QStringLiteral("435299.82"));
        QCOMPARE(exact.ToDouble(), 435299.815);
        // The sum must survive the trip to a double and back unchanged, because the shortest text
        // of that double is again 435299.815.
        QCOMPARE(TDecimal::FromDouble(exact.ToDouble()), exact);
    }

    // Whatever way a double is read, it is its shortest text: short figures, binary noise,
    // values with more than nine places, tiny and large magnitudes.
    void fromDoubleIsItsShortestText()
    {
        std::mt19937_64 dice(20261215);
        // Hand-picked edges. The values on both sides of 8388608 (2 to the 23rd) sit where the gap
        // between neighbouring doubles grows from about 0.93e-9 to 1.86e-9, past one unit of the
        // ninth place. -5e-10 is a tie at that place, and 4.9999999999e-10 falls just short of
        // one.
        std::vector<double> values = {0.1 + 0.2, 435299.815, -70.625, 8388607.999999999, 8388608.000000001,
                                      7999999.123456789, 1e-10, -5e-10, 4.9999999999e-10, 123456789012.5, 1.0 / 3};
        for (int i = 0; i < 20000; ++i) {
            // Up to twelve places, so that some values carry digits beyond the ninth and have to
            // be rounded on entry.
            const int places = int(dice() % 13);
            // Powers from 1e-8 to 1e11; raw is this times a fraction between -1 and 1.
            const double magnitude = std::pow(10.0, double(dice() % 20) - 8);
            const double raw = (double(dice() % 2000001) - 1000000.0) / 1e6 * magnitude;
            // Each draw gives two values: one rounded to a few places, which usually has a short
            // text, and the raw product, which may carry binary noise.
            values.push_back(std::round(raw * std::pow(10.0, places)) / std::pow(10.0, places));
            values.push_back(raw);
        }
        for (double v : values) {
            // The shortest digits that read back as the same double, written without an exponent.
            // This makes FromText the yardstick for FromDouble, so an error common to both would
            // not show here; the fixed rows of the other tests cover that.
            const QString shortest = QString::number(v, 'f', QLocale::FloatingPointShortest);
            QCOMPARE(TDecimal::FromDouble(v).ToText(9), TDecimal::FromText(shortest).ToText(9));
        }
    }

    void manySmallValues()
    {
        TDecimal sum;
        // In binary 0.1 is inexact and its error would build up over 100000 additions; here the
        // total must be 10000 to the ninth place.
        for (int i = 0; i < 100000; ++i) sum += TDecimal::FromDouble(0.1);
        QCOMPARE(sum.ToText(9), QStringLiteral("10000.000000000"));
        // Leaves exactly -0.005, a tie that rounds away from zero to -0.01; any drift left in the
        // sum could tip it to 0.00.
        sum -= TDecimal::FromDouble(10000.005);
        QCOMPARE(sum.ToText(2), QStringLiteral("-0.01"));
    }

    // Text as a database or a file hands it over: plain or with an exponent, read as the number
    // it spells; digits past the ninth place round there, half away from zero, as a double does.
    void fromText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("nine");
        QTest::newRow("plain") << "1234.5" << true << "1234.500000000";
        QTest::newRow("sign") << "-0.0005" << true << "-0.000500000";
        QTest::newRow("no int part") << ".25" << true << "0.250000000";
        QTest::newRow("spaces") << "  42 " << true << "42.000000000";
        QTest::newRow("past the ninth place") << "0.1234567895" << true << "0.123456790";
        QTest::newRow("exponent, capital, plus") << "1.5E+3" << true << "1500.000000000";
        QTest::newRow("exponent, negative") << "1.25e-2" << true << "0.012500000";
        QTest::newRow("exponent, no sign") << "-2e3" << true << "-2000.000000000";
        QTest::newRow("exponent of a fraction") << "0.00015E+4" << true << "1.500000000";
        QTest::newRow("exponent zero") << "7.25E0" << true << "7.250000000";
        // The exponent moves the digits to 0.12345678905, so what falls past the ninth place is
        // 05, less than half, and the ninth digit stays 9.
        QTest::newRow("exponent to the ninth place") << "1.2345678905E-1" << true << "0.123456789";
        QTest::newRow("binary noise of a zero sum") << "5.55111512312578e-17" << true << "0.000000000";
        // The exponent itself is too large for a 32-bit integer. A negative one only makes the
        // number vanish to 0, and a zero stays zero whatever its exponent, as the next row shows;
        // a nonzero number with such a positive exponent is refused in fromTextRefused.
        QTest::newRow("exponent far below") << "1E-999999999999" << true << "0.000000000";
        QTest::newRow("zero, far above") << "0E+999999999999" << true << "0.000000000";
        // 27 nines before the point, the largest whole number accepted; 1E+27, one more, is among
        // the refused rows.
        QTest::newRow("largest") << "9.99999999999999999999999999E+26" << true
                                 << "999999999999999999999999999.000000000";
        QTest::newRow("41 digits") << "12345678901234567890.123456789012345678901" << true
                                   << "12345678901234567890.123456789";
        QTest::newRow("60 places") << "0.1" + QString(59, QLatin1Char('0')) << true << "0.100000000";
        // Padding does not count towards the length budget: 300 spaces pass here, while 300 zeros
        // after the point are refused in fromTextRefused.
        QTest::newRow("long padding") << QString(300, QLatin1Char(' ')) + "1" << true << "1.000000000";
        QTest::newRow("50 leading zeros") << QString(50, QLatin1Char('0')) + "3.5" << true << "3.500000000";
        // From here on the text is no number at all: FromText clears its flag and returns 0
        // without throwing, unlike the well-formed but unusable numbers of fromTextRefused.
        QTest::newRow("letters") << "12a" << false << "0.000000000";
        QTest::newRow("empty") << "" << false << "0.000000000";
        QTest::newRow("comma") << "1,5" << false << "0.000000000";
        QTest::newRow("exponent without digits") << "1.5E" << false << "0.000000000";
        QTest::newRow("exponent with a sign only") << "1.5E+" << false << "0.000000000";
        QTest::newRow("exponent alone") << "E5" << false << "0.000000000";
        QTest::newRow("fractional exponent") << "1e2.5" << false << "0.000000000";
        QTest::newRow("two points") << "1..5" << false << "0.000000000";
        QTest::newRow("two signs") << "--1" << false << "0.000000000";
    }
    void fromText()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(QString, nine);
        // Starts as the opposite of the expected flag, so the test fails if FromText leaves it
        // unwritten, on success as well as on failure.
        bool parsed = !ok;
        QCOMPARE(TDecimal::FromText(text, &parsed).ToText(9), nine);
        QCOMPARE(parsed, ok);
        // The database's text and bytes read alike; what is no number reads 0.
        QCOMPARE(TDecimal::FromVariant(QVariant(text)).ToText(9), nine);
        QCOMPARE(TDecimal::FromVariant(QVariant(text.toLatin1())).ToText(9), nine);
    }

    // Numbers that do not fit and text past the length budget are refused, never read as 0
    // or as a number cut short.
    void fromTextRefused_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("60 digits") << QString(60, QLatin1Char('9'));
        // A 1 and 27 zeros make 28 digits, one more than the largest number accepted.
        QTest::newRow("27 whole digits") << "1" + QString(27, QLatin1Char('0'));
        QTest::newRow("exponent past the range") << "1E+27";
        QTest::newRow("exponent far above") << "1.5E+999999999999";
        QTest::newRow("negative, exponent past the range") << "-2.5e30";
        // The value is far below the ninth place and would round to 0, yet the text is refused for
        // its length; compare 1E-999999999999, which is short and reads as 0.
        QTest::newRow("past the length budget") << "0." + QString(300, QLatin1Char('0')) + "1";
    }
    void fromTextRefused()
    {
        QFETCH(QString, text);
        bool ok = true;
        QVERIFY_THROWS_EXCEPTION(Exception, TDecimal::FromText(text, &ok));
        QVERIFY_THROWS_EXCEPTION(Exception, TDecimal::FromVariant(QVariant(text)));
    }

    // Whole numbers of every integer type, unsigned ones above the signed range included.
    void fromVariantWhole_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("int") << QVariant(-42) << "-42";
        // The magnitude of this value does not fit in a signed 64-bit integer, so code that
        // negates it first would overflow.
        QTest::newRow("long long, smallest") << QVariant(std::numeric_limits<qlonglong>::min()) << "-9223372036854775808";
        // Read through a signed 64-bit integer this would turn into -1.
        QTest::newRow("unsigned long long, largest") << QVariant(std::numeric_limits<qulonglong>::max())
                                                     << "18446744073709551615";
        QTest::newRow("unsigned int, largest") << QVariant(std::numeric_limits<uint>::max()) << "4294967295";
        QTest::newRow("null") << QVariant() << "0";
        QTest::newRow("double") << QVariant(2.675) << "2.675";
    }
    void fromVariantWhole()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, text);
        QCOMPARE(TDecimal::FromVariant(value).ToText(3), TDecimal::FromText(text).ToText(3));
    }

    // a × factor ÷ b rounded once: exact however large the product in between, and an error,
    // never a wrong number, when the quotient does not fit.
    void mulDiv_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<qlonglong>("factor");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("result");    // empty: refused
        // 5.05 × 100 ÷ 340 is 1.4852..., which rounds to 1.49.
        QTest::newRow("overall rate") << "5.05" << 100LL << "340" << 2 << "1.49";
        QTest::newRow("half away") << "12.345" << 100LL << "100" << 2 << "12.35";
        QTest::newRow("negative") << "-1" << 100LL << "8" << 2 << "-12.50";
        QTest::newRow("negative half away") << "-1" << 1LL << "8" << 2 << "-0.13";
        QTest::newRow("negative divisor") << "1" << 100LL << "-3" << 2 << "-33.33";
        QTest::newRow("exact third") << "1" << 100LL << "3" << 2 << "33.33";
        QTest::newRow("nine places") << "2" << 1LL << "3" << 9 << "0.666666667";
        // The product is 9e44, beyond the roughly 3.4e38 that 128 bits can hold, although the
        // quotient, 9e24, fits with room to spare.
        QTest::newRow("product past 128 bits") << "900000000000000000000000000" << 1000000000000000000LL
                                               << "100000000000000000000" << 9
                                               << "9000000000000000000000000.000000000";
        // The divisor is ten times the factor, so the quotient is a tenth of a: 26 nines, the
        // point and ten more nines. At two places the carry runs through all of them to 1 and 26
        // zeros.
        QTest::newRow("product past 128 bits, rounded") << "999999999999999999999999999.999999999"
                                                        << 9223372036854775807LL
                                                        << "92233720368547758070" << 2
                                                        << "100000000000000000000000000.00";
        // The factor equals the divisor, so the quotient is a itself and the two signs cancel. The
        // smallest qlonglong has no positive counterpart in its own type, which a plain negation
        // would need.
        QTest::newRow("smallest factor") << "0.5" << std::numeric_limits<qlonglong>::min() << "-9223372036854775808" << 1
                                         << "0.5";
        QTest::newRow("quotient past the range") << "100000000000000000000" << 100LL << "0.000000001" << 2 << "";
        // The quotient is about 1.0000000001e27, barely over the limit, so a rough estimate of its
        // size is not enough to catch it.
        QTest::newRow("quotient just past the range") << "999999999999999999999999999" << 10LL << "9.999999999" << 0
                                                      << "";
        QTest::newRow("quotient past the range, nine places") << "1000" << 1000000000000000000LL << "0.000000001" << 9
                                                               << "";
        // The quotient is about 9.2e54, which no 128-bit integer holds even before the nine places
        // are added.
        QTest::newRow("quotient past 128 bits") << "999999999999999999999999999" << 9223372036854775807LL
                                                << "0.000000001" << 9 << "";
        QTest::newRow("division by zero") << "1" << 1LL << "0" << 2 << "";
    }
    void mulDiv()
    {
        QFETCH(QString, a);
        QFETCH(qlonglong, factor);
        QFETCH(QString, b);
        QFETCH(int, decimals);
        QFETCH(QString, result);
        // Parsed outside the throwing check below, so an operand that FromText refuses cannot pass
        // for the expected refusal by MulDiv.
        const TDecimal x = TDecimal::FromText(a), y = TDecimal::FromText(b);
        if (result.isEmpty()) {
            QVERIFY_THROWS_EXCEPTION(Exception, TDecimal::MulDiv(x, factor, y, decimals));
            return;
        }
        QCOMPARE(TDecimal::MulDiv(x, factor, y, decimals).ToText(decimals), result);
    }

    // Rates of ordinary figures (cents) against whole-number arithmetic done here.
    void mulDivMatchesRates()
    {
        std::mt19937_64 dice(7);
        for (int i = 0; i < 5000; ++i) {
            const long long c = static_cast<long long>(dice() % 2000000001) - 1000000000;
            // At least 1, so the divisor is not zero.
            const long long r = static_cast<long long>(dice() % 1000000000) + 1;
            const TDecimal com = TDecimal::FromText(QString::number(c) + "e-2"),
                           rec = TDecimal::FromText(QString::number(r) + "e-2");
            // Rounded by hand in whole numbers: c × 10000 ÷ r to two places.
            const __int128 n = __int128(c < 0 ? -c : c) * 10000;
            // Works on magnitudes: with c = 505 and r = 34000, 5050000 ÷ 34000 is 148 with 18000
            // left over; twice that reaches 34000, so q becomes 149, a rate of 1.49. Restoring the
            // sign afterwards makes halves round away from zero for negative c too.
            __int128 q = n / r;
            if ((n % r) * 2 >= r) ++q;
            const long long hundredths = (c < 0 ? -1 : 1) * static_cast<long long>(q);
            // Compares the values themselves and not their text, so MulDiv must return a number
            // already rounded to two places; ToText(2) would hide leftover digits.
            QCOMPARE(TDecimal::MulDiv(com, 100, rec, 2), TDecimal::FromText(QString::number(hundredths) + "E-2"));
        }
    }

    void outOfRange()
    {
        QVERIFY_THROWS_EXCEPTION(Exception, TDecimal::FromDouble(qInf()));
        QVERIFY_THROWS_EXCEPTION(Exception, TDecimal::FromDouble(1e30));
        // 9e26 fits but its double, 1.8e27, does not, so the addition itself must check the range.
        TDecimal big = TDecimal::FromDouble(9e26);
        QVERIFY_THROWS_EXCEPTION(Exception, big += big);
        // The message says what went wrong.
        try {
            // QVERIFY_THROWS_EXCEPTION checks only the type of the exception, so reading its
            // message takes a try block. The Portuguese text looked for means "out of range".
            TDecimal::FromText("1E+40");
            QFAIL("no exception");
        } catch (const Exception &e) {
            QVERIFY2(e.Message().contains(QString::fromUtf8("fora do intervalo")), qPrintable(e.Message()));
        }
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in this .cpp and not in a header.
QTEST_GUILESS_MAIN(TestCoreDecimal)
#include "tst_core_decimal.moc"
