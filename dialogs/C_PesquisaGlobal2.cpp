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
    Panel_ToolBar = ui->Panel_ToolBar;
    B_OK = ui->B_OK;
    B_Cancela = ui->B_Cancela;
    B_Tabela = ui->B_Tabela;
    Panel1 = ui->Panel1;
    B_Pesquisa = ui->B_Pesquisa;
    ComboBox1 = ui->ComboBox1;
    ComboBox2 = ui->ComboBox2;
    Word_Search = ui->Word_Search;
    RadioMaiuscula = ui->RadioMaiuscula;
    RadioMinuscula = ui->RadioMinuscula;
    RadioIdentico = ui->RadioIdentico;
    DBGrid1 = ui->DBGrid1;

    Parts parts;
    parts.toolBar = Panel_ToolBar;
    parts.ok = B_OK;
    parts.cancel = B_Cancela;
    parts.search = B_Pesquisa;
    parts.grid = DBGrid1;
    parts.word = Word_Search;
    parts.fields = ComboBox1;
    parts.operators = ComboBox2;
    parts.upper = RadioMaiuscula;
    parts.lower = RadioMinuscula;
    parts.asTyped = RadioIdentico;
    parts.searchPanel = Panel1;
    Bind(parts, QStringLiteral("&Pesquisar"));
    Localizar1->setText(QStringLiteral("&Localizar"));
    connect(DBGrid1, &TDBGrid::TitleClick, this,
            [this](int column) { Application()->Guard(DBGrid1, [&] { DBGrid1TitleClick(column); }); });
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
        ComboBox1->setCurrentIndex(DefaultField - 1);
        ComboBox2->setCurrentIndex(DefaultOperator - 1);
    }
    Tag = search ? 1 : 0;

    QVariant result;
    if (exec() == QDialog::Accepted)
        result = CurrentValue(ResultField - 1);
    Query->Close();
    return result;
}

void TF_PesquisaGlobal2::showEvent(QShowEvent *event)
{
    TLookupForm::showEvent(event);
    Application()->Guard(this, [this] { FormShow(); });
}

void TF_PesquisaGlobal2::FormShow()
{
    if (Word_Search->isVisibleTo(this) && Word_Search->isEnabled())
        Word_Search->setFocus();
}

void TF_PesquisaGlobal2::B_PesquisaClick()
{
    TWaitCursor wait;
    const QStringList lines = WithSearchCondition(Query->SQL());
    Query->Close();
    Query->SetSQL(lines);
    BindSearchValue();
    Query->Open();
    SetCurrentRow(0);
}

void TF_PesquisaGlobal2::DBGrid1TitleClick(int Column) { SortByField(DataSource1->FieldOfColumn(Column)); }
