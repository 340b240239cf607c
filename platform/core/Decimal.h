#pragma once
// Exact decimals for money, weights and quantities between the database and the page.
//
// The ERP's figures are exact decimals, but they reach us as binary doubles, and a sum of
// doubles drifts: 435299.815 summed in binary is 435299.81499999965 and would print ,81.
// A TDecimal holds a whole number of billionths, so sums are exact; a double enters through
// its shortest decimal text (the digits the database stored), taken to nine places, and a
// figure is rounded once, half away from zero, when it is printed.
#include <QString>
#include <QVariant>

#include <cstdint>

class TDecimal {
public:
    static constexpr int Places = 9;

    TDecimal() = default;
    static TDecimal FromInt(long long v);
    // The double's shortest round-trip text, rounded half away from zero to nine places.
    // Raises Exception for NaN, infinity and magnitudes of 1e27 or more.
    static TDecimal FromDouble(double v);
    // Decimal text, with or without an exponent ("-1234.5678", ".5", "1.5E+3"), as the number it
    // spells, rounded half away from zero to nine places; ok=false when it is no number. Raises
    // Exception for magnitudes of 1e27 or more and for text past 128 characters.
    static TDecimal FromText(const QString &text, bool *ok = nullptr);
    // A figure as the database hands it over: whole numbers and decimal text exactly, a double
    // by its shortest decimal text; null and text that is no number give 0. Raises as FromText.
    static TDecimal FromVariant(const QVariant &v);

    // The nearest double.
    double ToDouble() const;
    // Rounded to `decimals` places (0..9), halves away from zero.
    TDecimal Rounded(int decimals) const;
    // Plain text with '.' and exactly `decimals` places, rounded half away from zero; a value
    // that rounds to zero has no sign.
    QString ToText(int decimals) const;

    bool IsZero() const { return m_units == 0; }
    bool IsNegative() const { return m_units < 0; }
    TDecimal Abs() const { TDecimal r; r.m_units = m_units < 0 ? -m_units : m_units; return r; }

    TDecimal operator-() const { TDecimal r; r.m_units = -m_units; return r; }
    TDecimal &operator+=(const TDecimal &o);
    TDecimal &operator-=(const TDecimal &o) { return *this += -o; }
    friend TDecimal operator+(TDecimal a, const TDecimal &b) { return a += b; }
    friend TDecimal operator-(TDecimal a, const TDecimal &b) { return a -= b; }
    friend bool operator==(const TDecimal &a, const TDecimal &b) { return a.m_units == b.m_units; }
    friend bool operator!=(const TDecimal &a, const TDecimal &b) { return a.m_units != b.m_units; }
    friend bool operator<(const TDecimal &a, const TDecimal &b) { return a.m_units < b.m_units; }

    // a × factor ÷ b, rounded half away from zero to `decimals` places. Raises Exception when b is
    // zero or the quotient is 1e27 or more.
    static TDecimal MulDiv(const TDecimal &a, long long factor, const TDecimal &b, int decimals);

private:
    using Units = __int128;
    Units m_units = 0;     // value × 10^9
};
