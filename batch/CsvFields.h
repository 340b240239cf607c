#pragma once
// How the batch's CSV files write their fields: one way for every file, so that a key written
// in one file matches the same key in another.
#include "platform/core/Decimal.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace CsvFields {

// Quoted when it holds a comma, a quote or a line break; quotes doubled.
QString Quoted(const QString &field);
// The fields, quoted where needed, joined by commas, and a line break.
QByteArray Line(const QStringList &fields);

// Text as it stands; null is empty.
QString Text(const QVariant &v);
// Codes and counts: whole numbers without decimals (a fraction gets all nine places); null is empty.
QString Whole(const QVariant &v);
// A figure rounded once, half away from zero, to `decimals` places.
QString Figure(const QVariant &v, int decimals);
// Every decimal the value holds and no more: "12.5", "3", "-0.125".
QString Exact(const QVariant &v);

}
