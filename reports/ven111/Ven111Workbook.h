#pragma once
// Report VEN111 as a spreadsheet that reads as the page does: the header block, the column
// headings, one row per printed line (detail, agent subtotal, team total, summary per price
// table, "Total Geral:"), every figure the number the page prints, in the page's places.
//
// It follows one generation of ppRelatorio and takes each line from the band that prints it,
// through the report's own elements and rounding. Keep-together may lay a group out again on
// the next page, so a line is written once nothing can print it again: the lines of the agent
// being laid out are held back, everything before them is already in the file.
#include <QString>

#include <memory>

class TF_RComissoesFaturamentoLiquidacao;

class TVen111Workbook {
public:
    // What a row is, in a column of its own: a filter on one kind never counts another.
    static const char *const KindDetail;
    static const char *const KindAgentTotal;
    static const char *const KindTeamTotal;
    static const char *const KindSummary;
    static const char *const KindGrandTotal;

    // Follows the form's next generation of ppRelatorio. Handlers already bound to the bands'
    // AfterPrint keep running, before this one's.
    explicit TVen111Workbook(TF_RComissoesFaturamentoLiquidacao *form);
    // Gives the bands their own handlers back.
    ~TVen111Workbook();
    TVen111Workbook(const TVen111Workbook &) = delete;
    TVen111Workbook &operator=(const TVen111Workbook &) = delete;

    // Once the generation has ended: writes the workbook (in place only when complete).
    // Raises Exception when the file cannot be written or the generation did not end.
    void SaveAs(const QString &fileName);

    // Lays the report out once more (its queries as they are open) and writes it to `fileName`.
    static void Write(TF_RComissoesFaturamentoLiquidacao *form, const QString &fileName);

private:
    struct Run;
    std::unique_ptr<Run> m_run;
};
