/*
 * Runs a report filter window, from the click that starts a report to the files it exports. A
 * click on preview or print passes through click(), which makes sure the wrapping has been done,
 * then through a shared busy flag, and finally reaches the handler a descendant bound. The
 * wrapping must happen after that binding, because it saves the current handlers and puts guarded
 * ones in their place. The exports walk a row source from its first record and write a workbook,
 * or have the report print itself to a PDF; one of them then offers to open the result.
 */
#include "reportkit/C_Print_Form5.h"

#include "data/Utilities.h"
#include "dialogs/C_Global_Form5.h"
#include "dialogs/DBGrid.h"
#include "dialogs/KeyPreview.h"
#include "platform/core/Application.h"
#include "platform/core/Dialogs.h"
#include "platform/core/Exceptions.h"
#include "platform/core/FormatSettings.h"
#include "platform/i18n/LangDispatcher.h"
#include "platform/report/QueryPipeline.h"
#include "platform/report/BandReport.h"
#include "platform/report/DisplayFormat.h"
#include "platform/report/ReportDocument.h"
#include "reportkit/U_Preview.h"
#include "reportkit/U_RelatorioExportar.h"

#include "ui_C_Print_Form5.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPrintDialog>
#include <QPointer>
#include <QProcess>
#include <QUrl>

#include <vector>

namespace {
// Empty unless SetSpreadsheetOpeners filled them, in which case they stand in for the real desktop
// and process calls. They are shared by all forms in the process.
TF_Print_Form5::OpenFileFn g_openFile;
TF_Print_Form5::StartProgramFn g_startProgram;

const char *const kErroPlanilha =
    "Erro ao Gerar Arquivo! Por favor verifique se esta instalado o programa: Office ou OpenOffice.";
const char *const kSobrescrever = "O Arquivo informado já existe. \r\nDeseja sobrescrever o arquivo existente?";
const char *const kExportado = "Relatório exportado com sucesso";

// Asks before an existing file is replaced; false when the user says no.
bool confirmOverwrite(const QString &caminho)
{
    if (!QFileInfo::exists(caminho)) return true;
    return MessageDlg(QString::fromUtf8(kSobrescrever), TMsgDlgType::Warning, mbYes | mbNo) == mrYes;
}

// A date, or a date and time, in the module's short date format.
QDateTime parseDateText(const QString &text)
{
    // The whole text is tried as a date first and gets midnight. Otherwise it is split at the
    // first space: for 05/03/2024 14:30 the left part is read as a date, HH:mm:ss fails on 14:30
    // and HH:mm accepts it. If either half fails the result is invalid, and the export then writes
    // plain text.
    const QString t = text.trimmed();
    const QDate d = FormatSettings::StrToDate(t);
    if (d.isValid()) return QDateTime(d, QTime(0, 0));
    const int space = t.indexOf(QLatin1Char(' '));
    if (space > 0) {
        const QDate date = FormatSettings::StrToDate(t.left(space));
        QTime time = QTime::fromString(t.mid(space + 1).trimmed(), QStringLiteral("HH:mm:ss"));
        if (!time.isValid()) time = QTime::fromString(t.mid(space + 1).trimmed(), QStringLiteral("HH:mm"));
        if (date.isValid() && time.isValid()) return QDateTime(date, time);
    }
    return {};
}
}

void OpenReportWindow(QWidget *form, bool modal, const std::function<QDateTime()> &localClock)
{
    if (!modal) {
        form->show();
        return;
    }
    // The form may be destroyed while its modal loop runs; the guard then turns null and the
    // deletes below do nothing.
    QPointer<QWidget> guard(form);
    try {
        const double server = FormatSettings::DateTimeToDouble(DataServidor());
        const double local = FormatSettings::DateTimeToDouble(localClock());
        // Both clocks are in days, so 0.125 is three hours. With the server at 10:00 and this
        // computer at 13:30 the gap is about 0.146, so only the warning appears; a gap of two
        // hours, 0.083, opens the form.
        if (server - 0.125 > local || server + 0.125 < local)
            MessageDlg(QObject::tr("Data/hora do servidor é muito diferente do computador local."), TMsgDlgType::Warning, mbOK);
        else
            TApplication::ShowModal(form);
    } catch (...) {
        delete guard.data();
        throw;
    }
    delete guard.data();
}

