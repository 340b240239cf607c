/*
 * Lists a caller's query in a grid, with ROWID columns hidden but still counted, and returns one
 * column of the confirmed row. Open builds the SQL, prepares the search controls and leaves in Tag
 * whether searching is on, which FormShow reads to choose the focus. Each opening of the query
 * passes through QueryAfterOpen, so the hiding is repeated after a reopening.
 */
#include "dialogs/C_PesquisaGlobal5.h"

#include "dialogs/DBGrid.h"
#include "dialogs/QueryMarkers.h"
#include "platform/core/Application.h"
#include "platform/core/Dialogs.h"

#include "ui_C_PesquisaGlobal5.h"

TF_PesquisaGlobal5 *F_PesquisaGlobal5 = nullptr;

TF_PesquisaGlobal5::TF_PesquisaGlobal5(QWidget *owner)
    : TLookupForm(owner), ui(std::make_unique<Ui::C_PesquisaGlobal5>())
{
    ui->setupUi(this);
    B_Localiza = ui->B_Localiza;
    DBGrid1 = ui->DBGrid1;

    Bind(DBGrid1, B_Localiza, QStringLiteral("&Localizar"));

    connect(Word_Search, &QLineEdit::textChanged, this, [this] { Word_SearchChange(); });
    connect(Query, &TQuery::AfterOpen, this, [this] { QueryAfterOpen(); });
}

TF_PesquisaGlobal5::~TF_PesquisaGlobal5() = default;

QVariant TF_PesquisaGlobal5::Open(const QString &SQL, int ResultField, int DefaultField, int DefaultOperator,
                                  pgStyle Style, const QString &OrderField)
{
    Query->Close();
    QStringList lines{QStringLiteral("SELECT * FROM ("), SQL, QStringLiteral(")"), QueryMarkers::WhereMarker,
                      QueryMarkers::OrderByMarker};
    // A blank OrderField adds no line; otherwise the ordering follows its marker.
    if (!OrderField.trimmed().isEmpty())
        lines << QueryMarkers::OrderByLine(OrderField.trimmed());
    Query->SetSQL(lines);
    Query->Open();

    if (Style == pgWordSearch) {
        B_Localiza->setVisible(true);
        Panel1->setVisible(true);
        Pesquisar1->setEnabled(true);
        FillFieldList();
        int rowid = -1;
        for (int i = 0; i < ComboBox1->count(); ++i)
            if (ComboBox1->itemText(i).toUpper() == QLatin1String("ROWID"))
                rowid = i;
        // DefaultField counts the ROWID item, so the selection is made before that item goes. With
        // ROWID, NOME, DATA and DefaultField 2, item 1 (NOME) is selected and stays selected as it
        // moves to 0.
        ComboBox1->setCurrentIndex(DefaultField - 1);
        if (rowid >= 0)
            ComboBox1->removeItem(rowid);
        ComboBox2->setCurrentIndex(DefaultOperator - 1);
        Tag = 1;
    } else {
        B_Localiza->setVisible(false);
        Panel1->setVisible(false);
        Pesquisar1->setEnabled(false);
        Tag = 0;
    }

    return ExecuteFor(ResultField - 1);
}

void TF_PesquisaGlobal5::FormShow()
{
    if (Tag == 1) {
        FocusAndSelectWhenActive(Word_Search);
    } else {
        DBGrid1->setFocus();
    }
}

void TF_PesquisaGlobal5::QueryAfterOpen()
{
    // Each column is set either way, so one hidden for an earlier query shows again when its new
    // field is not ROWID.
    for (int i = 0; i < Query->FieldCount(); ++i)
        DBGrid1->setColumnHidden(i, Query->Fields(i).FieldName().toUpper() == QLatin1String("ROWID"));
}

void TF_PesquisaGlobal5::Word_SearchChange() { B_Localiza->setEnabled(!Word_Search->text().isEmpty()); }

void TF_PesquisaGlobal5::B_LocalizaClick()
{
    RunSearchCondition(Query->SQL());
    SingleRowRule();
}

