/*
 * Converts dates, numbers and raw variants to and from display text, and date-times to and from a
 * count of days. Date text goes through one shared pattern, g_shortDate, translated for Qt at each
 * use, so a changed format applies from the next call on. Number text follows the default QLocale.
 */
#include "FormatSettings.h"

#include <QLocale>
#include <cmath>

namespace {
QString g_shortDate = QStringLiteral("dd/mm/yyyy");

// Delphi patterns use "mm" for months and "nn" for minutes; Qt uses "MM" and "mm".
QString toQtPattern(const QString &pattern)
{
    QString p = pattern;
    // Months must be replaced before minutes: "dd/mm/yyyy hh:nn" becomes "dd/MM/yyyy hh:mm". The
    // other way round, the "mm" made from "nn" would turn into "MM" as well.
    p.replace(QLatin1String("mm"), QLatin1String("MM"));
    p.replace(QLatin1String("nn"), QLatin1String("mm"));
    return p;
}
const QDateTime kEpoch(QDate(1899, 12, 30), QTime(0, 0));
}

namespace FormatSettings {
QString ShortDateFormat() { return g_shortDate; }
void SetShortDateFormat(const QString &format) { g_shortDate = format; }

QString DateToStr(const QDate &d) { return d.toString(toQtPattern(g_shortDate)); }

QString DateTimeToStr(const QDateTime &dt)
{
    QString s = DateToStr(dt.date());
    if (dt.time() != QTime(0, 0))
        s += QLatin1Char(' ') + dt.time().toString(QStringLiteral("HH:mm:ss"));
    return s;
}

QDate StrToDate(const QString &text) { return QDate::fromString(text.trimmed(), toQtPattern(g_shortDate)); }

QChar DecimalSeparator() { return QLocale().decimalPoint().at(0); }
QChar ThousandSeparator() { return QLocale().groupSeparator().at(0); }

QString FloatToStr(double value)
{
    QLocale loc;
    loc.setNumberOptions(QLocale::OmitGroupSeparator);
    // Fifteen significant digits hide binary noise: 0.1 + 0.2 prints as 0.3, not
    // 0.30000000000000004.
    return loc.toString(value, 'g', 15);
}

QString VariantToStr(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return {};
    switch (value.typeId()) {
    case QMetaType::QDate:
        return DateToStr(value.toDate());
    case QMetaType::QDateTime:
        return DateTimeToStr(value.toDateTime());
    case QMetaType::Double:
    case QMetaType::Float:
        return FloatToStr(value.toDouble());
    default:
        return value.toString();
    }
}

double StrToFloat(const QString &text, bool *ok)
{
    QLocale loc;
    loc.setNumberOptions(QLocale::RejectGroupSeparator);
    return loc.toDouble(text.trimmed(), ok);
}

int StrToIntDef(const QString &text, int fallback)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : fallback;
}

double DateTimeToDouble(const QDateTime &dt)
{
    // For 31/12/1899 06:00 this is 108000000 ms, which divided by the 86400000 ms of a day gives
    // 1.25.
    const qint64 ms = kEpoch.msecsTo(QDateTime(dt.date(), dt.time()));
    return double(ms) / 86400000.0;
}

QDateTime DoubleToDateTime(double value)
{
    return kEpoch.addMSecs(qint64(std::llround(value * 86400000.0)));
}
}
