/*
 * Drives a search dialog over one query: field, operator and text become a condition written
 * between two marker lines of the SQL, and the grid shows the rows. The constructor makes the
 * query, model and menus; Bind() must follow before the dialog is used, because it fills the
 * widget pointers. WithSearchCondition() leaves the value in m_searchValue, and BindSearchValue()
 * hands it to the query once the new SQL is set. Buttons, menu entries and keys end in the same
 * few handlers, and ExecuteFor() returns one field of the chosen row.
 */
#include "dialogs/LookupForm.h"

#include "dialogs/C_Global_Form5.h"
#include "dialogs/DBGrid.h"
#include "dialogs/QueryMarkers.h"
#include "platform/core/Application.h"
#include "platform/core/Dialogs.h"
#include "platform/core/FirstPolish.h"

#include <QAction>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPalette>
#include <QRadioButton>
#include <QShowEvent>
#include <QStyle>
#include <QTableView>
#include <QToolButton>

#include <type_traits>

// Only a to z change; accented letters keep their case, so "ação" becomes "AçãO".
QString AsciiUpper(const QString &s)
{
    QString r = s;
    for (QChar &c : r)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 32);
    return r;
}

// Only A to Z change, so "AÇÃO" becomes "aÇÃo".
QString AsciiLower(const QString &s)
{
    QString r = s;
    for (QChar &c : r)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + 32);
    return r;
}

TLookupForm::TLookupForm(QWidget *owner) : QDialog(owner, Qt::Dialog)
{
    Query = new TQuery(this);
    Query->setObjectName(QStringLiteral("Query"));
    Query->SetDatabaseName(QStringLiteral("Data_Base"));
    DataSource1 = new TQueryModel(this);
    DataSource1->setObjectName(QStringLiteral("DataSource1"));
    DataSource1->SetDataSet(Query);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Pesquisar1 = PopupMenu1->addAction(QStringLiteral("&Localizar"));
    Pesquisar1->setObjectName(QStringLiteral("Pesquisar1"));
    Pesquisar1->setShortcut(Qt::Key_F3);
    N1 = PopupMenu1->addSeparator();
    N1->setObjectName(QStringLiteral("N1"));
    OK1 = PopupMenu1->addAction(QStringLiteral("OK"));
    OK1->setObjectName(QStringLiteral("OK1"));
    OK1->setShortcut(Qt::Key_Return);
    Cancela1 = PopupMenu1->addAction(QStringLiteral("Cancela"));
    Cancela1->setObjectName(QStringLiteral("Cancela1"));
    Cancela1->setShortcut(Qt::Key_Escape);
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    Localizar1 = PopupMenu2->addAction(QStringLiteral("Localizar"));
    Localizar1->setObjectName(QStringLiteral("Localizar1"));
    Localizar1->setShortcut(Qt::Key_Return);
    // The keys are dispatched by the form (Enter means one thing in the search box and
    // another elsewhere); the menus only show them.
    for (QAction *a : {Pesquisar1, OK1, Cancela1, Localizar1})
        a->setShortcutContext(Qt::WidgetShortcut);

    ConnectGuarded(Pesquisar1, &QAction::triggered, this, [this] { Pesquisar1Click(); });
    ConnectGuarded(OK1, &QAction::triggered, this, [this] { OK1Click(); });
    ConnectGuarded(Cancela1, &QAction::triggered, this, [this] { Cancela1Click(); });
    ConnectGuarded(Localizar1, &QAction::triggered, this, [this] { Localizar1Click(); });
}

TLookupForm::~TLookupForm() = default;

