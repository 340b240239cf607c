/*
 * Adds the consultation buttons to the inherited tool bar and re-sorts a grid by rewriting its
 * query. A title click goes from grid column to field to field name; the ordering lines are then
 * replaced and the query reopened.
 */
#include "dialogs/C_Consult_Form5.h"

#include "dialogs/DBGrid.h"
#include "dialogs/QueryMarkers.h"
#include "platform/core/Application.h"
#include "platform/core/Dialogs.h"
#include "platform/db/Database.h"

#include "ui_C_Consult_Form5.h"

#include <QApplication>
#include <QPrintDialog>

TF_Consult_Form5::TF_Consult_Form5(QWidget *owner)
    : TF_Single_Form5(owner), ui(std::make_unique<Ui::C_Consult_Form5>())
{
    setWindowTitle(QStringLiteral("F_Consult_Form5"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    B_Sair->setToolTip(QStringLiteral("Fechar a janela"));

    auto *holder = new QWidget(this);
    ui->setupUi(holder);
    AddToToolBar(holder);
    ToolButton1 = ui->ToolButton1;
    B_Localiza = ui->B_Localiza;
    b_detalhe = ui->b_detalhe;
    b_imprime = ui->b_imprime;
    b_grafico = ui->b_grafico;
    // The lambda makes a virtual call, so a descendant's B_LocalizaClick runs without a connection
    // of its own.
    ConnectGuarded(B_Localiza, &QToolButton::clicked, this, [this] { B_LocalizaClick(); });
}

TF_Consult_Form5::~TF_Consult_Form5() = default;

QPrintDialog *TF_Consult_Form5::PrintDialog1()
{
    if (!m_printDialog) {
        // The form is the parent and deletes the dialog; callers must not.
        m_printDialog = new QPrintDialog(this);
        m_printDialog->setObjectName(QStringLiteral("PrintDialog1"));
    }
    return m_printDialog;
}

void TF_Consult_Form5::B_LocalizaClick()
{
    if (QWidget *f = focusWidget())
        f->clearFocus();
}

void TF_Consult_Form5::CliqueTitulo(TDBGrid *Grid, int Column)
{
    TWaitCursor wait;
    TQuery *query = Grid ? Grid->DataSet() : nullptr;
    TQueryModel *source = Grid ? Grid->DataSource() : nullptr;
    if (!query || !source)
        return;
    // Grid columns and query fields may be ordered differently, so the model translates; a column
    // without a field leaves the query untouched.
    const int field = source->FieldOfColumn(Column);
    if (field < 0 || field >= query->FieldCount())
        return;
    const QString name = query->Fields(field).FieldName();
    QStringList lines = query->SQL();
    // A marker on the very first line counts as none, as the screens have always had it.
    const int o = qMax(0, QueryMarkers::LastLineContaining(lines, QueryMarkers::OrderByMarker));
    if (o != 0)
        lines = lines.mid(0, o);
    else
        lines << QueryMarkers::WhereMarker;
    lines << QueryMarkers::OrderByMarker << QueryMarkers::OrderByLine(name);
    query->Close();
    query->SetSQL(lines);
    query->Open();
}
