/*
 * Wraps the caller's SELECT in an outer query ending in two marker lines, lists its rows and hands
 * the dialog to ExecuteFor. Open loads the rows and sets up the search panel before the dialog
 * runs, and B_PesquisaClick later searches on the SQL the query holds at that moment.
 */
#include "dialogs/C_PesquisaGlobal2.h"

#include "dialogs/DBGrid.h"
#include "dialogs/QueryMarkers.h"
#include "platform/core/Application.h"
#include "platform/core/Dialogs.h"

#include "ui_C_PesquisaGlobal2.h"

TF_PesquisaGlobal2 *F_PesquisaGlobal2 = nullptr;

TF_PesquisaGlobal2::TF_PesquisaGlobal2(QWidget *owner)
    : TLookupForm(owner), ui(std::make_unique<Ui::C_PesquisaGlobal2>())
{
    ui->setupUi(this);
    m_centreOnScreen = true;
    B_Pesquisa = ui->B_Pesquisa;
    DBGrid1 = ui->DBGrid1;

    Bind(DBGrid1, B_Pesquisa, QStringLiteral("&Pesquisar"));
    Localizar1->setText(QStringLiteral("&Localizar"));
}

TF_PesquisaGlobal2::~TF_PesquisaGlobal2() = default;

QVariant TF_PesquisaGlobal2::Open(const QString &SQL, int ResultField, int DefaultField, int DefaultOperator,
                                  pgStyle Style)
{
    Query->Close();
    Query->SetSQL({QStringLiteral("SELECT * FROM ("), SQL, QStringLiteral(")"), QueryMarkers::WhereMarker,
                   QueryMarkers::OrderByMarker});
    Query->Open();

    const bool search = Style == pgWordSearch;
    Panel1->setVisible(search);
    Pesquisar1->setEnabled(search);
    if (search) {
        FillFieldList();
        // Callers count from 1 and the combo from 0: DefaultField 2 selects item 1, and 0 gives
        // -1, which leaves nothing selected.
        ComboBox1->setCurrentIndex(DefaultField - 1);
        ComboBox2->setCurrentIndex(DefaultOperator - 1);
    }
    Tag = search ? 1 : 0;

    return ExecuteFor(ResultField - 1);
}

void TF_PesquisaGlobal2::FormShow()
{
    // isVisibleTo asks about the field relative to the dialog, so the answer does not depend on
    // the dialog being on screen yet.
    if (Word_Search->isVisibleTo(this) && Word_Search->isEnabled())
        Word_Search->setFocus();
}

void TF_PesquisaGlobal2::B_PesquisaClick()
{
    RunSearchCondition(Query->SQL());
    SetCurrentRow(0);
}

