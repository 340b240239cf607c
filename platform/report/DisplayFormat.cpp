#include "DisplayFormat.h"

#include "platform/core/FormatSettings.h"

#include <QStringList>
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

QString digits(double absValue, const Section &sec)
{
    // Fixed text with maxDec decimals, then drop optional trailing zeros.
    QString fixed = QString::number(DisplayFormat::RoundHalfAway(absValue, sec.maxDec), 'f', sec.maxDec);
    QString intPart = fixed, decPart;
    const int dot = fixed.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        intPart = fixed.left(dot);
        decPart = fixed.mid(dot + 1);
    }
    while (decPart.size() > sec.minDec && decPart.endsWith(QLatin1Char('0')))
        decPart.chop(1);
    if (intPart == QLatin1String("0") && sec.minInt == 0)
        intPart.clear();
    while (intPart.size() < sec.minInt)
        intPart.prepend(QLatin1Char('0'));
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
    if (out.isEmpty()) out = QStringLiteral("0");
    return out;
}
}

namespace DisplayFormat {

double RoundHalfAway(double value, int decimals)
{
    // Through the shortest decimal text first, so 0.125 stays 0.125 and 2.675 rounds up.
    const double p = std::pow(10.0, decimals);
    const double scaled = QString::number(std::fabs(value) * p, 'g', 15).toDouble();
    const double r = std::floor(scaled + 0.5) / p;
    return value < 0 ? -r : r;
}

QString FormatFloat(const QString &format, double value)
{
    if (format.isEmpty())
        return FormatSettings::FloatToStr(value);
    const QStringList parts = format.split(QLatin1Char(';'));
    const Section pos = parseSection(parts.at(0));
    if (!std::isfinite(value))
        return FormatSettings::FloatToStr(value);

    // Zero after rounding uses the third section when there is one.
    const double rounded = RoundHalfAway(value, pos.maxDec);
    if (rounded == 0 && parts.size() >= 3 && !parts.at(2).isEmpty()) {
        const Section zero = parseSection(parts.at(2));
        return zero.hasDigits ? zero.prefix + digits(0, zero) + zero.suffix : zero.prefix;
    }
    if (value < 0 && rounded != 0) {
        if (parts.size() >= 2 && !parts.at(1).isEmpty()) {
            const Section neg = parseSection(parts.at(1));
            return neg.hasDigits ? neg.prefix + digits(-value, neg) + neg.suffix : neg.prefix;
        }
        return QLatin1Char('-') + pos.prefix + digits(-value, pos) + pos.suffix;
    }
    if (!pos.hasDigits) return pos.prefix;
    return pos.prefix + digits(std::fabs(value), pos) + pos.suffix;
}
}
