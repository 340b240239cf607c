#pragma once
// The report: page setup, bands and groups over a data pipeline, and the roads its pages take
// to the screen, a printer or a PDF file.
#include "ReportBand.h"
#include "ReportGeneration.h"
#include "ReportGroup.h"
#include "ReportPageSetup.h"

#include <QString>

class QIODevice;

#include <functional>
#include <memory>
#include <vector>

class QPrinter;
class TReportDocument;
class TReportPipeline;
struct TReportRunState;

// What a document says of itself (a PDF's document information, shown by readers beside the
// file's name). The pages carry what the report held once its BeforePrint handler had run.
struct TDocumentInfo {
    QString title;
    QString author;
    QString subject;
};

class TReport {
public:
    TReport();
    ~TReport();
    TReport(const TReport &) = delete;
    TReport &operator=(const TReport &) = delete;

    TPageSetup &PageSetup() { return m_page; }
    const TPageSetup &PageSetup() const { return m_page; }

    TReportPipeline *DataPipeline() const { return m_pipeline; }
    void SetDataPipeline(TReportPipeline *p) { m_pipeline = p; }

    // Bands are created on first use; a band never asked for is not printed.
    TReportBand *Header();       // page header, every page
    TReportBand *Title();        // once, at the start
    TReportBand *Detail();       // once per row
    TReportBand *Summary();      // once, after the last row
    TReportBand *Footer();       // page footer, every page
    TReportBand *FindBand(TBandKind kind) const;
    // Outer group first.
    TReportGroup *AddGroup(const QString &breakField, const QString &name = {});
    const std::vector<std::unique_ptr<TReportGroup>> &Groups() const { return m_groups; }

    // Runs once before every generation of the pages.
    TNotifyHandler BeforePrint;

    // Output: "Screen", "Printer" or "PDFFile".
    const QString &DeviceType() const { return m_device; }
    void SetDeviceType(const QString &d) { m_device = d; }
    const QString &TextFileName() const { return m_fileName; }
    void SetTextFileName(const QString &f) { m_fileName = f; }
    bool ShowPrintDialog() const { return m_showPrintDialog; }
    void SetShowPrintDialog(bool on) { m_showPrintDialog = on; }
    bool AllowPrintToFile() const { return m_allowPrintToFile; }
    void SetAllowPrintToFile(bool on) { m_allowPrintToFile = on; }
    const QString &DocumentName() const { return m_docName; }
    void SetDocumentName(const QString &n) { m_docName = n; }
    const TDocumentInfo &DocumentInfo() const { return m_info; }
    void SetDocumentInfo(const TDocumentInfo &info) { m_info = info; }

    // Lays the report out from its pipelines; the pages stay available until the next run.
    // Errors of the pipelines (database errors) propagate.
    std::shared_ptr<TReportDocument> Generate();
    // The same run in slices, so that a window can show the first pages while the rest is
    // laid out (see TReportGeneration). Nothing else may run this report until it ends or
    // is dropped; Document() is the new pages once it has ended.
    std::unique_ptr<TReportGeneration> StartGeneration();
    std::shared_ptr<TReportDocument> Document() const { return m_document; }

    // Sends the report to its device: the screen (through the installed screen handler),
    // the printer (after the print dialog when it is on; false when the user cancels) or a
    // PDF file named by TextFileName. Raises Exception when the output cannot be written.
    bool Print();
    // Prints to a set-up printer (page range and copies as the printer says).
    void PrintToPrinter(QPrinter &printer);
    // Sets a printer up for this report, for every road that prints it: document name, paper
    // and orientation; with no printer installed, output to the PDF file DefaultPrintFileName.
    void SetUpPrinter(QPrinter &printer) const;
    // Where printing to a file goes unless the user says otherwise: the document name plus
    // ".pdf", in the user's documents folder (the home folder when there is none).
    QString DefaultPrintFileName() const;
    // Whether the print dialog offers printing to a file: the report allows it, or no printer
    // is installed and a file is the only output there is.
    bool OffersPrintToFile() const;
    // Writes the report to a PDF file; the file appears complete or not at all.
    void PrintToPdf(const QString &fileName);
    // Writes the report as a PDF to an open device: a file its caller puts in place itself.
    void PrintToPdf(QIODevice &device);

    // How "Screen" output is shown (the module's preview window installs itself here).
    using ScreenHandler = std::function<void(TReport *)>;
    static void SetScreenHandler(ScreenHandler h);
    // Replaces the print dialog (tests): returns whether to print.
    using PrintDialogHook = std::function<bool(QPrinter &)>;
    static void SetPrintDialogHook(PrintDialogHook h);
    // Shows the print dialog for this report on `printer`; false when cancelled.
    bool ExecPrintDialog(QPrinter &printer);

    // A sub-report's own report knows its parent (nullptr for a main report).
    TReport *Parent() const { return m_parent; }
    // The state of the running generation of the pages, or of the last one: what the
    // elements' values are read from. Nothing of a run is kept in the design objects.
    const TReportRunState *RunState() const;

private:
    friend class TRSubReport;
    friend class TReportBand;
    friend class TReportLayout;
    TReportBand *band(TBandKind kind, std::unique_ptr<TReportBand> &slot, const char *name);
    // Writes pages firstPage..lastPage (0-based; lastPage < 0: to the end) of the laid-out
    // document to a PDF file, complete or not at all.
    void writePdf(const QString &fileName, int firstPage, int lastPage);

    TPageSetup m_page;
    TReportPipeline *m_pipeline = nullptr;
    std::unique_ptr<TReportBand> m_header, m_title, m_detail, m_summary, m_footer;
    std::vector<std::unique_ptr<TReportGroup>> m_groups;
    QString m_device = QStringLiteral("Screen");
    QString m_fileName;
    bool m_showPrintDialog = true;
    bool m_allowPrintToFile = false;
    QString m_docName = QStringLiteral("Report");
    TDocumentInfo m_info;
    TReport *m_parent = nullptr;
    std::shared_ptr<TReportDocument> m_document;
    std::shared_ptr<TReportRunState> m_runState;
};
