// Exact decimals: what enters from a double, what a sum keeps and how a figure is rounded.
#include "platform/core/Decimal.h"
#include "platform/core/Exceptions.h"

#include <QtTest>

#include <cmath>
#include <random>
#include <vector>

class TestCoreDecimal : public QObject {
    Q_OBJECT
private slots:
    void fromDouble_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("text");
        // The double's decimal text decides, not its binary value.
        QTest::newRow("12.345 up") << 12.345 << 2 << "12.35";
        QTest::newRow("70.625 up") << 70.625 << 2 << "70.63";
        QTest::newRow("2.345 up") << 2.345 << 2 << "2.35";
        QTest::newRow("0.125 up") << 0.125 << 2 << "0.13";
        QTest::newRow("2.675 up") << 2.675 << 2 << "2.68";
        QTest::newRow("negative half away") << -0.005 << 2 << "-0.01";
        QTest::newRow("negative rounds to zero, no sign") << -0.004 << 2 << "0.00";
        QTest::newRow("three places") << 1234.5675 << 3 << "1234.568";
        QTest::newRow("whole") << 7.0 << 0 << "7";
        QTest::newRow("tiny") << 1e-12 << 2 << "0.00";
        QTest::newRow("large") << 123456789012.25 << 1 << "123456789012.3";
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
        QVERIFY(binary < 435299.815);    // the noise the type exists for
        QCOMPARE(exact.ToText(2), QStringLiteral("435299.82"));
        QCOMPARE(exact.ToDouble(), 435299.815);
        QCOMPARE(TDecimal::FromDouble(exact.ToDouble()), exact);
    }

    // Whatever way a double is read, it is its shortest text: short figures, binary noise,
    // values with more than nine places, tiny and large magnitudes.
    void fromDoubleIsItsShortestText()
    {
        std::mt19937_64 dice(20261215);
        std::vector<double> values = {0.1 + 0.2, 435299.815, -70.625, 8388607.999999999, 8388608.000000001,
                                      7999999.123456789, 1e-10, -5e-10, 4.9999999999e-10, 123456789012.5, 1.0 / 3};
        for (int i = 0; i < 20000; ++i) {
            const int places = int(dice() % 13);
            const double magnitude = std::pow(10.0, double(dice() % 20) - 8);
            const double raw = (double(dice() % 2000001) - 1000000.0) / 1e6 * magnitude;
            values.push_back(std::round(raw * std::pow(10.0, places)) / std::pow(10.0, places));
            values.push_back(raw);
        }
        for (double v : values) {
            const QString shortest = QString::number(v, 'f', QLocale::FloatingPointShortest);
            QCOMPARE(TDecimal::FromDouble(v).ToText(9), TDecimal::FromText(shortest).ToText(9));
        }
    }

    void manySmallValues()
    {
        TDecimal sum;
        for (int i = 0; i < 100000; ++i) sum += TDecimal::FromDouble(0.1);
        QCOMPARE(sum.ToText(9), QStringLiteral("10000.000000000"));
        sum -= TDecimal::FromDouble(10000.005);
        QCOMPARE(sum.ToText(2), QStringLiteral("-0.01"));
    }

    void fromText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("plain");
        QTest::newRow("plain") << "1234.5" << true << "1234.500";
        QTest::newRow("sign") << "-0.0005" << true << "-0.001";
        QTest::newRow("no int part") << ".25" << true << "0.250";
        QTest::newRow("spaces") << "  42 " << true << "42.000";
        QTest::newRow("letters") << "12a" << false << "0.000";
        QTest::newRow("empty") << "" << false << "0.000";
        QTest::newRow("comma") << "1,5" << false << "0.000";
    }
    void fromText()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(QString, plain);
        bool parsed = !ok;
        QCOMPARE(TDecimal::FromText(text, &parsed).ToText(3), plain);
        QCOMPARE(parsed, ok);
    }

    void mulDiv_data()
    {
        QTest::addColumn<double>("a");
        QTest::addColumn<double>("b");
        QTest::addColumn<QString>("rate");
        QTest::newRow("overall rate") << 5.05 << 340.0 << "1.49";
        QTest::newRow("half away") << 12.345 << 100.0 << "12.35";
        QTest::newRow("negative") << -1.0 << 8.0 << "-12.50";
        QTest::newRow("exact third") << 1.0 << 3.0 << "33.33";
    }
    void mulDiv()
    {
        QFETCH(double, a);
        QFETCH(double, b);
        QFETCH(QString, rate);
        QCOMPARE(TDecimal::MulDiv(TDecimal::FromDouble(a), 100, TDecimal::FromDouble(b), 2).ToText(2), rate);
    }

    void outOfRange()
    {
        QVERIFY_THROWS_EXCEPTION(Exception, TDecimal::FromDouble(qInf()));
        QVERIFY_THROWS_EXCEPTION(Exception, TDecimal::FromDouble(1e30));
        QVERIFY_THROWS_EXCEPTION(Exception, TDecimal::MulDiv(TDecimal::FromInt(1), 1, TDecimal(), 2));
        bool ok = true;
        TDecimal::FromText(QString(60, QLatin1Char('9')), &ok);
        QVERIFY(!ok);
        TDecimal big = TDecimal::FromDouble(9e26);
        QVERIFY_THROWS_EXCEPTION(Exception, big += big);
    }
};

QTEST_GUILESS_MAIN(TestCoreDecimal)
#include "tst_core_decimal.moc"
