#include "dialogs/LookupForm.h"

#include "dialogs/DBGrid.h"
#include "dialogs/QueryMarkers.h"
#include "platform/core/Application.h"
#include "platform/core/Dialogs.h"

#include <QAction>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QStyle>
#include <QTableView>
#include <QToolButton>

QString AsciiUpper(const QString &s)
{
    QString r = s;
    for (QChar &c : r)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 32);
    return r;
}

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

void TLookupForm::Bind(const Parts &parts, const QString &searchCaption)
{
    m_parts = parts;
    Pesquisar1->setText(searchCaption);
    if (auto *grid = qobject_cast<TDBGrid *>(parts.grid))
        grid->SetDataSource(DataSource1);
    else
        parts.grid->setModel(DataSource1);
    parts.grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(parts.grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { PopupMenu1->popup(m_parts.grid->viewport()->mapToGlobal(p)); });
    if (parts.word) {
        parts.word->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(parts.word, &QWidget::customContextMenuRequested, this,
                [this](const QPoint &p) { PopupMenu2->popup(m_parts.word->mapToGlobal(p)); });
    }
    parts.ok->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    parts.cancel->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    if (auto *search = qobject_cast<QToolButton *>(parts.search))
        search->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    ConnectGuarded(parts.ok, &QToolButton::clicked, this, [this] { B_OKClick(); });
    ConnectGuarded(parts.cancel, &QToolButton::clicked, this, [this] { B_CancelaClick(); });
    if (parts.search)
        ConnectGuarded(parts.search, &QAbstractButton::clicked, this, [this] { Search(); });
    connect(parts.grid, &QAbstractItemView::doubleClicked, this,
            [this] { Application()->Guard(m_parts.grid, [this] { DBGrid1DblClick(); }); });
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);
}

void TLookupForm::B_OKClick() { accept(); }

void TLookupForm::DBGrid1DblClick() { m_parts.ok->click(); }

void TLookupForm::B_CancelaClick() { reject(); }

void TLookupForm::OK1Click() { m_parts.ok->click(); }

void TLookupForm::Cancela1Click() { m_parts.cancel->click(); }

void TLookupForm::Pesquisar1Click()
{
    if (Pesquisar1->isEnabled())
        Search();
}

void TLookupForm::Localizar1Click()
{
    Search();   // a silent end skips the move to the grid
    AfterSearchFromBox();
}

void TLookupForm::AfterSearchFromBox() { m_parts.grid->setFocus(); }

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

    const QString name = QueryMarkers::QuoteName(m_parts.fields->currentText());
    const QString text = m_parts.word->text();
    QString value, column;
    if (m_parts.upper && m_parts.upper->isChecked()) {
        value = AsciiUpper(text);
        column = QStringLiteral("Upper(%1)").arg(name);
    } else if (m_parts.lower && m_parts.lower->isChecked()) {
        value = AsciiLower(text);
        column = QStringLiteral("Lower(%1)").arg(name);
    } else {
        value = text;
        column = name;
    }
    lines.insert(w, QueryMarkers::WhereMarker);
    lines.insert(w + 1, QStringLiteral("WHERE ") + column + QLatin1Char(' ')
                            + Predicado(m_parts.operators->currentText(), value));
    return lines;
}

void TLookupForm::BindSearchValue()
{
    if (TParam *p = Query->Params().FindParam(SearchParam()))
        p->SetAsString(m_searchValue);
}

void TLookupForm::SingleRowRule()
{
    if (!Query->Active())
        return;
    const int rows = Query->FetchAtLeast(2);
    DataSource1->SyncFetched();
    if (rows >= 2) {
        SetCurrentRow(0);
        Abort();
    }
    if (rows == 1) {
        SetCurrentRow(0);
        m_parts.ok->click();
    }
}

void TLookupForm::SortByField(int field)
{
    TWaitCursor wait;
    if (!Query->Active() || field < 0 || field >= Query->FieldCount())
        return;
    const QString name = Query->Fields(field).FieldName();
    QStringList lines = Query->SQL();
    const int o = QueryMarkers::LastLineContaining(lines, QueryMarkers::OrderByMarker);
    if (o >= 0)
        lines = lines.mid(0, o);
    lines << QueryMarkers::OrderByMarker << QueryMarkers::OrderByLine(name);
    Query->Close();
    Query->SetSQL(lines);
    Query->Open();
}

int TLookupForm::CurrentRow() const
{
    const QModelIndex i = m_parts.grid->currentIndex();
    if (i.isValid())
        return i.row();
    return DataSource1->rowCount() > 0 ? 0 : -1;
}

void TLookupForm::SetCurrentRow(int row)
{
    if (row < 0 || row >= DataSource1->rowCount())
        return;
    int column = m_parts.grid->currentIndex().isValid() ? m_parts.grid->currentIndex().column() : 0;
    while (column < DataSource1->columnCount() - 1 && m_parts.grid->isColumnHidden(column))
        ++column;
    m_parts.grid->setCurrentIndex(DataSource1->index(row, column));
}

QVariant TLookupForm::CurrentValue(int field) const
{
    if (!Query->Active())
        return {};
    const int row = CurrentRow();
    if (row < 0)
        return {};
    const QVariant v = DataSource1->Value(row, field);
    return v.isNull() ? QVariant() : v;
}

void TLookupForm::FillFieldList()
{
    m_parts.fields->clear();
    for (int i = 0; i < Query->FieldCount(); ++i)
        m_parts.fields->addItem(Query->Fields(i).FieldName());
}

bool TLookupForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Keys of open drop-down lists stay theirs.
        if (auto *combo = qobject_cast<QComboBox *>(watched); combo && combo->view()->isVisible())
            return QDialog::eventFilter(watched, event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (watched == m_parts.word)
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

void TLookupForm::keyPressEvent(QKeyEvent *event)
{
    if (eventFilter(this, event))
        return;
    QDialog::keyPressEvent(event);
}

void TLookupForm::contextMenuEvent(QContextMenuEvent *event) { PopupMenu1->popup(event->globalPos()); }
