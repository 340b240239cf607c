#pragma once
// Query texts that users may filter or re-sort are held as lines: the query, then the
// WHERE marker and the filter lines, then the ORDER BY marker and the ordering lines.
#include <QStringList>

namespace QueryMarkers {
inline const QString WhereMarker = QStringLiteral("/* Clausula WHERE */");
inline const QString OrderByMarker = QStringLiteral("/* Clausula ORDER BY */");

// Index of the last line containing text, -1 when none does.
int LastLineContaining(const QStringList &lines, const QString &text);
// A column name as an SQL identifier: in double quotes, embedded double quotes doubled.
QString QuoteName(const QString &name);
// "ORDER BY " and the quoted column name.
QString OrderByLine(const QString &fieldName);
}
