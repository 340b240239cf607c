#pragma once
// What report VEN111 prints, taken from its bands while the report runs, written as CSV
// records (HEADER, DETAIL, AGENT_TOTAL, TEAM_TOTAL, SUMMARY, GRAND_TOTAL).
//
// Keep-together may lay a group out, roll it back and lay it out again on the next page, so
// every record is kept under the pipeline row it was printed for and a replay overwrites it.
#include "platform/core/Decimal.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <map>
#include <optional>
#include <vector>

class TF_RComissoesFaturamentoLiquidacao;
class TReportPipeline;

class ReportCsv {
public:
    // Binds the collecting handlers to the report's bands (AfterPrint: the band's values
    // are final then).
    explicit ReportCsv(TF_RComissoesFaturamentoLiquidacao *form);

    // The records of the last run, in the order of the CSV.
    QByteArray Csv() const;
    // Lets go of the bands: later runs of the report (the statements per agent) are not its.
    void Unbind();

    // Called once per detail row printed (progress).
    std::function<void(int row)> OnDetail;

private:
    struct Record {
        QStringList fields;     // without the kind
        // Ordering inside ties of the statement.
        TDecimal tieValue;
        qint64 tieKey = 0;
        QStringList groupKey;
    };
    enum Kind { Detail, AgentTotal, TeamTotal };
    void detail();
    void footer(Kind kind);
    void summaryRow();
    void grandTotal();
    QString calc(const char *name, int decimals) const;

    TF_RComissoesFaturamentoLiquidacao *m_form;
    std::map<std::pair<int, int>, Record> m_main;      // (row, kind)
    std::map<int, Record> m_summary;                   // row of the summary
    std::optional<QStringList> m_grand;
};
