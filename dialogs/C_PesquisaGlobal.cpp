/*
 * Runs a modal search over Query and hands back one field of the chosen row. FormShow opens the
 * query, B_PesquisaClick reopens it with a new pattern, and accept copies the current row into
 * Results, from which Open takes the field numbered ResultField. The copy is what lets Open close
 * the query before returning. A title click rewrites the query text in OrdenaGrid, keeping its
 * condition and parameter values.
 */
#include "dialogs/C_PesquisaGlobal.h"

#include "dialogs/DBGrid.h"
#include "dialogs/QueryMarkers.h"
#include "platform/core/Application.h"
#include "platform/core/Dialogs.h"

#include "ui_C_PesquisaGlobal.h"

TF_PesquisaGlobal *F_PesquisaGlobal = nullptr;

TF_PesquisaGlobal::TF_PesquisaGlobal(QWidget *owner)
    : TLookupForm(owner), ui(std::make_unique<Ui::C_PesquisaGlobal>())
{
    ui->setupUi(this);
    m_centreOnScreen = true;
    B_Pesquisa = ui->B_Pesquisa;
    Label1 = ui->Label1;
    RadioButton1 = ui->RadioButton1;
    RadioButton2 = ui->RadioButton2;
    RadioButton3 = ui->RadioButton3;
    DBGrid1 = ui->DBGrid1;

    Bind(DBGrid1, B_Pesquisa, QStringLiteral("&Pesquisar"));
    // A second name for the inherited action, not a new one, so the new text and object name apply
    // to Localizar1 too.
    Pesquisar2 = Localizar1;
    Pesquisar2->setObjectName(QStringLiteral("Pesquisar2"));
    Pesquisar2->setText(QStringLiteral("&Localizar"));
}

TF_PesquisaGlobal::~TF_PesquisaGlobal() = default;

QVariant TF_PesquisaGlobal::Open()
{
    // Stays an invalid variant when the dialog is cancelled.
    QVariant result;
    if (exec() == QDialog::Accepted)
        result = GetResults(ResultField);
    Query->Close();
    return result;
}

QVariant TF_PesquisaGlobal::GetResults(int index) const
{
    // Numbering starts at 1: index 1 reads Results[0], while 0 or a number past the last field
    // gives an invalid variant.
    return index >= 1 && index <= Results.size() ? Results.at(index - 1) : QVariant();
}

void TF_PesquisaGlobal::accept()
{
    // Cleared first, so accepting without a current row leaves no values from an earlier search.
    Results.clear();
    if (CurrentRow() >= 0)
        for (int i = 0; i < Query->FieldCount(); ++i)
            Results << CurrentValue(i);
    TLookupForm::accept();
}

void TF_PesquisaGlobal::FormShow()
{
    Pesquisar1->setEnabled(WordSearch);
    Word_Search->clear();
    Panel1->setVisible(WordSearch);
    if (WordSearch) {
        Word_Search->setFocus();
        // The parameter must be set before the query opens below. The box was just cleared, so the
        // pattern consists of percent signs alone.
        SetSearchParameter();
    }
    Query->Close();
    Query->Open();
}

void TF_PesquisaGlobal::SetSearchParameter()
{
    // For " ana " the patterns are "ANA%" with RadioButton2, "%ANA" with RadioButton3 and "%ANA%"
    // otherwise.
    const QString text = AsciiUpper(Word_Search->text()).trimmed();
    QString pattern;
    if (RadioButton2->isChecked())
        pattern = text + QLatin1Char('%');
    else if (RadioButton3->isChecked())
        pattern = QLatin1Char('%') + text;
    else
        pattern = QLatin1Char('%') + text + QLatin1Char('%');
    Query->ParamByName(QStringLiteral("WordSearch")).SetAsString(pattern);
}

void TF_PesquisaGlobal::B_PesquisaClick()
{
    TWaitCursor wait;
    SetSearchParameter();
    Query->Close();
    Query->Open();
    SetCurrentRow(0);
}

void TF_PesquisaGlobal::DBGrid1TitleClick(int Column) { OrdenaGrid(DBGrid1, Column); }

void TF_PesquisaGlobal::OrdenaGrid(TDBGrid *Grid, int Column)
{
    TWaitCursor wait;
    TQuery *query = Grid ? Grid->DataSet() : nullptr;
    if (!query || !query->Active())
        return;
    const int field = Grid->DataSource()->FieldOfColumn(Column);
    if (field < 0 || field >= query->FieldCount())
        return;

    const QStringList oldLines = query->SQL();
    QString T;
    for (const QString &line : oldLines)
        T += line + QStringLiteral("\r\n");
    // Taken before the text changes and assigned again after SetSQL, so the sorted query runs with
    // the same search values.
    TParams saved = query->Params();

    const QString lower = T.toLower();
    // In "select * from T where A=1 order by B", w is 17 and o is 27. Adding 6 or 9 skips the
    // keyword and one separator, so the condition starts at position 23 and the ordering at 36.
    const int w = int(lower.indexOf(QLatin1String("where"))) + 1;      // 1-based, 0 if none
    const int o = int(lower.indexOf(QLatin1String("order by"))) + 1;
    const int end = int(T.length()) - 2;   // before the final line break
    // Takes a start counted from 1 and an exclusive end counted from 0. The check matters because
    // mid with a length of -1 would return the rest of the text.
    auto part = [&](int from1, int toExclusive0) { return from1 - 1 < toExclusive0 ? T.mid(from1 - 1, toExclusive0 - (from1 - 1)) : QString(); };
    QString head = T, condition, ordering;
    if (w > 0 && o == 0) {
        condition = part(w + 6, end);
        head = T.left(w - 1);
    } else if (o > 0 && w == 0) {
        ordering = part(o + 9, end);
        head = T.left(o - 1);
    } else if (w > 0 && o > 0) {
        condition = part(w + 6, o - 1);
        ordering = part(o + 9, end);
        head = T.left(w - 1);
    }
    QString text = head;
    if (!condition.trimmed().isEmpty())
        text += QStringLiteral(" where ") + condition.trimmed();
    const QString Q = QueryMarkers::QuoteName(query->Fields(field).FieldName());
    // The comment written after the direction is how the next click recognises this ordering: a
    // first click sorts ascending, a second descending, a third ascending again. The spacing must
    // match what is appended below.
    const QString direction = T.contains(QStringLiteral(" order by ") + Q + QStringLiteral(" ASC /* ORDER ASC */"))
        ? QStringLiteral(" DESC /* ORDER DESC */")
        : QStringLiteral(" ASC /* ORDER ASC */");
    if (ordering != Q)
        text += QStringLiteral(" order by ") + Q + direction;

    query->Close();
    query->SetSQL({text});
    query->Params().AssignValues(saved);
    try {
        query->Open();
    } catch (const EDatabaseError &) {
        // If the database refuses the rewritten text, the old lines and values are put back and
        // reopened, so the grid keeps its rows; Abort then ends the click.
        MessageDlg(QStringLiteral("Erro no filtro!"), TMsgDlgType::Error, mbOK);
        query->Close();
        query->SetSQL(oldLines);
        query->Params().AssignValues(saved);
        query->Open();
        Abort();
    }
}
