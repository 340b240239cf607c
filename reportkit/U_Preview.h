#pragma once
// The report preview window: one page at a time in the page viewer, page navigation by
// buttons, keys and a go-to-page box, zoom list, printing. Modal; Portuguese texts only.
#include <QDialog>

#include <memory>

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QMenu;
class QToolButton;
class QSplitter;
class TFindBar;
class TGroupPanel;
class TNumEdit;
class TPageViewer;
class TReport;
namespace Ui { class U_Preview; }

class TF_Preview : public QDialog {
    Q_OBJECT
public:
    explicit TF_Preview(QWidget *owner = nullptr);
    ~TF_Preview() override;

    // Attaches the report (output on the screen, data open) and shows the window modally;
    // returns when it closes.
    void Execute(TReport *Report);
    // A window owned by the application, shown with Execute and released afterwards (also
    // when Execute raises). Reports sent to the screen open here.
    static void ShowReport(TReport *Report);
    // Attaches the report without showing the window (Execute does this first).
    void AttachReport(TReport *Report);

    // The report has been generated for this showing.
    bool Executed = false;

    QFrame *ToolBar1;
    QToolButton *B_Sair;
    QToolButton *B_Imprime;
    QToolButton *SpeedButton3;
    QToolButton *SpeedButton4;
    QToolButton *SpeedButton5;
    QToolButton *SpeedButton6;
    TNumEdit *NumEdit1;
    QComboBox *AdrockComboBox1;
    TPageViewer *ppViewer1;
    QLabel *L_Status;
    QMenu *PopupMenu1;
    // Asks the owner for the rows behind the line last clicked (Ctrl+D); shown only when the
    // owner listens to Detalhar.
    QAction *Detalhar1;
    // "Exportar planilha do relatório…": asks for a file and hands it to the owner; shown only
    // when the owner listens to ExportarPlanilha.
    QAction *ExportarPlanilha1;
    QAction *Imprime1;
    QAction *Irparapgina1;
    QAction *Zoom1;
    QAction *Sair1;
    // Finding a text (Ctrl+F, F3, Shift+F3) and the group panel (F4), both off as the window
    // opens; the page box stays the first control to take the focus.
    TFindBar *FindBar;
    TGroupPanel *GroupPanel;
    QSplitter *Splitter1;
    QFrame *Panel5;
    QToolButton *B_Localizar;
    QToolButton *B_Grupos;
    QAction *Localizar1;
    QAction *LocalizarProxima1;
    QAction *LocalizarAnterior1;
    QAction *Grupos1;

public slots:
    void FormShow();
    void SpeedButton3Click();
    void SpeedButton4Click();
    void SpeedButton5Click();
    void SpeedButton6Click();
    void NumEdit1Enter();
    void NumEdit1Exit();
    void NumEdit1KeyDown(int Key, Qt::KeyboardModifiers Shift);
    void AdrockComboBox1Change();
    void ppViewer1PageChange();
    void ppViewer1StatusChange();
    void B_ImprimeClick();
    void B_SairClick();
    void Imprime1Click();
    void Irparapgina1Click();
    void Zoom1Click();
    void Sair1Click();
    void Detalhar1Click();
    void ExportarPlanilha1Click();
    void ppViewer1TagDoubleClicked(const QVariant &tag);
    void Localizar1Click();
    void LocalizarProxima1Click();
    void LocalizarAnterior1Click();
    void Grupos1Click();

signals:
    // The user asks what stands behind a printed line (double click, "Detalhar" or Ctrl+D):
    // `tag` is what the line's band stands for. Lines that stand for nothing never ask.
    void Detalhar(const QVariant &tag);
    // The user asks for the report as a workbook, to be written to `fileName` (chosen and
    // confirmed in the file dialog); every page is laid out by then.
    void ExportarPlanilha(const QString &fileName);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool MenuShortcut(const QKeySequence &keys) const;   // one of PopupMenu1's keys
    bool OwnerExplains() const;
    bool OwnerExports() const;
    void buildFindAndGroups();

    std::unique_ptr<Ui::U_Preview> ui;
};