// Finds the widgets by object name, then colours and wires them. The tool bar panel, its three
// buttons and Word_Search are used at once and must exist under these names; the radio buttons may
// be absent, which WithSearchCondition() allows for.
void TLookupForm::Bind(QTableView *grid, QAbstractButton *search, const QString &searchCaption)
{
    // The member's own pointer type selects the class looked for, so a widget with the right name
    // but another class leaves the member null.
    auto find = [this](auto *&member, const char *name) {
        member = findChild<std::remove_reference_t<decltype(*member)> *>(QLatin1String(name));
    };
    find(Panel_ToolBar, "Panel_ToolBar");
    find(B_OK, "B_OK");
    find(B_Cancela, "B_Cancela");
    find(B_Tabela, "B_Tabela");
    find(Panel1, "Panel1");
    find(Word_Search, "Word_Search");
    find(ComboBox1, "ComboBox1");
    find(ComboBox2, "ComboBox2");
    find(RadioMaiuscula, "RadioMaiuscula");
    find(RadioMinuscula, "RadioMinuscula");
    find(RadioIdentico, "RadioIdentico");
    m_grid = grid;

    // Navy captions on a white tool bar, as palettes: one style sheet would put every widget of
    // the form under the style-sheet style, which costs the module's load more than it shows.
    QPalette bar = Panel_ToolBar->palette();
    bar.setColor(QPalette::Window, Qt::white);
    Panel_ToolBar->setPalette(bar);
    Panel_ToolBar->setAutoFillBackground(true);
    for (QAbstractButton *b : {static_cast<QAbstractButton *>(B_OK), static_cast<QAbstractButton *>(B_Cancela),
                               static_cast<QAbstractButton *>(B_Tabela), search}) {
        QPalette p = b->palette();
        for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
            p.setColor(role, QColor(0x00, 0x00, 0x80));
        b->setPalette(p);
    }

    Pesquisar1->setText(searchCaption);
    if (auto *dbGrid = qobject_cast<TDBGrid *>(grid))
        dbGrid->SetDataSource(DataSource1);
    else
        grid->setModel(DataSource1);
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { PopupMenu1->popup(m_grid->viewport()->mapToGlobal(p)); });
    Word_Search->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Word_Search, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { PopupMenu2->popup(Word_Search->mapToGlobal(p)); });
    WhenFirstPolished(this, [this, search] {
        B_OK->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
        B_Cancela->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
        search->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    });
    ConnectGuarded(B_OK, &QToolButton::clicked, this, [this] { B_OKClick(); });
    ConnectGuarded(B_Cancela, &QToolButton::clicked, this, [this] { B_CancelaClick(); });
    ConnectGuarded(search, &QAbstractButton::clicked, this, [this] { Search(); });
    connect(grid, &QAbstractItemView::doubleClicked, this,
            [this] { Application()->Guard(m_grid, [this] { DBGrid1DblClick(); }); });
    if (auto *titled = qobject_cast<TDBGrid *>(grid))
        connect(titled, &TDBGrid::TitleClick, this,
                [this](int column) { Application()->Guard(m_grid, [&] { DBGrid1TitleClick(column); }); });
    // This is how Enter, Escape and F3 reach eventFilter() whichever control has the focus. A
    // widget added after this point handles its keys first, and only those it ignores get to
    // keyPressEvent().
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);
}

void TLookupForm::B_OKClick() { accept(); }

// Clicking the button instead of calling accept() means that a disabled B_OK also blocks the
// double click; OK1Click() and SingleRowRule() rely on the same.
void TLookupForm::DBGrid1DblClick() { B_OK->click(); }

void TLookupForm::B_CancelaClick() { reject(); }

void TLookupForm::OK1Click() { B_OK->click(); }

void TLookupForm::Cancela1Click() { B_Cancela->click(); }

void TLookupForm::Pesquisar1Click()
{
    // F3 comes straight from eventFilter() and not through the action, so the action's enabled
    // state has to be tested here.
    if (Pesquisar1->isEnabled())
        Search();
}

void TLookupForm::Localizar1Click()
{
    Search();   // a silent end skips the move to the grid
    AfterSearchFromBox();
}

void TLookupForm::AfterSearchFromBox() { m_grid->setFocus(); }

// Returns the operator and parameter name for the condition and, as a side effect, stores the
// value to bind in m_searchValue. "Contendo" with " porto " gives LIKE plus the parameter and
// stores "%porto%"; "Iniciado" with an empty text stores "%", which matches every value that is
// not NULL. The typed text itself does not enter the SQL.
QString TLookupForm::Predicado(const QString &operador, const QString &valor)
{
    const QString v = valor.trimmed();
    const QString param = QLatin1Char(':') + SearchParam();
    if (operador == QLatin1String("Iniciado")) {
        m_searchValue = v + QLatin1Char('%');
        return QStringLiteral("LIKE ") + param;
    }
    if (operador == QLatin1String("Finalizado")) {
        m_searchValue = QLatin1Char('%') + v;
        return QStringLiteral("LIKE ") + param;
    }
    if (operador == QLatin1String("Contendo")) {
        m_searchValue = QLatin1Char('%') + v + QLatin1Char('%');
        return QStringLiteral("LIKE ") + param;
    }
    static const QStringList comparisons = {QStringLiteral("="), QStringLiteral("<"), QStringLiteral("<="),
                                            QStringLiteral(">"), QStringLiteral(">="), QStringLiteral("<>")};
    // The operator becomes part of the SQL text, so only the ones listed get through.
    if (!comparisons.contains(operador))
        throw Exception(QStringLiteral("Operador de pesquisa inválido: %1").arg(operador));
    m_searchValue = v;
    return operador + QLatin1Char(' ') + param;
}

