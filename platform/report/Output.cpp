// Sending laid-out pages to a printer or a PDF file.
#include "PdfOutput.h"
#include "BandReport.h"
#include "ReportDocument.h"

#include "platform/core/Dialogs.h"
#include "platform/core/Exceptions.h"

#include <QAbstractPrintDialog>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPageRanges>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSaveFile>
#include <QStandardPaths>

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

// `page`: the page as laid out, orientation applied.
QPageLayout pageLayoutOf(QSizeF page, QPageLayout::Orientation orientation)
{
    // Paper as portrait width x height, then the orientation; no printer margins: the
    // report's own margins are part of its pages.
    if (orientation == QPageLayout::Landscape) page.transpose();
    return QPageLayout(QPageSize(page, QPageSize::Millimeter), orientation, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

bool printerInstalled() { return !QPrinterInfo::availablePrinters().isEmpty(); }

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

QString TReport::DefaultPrintFileName() const
{
    if (m_parent) return m_parent->DefaultPrintFileName();
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) folder = QDir::homePath();
    // The name is the document's, never a path.
    QString name = m_docName.trimmed();
    name.replace(QLatin1Char('/'), QLatin1Char('-')).replace(QLatin1Char('\\'), QLatin1Char('-'));
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) name = QStringLiteral("Report");
    return QDir(folder).filePath(name + QStringLiteral(".pdf"));
}

bool TReport::OffersPrintToFile() const
{
    if (m_parent) return m_parent->OffersPrintToFile();
    return m_allowPrintToFile || !printerInstalled();
}

void TReport::SetUpPrinter(QPrinter &printer) const
{
    if (m_parent) return m_parent->SetUpPrinter(printer);
    printer.setDocName(m_docName);
    printer.setFullPage(true);
    printer.setPageLayout(pageLayoutOf(m_page.PageSize(), m_page.Orientation()));
    // Without a printer the only output is a file: PDF, chosen beforehand.
    if (!printerInstalled()) printer.setOutputFileName(DefaultPrintFileName());
}

bool TReport::ExecPrintDialog(QPrinter &printer)
{
    if (printDialogHook()) return printDialogHook()(printer);
    QPrintDialog dlg(&printer);
    QAbstractPrintDialog::PrintDialogOptions opts = QAbstractPrintDialog::PrintPageRange
        | QAbstractPrintDialog::PrintShowPageSize | QAbstractPrintDialog::PrintCollateCopies;
    if (OffersPrintToFile()) {
        opts |= QAbstractPrintDialog::PrintToFile;
        // A printer is chosen: should the user switch to a file, the same file is proposed (the
        // toolkit's own dialog names its field so; where it does not, its own proposal stays).
        if (printer.outputFileName().isEmpty())
            if (auto *file = dlg.findChild<QLineEdit *>(QStringLiteral("filename"))) file->setText(DefaultPrintFileName());
    }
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
        SetUpPrinter(printer);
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
    printer.setPageLayout(pageLayoutOf(doc.PageSize(), doc.Orientation()));
    int from = 1, to = doc.PageCount();
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = std::max(1, printer.fromPage());
        to = std::min(doc.PageCount(), printer.toPage() > 0 ? printer.toPage() : to);
    }
    // Printing to a PDF file writes our own PDF, which keeps the text searchable and carries
    // the outline and the document's information.
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
        writePdf(printer.outputFileName(), from - 1, to - 1);
        return;
    }
    QPainter painter;
    if (!painter.begin(&printer)) {
        if (!printer.outputFileName().isEmpty())
            throw Exception(QStringLiteral("Não foi possível criar o arquivo \"%1\".").arg(printer.outputFileName()));
        throw Exception(QStringLiteral("Não foi possível iniciar a impressão em \"%1\".").arg(printer.printerName()));
    }
    const double dpi = printer.resolution();
    const QPointF origin = paperOrigin(printer, dpi);
    bool first = true;
    for (int p = from; p <= to; ++p) {
        if (!first) printer.newPage();
        first = false;
        doc.RenderPage(p - 1, painter, dpi, origin);
    }
    if (!painter.end())
        throw Exception(QStringLiteral("A impressão não foi concluída."));
}

namespace {
QString symbolicLink(const QString &fileName)
{
    return QStringLiteral("\"%1\" é um link simbólico: escolha o próprio arquivo (um link não é seguido nem substituído).").arg(fileName);
}
} // namespace

void TReport::PrintToPdf(const QString &fileName)
{
    if (m_parent) return m_parent->PrintToPdf(fileName);
    TWaitCursor wait;
    Generate();
    writePdf(fileName, 0, -1);
}

void TReport::PrintToPdf(QIODevice &device)
{
    if (m_parent) return m_parent->PrintToPdf(device);
    TWaitCursor wait;
    Generate();
    TPdfInfo info;
    info.creator = QStringLiteral("Velmora");
    TPdfOutput::Write(*m_document, device, info);
}

void TReport::writePdf(const QString &fileName, int firstPage, int lastPage)
{
    const TReportDocument &doc = *m_document;
    // Only a regular file is replaced; devices and the like are refused, and so is a link: the
    // named path is the output, and the file a link points to is not this one's to change.
    const QFileInfo target(fileName);
    if (target.isSymLink()) throw Exception(symbolicLink(fileName));
    if (target.exists() && !target.isFile())
        throw Exception(QStringLiteral("\"%1\" não é um arquivo comum.").arg(fileName));
    // Written beside the target and moved over it at the end: a failure leaves no half file.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw Exception(QStringLiteral("Não foi possível criar o arquivo \"%1\": %2").arg(fileName, file.errorString()));
    // Opening follows a link that appeared since the look above; one that appears later is
    // replaced by the rename, never written through.
    if (QFileInfo(fileName).isSymLink()) {
        file.cancelWriting();
        throw Exception(symbolicLink(fileName));
    }
    TPdfInfo info;
    info.creator = QStringLiteral("Velmora");
    info.firstPage = firstPage;
    info.lastPage = lastPage;
    TPdfOutput::Write(doc, file, info);
    if (!file.commit())
        throw Exception(QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2").arg(fileName, file.errorString()));
}
