#pragma once
// The oldest lookup dialog: the caller fills Query's text (with the string parameter
// WordSearch when searching) and the fields ResultField and WordSearch, then calls Open.
#include "dialogs/LookupForm.h"

#include <memory>

namespace Ui { class C_PesquisaGlobal; }
class TDBGrid;
class QFrame;
class QLabel;
class QLineEdit;
class QRadioButton;
class QToolButton;

class TF_PesquisaGlobal : public TLookupForm {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal(QWidget *owner = nullptr);
    ~TF_PesquisaGlobal() override;

    int ResultField = 1;
    bool WordSearch = false;

    QVariant Open();
    // The index-th (1-based) column of the row last confirmed; null when there is none.
    QVariant GetResults(int index) const;

    QToolButton *B_Pesquisa;
    QLabel *Label1;
    QRadioButton *RadioButton1;
    QRadioButton *RadioButton2;
    QRadioButton *RadioButton3;
    TDBGrid *DBGrid1;
    QAction *Pesquisar2;

    // The title-click sort of any grid over a query: alternates ascending and descending;
    // a text the split cannot handle gives "Erro no filtro!" and the old text comes back.
    static void OrdenaGrid(TDBGrid *Grid, int Column);

public slots:
    void B_PesquisaClick();
    void DBGrid1TitleClick(int Column) override;
    void FormShow() override;

protected:
    void Search() override { B_PesquisaClick(); }
    void accept() override;

private:
    void SetSearchParameter();
    std::unique_ptr<Ui::C_PesquisaGlobal> ui;
    QVector<QVariant> Results;
};

extern TF_PesquisaGlobal *F_PesquisaGlobal;