QStringList TLookupForm::WithSearchCondition(const QStringList &source)
{
    QStringList lines = source;
    int w = QueryMarkers::LastLineContaining(lines, QueryMarkers::WhereMarker);
    const int o = QueryMarkers::LastLineContaining(lines, QueryMarkers::OrderByMarker);
    if (w < 0 || o < 0)
        throw Exception(QStringLiteral("Texto da pesquisa sem as marcas de filtro e ordenação"));
    if (o > w)
        lines.erase(lines.begin() + w, lines.begin() + o);

    const QString name = QueryMarkers::QuoteName(ComboBox1->currentText());
    const QString text = Word_Search->text();
    QString value, column;
    // The typed text is folded here and the column in the SQL, both in the same direction. With
    // neither of these two buttons checked, or none on the form, both sides stay as they are.
    if (RadioMaiuscula && RadioMaiuscula->isChecked()) {
        value = AsciiUpper(text);
        column = QStringLiteral("Upper(%1)").arg(name);
    } else if (RadioMinuscula && RadioMinuscula->isChecked()) {
        value = AsciiLower(text);
        column = QStringLiteral("Lower(%1)").arg(name);
    } else {
        value = text;
        column = name;
    }
    lines.insert(w, QueryMarkers::WhereMarker);
    lines.insert(w + 1, QStringLiteral("WHERE ") + column + QLatin1Char(' ')
                            + Predicado(ComboBox2->currentText(), value));
    return lines;
}

// Gives an invalid QVariant when the dialog is cancelled, when there is no row and when the field
// is NULL.
QVariant TLookupForm::ExecuteFor(int field)
{
    QVariant result;
    if (exec() == QDialog::Accepted)
        result = CurrentValue(field);
    // Closed only after the value is read, since CurrentValue() answers nothing for an inactive
    // query.
    Query->Close();
    return result;
}

void TLookupForm::RunSearchCondition(QStringList lines)
{
    TWaitCursor wait;
    // Built before the query is closed: a missing marker or unknown operator throws here, with the
    // present result still open.
    lines = WithSearchCondition(lines);
    Query->Close();
    Query->SetSQL(lines);
    // The parameter belongs to the new text, so it is bound after SetSQL() and before Open().
    BindSearchValue();
    Query->Open();
}

void TLookupForm::showEvent(QShowEvent *event)
{
    // A spontaneous show comes from the window system, as when a minimised window is restored; the
    // dialog then keeps its place.
    if (m_centreOnScreen && !event->spontaneous())
        CentreOnScreen(this);
    QDialog::showEvent(event);
    Application()->Guard(this, [this] { FormShow(); });
}

// While the window is inactive the edit is only remembered, and changeEvent() completes the
// request. A second call replaces the first, so the last edit asked for wins.
void TLookupForm::FocusAndSelectWhenActive(QLineEdit *edit)
{
    if (isActiveWindow()) {
        m_selectOnActivation = nullptr;
        FocusAndSelect(edit);
    } else {
        m_selectOnActivation = edit;
    }
}

void TLookupForm::FocusAndSelect(QLineEdit *edit)
{
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
}

void TLookupForm::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_selectOnActivation) {
        QLineEdit *edit = m_selectOnActivation;
        // Cleared before use, so the request is served once and later activations leave the user's
        // selection alone. An edit hidden by then is simply dropped.
        m_selectOnActivation = nullptr;
        if (edit->isVisible())
            FocusAndSelect(edit);
    }
}

void TLookupForm::BindSearchValue()
{
    // The value is bound as a string whatever the field's type; a query without this parameter is
    // left alone.
    if (TParam *p = Query->Params().FindParam(SearchParam()))
        p->SetAsString(m_searchValue);
}

