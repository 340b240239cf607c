#include "DisplayFormat.h"

#include "platform/core/FormatSettings.h"

#include "platform/core/Exceptions.h"

#include <QHash>
#include <QVarLengthArray>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace {
struct Section {
    QString prefix, suffix;
    int minInt = 0;        // '0' placeholders before the decimal point
    int minDec = 0;        // '0' after it
    int maxDec = 0;        // '0' and '#' after it
    bool grouping = false;
    bool hasDigits = false;
};

Section parseSection(const QString &s)
{
    Section sec;
    int first = -1, last = -1;
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c == QLatin1Char('0') || c == QLatin1Char('#') || c == QLatin1Char('.')
            || (c == QLatin1Char(',') && first >= 0)) {
            if (first < 0) first = i;
            last = i;
        } else if (c == QLatin1Char(',') && first < 0) {
            // A comma before any placeholder ("Total:,0") still asks for grouping.
            sec.grouping = true;
        }
    }
    if (first < 0) {
        sec.prefix = s;
        return sec;
    }
    sec.hasDigits = true;
    sec.prefix = s.left(first);
    sec.prefix.remove(QLatin1Char(','));
    sec.suffix = s.mid(last + 1);
    bool afterPoint = false;
    for (int i = first; i <= last; ++i) {
        const QChar c = s.at(i);
        if (c == QLatin1Char('.')) afterPoint = true;
        else if (c == QLatin1Char(',')) { if (!afterPoint) sec.grouping = true; }
        else if (c == QLatin1Char('0')) { if (afterPoint) { ++sec.minDec; ++sec.maxDec; } else ++sec.minInt; }
        else if (c == QLatin1Char('#')) { if (afterPoint) ++sec.maxDec; }
    }
    return sec;
}

const double kPow10[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};

// `absValue` already rounded to sec.maxDec places.
QString digits(double absValue, const Section &sec)
{
    QString intPart, decPart;
    if (sec.maxDec <= 9 && absValue * kPow10[sec.maxDec] < 9e15) {
        // Whole numbers of the last decimal place: exact and quick.
        const long long scale = (long long)kPow10[sec.maxDec];
        const long long units = std::llround(absValue * kPow10[sec.maxDec]);
        long long ip = units / scale, dp = units % scale;
        // Digits written backwards, grouping as they go: at most 16 digits of the value, or
        // the zeros the format asks for, a separator per three, the point and 9 decimals.
        const int intDigits = std::max(16, sec.minInt);
        QVarLengthArray<QChar, 64> buf(intDigits + intDigits / 3 + 1 + sec.maxDec);
        int n = 0;
        const QChar sep = FormatSettings::ThousandSeparator();
        int count = 0;
        do {
            if (sec.grouping && count > 0 && count % 3 == 0) buf[n++] = sep;
            buf[n++] = QLatin1Char(char('0' + ip % 10));
            ip /= 10;
            ++count;
        } while (ip > 0);
        while (count < sec.minInt) {
            if (sec.grouping && count % 3 == 0) buf[n++] = sep;
            buf[n++] = QLatin1Char('0');
            ++count;
        }
        if (units / scale == 0 && sec.minInt == 0) n = 0;    // "#.##" prints ".5" style without the 0
        std::reverse(buf.begin(), buf.begin() + n);
        int decimals = sec.maxDec;
        while (decimals > sec.minDec && dp % 10 == 0) {
            dp /= 10;
            --decimals;
        }
        if (decimals > 0) {
            buf[n++] = FormatSettings::DecimalSeparator();
            for (int i = decimals - 1; i >= 0; --i) {
                buf[n + i] = QLatin1Char(char('0' + dp % 10));
                dp /= 10;
            }
            n += decimals;
        }
        if (n == 0) return QStringLiteral("0");
        return QString(buf.constData(), n);
    }
    const QString fixed = QString::number(absValue, 'f', sec.maxDec);
    const int dot = fixed.indexOf(QLatin1Char('.'));
    intPart = dot >= 0 ? fixed.left(dot) : fixed;
    if (dot >= 0) decPart = fixed.mid(dot + 1);
    while (decPart.size() > sec.minDec && decPart.endsWith(QLatin1Char('0')))
        decPart.chop(1);
    if (sec.grouping && intPart.size() > 3) {
        const QChar sep = FormatSettings::ThousandSeparator();
        QString grouped;
        const int n = intPart.size();
        for (int i = 0; i < n; ++i) {
            if (i > 0 && (n - i) % 3 == 0) grouped += sep;
            grouped += intPart.at(i);
        }
        intPart = grouped;
    }
    QString out = intPart;
    if (!decPart.isEmpty()) out += FormatSettings::DecimalSeparator() + decPart;
    return out;
}

struct Parsed {
    QStringList parts;
    Section pos, neg, zero;
};

// Longer than any format a report or grid carries; a format comes from a report design.
constexpr int kMaxFormatLength = 200;
constexpr int kMaxCachedFormats = 256;

// Formats are few and used on every row: parse each once.
const Parsed &parsed(const QString &format)
{
    if (format.size() > kMaxFormatLength)
        throw Exception(QStringLiteral("Display format longer than %1 characters").arg(kMaxFormatLength));
    static QHash<QString, Parsed> cache;
    auto it = cache.find(format);
    if (it == cache.end()) {
        if (cache.size() >= kMaxCachedFormats) cache.clear();
        Parsed p;
        p.parts = format.split(QLatin1Char(';'));
        p.pos = parseSection(p.parts.at(0));
        if (p.parts.size() >= 2) p.neg = parseSection(p.parts.at(1));
        if (p.parts.size() >= 3) p.zero = parseSection(p.parts.at(2));
        it = cache.insert(format, p);
    }
    return *it;
}
}

namespace DisplayFormat {

double RoundHalfAway(double value, int decimals)
{
    // A few units of the last binary place are allowed for, so that 2.675 (stored as
    // 2.67499999...) rounds up as its decimal text says.
    const double p = decimals >= 0 && decimals <= 9 ? kPow10[decimals] : std::pow(10.0, decimals);
    const double scaled = std::fabs(value) * p;
    const double r = std::floor(scaled + 0.5 + scaled * 4e-16) / p;
    return value < 0 ? -r : r;
}

QString FormatFloat(const QString &format, double value)
{
    if (format.isEmpty() || !std::isfinite(value))
        return FormatSettings::FloatToStr(value);
    const Parsed &f = parsed(format);
    const Section &pos = f.pos;

    // Zero after rounding uses the third section when there is one.
    const double rounded = RoundHalfAway(value, pos.maxDec);
    if (rounded == 0 && f.parts.size() >= 3 && !f.parts.at(2).isEmpty()) {
        const Section &zero = f.zero;
        return zero.hasDigits ? zero.prefix + digits(0, zero) + zero.suffix : zero.prefix;
    }
    if (value < 0 && rounded != 0) {
        if (f.parts.size() >= 2 && !f.parts.at(1).isEmpty()) {
            const Section &neg = f.neg;
            return neg.hasDigits ? neg.prefix + digits(-RoundHalfAway(value, neg.maxDec), neg) + neg.suffix : neg.prefix;
        }
        return QLatin1Char('-') + pos.prefix + digits(-rounded, pos) + pos.suffix;
    }
    if (!pos.hasDigits) return pos.prefix;
    if (pos.prefix.isEmpty() && pos.suffix.isEmpty()) return digits(rounded, pos);
    return pos.prefix + digits(rounded, pos) + pos.suffix;
}
}