void TF_Print_Form5::SetSpreadsheetOpeners(OpenFileFn desktop, StartProgramFn program)
{
    g_openFile = std::move(desktop);
    g_startProgram = std::move(program);
}

TF_Print_Form5::TF_Print_Form5(QWidget *owner) : QDialog(owner), ui(std::make_unique<Ui::C_Print_Form5>())
{
    TsiLangDispatcher::RegisterCatalog(QStringLiteral("print_form5"));
    TReportDocument::InstallFontSubstitutions();
    ui->setupUi(this);
    Panel_ToolBar = ui->Panel_ToolBar;
    Panel_TopToolBar = ui->Panel_TopToolBar;
    Bevel_Panel = ui->Bevel_Panel;
    ToolBar1 = ui->ToolBar1;
    B_Visualiza = ui->B_Visualiza;
    B_Imprime = ui->B_Imprime;
    B_Exportar = ui->B_Exportar;
    B_Envia = ui->B_Envia;
    B_Sair = ui->B_Sair;
    ToolButton1 = ui->ToolButton1;

    // Single fixed border, system menu only.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    SetClientSize(481, 199);
    for (QToolButton *b : {B_Visualiza, B_Imprime, B_Exportar, B_Envia, B_Sair}) b->setFocusPolicy(Qt::NoFocus);

    // Defaults that a descendant's constructor replaces. The signals are tied to click(), which
    // looks the handlers up at each click, so later assignments take effect without reconnecting.
    B_VisualizaOnClick = [this](QObject *s) { B_VisualizaClick(s); };
    B_ImprimeOnClick = [this](QObject *s) { B_ImprimeClick(s); };
    connect(B_Visualiza, &QToolButton::clicked, this, [this] { click(B_Visualiza); });
    connect(B_Imprime, &QToolButton::clicked, this, [this] { click(B_Imprime); });
    ConnectGuarded(B_Sair, &QToolButton::clicked, this, [this] { B_SairClick(B_Sair); });

    // Key preview: the form sees key presses before its controls.
    qApp->installEventFilter(this);
}

TF_Print_Form5::~TF_Print_Form5() { qApp->removeEventFilter(this); }

QWidget *TF_Print_Form5::ClientArea() const { return ui->Panel_Client; }

void TF_Print_Form5::SetClientSize(int width, int height) { setFixedSize(width, height); }

QPrintDialog *TF_Print_Form5::PrintDialog1()
{
    if (!m_printDialog) {
        m_printDialog = new QPrintDialog(this);
        m_printDialog->setObjectName(QStringLiteral("PrintDialog1"));
        m_printDialog->setOption(QAbstractPrintDialog::PrintPageRange, true);
    }
    return m_printDialog;
}

// ---------------------------------------------------------------- click wrapping

void TF_Print_Form5::FormCreate(QObject *)
{
    // Runs once. A second pass would save the guarded handler as the descendant's own, and a click
    // would then run into its own busy flag and never reach the report.
    if (m_created) return;
    m_created = true;
    // The flag above is already set, so a re-entrant call from an event handled here returns at
    // once. User input is held back, so no click arrives before the handlers are wrapped.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Whatever is bound at this moment becomes the inner handler. A handler assigned to
    // B_VisualizaOnClick or B_ImprimeOnClick after this replaces the guard instead of running
    // inside it.
    EventoVisualizaFilho = B_VisualizaOnClick;
    EventoImprimeFilho = B_ImprimeOnClick;
    B_VisualizaOnClick = [this](QObject *s) { VisualizaProtegido(s); };
    B_ImprimeOnClick = [this](QObject *s) { ImprimeProtegido(s); };
    BotaoClicado = false;
}

void TF_Print_Form5::click(QToolButton *button)
{
    Application()->Guard(button, [&] {
        FormCreate(this);
        const TNotifyEvent &handler = button == B_Visualiza ? B_VisualizaOnClick : B_ImprimeOnClick;
        if (handler) handler(button);
    });
}