// Spares the user a choice where there is none: a single row is selected and accepted, several
// rows leave the first one selected, and an empty result changes nothing. Two rows are enough to
// tell these cases apart, so no more are asked for.
void TLookupForm::SingleRowRule()
{
    if (!Query->Active())
        return;
    const int rows = Query->FetchAtLeast(2);
    // The rows were fetched past the model, and SetCurrentRow() refuses a row beyond the model's
    // rowCount(), so the model must learn of them first.
    DataSource1->SyncFetched();
    if (rows >= 2) {
        SetCurrentRow(0);
        Abort();
    }
    if (rows == 1) {
        SetCurrentRow(0);
        // Goes through the button, so B_OKClick() runs just as if the user had pressed it.
        B_OK->click();
    }
}

void TLookupForm::DBGrid1TitleClick(int Column)
{
    SortByField(DataSource1->FieldOfColumn(Column));
}

void TLookupForm::SortByField(int field)
{
    TWaitCursor wait;
    // The field is -1 when the clicked column is bound to none.
    if (!Query->Active() || field < 0 || field >= Query->FieldCount())
        return;
    const QString name = Query->Fields(field).FieldName();
    QStringList lines = Query->SQL();
    const int o = QueryMarkers::LastLineContaining(lines, QueryMarkers::OrderByMarker);
    // Everything from the sort marker down is dropped, so a new title click replaces the earlier
    // order. The order part must therefore stay at the end of the text; a text without the marker
    // gets one appended.
    if (o >= 0)
        lines = lines.mid(0, o);
    lines << QueryMarkers::OrderByMarker << QueryMarkers::OrderByLine(name);
    Query->Close();
    Query->SetSQL(lines);
    Query->Open();
}

// Without a current cell the first row counts as current, so OK has a row to return even if the
// user never touched the grid; -1 means there are no rows.
int TLookupForm::CurrentRow() const
{
    const QModelIndex i = m_grid->currentIndex();
    if (i.isValid())
        return i.row();
    return DataSource1->rowCount() > 0 ? 0 : -1;
}

void TLookupForm::SetCurrentRow(int row)
{
    if (row < 0 || row >= DataSource1->rowCount())
        return;
    int column = m_grid->currentIndex().isValid() ? m_grid->currentIndex().column() : 0;
    // Moves right past hidden columns, stopping at the last column at the latest: with 0 and 1
    // hidden, a start at 0 ends at 2.
    while (column < DataSource1->columnCount() - 1 && m_grid->isColumnHidden(column))
        ++column;
    m_grid->setCurrentIndex(DataSource1->index(row, column));
}

QVariant TLookupForm::CurrentValue(int field) const
{
    if (!Query->Active())
        return {};
    const int row = CurrentRow();
    if (row < 0)
        return {};
    const QVariant v = DataSource1->Value(row, field);
    // A typed NULL becomes an invalid QVariant, so callers see one form of "no value".
    return v.isNull() ? QVariant() : v;
}

// Entry i is field i, and WithSearchCondition() quotes the chosen entry into the SQL as the column
// name, so the entries must remain plain field names.
void TLookupForm::FillFieldList()
{
    ComboBox1->clear();
    for (int i = 0; i < Query->FieldCount(); ++i)
        ComboBox1->addItem(Query->Fields(i).FieldName());
}

// Sees a key before the control it is meant for. Enter searches in Word_Search and accepts
// anywhere else; returning true ends the key here, so the control does not act on it as well.
bool TLookupForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Keys of open drop-down lists stay theirs.
        if (auto *combo = qobject_cast<QComboBox *>(watched); combo && combo->view()->isVisible())
            return QDialog::eventFilter(watched, event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (watched == Word_Search)
                Application()->Guard(Localizar1, [this] { Localizar1Click(); });
            else
                Application()->Guard(OK1, [this] { OK1Click(); });
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            Application()->Guard(Cancela1, [this] { Cancela1Click(); });
            return true;
        }
        if (key->key() == Qt::Key_F3) {
            Application()->Guard(Pesquisar1, [this] { Pesquisar1Click(); });
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Handles keys that reach the dialog itself by the same rules. Escape thus clicks B_Cancela
// instead of taking QDialog's own way to reject().
void TLookupForm::keyPressEvent(QKeyEvent *event)
{
    if (eventFilter(this, event))
        return;
    QDialog::keyPressEvent(event);
}

void TLookupForm::contextMenuEvent(QContextMenuEvent *event) { PopupMenu1->popup(event->globalPos()); }
