/*
 * Turns text and database values into CSV fields and joins them into lines. Line quotes its fields
 * itself through Quoted, so it takes raw text: a field already quoted would have its quotes
 * doubled again.
 */
#include "batch/CsvFields.h"

namespace CsvFields {

QString Quoted(const QString &f)
{
    if (!f.contains(QLatin1Char(',')) && !f.contains(QLatin1Char('"')) && !f.contains(QLatin1Char('\r'))
        && !f.contains(QLatin1Char('\n')))
        return f;
    QString q = f;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

QByteArray Line(const QStringList &fields)
{
    QStringList all;
    all.reserve(fields.size());
    for (const QString &f : fields) all << Quoted(f);
    QByteArray line = all.join(QLatin1Char(',')).toUtf8();
    line += '\n';
    return line;
}

QString Text(const QVariant &v) { return v.isNull() ? QString() : v.toString(); }

QString Whole(const QVariant &v)
{
    if (v.isNull()) return QString();
    const TDecimal d = TDecimal::FromVariant(v);
    return d == d.Rounded(0) ? d.ToText(0) : d.ToText(TDecimal::Places);
}

QString Figure(const QVariant &v, int decimals) { return TDecimal::FromVariant(v).ToText(decimals); }

QString Exact(const QVariant &v)
{
    QString text = TDecimal::FromVariant(v).ToText(TDecimal::Places);
    while (text.endsWith(QLatin1Char('0'))) text.chop(1);
    // Zeros go before the point, which ends the loop: "100.000000000" shrinks to "100." and then
    // "100", so the number's own zeros stay.
    if (text.endsWith(QLatin1Char('.'))) text.chop(1);
    return text;
}

}
