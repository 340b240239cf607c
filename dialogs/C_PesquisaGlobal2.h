#pragma once
// The older lookup dialog: as TF_PesquisaGlobal5 without the initial ordering, the ROWID
// handling and the single-row rule; its search button is always enabled.
#include "dialogs/LookupForm.h"

#include <memory>

namespace Ui { class C_PesquisaGlobal2; }
class TDBGrid;
class QToolButton;

class TF_PesquisaGlobal2 : public TLookupForm {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal2(QWidget *owner = nullptr);
    ~TF_PesquisaGlobal2() override;

    QVariant Open(const QString &SQL, int ResultField, int DefaultField, int DefaultOperator, pgStyle Style);

    QToolButton *B_Pesquisa;
    TDBGrid *DBGrid1;

public slots:
    void B_PesquisaClick();
    void FormShow() override;

protected:
    void Search() override { B_PesquisaClick(); }

private:
    std::unique_ptr<Ui::C_PesquisaGlobal2> ui;
};

extern TF_PesquisaGlobal2 *F_PesquisaGlobal2;
