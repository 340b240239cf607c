#include "Decimal.h"

#include "Exceptions.h"

#include <charconv>
#include <cmath>
#include <string>

namespace {
using Units = __int128;

constexpr Units pow10(int n)
{
    Units p = 1;
    while (n-- > 0) p *= 10;
    return p;
}
constexpr Units kScale = pow10(TDecimal::Places);
// Beyond this a product with 10^9 could overflow while formatting or dividing.
constexpr Units kLimit = pow10(27) * kScale;

[[noreturn]] void outOfRange() { throw Exception(QStringLiteral("Valor numérico fora do intervalo")); }

// Digits (most significant first) times 10^exp10, rounded half away to nine places.
Units fromDigits(const char *digits, int count, int exp10, bool negative)
{
    // Value = D × 10^(exp10); units = D × 10^(exp10 + 9).
    const int shift = exp10 + TDecimal::Places;
    Units d = 0;
    int used = count;
    bool roundUp = false;
    if (shift < 0) {
        // Drop -shift trailing digits, rounding on the first dropped one.
        used = count + shift;
        if (used < 0) return 0;
        roundUp = used < count && digits[used] >= '5';
    }
    for (int i = 0; i < used; ++i) {
        d = d * 10 + (digits[i] - '0');
        if (d >= kLimit) outOfRange();
    }
    if (roundUp) ++d;
    for (int i = 0; i < shift; ++i) {
        d *= 10;
        if (d >= kLimit) outOfRange();
    }
    if (d >= kLimit) outOfRange();
    return negative ? -d : d;
}

Units roundUnits(Units u, int decimals)
{
    if (decimals >= TDecimal::Places) return u;
    if (decimals < 0) decimals = 0;
    const Units step = pow10(TDecimal::Places - decimals);
    const Units half = step / 2;
    const Units a = u < 0 ? -u : u;
    const Units r = (a + half) / step * step;
    return u < 0 ? -r : r;
}

std::string unitsText(Units a)
{
    std::string s;
    do {
        s.insert(s.begin(), char('0' + int(a % 10)));
        a /= 10;
    } while (a > 0);
    return s;
}
}

TDecimal TDecimal::FromInt(long long v)
{
    TDecimal r;
    r.m_units = Units(v) * kScale;
    return r;
}

TDecimal TDecimal::FromDouble(double v)
{
    if (!std::isfinite(v) || std::fabs(v) >= 1e27) outOfRange();
    TDecimal r;
    if (v == 0) return r;
    // Most figures have a short text with at most nine places: then the billionths nearest to
    // v read back as v, and (below 2^23, where one billionth is wider than the double's spacing)
    // only that text does, so it is the shortest one. Saves the text round trip on every row
    // a sum adds.
    if (std::fabs(v) < 8e6) {
        const double scaled = std::nearbyint(v * 1e9);
        if (scaled / 1e9 == v) {
            r.m_units = Units(static_cast<long long>(scaled));
            return r;
        }
    }
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    // "-d.ddde±xx": the shortest digits that read back as the same double.
    const char *p = buf;
    const bool negative = *p == '-';
    if (negative) ++p;
    char digits[32];
    int n = 0;
    for (; p < res.ptr && *p != 'e'; ++p)
        if (*p != '.') digits[n++] = *p;
    int exp = 0;
    const char *e = p + 1;
    if (e < res.ptr && *e == '+') ++e;    // from_chars takes no plus sign
    std::from_chars(e, res.ptr, exp);
    r.m_units = fromDigits(digits, n, exp - (n - 1), negative);
    return r;
}

TDecimal TDecimal::FromText(const QString &text, bool *ok)
{
    const QByteArray t = text.trimmed().toLatin1();
    TDecimal r;
    int i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) negative = t[i++] == '-';
    std::string digits;
    int fraction = 0;
    bool point = false, any = false;
    for (; i < t.size(); ++i) {
        const char c = t[i];
        if (c == '.' && !point) {
            point = true;
        } else if (c >= '0' && c <= '9') {
            any = true;
            if (digits.empty() && c == '0' && !point) continue;
            if (digits.size() >= 40) break;    // more digits than any figure carries
            digits.push_back(c);
            if (point) ++fraction;
        } else {
            break;
        }
    }
    const bool valid = any && i == t.size();
    if (ok) *ok = valid;
    if (!valid) return r;
    if (digits.empty()) return r;
    r.m_units = fromDigits(digits.data(), int(digits.size()), -fraction, negative);
    return r;
}

TDecimal TDecimal::FromVariant(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::LongLong: case QMetaType::UInt: case QMetaType::ULongLong:
        return FromInt(v.toLongLong());
    case QMetaType::QString: case QMetaType::QByteArray: {
        bool ok = false;
        const TDecimal d = FromText(v.toString(), &ok);
        return ok ? d : TDecimal();
    }
    default:
        return v.isNull() ? TDecimal() : FromDouble(v.toDouble());
    }
}

double TDecimal::ToDouble() const
{
    const std::string s = ToText(Places).toStdString();
    double d = 0;
    std::from_chars(s.data(), s.data() + s.size(), d);
    return d;
}

TDecimal TDecimal::Rounded(int decimals) const
{
    TDecimal r;
    r.m_units = roundUnits(m_units, decimals);
    return r;
}

QString TDecimal::ToText(int decimals) const
{
    if (decimals > Places) decimals = Places;
    if (decimals < 0) decimals = 0;
    const Units u = roundUnits(m_units, decimals);
    const Units a = (u < 0 ? -u : u) / pow10(Places - decimals);
    std::string s = unitsText(a);
    if (decimals > 0) {
        if (int(s.size()) <= decimals) s.insert(0, size_t(decimals + 1 - int(s.size())), '0');
        s.insert(s.size() - size_t(decimals), 1, '.');
    }
    if (u < 0) s.insert(0, 1, '-');
    return QString::fromLatin1(s.data(), int(s.size()));
}

TDecimal &TDecimal::operator+=(const TDecimal &o)
{
    Units r;
    if (__builtin_add_overflow(m_units, o.m_units, &r) || r >= kLimit || r <= -kLimit) outOfRange();
    m_units = r;
    return *this;
}

TDecimal TDecimal::MulDiv(const TDecimal &a, long long factor, const TDecimal &b, int decimals)
{
    if (b.m_units == 0) throw Exception(QStringLiteral("Divisão por zero"));
    if (decimals > Places) decimals = Places;
    if (decimals < 0) decimals = 0;
    // q = a × factor × 10^decimals ÷ b, in whole units of the last place kept.
    Units num;
    if (__builtin_mul_overflow(a.m_units, Units(factor), &num)
        || __builtin_mul_overflow(num, pow10(decimals), &num))
        outOfRange();
    const bool negative = (num < 0) != (b.m_units < 0);
    const Units n = num < 0 ? -num : num;
    const Units d = b.m_units < 0 ? -b.m_units : b.m_units;
    Units q = n / d;
    if ((n % d) * 2 >= d) ++q;
    TDecimal r;
    r.m_units = (negative ? -q : q) * pow10(Places - decimals);
    return r;
}
