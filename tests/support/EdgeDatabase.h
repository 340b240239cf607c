#pragma once
// Demo databases with the rows the commission report's rules turn on made common, shared by the
// tests that hold the report against its rows and its statements per agent.
#include <QString>

// The demo database of one seed and size, with invoice items without a price, entries dated on
// the period's last day with a time, invoices on that day after midnight, entries of another
// agent than the order's, and debits that exceed the credits of their order. With `nullKeys`,
// the schema is the ERP's, whose key columns allow NULL, and some keys are NULL: a team's code,
// an item's rate, a table's number. Returns what went wrong; empty when the file is made.
QString MakeEdgeDatabase(const QString &path, int scale, quint32 seed, bool nullKeys);
