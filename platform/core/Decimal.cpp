#include "Decimal.h"

#include "Exceptions.h"

#include <charconv>
#include <cmath>
#include <string>

namespace {
using Units = __int128;
using Magnitude = unsigned __int128;

constexpr Units pow10(int n)
{
    Units p = 1;
    while (n-- > 0) p *= 10;
    return p;
}
constexpr Units kScale = pow10(TDecimal::Places);
// Beyond this a product with 10^9 could overflow while formatting or dividing.
constexpr Units kLimit = pow10(27) * kScale;

// Number text from outside longer than this is refused before it is read: the longest a
// database spells a figure (40 digits, sign, point, exponent) fits many times over.
constexpr qsizetype kMaxTextChars = 128;
// An exponent this large already takes any nonzero digit out of range or below the ninth place.
constexpr int kExponentCap = 100000;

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

// A product of two 128-bit magnitudes, in two halves.
struct Product {
    Magnitude high = 0, low = 0;
};

Product multiply(Magnitude a, Magnitude b)
{
    const Magnitude mask = ~std::uint64_t(0);
    const Magnitude a0 = a & mask, a1 = a >> 64, b0 = b & mask, b1 = b >> 64;
    const Magnitude p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    const Magnitude middle = (p00 >> 64) + (p01 & mask) + (p10 & mask);
    return {p11 + (p01 >> 64) + (p10 >> 64) + (middle >> 64), (p00 & mask) | (middle << 64)};
}

// n ÷ d rounded half away from zero, for d below 2^127; false when the quotient reaches `limit`.
bool divideRounded(const Product &n, Magnitude d, Magnitude limit, Magnitude *quotient)
{
    // A high half of d or more means a quotient of 2^128 or more.
    if (n.high >= d) return false;
    Magnitude rem = n.high, q = 0;
    for (int bit = 127; bit >= 0; --bit) {
        rem = (rem << 1) | ((n.low >> bit) & 1);    // rem < d < 2^127: no carry out
        q <<= 1;
        if (rem >= d) {
            rem -= d;
            q |= 1;
        }
    }
    if (q >= limit) return false;
    if (rem * 2 >= d) ++q;
    if (q >= limit) return false;
    *quotient = q;
    return true;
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
    if (ok) *ok = false;
    const QStringView t = QStringView(text).trimmed();
    if (t.size() > kMaxTextChars)
        throw Exception(QStringLiteral("Texto numérico longo demais: %1 caracteres, no máximo %2")
                                .arg(t.size())
                                .arg(kMaxTextChars));
    auto digit = [&](qsizetype at) { return at < t.size() && t[at] >= u'0' && t[at] <= u'9'; };
    TDecimal r;
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) negative = t[i++] == u'-';
    std::string digits;      // from the first nonzero one
    int fraction = 0;        // digits after the point
    bool point = false, any = false;
    for (; i < t.size(); ++i) {
        if (t[i] == u'.' && !point) {
            point = true;
        } else if (digit(i)) {
            any = true;
            if (point) ++fraction;
            if (digits.empty() && t[i] == u'0') continue;
            digits.push_back(char(t[i].unicode()));
        } else {
            break;
        }
    }
    int exponent = 0;
    if (any && i < t.size() && (t[i] == u'e' || t[i] == u'E')) {
        ++i;
        bool below = false;
        if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) below = t[i++] == u'-';
        any = digit(i);
        for (; digit(i); ++i)
            if (exponent < kExponentCap) exponent = exponent * 10 + (t[i].unicode() - u'0');
        if (below) exponent = -exponent;
    }
    if (!any || i != t.size()) return r;
    if (!digits.empty()) r.m_units = fromDigits(digits.data(), int(digits.size()), exponent - fraction, negative);
    if (ok) *ok = true;
    return r;
}

TDecimal TDecimal::FromVariant(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::LongLong: case QMetaType::Long: case QMetaType::Short:
    case QMetaType::SChar: case QMetaType::Char:
        return FromInt(v.toLongLong());
    case QMetaType::UInt: case QMetaType::ULongLong: case QMetaType::ULong: case QMetaType::UShort:
    case QMetaType::UChar: {
        TDecimal r;
        r.m_units = Units(v.toULongLong()) * kScale;
        return r;
    }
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
    // q = |a| × |factor| × 10^decimals ÷ |b| in whole units of the last place kept. The product
    // takes up to 213 bits, so it is held in two halves; the quotient must stay in range.
    auto magnitude = [](Units u) { return u < 0 ? Magnitude(-u) : Magnitude(u); };
    const Magnitude scale = Magnitude(pow10(Places - decimals));
    const Product n = multiply(magnitude(a.m_units), magnitude(Units(factor)) * Magnitude(pow10(decimals)));
    Magnitude q = 0;
    if (!divideRounded(n, magnitude(b.m_units), Magnitude(kLimit) / scale, &q)) outOfRange();
    const bool negative = ((a.m_units < 0) != (factor < 0)) != (b.m_units < 0);
    TDecimal r;
    r.m_units = Units(q * scale);
    if (negative) r.m_units = -r.m_units;
    return r;
}
