/*
 * Searches query lines from the end, so the last match wins, and builds quoted column names for
 * ORDER BY: a"b becomes "a""b", still one identifier.
 */
#include "dialogs/QueryMarkers.h"

namespace QueryMarkers {
int LastLineContaining(const QStringList &lines, const QString &text)
{
    for (int i = int(lines.size()) - 1; i >= 0; --i)
        if (lines.at(i).contains(text))
            return i;
    return -1;
}

QString QuoteName(const QString &name)
{
    QString q = name;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

QString OrderByLine(const QString &fieldName) { return QStringLiteral("ORDER BY ") + QuoteName(fieldName); }
}
