// Sending laid-out pages to a printer or a PDF file.
#include "PdfOutput.h"
#include "Report.h"
#include "ReportDocument.h"

#include "platform/core/Dialogs.h"
#include "platform/core/Exceptions.h"

#include <QAbstractPrintDialog>
#include <QFileInfo>
#include <QPageRanges>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>

namespace {
// Function-local, so that registrations made while the module's objects are initialised
// find them constructed.
TReport::ScreenHandler &screenHandler()
{
    static TReport::ScreenHandler h;
    return h;
}
TReport::PrintDialogHook &printDialogHook()
{
    static TReport::PrintDialogHook h;
    return h;
}

QPageLayout pageLayoutOf(const TReportDocument &doc)
{
    // Paper as portrait width x height, then the orientation; no printer margins: the
    // report's own margins are part of its pages.
    QSizeF paper = doc.PageSize();
    if (doc.Orientation() == QPageLayout::Landscape) paper.transpose();
    return QPageLayout(QPageSize(paper, QPageSize::Millimeter), doc.Orientation(), QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

// The device's page origin: printers may not be able to print at the paper's very edge.
QPointF paperOrigin(QPagedPaintDevice &device, double dpi)
{
    const QRectF paint = device.pageLayout().paintRect(QPageLayout::Millimeter);
    const QRectF full = device.pageLayout().fullRect(QPageLayout::Millimeter);
    return QPointF((full.left() - paint.left()) / 25.4 * dpi, (full.top() - paint.top()) / 25.4 * dpi);
}
}

void TReport::SetScreenHandler(ScreenHandler h) { screenHandler() = std::move(h); }
void TReport::SetPrintDialogHook(PrintDialogHook h) { printDialogHook() = std::move(h); }

bool TReport::ExecPrintDialog(QPrinter &printer)
{
    if (printDialogHook()) return printDialogHook()(printer);
    QPrintDialog dlg(&printer);
    QAbstractPrintDialog::PrintDialogOptions opts = QAbstractPrintDialog::PrintPageRange
        | QAbstractPrintDialog::PrintShowPageSize | QAbstractPrintDialog::PrintCollateCopies;
    if (m_allowPrintToFile) opts |= QAbstractPrintDialog::PrintToFile;
    dlg.setOptions(opts);
    if (m_document) dlg.setMinMax(1, m_document->PageCount());
    return dlg.exec() == QDialog::Accepted;
}

bool TReport::Print()
{
    if (m_parent) return m_parent->Print();
    if (m_device.compare(QLatin1String("PDFFile"), Qt::CaseInsensitive) == 0) {
        if (m_fileName.isEmpty())
            throw Exception(QStringLiteral("Nome do arquivo PDF não informado."));
        PrintToPdf(m_fileName);
        return true;
    }
    if (m_device.compare(QLatin1String("Printer"), Qt::CaseInsensitive) == 0) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setDocName(m_docName);
        printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), m_page.Orientation(), QMarginsF()));
        Generate();
        if (m_showPrintDialog && !ExecPrintDialog(printer))
            return false;
        PrintToPrinter(printer);
        return true;
    }
    if (screenHandler()) {
        screenHandler()(this);
        return true;
    }
    Generate();
    return true;
}

void TReport::PrintToPrinter(QPrinter &printer)
{
    if (m_parent) return m_parent->PrintToPrinter(printer);
    TWaitCursor wait;
    if (!m_document) Generate();
    const TReportDocument &doc = *m_document;
    printer.setDocName(m_docName);
    printer.setFullPage(true);
    printer.setPageLayout(pageLayoutOf(doc));
    QPainter painter;
    if (!painter.begin(&printer))
        throw Exception(QStringLiteral("Não foi possível iniciar a impressão em \"%1\".").arg(printer.printerName()));
    const double dpi = printer.resolution();
    const QPointF origin = paperOrigin(printer, dpi);
    int from = 1, to = doc.PageCount();
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = std::max(1, printer.fromPage());
        to = std::min(doc.PageCount(), printer.toPage() > 0 ? printer.toPage() : to);
    }
    bool first = true;
    for (int p = from; p <= to; ++p) {
        if (!first) printer.newPage();
        first = false;
        doc.RenderPage(p - 1, painter, dpi, origin);
    }
    if (!painter.end())
        throw Exception(QStringLiteral("A impressão não foi concluída."));
}

void TReport::PrintToPdf(const QString &fileName)
{
    if (m_parent) return m_parent->PrintToPdf(fileName);
    TWaitCursor wait;
    Generate();
    const TReportDocument &doc = *m_document;
    // Only a regular file is replaced; devices and the like are refused.
    const QFileInfo target(fileName);
    if (target.exists() && !target.isFile())
        throw Exception(QStringLiteral("\"%1\" não é um arquivo comum.").arg(fileName));
    // Written beside the target and moved over it at the end: a failure leaves no half file.
    QSaveFile file(target.isSymLink() ? target.canonicalFilePath() : fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw Exception(QStringLiteral("Não foi possível criar o arquivo \"%1\": %2").arg(fileName, file.errorString()));
    TPdfOutput::Write(doc, file, m_docName, QStringLiteral("Velmora"));
    if (!file.commit())
        throw Exception(QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2").arg(fileName, file.errorString()));
}
