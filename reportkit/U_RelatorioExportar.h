#pragma once
// The report export dialog: the user picks the format (spreadsheet or PDF) and the file, and
// the export runs through a hidden report filter form.
#include "dialogs/C_Consult_Form5.h"

#include <QVariantList>

#include <memory>

class QComboBox;
class QFileDialog;
class QLabel;
class QLineEdit;
class QToolButton;
class TF_Print_Form5;
class TQuery;
class TReport;
class TReportPipeline;
namespace Ui { class U_RelatorioExportar; }

class TF_RelatorioExportar : public TF_Consult_Form5 {
    Q_OBJECT
public:
    explicit TF_RelatorioExportar(QWidget *owner = nullptr);
    ~TF_RelatorioExportar() override;

    // Set by the caller before showing.
    TQuery *Q_Registro = nullptr;
    // Or rows with their captions and formats, and a last row of totals (empty: none).
    TReportPipeline *Registro = nullptr;
    QVariantList Rodape;
    TReport *ppRelatorio = nullptr;
    int NumeroTotalColunas = 0;    // handed over; not used here

    QLabel *Label1;
    QComboBox *cxComboFormaExportar;
    QLabel *Label11;
    QLineEdit *caminho;
    QToolButton *b_arquivo;
    QFileDialog *SaveDialog1;
    // The report filter form that runs the exports; lives as long as the dialog.
    TF_Print_Form5 *F_Print_Form5 = nullptr;

public slots:
    void FormCreate() override;
    void FormShow() override;
    void FormDestroy() override;
    void B_LocalizaClick() override;
    void b_arquivoClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::unique_ptr<Ui::U_RelatorioExportar> ui;
};
