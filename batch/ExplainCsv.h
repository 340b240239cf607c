#pragma once
// velmora-ven111-batch --explain: the invoice items and ledger entries behind the whole run, one
// CSV line per row, each under the keys of the report row it adds to, as its DETAIL line writes
// them, and with its figures unrounded.
#include <QIODevice>
#include <functional>

class TParams;

namespace ExplainCsv {

// Reads the rows behind the run bound in `runParams` (Q_Relatorio's parameters) and writes them
// to `out`, one row held at a time. `progress` is called now and then with the rows written.
// Raises EDatabaseError from the database, Exception when `out` refuses the bytes. Returns
// the rows written.
qint64 Write(const TParams &runParams, QIODevice &out, const std::function<void(qint64)> &progress = {});

}