void TF_Print_Form5::VisualizaProtegido(QObject *Sender) { protectedRun(Sender, EventoVisualizaFilho); }
void TF_Print_Form5::ImprimeProtegido(QObject *Sender) { protectedRun(Sender, EventoImprimeFilho); }

void TF_Print_Form5::protectedRun(QObject *Sender, const TNotifyEvent &handler)
{
    // The control being edited is left first, so its exit check runs before the report.
    if (QWidget *f = focusWidget()) f->clearFocus();
    // A click that arrives while a preview or print is running ends here. This stands before
    // Release is built, so the refused click does not clear the flag held by the first. Preview
    // and print share the flag and block each other.
    if (BotaoClicado) Abort();
    BotaoClicado = true;
    // Clears the flag on every way out, exceptions included; otherwise one failed report would
    // block both buttons for the life of the form.
    struct Release {
        bool &flag;
        ~Release() { flag = false; }
    } release{BotaoClicado};
    if (handler) handler(Sender);
}

void TF_Print_Form5::showEvent(QShowEvent *event)
{
    if (!m_placed) {
        m_placed = true;
        CentreOnScreen(this);
    }
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored; the filters are not filled again then. The wrapping goes first, so FormShow finds
    // the buttons guarded.
    if (!event->spontaneous()) {
        FormCreate(this);
        Application()->Guard(this, [this] { FormShow(this); });
    }
}

void TF_Print_Form5::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) ui->retranslateUi(this);
    QDialog::changeEvent(event);
}

// ---------------------------------------------------------------- handlers

void TF_Print_Form5::FormShow(QObject *) {}
void TF_Print_Form5::B_VisualizaClick(QObject *) {}
void TF_Print_Form5::B_ImprimeClick(QObject *) {}
void TF_Print_Form5::B_SairClick(QObject *) { close(); }
void TF_Print_Form5::B_ConfiguraClick(QObject *) { PrintDialog1()->exec(); }
void TF_Print_Form5::ToolButton6Click(QObject *) { close(); }

bool TF_Print_Form5::FormKeyPress(QKeyEvent *Key)
{
    if (!EnterMovesToNextControl(this, Key)) return false;
    focusNextChild();
    return true;
}

