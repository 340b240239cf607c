#pragma once
// What the lookup dialogs share: the query and its grid, the tool bar, the menus and keys
// (Enter confirms, Esc cancels, F3 searches, Enter in the search box searches), the search
// condition between the query-text markers and the single-row rule.
#include "platform/db/Database.h"

#include <QDialog>
#include <QPointer>
#include <QVariant>

class QAbstractButton;
class QAction;
class QComboBox;
class QFrame;
class QLineEdit;
class QMenu;
class QRadioButton;
class QTableView;
class QToolButton;
class TQueryModel;

// Style of a lookup: list only, or list with the search panel.
enum pgStyle { pgSingle = 0, pgWordSearch = 1 };

class TLookupForm : public QDialog {
    Q_OBJECT
public:
    ~TLookupForm() override;

    TQuery *Query;
    TQueryModel *DataSource1;
    QMenu *PopupMenu1;
    QAction *Pesquisar1;
    QAction *N1;
    QAction *OK1;
    QAction *Cancela1;
    QMenu *PopupMenu2;
    QAction *Localizar1;

    // The parts every lookup design has (ComboBox1, ComboBox2 and the case buttons are
    // missing from the oldest one).
    QFrame *Panel_ToolBar = nullptr;
    QToolButton *B_OK = nullptr;
    QToolButton *B_Cancela = nullptr;
    QToolButton *B_Tabela = nullptr;
    QFrame *Panel1 = nullptr;
    QLineEdit *Word_Search = nullptr;
    QComboBox *ComboBox1 = nullptr;
    QComboBox *ComboBox2 = nullptr;
    QRadioButton *RadioMaiuscula = nullptr;
    QRadioButton *RadioMinuscula = nullptr;
    QRadioButton *RadioIdentico = nullptr;

    // 1 while the current lookup is a word search.
    int Tag = 0;

    // The comparison for an operator text of the operator list and a search value. The value
    // never enters the text: it travels in the string parameter SearchParam.
    QString Predicado(const QString &operador, const QString &valor);
    static QString SearchParam() { return QStringLiteral("PESQUISA"); }

public slots:
    void B_OKClick();
    void B_CancelaClick();
    void OK1Click();
    void Cancela1Click();
    void Pesquisar1Click();
    void Localizar1Click();
    // Double click in the grid: confirms.
    virtual void DBGrid1DblClick();
    // Click on a column title of a TDBGrid: re-sorts by that column.
    virtual void DBGrid1TitleClick(int Column);
    // Runs on every show.
    virtual void FormShow() {}

protected:
    explicit TLookupForm(QWidget *owner);

    // Wires the descendant's design (after its setupUi): the common parts by name, its
    // grid and its search button.
    void Bind(QTableView *grid, QAbstractButton *search, const QString &searchCaption);

    // The search, run by the search button, F3 and Enter in the search box.
    virtual void Search() = 0;
    // After a search that ends normally, Enter in the search box moves to the grid.
    virtual void AfterSearchFromBox();

    // Shows the dialog modally; the value of a field of the row confirmed, or null.
    QVariant ExecuteFor(int field);
    // Puts the search condition into the query text and reopens it.
    void RunSearchCondition(QStringList lines);

    // Replaces the lines between the WHERE and ORDER BY markers by the search condition
    // on the selected column, with the case choice, and binds the search value.
    QStringList WithSearchCondition(const QStringList &lines);
    void BindSearchValue();
    // Two or more rows: first row current, silent end. One row: confirm. None: nothing.
    void SingleRowRule();
    // Re-sorts by a column, ascending, keeping any search condition.
    void SortByField(int field);

    int CurrentRow() const;
    void SetCurrentRow(int row);
    // The value of a field of the current row; null when the list is closed or empty.
    QVariant CurrentValue(int field) const;
    void FillFieldList();

    // Focuses the box and selects its text, now if the window is active, else as soon as it
    // is: activating a window makes a line edit drop a selection made before it had focus.
    void FocusAndSelectWhenActive(QLineEdit *edit);

    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void changeEvent(QEvent *event) override;

    QTableView *m_grid = nullptr;
    bool m_centreOnScreen = false;   // else where the window system puts new windows
    QString m_searchValue;

private:
    void FocusAndSelect(QLineEdit *edit);
    QPointer<QLineEdit> m_selectOnActivation;
};

// Upper- or lower-cases only the letters a to z (accented letters stay as typed).
QString AsciiUpper(const QString &s);
QString AsciiLower(const QString &s);
