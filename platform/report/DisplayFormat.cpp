/*
 * Turns numbers into text by a format of up to three sections split at semicolons: positive,
 * negative and zero. parsed() splits and caches the format, choose() picks the section and rounds,
 * and digits() writes the figure. FormatDecimal() and Figure() both go through choose(), so the
 * printed text and the figure handed out agree. WidthBound() and SpreadsheetFormat() need only the
 * parsed format, not a value.
 */
#include "DisplayFormat.h"

#include "platform/core/Decimal.h"
#include "platform/core/FormatSettings.h"

#include "platform/core/Exceptions.h"

#include <QHash>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace {
// "#,##0.00 kg" gives minInt 1, minDec 2, maxDec 2, grouping on and the suffix " kg".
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
    // Without placeholders the whole section is literal text, commas included, and FormatDecimal()
    // prints it in place of the number.
    if (first < 0) {
        sec.prefix = s;
        return sec;
    }
    sec.hasDigits = true;
    sec.prefix = s.left(first);
    sec.prefix.remove(QLatin1Char(','));
    sec.suffix = s.mid(last + 1);
    bool afterPoint = false;
    // A '0' after the point raises both counts and a '#' only maxDec, so maxDec is never below
    // minDec: "0.0#" gives 1 and 2. Other characters between the first and last placeholder are
    // dropped.
    for (int i = first; i <= last; ++i) {
        const QChar c = s.at(i);
        if (c == QLatin1Char('.')) afterPoint = true;
        else if (c == QLatin1Char(',')) { if (!afterPoint) sec.grouping = true; }
        else if (c == QLatin1Char('0')) { if (afterPoint) { ++sec.minDec; ++sec.maxDec; } else ++sec.minInt; }
        else if (c == QLatin1Char('#')) { if (afterPoint) ++sec.maxDec; }
    }
    return sec;
}

// `value` already rounded to sec.maxDec places (or fewer), sign dropped.
QString digits(const TDecimal &value, const Section &sec)
{
    const QString plain = value.Abs().ToText(std::min(sec.maxDec, TDecimal::Places));
    const int dot = plain.indexOf(QLatin1Char('.'));
    QString intPart = dot >= 0 ? plain.left(dot) : plain;
    QString decPart = dot >= 0 ? plain.mid(dot + 1) : QString();
    // Places beyond the nine a figure carries are zeros.
    if (sec.maxDec > decPart.size()) decPart += QString(sec.maxDec - decPart.size(), QLatin1Char('0'));
    // Trims optional zeros only: under "0.0#" the decimals "50" become "5", and "00" stops at "0".
    while (decPart.size() > sec.minDec && decPart.endsWith(QLatin1Char('0')))
        decPart.chop(1);
    if (intPart == QLatin1String("0") && sec.minInt == 0)
        intPart.clear();    // "#.##" prints ".5" without the 0
    if (intPart.size() < sec.minInt)
        intPart.prepend(QString(sec.minInt - intPart.size(), QLatin1Char('0')));
    if (sec.grouping && intPart.size() > 3) {
        const QChar sep = FormatSettings::ThousandSeparator();
        QString grouped;
        const int n = intPart.size();
        grouped.reserve(n + n / 3);
        for (int i = 0; i < n; ++i) {
            // A separator goes before a digit when a multiple of three digits remains: 1234567
            // gets one at i = 1 and i = 4. Zeros added by minInt are grouped too.
            if (i > 0 && (n - i) % 3 == 0) grouped += sep;
            grouped += intPart.at(i);
        }
        intPart = grouped;
    }
    QString out = intPart;
    if (!decPart.isEmpty()) out += FormatSettings::DecimalSeparator() + decPart;
    // Zero under "#.##" has lost both its parts by now and would print as nothing.
    if (out.isEmpty()) return QStringLiteral("0");
    return out;
}

// The raw parts stay beside the parsed sections because an empty section means the same as a
// missing one, and a Section alone does not tell: "0;;-" has no negative section of its own but
// prints zero as "-".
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
    // The reference points into the cache, and a later call with a new format may move or clear
    // the entries. Finish with it before parsing another format.
    return *it;
}
}