bool TF_Print_Form5::eventFilter(QObject *watched, QEvent *event)
{
    // The filter sits on the application, so events of other windows pass here too, which is why
    // the form and the watched object are both handed on. Returning true keeps the event from its
    // target.
    if (PreviewKeyPress(this, watched, event, [this](QKeyEvent *key) { return FormKeyPress(key); })) return true;
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------- services

void TF_Print_Form5::Preview(QObject *, TReport *Report) { TF_Preview::ShowReport(Report); }

void TF_Print_Form5::exportar_relatorio(TQuery *Q_Registro, TReport *ppRelatorio, int NumeroTotalColunas)
{
    std::unique_ptr<TF_RelatorioExportar> dlg(new TF_RelatorioExportar(Application()->Owner()));
    dlg->Q_Registro = Q_Registro;
    dlg->ppRelatorio = ppRelatorio;
    dlg->NumeroTotalColunas = NumeroTotalColunas;
    dlg->exec();
}

void TF_Print_Form5::exportar_excel2(TQuery *Q_Registro, const QString &caminho)
{
    TQueryPipeline rows(Q_Registro);
    exportar_excel2(rows, caminho);
}

namespace {
// A display format as the spreadsheet shows the same figure; none keeps the general format.
QString formatoPlanilha(const QString &displayFormat)
{
    return displayFormat.isEmpty() ? QString() : DisplayFormat::SpreadsheetFormat(displayFormat);
}
}

void TF_Print_Form5::exportar_excel2(TReportPipeline &Registro, const QString &caminho, const QVariantList &rodape)
{
    bool written = false;
    ErroExportacao.clear();
    try {
        // The component keeps its sheets between runs: the first is cleared and rewritten,
        // and one more empty sheet is appended each time.
        XLS.ClearSheet(0);
        XLS.AddSheet();
        XLS.SetSheetName(0, QString::fromUtf8("Relatório"));
        Registro.First();
        const int fields = Registro.FieldCount();
        QStringList formatos;
        for (int c = 0; c < fields; ++c) {
            const QString label = Registro.DisplayLabel(c);
            XLS.WriteText(0, 0, c, label);
            formatos << formatoPlanilha(Registro.DisplayFormat(c));
            // Plain columns whose label equals the field name keep the default width. Otherwise a
            // formatted column gets at least 14 and another at least 12: a 5-letter label with a
            // number format gives 14, a 20-letter one gives 22.
            if (!formatos.last().isEmpty() || label != Registro.FieldName(c))
                XLS.SetColumnWidth(0, c, std::max<double>(label.size() + 2, formatos.last().isEmpty() ? 12 : 14));
        }
        XLS.FreezePanes(0, 1, 0);
        std::vector<int> estilos;
        for (const QString &formato : formatos) estilos.push_back(XLS.NumberStyle(formato));
        // Row 0 holds the heading. After the loop row is the first free one: with three records
        // the data fills 1 to 3 and the footer goes to 4, or to 1 when there are no records.
        int row = 1;
        while (!Registro.Eof()) {
            for (int c = 0; c < fields; ++c) {
                // A null value leaves its cell empty rather than a zero or a 1899 date.
                if (Registro.IsNull(c)) continue;
                switch (Registro.FieldType(c)) {
                case TPipelineFieldType::Float:
                case TPipelineFieldType::Integer:
                    XLS.WriteNumber(0, row, c, Registro.Value(c).toDouble(), estilos.at(size_t(c)));
                    break;
                case TPipelineFieldType::Date:
                    XLS.WriteDate(0, row, c, Registro.Value(c).toDate());
                    break;
                case TPipelineFieldType::DateTime:
                    XLS.WriteDateTime(0, row, c, Registro.Value(c).toDateTime());
                    break;
                default:
                    XLS.WriteText(0, row, c, Registro.DisplayText(c));
                    break;
                }
            }
            ++row;
            Registro.Next();
        }
        for (int c = 0; c < rodape.size() && c < fields; ++c) {
            const QVariant &v = rodape.at(c);
            if (v.isNull()) continue;
            if (v.typeId() == QMetaType::Double) XLS.WriteNumber(0, row, c, v.toDouble(), estilos.at(size_t(c)));
            else XLS.WriteText(0, row, c, v.toString());
        }
        XLS.SaveAs(caminho);
        written = true;
    } catch (const EAbort &) {
        // A deliberate abort passes through untouched, without the failure box; this clause has to
        // come before the general one.
        throw;
    } catch (const std::exception &e) {
        ErroExportacao = QString::fromStdString(e.what());
        MessageDlg(QString::fromUtf8(kErroPlanilha), TMsgDlgType::Information, mbOK);
        return;
    }
    // Asked outside the try block, so trouble in opening the file is not reported as a failed
    // export.
    if (written
        && MessageDlg(QString::fromUtf8("Exportação concluída! \r\nDeseja visualizar a planilha?"),
                      TMsgDlgType::Confirmation, mbYes | mbNo, QString::fromUtf8(".:: Processo Concluído ::."))
            == mrYes)
        AbrirPlanilha(caminho);
}

void TF_Print_Form5::exportar_excel(TQuery *Q_Registro, const QString &caminho, int NumeroTotalColunas)
{
    TQueryPipeline rows(Q_Registro);
    exportar_excel(rows, caminho, NumeroTotalColunas);
}

void TF_Print_Form5::exportar_excel(TReportPipeline &Registro, const QString &caminho, int NumeroTotalColunas)
{
    if (!confirmOverwrite(caminho)) return;
    // Zero means all fields; another count takes that many from the left. Twelve columns for ten
    // fields is refused here, before a record is read or the workbook is started.
    const int count = NumeroTotalColunas == 0 ? Registro.FieldCount() : NumeroTotalColunas;
    if (count < 0 || count > Registro.FieldCount())
        throw Exception(QStringLiteral("Número de colunas (%1) maior que o número de campos (%2).")
                            .arg(NumeroTotalColunas)
                            .arg(Registro.FieldCount()));
    TWorkbook book;
    {
        TWaitCursor wait;
        Registro.First();
        // Sheet row of the current record; the value 1 also marks the first pass, which writes the
        // heading. With no records the workbook is saved without one.
        int j = 1;
        while (!Registro.Eof()) {
            // The header goes with the first record, written whole before it: the workbook
            // takes rows in order.
            for (int col = 0; j == 1 && col < count; ++col) {
                const QString label = Registro.DisplayLabel(col);
                if (book.ColumnWidth(0, col) < label.size()) book.SetColumnWidth(0, col, label.size() + 3);
                book.WriteText(0, 0, col, label);
            }
            for (int i = 1; i <= count; ++i) {
                const int field = i - 1;
                const int col = i - 1;
                if (Registro.IsNull(field)) continue;
                const QString text = Registro.DisplayText(field);
                if (book.ColumnWidth(0, col) < text.size()) book.SetColumnWidth(0, col, text.size() + 10);
                bool isNumber = false;
                // The cell type is judged from the displayed text, not the field type: number
                // first, then date, then plain text. A text field whose content parses as a number
                // therefore becomes a numeric cell.
                const double number = FormatSettings::StrToFloat(text, &isNumber);
                if (isNumber) {
                    book.WriteNumber(0, j, col, number);
                    continue;
                }
                const QDateTime when = parseDateText(text);
                if (when.isValid()) book.WriteDateTime(0, j, col, when);
                else book.WriteText(0, j, col, text);
            }
            ++j;
            Registro.Next();
        }
        book.SaveAs(caminho);
    }
    MessageDlg(QString::fromUtf8(kExportado), TMsgDlgType::Information, mbOK);
}

void TF_Print_Form5::exportar_pdf(TReport *ppRelatorio, const QString &caminho)
{
    if (!confirmOverwrite(caminho)) return;
    // These settings direct Print() to the file without a dialog. Nothing here puts them back
    // afterwards, which matters to a caller that uses the same report object again.
    ppRelatorio->SetDeviceType(QStringLiteral("PDFFile"));
    ppRelatorio->SetTextFileName(caminho);
    ppRelatorio->SetShowPrintDialog(false);
    ppRelatorio->Print();
    MessageDlg(QString::fromUtf8(kExportado), TMsgDlgType::Information, mbOK);
}

// ---------------------------------------------------------------- opening a spreadsheet

void TF_Print_Form5::AbrirPlanilhaExcel(const QString &FileName)
{
    const QString path = QFileInfo(FileName).absoluteFilePath();
    const bool ok = g_openFile ? g_openFile(path) : QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    if (!ok) throw Exception(QStringLiteral("Nenhum programa abriu a planilha."));
}

void TF_Print_Form5::AbrirPlanilhaOpenOffice(const QString &FileName)
{
    // An absolute path never reads as an option of the program.
    const QStringList args{QStringLiteral("--calc"), QFileInfo(FileName).absoluteFilePath()};
    const QString program = QStringLiteral("soffice");
    // True means only that the program started, not that it could open the file.
    const bool ok = g_startProgram ? g_startProgram(program, args) : QProcess::startDetached(program, args);
    if (!ok) throw Exception(QStringLiteral("LibreOffice não pôde ser iniciado."));
}

void TF_Print_Form5::AbrirPlanilha(const QString &FileName)
{
    // An attempt that fails with Exception is swallowed and the next is tried; the warning appears
    // only when both fail. Other exception types are not caught here.
    try {
        AbrirPlanilhaExcel(FileName);
        return;
    } catch (const Exception &) {
    }
    try {
        AbrirPlanilhaOpenOffice(FileName);
        return;
    } catch (const Exception &) {
    }
    MessageDlg(QString::fromUtf8("Não foi possível iniciar o Microsoft Excel ou o OpenOffice.\r\n"
                                 "Verifique se algum destes softwares estão instalado!"),
               TMsgDlgType::Warning, mbOK, QString::fromUtf8(".:: Advertência ::."));
}
