#pragma once
// The base of every report filter screen: the tool bar (preview, print, close and two hidden
// buttons), Enter navigation between the filters, the single-run guard around preview and
// print, and the services report screens call: preview, spreadsheet and PDF export, the
// export dialog.
//
// A descendant puts its filters into ClientArea() (or onto the form itself at absolute
// positions) and binds its own handlers to the buttons through B_VisualizaOnClick and
// B_ImprimeOnClick in its constructor. The click wrapping (FormCreate) takes those bindings
// over when the form is first shown or clicked, or when the descendant calls FormCreate()
// at the end of its constructor; from then on the buttons run through the guard.
#include "platform/office/Workbook.h"

#include <QDateTime>
#include <QDialog>
#include <QVariantList>
#include <functional>
#include <memory>

class QFrame;
class QKeyEvent;
class QPrintDialog;
class QToolButton;
class TQuery;
class TReport;
class TReportPipeline;
namespace Ui { class C_Print_Form5; }

// Opens a report's window. Modal: only when the database server's clock and the local one
// are within three hours of each other (else a warning), and the form is destroyed before
// returning. Modeless: shown at once, no clock check.
void OpenReportWindow(QWidget *form, bool modal,
                      const std::function<QDateTime()> &localClock = &QDateTime::currentDateTime);

class TF_Print_Form5 : public QDialog {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(QObject *Sender)>;

    explicit TF_Print_Form5(QWidget *owner = nullptr);
    ~TF_Print_Form5() override;

    QWidget *ClientArea() const;
    // Client area of the whole window (tool bar included), fixed as the design has it.
    void SetClientSize(int width, int height);

    // Components of the design.
    QFrame *Panel_ToolBar;
    QFrame *Panel_TopToolBar;
    QFrame *Bevel_Panel;
    QFrame *ToolBar1;
    QToolButton *B_Visualiza;
    QToolButton *B_Imprime;
    QToolButton *B_Exportar;
    QToolButton *B_Envia;
    QToolButton *B_Sair;
    QFrame *ToolButton1;
    QPrintDialog *PrintDialog1();
    TWorkbook XLS;

    // The click handlers bound to the two buttons in the design (the base's empty ones
    // unless a descendant binds its own).
    TNotifyEvent B_VisualizaOnClick;
    TNotifyEvent B_ImprimeOnClick;

    // Fields.
    bool BotaoClicado = false;
    TNotifyEvent EventoVisualizaFilho;
    TNotifyEvent EventoImprimeFilho;
    // Why the last exportar_excel2 wrote no file, empty when it wrote one: its box tells the
    // user only that it failed.
    QString ErroExportacao;

    // Handlers.
    void FormCreate(QObject *Sender = nullptr);
    // Runs whenever the window is shown; a report screen fills its filters here.
    virtual void FormShow(QObject *Sender = nullptr);
    // Enter moves to the next control; true when the key was swallowed.
    bool FormKeyPress(QKeyEvent *Key);
    void B_VisualizaClick(QObject *Sender);
    void B_ImprimeClick(QObject *Sender);
    void B_SairClick(QObject *Sender);
    void B_ConfiguraClick(QObject *Sender);
    void ToolButton6Click(QObject *Sender);

    // Services.
    void Preview(QObject *Sender, TReport *Report);
    void exportar_excel2(TQuery *Q_Registro, const QString &caminho);
    void exportar_excel(TQuery *Q_Registro, const QString &caminho, int NumeroTotalColunas);
    void exportar_pdf(TReport *ppRelatorio, const QString &caminho);
    void exportar_relatorio(TQuery *Q_Registro, TReport *ppRelatorio, int NumeroTotalColunas);
    // The same exports over any row source.
    // The spreadsheet heads each column with the field's display label, writes numbers in
    // their display format and keeps the heading in view; `rodape`, when given, is a last row
    // (the totals of a list).
    void exportar_excel2(TReportPipeline &Registro, const QString &caminho, const QVariantList &rodape = {});
    void exportar_excel(TReportPipeline &Registro, const QString &caminho, int NumeroTotalColunas);

    // How a written spreadsheet is opened: the desktop's handler for the file, then a
    // program started with arguments (never through a shell). Tests replace both.
    using OpenFileFn = std::function<bool(const QString &fileName)>;
    using StartProgramFn = std::function<bool(const QString &program, const QStringList &arguments)>;
    static void SetSpreadsheetOpeners(OpenFileFn desktop, StartProgramFn program);

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Opens a written workbook with the desktop's handler or the office suite.
    void AbrirPlanilha(const QString &FileName);

private:
    void AbrirPlanilhaExcel(const QString &FileName);
    void AbrirPlanilhaOpenOffice(const QString &FileName);
    void VisualizaProtegido(QObject *Sender);
    void ImprimeProtegido(QObject *Sender);
    void protectedRun(QObject *Sender, const TNotifyEvent &handler);
    void click(QToolButton *button);

    std::unique_ptr<Ui::C_Print_Form5> ui;
    QPrintDialog *m_printDialog = nullptr;
    bool m_created = false;
    bool m_placed = false;   // centred on the first showing; where the user moves it later stays
};