namespace DisplayFormat {

// Goes through TDecimal so that a value rounds by the same code as the printed text.
double RoundHalfAway(double value, int decimals)
{
    return TDecimal::FromDouble(value).Rounded(decimals).ToDouble();
}

// Adds up the widest text the format can give for `digits` integer digits, over the positive,
// negative and zero cases. Each digit counts as the widest of the ten, since a font's digits may
// differ in width.
double WidthBound(const QString &format, int digits, const std::function<double(const QString &)> &width)
{
    const Parsed &f = parsed(format);
    double digit = 0;
    for (char c = '0'; c <= '9'; ++c) digit = std::max(digit, width(QString(QLatin1Char(c))));
    const double group = width(QString(FormatSettings::ThousandSeparator()));
    const double point = width(QString(FormatSettings::DecimalSeparator()));
    auto bound = [&](const Section &sec, const QString &sign) {
        double w = width(sign + sec.prefix + sec.suffix);
        if (!sec.hasDigits) return w;
        const int n = std::max({digits, sec.minInt, 1});
        w += n * digit;
        // The integer division comes first: 7 digits need 2 separators, 6 need 1.
        if (sec.grouping) w += (n - 1) / 3 * group;
        if (sec.maxDec > 0) w += point + sec.maxDec * digit;
        return w;
    };
    double w = bound(f.pos, QString());
    // The same fallback as in choose(): without a negative section, a minus goes before the
    // positive one.
    const bool ownNegative = f.parts.size() >= 2 && !f.parts.at(1).isEmpty();
    w = std::max(w, ownNegative ? bound(f.neg, QString()) : bound(f.pos, QStringLiteral("-")));
    if (f.parts.size() >= 3 && !f.parts.at(2).isEmpty()) w = std::max(w, bound(f.zero, QString()));
    return w;
}

QString FormatFloat(const QString &format, double value)
{
    // An empty format must leave here, because parsed it is a section without digits and a
    // positive value would print as nothing. Infinities, NaN and magnitudes from 1e27 up also skip
    // the format, prefix and suffix included.
    if (format.isEmpty() || !std::isfinite(value) || std::fabs(value) >= 1e27)
        return FormatSettings::FloatToStr(value);
    return FormatDecimal(format, TDecimal::FromDouble(value));
}

namespace {
// The section a value prints in and the value rounded as that section rounds it: every road
// from a figure to its printed text goes through here.
struct Chosen {
    const Section *section = nullptr;   // nullptr: the negative sign before the positive section
    TDecimal rounded;
    bool zero = false;                  // printed by the zero section
};

// The positive section's decimals decide what counts as zero, so -0.004 under "0.00" prints
// without a minus. A negative section then rounds the original value again by its own decimals.
// Under "0.00;(0.0)", -1.246 prints as "(1.2)", where rounding the already rounded 1.25 could give
// 1.3.
Chosen choose(const Parsed &f, const TDecimal &value)
{
    const Section &pos = f.pos;
    // Zero after rounding uses the third section when there is one.
    const TDecimal rounded = value.Rounded(pos.maxDec);
    if (rounded.IsZero() && f.parts.size() >= 3 && !f.parts.at(2).isEmpty()) return {&f.zero, TDecimal(), true};
    if (value.IsNegative() && !rounded.IsZero()) {
        if (f.parts.size() >= 2 && !f.parts.at(1).isEmpty()) return {&f.neg, value.Rounded(f.neg.maxDec), false};
        return {nullptr, rounded, false};
    }
    return {&pos, rounded, false};
}
}

QString FormatDecimal(const QString &format, const TDecimal &value)
{
    const Parsed &f = parsed(format);
    const Chosen c = choose(f, value);
    // digits() drops the sign, so it is put back here, ahead of the prefix: -5 under "$0.00"
    // prints "-$5.00". A negative section gets no minus and shows the sign by its own text.
    if (!c.section) return QLatin1Char('-') + f.pos.prefix + digits(c.rounded, f.pos) + f.pos.suffix;
    const Section &sec = *c.section;
    if (!sec.hasDigits) return sec.prefix;
    return sec.prefix + digits(c.rounded, sec) + sec.suffix;
}

TFigure Figure(const QString &format, const TDecimal &value)
{
    const Parsed &f = parsed(format);
    const Chosen c = choose(f, value);
    // With no section chosen the value prints through the positive one, so its decimals and
    // grouping apply. The rounded value is passed on as choose() gave it, without digits()'
    // removal of the sign.
    const Section &sec = c.section ? *c.section : f.pos;
    return {c.rounded, sec.maxDec, sec.grouping, sec.hasDigits};
}

TFigure FigureOfFloat(const QString &format, double value) { return Figure(format, TDecimal::FromDouble(value)); }

// Only the positive section's grouping and decimals carry over. Prefix, suffix, extra leading
// zeros and the other sections are left out: "$#,##0.0# kg" becomes "#,##0.0#".
QString SpreadsheetFormat(const QString &format)
{
    const Section &pos = parsed(format).pos;
    QString code = pos.grouping ? QStringLiteral("#,##0") : QStringLiteral("0");
    if (pos.maxDec > 0)
        code += QLatin1Char('.') + QString(pos.minDec, QLatin1Char('0')) + QString(pos.maxDec - pos.minDec, QLatin1Char('#'));
    return code;
}
}
