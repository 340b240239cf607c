#pragma once
// The consultation form: search, details, print and chart buttons, and the title-click sort
// for data grids over marker-laid-out queries.
#include "dialogs/C_Form5.h"

#include <memory>

class QFrame;
class QPrintDialog;
class TDBGrid;
namespace Ui { class C_Consult_Form5; }

class TF_Consult_Form5 : public TF_Single_Form5 {
    Q_OBJECT
public:
    explicit TF_Consult_Form5(QWidget *owner = nullptr);
    ~TF_Consult_Form5() override;

    QFrame *ToolButton1;
    QToolButton *B_Localiza;
    QToolButton *b_detalhe;
    QToolButton *b_imprime;
    QToolButton *b_grafico;
    // The printer dialog for descendants, made on first use.
    QPrintDialog *PrintDialog1();

public slots:
    // Takes the focus away from every control, so an edit being typed in is left (its exit
    // handling runs). Descendants with their own handler call this one first.
    virtual void B_LocalizaClick();
    // Re-sorts the grid's query by the clicked column, ascending; bind to TDBGrid::TitleClick.
    void CliqueTitulo(TDBGrid *Grid, int Column);

private:
    std::unique_ptr<Ui::C_Consult_Form5> ui;
    QPrintDialog *m_printDialog = nullptr;
};
