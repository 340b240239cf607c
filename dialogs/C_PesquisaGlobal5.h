#pragma once
// The lookup dialog: lists the rows of a caller's query, narrows them by a word on a chosen
// column, re-sorts them by a column title, and returns one column of the chosen row.
#include "dialogs/LookupForm.h"

#include <memory>

namespace Ui { class C_PesquisaGlobal5; }
class TDBGrid;
class QToolButton;

class TF_PesquisaGlobal5 : public TLookupForm {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal5(QWidget *owner = nullptr);
    ~TF_PesquisaGlobal5() override;

    // Shows the rows of SQL; returns column ResultField (1-based, a ROWID column counted) of
    // the row confirmed, or null when the user gives up. DefaultField and DefaultOperator
    // preselect the search column and comparison (1-based); OrderField, when not empty,
    // is the initial ordering. Database errors go to the caller.
    QVariant Open(const QString &SQL, int ResultField, int DefaultField, int DefaultOperator, pgStyle Style,
                  const QString &OrderField);

    QToolButton *B_Localiza;
    TDBGrid *DBGrid1;

public slots:
    void B_LocalizaClick();
    void Word_SearchChange();
    void QueryAfterOpen();
    void FormShow() override;

protected:
    void Search() override { B_LocalizaClick(); }

private:
    std::unique_ptr<Ui::C_PesquisaGlobal5> ui;
};

extern TF_PesquisaGlobal5 *F_PesquisaGlobal5;
