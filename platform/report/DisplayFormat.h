#pragma once
// Number display formats of the report engine and the grids: "#,0.00;-#,0.00", "#,##0.00",
// "Total:,0". Sections for positive;negative;zero values; '0' forces a digit, '#' an optional
// one, ',' asks for thousands grouping, '.' marks the decimals; other characters are printed
// as they stand. The separators are those of the user's locale (FormatSettings).
#include "platform/core/Decimal.h"

#include <QString>

#include <functional>

namespace DisplayFormat {
// A double is taken at its shortest decimal text, so 12.345 prints 12,35 although its binary
// value is 12.34499...
QString FormatFloat(const QString &format, double value);
QString FormatDecimal(const QString &format, const TDecimal &value);
// Rounds to `decimals` places, halves away from zero (as the displays print them).
double RoundHalfAway(double value, int decimals);

// A figure as a format prints it, as a number: rounded as FormatDecimal rounds it, with the
// places and grouping of the format's section that prints it (a section without digits,
// "Total:", prints no number at all).
struct TFigure {
    TDecimal value;
    int decimals = 0;
    bool grouping = false;
    bool printsNumber = true;
};
TFigure Figure(const QString &format, const TDecimal &value);
// As FormatFloat takes the double: at its shortest decimal text. Raises Exception where
// TDecimal::FromDouble does (NaN, infinity, 1e27 and more).
TFigure FigureOfFloat(const QString &format, double value);
// The spreadsheet number format that shows a figure of `format` with the same places and
// grouping (the reader's own separators), e.g. "#,0.00;-#,0.00" -> "#,##0.00".
QString SpreadsheetFormat(const QString &format);
// An upper bound of the width of the text `format` gives any value of at most `digits`
// integer digits, `width` measuring a text: a caller can tell that a figure fits its box
// without formatting it.
double WidthBound(const QString &format, int digits, const std::function<double(const QString &)> &width);
}
