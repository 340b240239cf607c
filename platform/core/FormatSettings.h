#pragma once
// The module's formatting settings: every date/text conversion uses the short date format
// set at start-up ("dd/mm/yyyy"); numbers use the process locale's decimal separator.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

namespace FormatSettings {
QString ShortDateFormat();
void SetShortDateFormat(const QString &format);   // Delphi-style pattern, e.g. "dd/mm/yyyy"

QString DateToStr(const QDate &d);
// Date followed by " hh:nn:ss" unless the time is midnight.
QString DateTimeToStr(const QDateTime &dt);
// Parses text in the short date format; invalid QDate when it does not fit.
QDate StrToDate(const QString &text);
QChar DecimalSeparator();
QChar ThousandSeparator();
QString FloatToStr(double value);
// The display text of a raw value (grid cells, report fields): dates as DateToStr/DateTimeToStr,
// numbers as FloatToStr, null as empty text.
QString VariantToStr(const QVariant &value);
// Text to number with the module's decimal separator; ok=false when it is not a number.
double StrToFloat(const QString &text, bool *ok = nullptr);
// Whole-text integer conversion; ok=false for empty text, trailing letters, etc.
int StrToIntDef(const QString &text, int fallback);

// Days since 30/12/1899 with the time of day as the fraction (the host's date-time value).
double DateTimeToDouble(const QDateTime &dt);
QDateTime DoubleToDateTime(double value);
}
