#pragma once
// The lookup dialog of report filters: one or several rows (ticked in a mark column held in
// memory only), an optional filter on an "active" flag column, inactive rows in red.
#include "dialogs/LookupForm.h"

#include <QStringList>
#include <memory>

namespace Ui { class C_PesquisaGlobal5Report; }
class QCheckBox;
class QComboBox;
class QFrame;
class QLineEdit;
class QRadioButton;
class QToolButton;

struct TParametrosPesquisa {
    QString Sql;
    QVariant ResultField = 1;
    QVariant DefaultField = 2;
    QVariant DefaultOperator = 3;
    QString nomeCampoAtivo;
    pgStyle Style = pgWordSearch;
    bool utilizaMultiplasSelecao = false;
    void Reset() { *this = TParametrosPesquisa(); }
};

class TF_PesquisaGlobal5Report : public TLookupForm {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal5Report(QWidget *owner = nullptr);
    ~TF_PesquisaGlobal5Report() override;

    TParametrosPesquisa parametrosPesquisa;

    // The chosen values as text (null values as empty text); no list when the user gives up.
    std::unique_ptr<QStringList> Open();

    // Grid columns: the mark column, nine data columns, the hidden active-flag column.
    enum { grdColunSelecionado = 0, grdAtivo = 10, ColumnCount = 11 };
    static QString ColumnName(int index);

    QToolButton *B_Localiza;
    QFrame *pnlAtivo;
    QCheckBox *chkAtivos;
    QCheckBox *chkInativos;
    QTableView *cxGrid1;
    QFrame *pnlMultiplasSelecao;
    QToolButton *b_SelecionarTodos;
    QToolButton *b_DesmarcarTodos;
    QToolButton *b_InverterSelecao;

public slots:
    void B_LocalizaClick();
    void Word_SearchChange();
    void cxGrid1DBTableView1DblClick();
    void b_SelecionarTodosClick();
    void b_DesmarcarTodosClick();
    void b_InverterSelecaoClick();
    void FormShow() override;
    void DBGrid1DblClick() override { cxGrid1DBTableView1DblClick(); }

protected:
    void Search() override { B_LocalizaClick(); }
    void showEvent(QShowEvent *event) override;
    void done(int r) override;
    // The grid's rows are sized to the font when the dialog is polished, not at creation
    // (measuring a font loads the font database).
    bool event(QEvent *event) override;

private:
    QStringList BaseLines() const;
    void SetMarks(const std::function<int(int)> &mark);
    QVariant CellStyle(int row, int column, int role) const;
    void SizeColumns();

    std::unique_ptr<Ui::C_PesquisaGlobal5Report> ui;
    int m_markField = -1;
    int m_activeField = -1;
};

extern TF_PesquisaGlobal5Report *F_PesquisaGlobal5Report;
