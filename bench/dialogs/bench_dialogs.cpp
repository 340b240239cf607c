// Lookups over a 100,000-row query: opening, searching and sorting must each answer within
// half a second, since the grid reads rows as it shows them and the single-row rule needs
// to know only whether a second row exists.
//   bench_dialogs [rows]      (run with QT_QPA_PLATFORM=offscreen where there is no display)
#include "dialogs/C_PesquisaGlobal5.h"
#include "dialogs/C_PesquisaGlobal5Report.h"
#include "dialogs/DBGrid.h"
#include "erp/NordaErp.h"
#include "platform/core/Application.h"
#include "platform/db/Database.h"
#include "platform/db/HostHandle.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <cstdio>

namespace {
// Steps that went over the bound; main turns a nonzero count into exit status 1, so a script can
// tell a slow run from a good one.
int g_failures = 0;

// Prints one timed step and counts it as failed when it is too slow. The bound is inclusive: 500
// ms passes, 501 ms fails.
void report(const char *what, qint64 ms, int rows)
{
    const bool ok = ms <= 500;
    g_failures += ok ? 0 : 1;
    std::printf("%-52s %6lld ms  (%d rows shown)%s\n", what, static_cast<long long>(ms), rows, ok ? "" : "  OVER 500 ms");
}

// Calls `step` once the dialog is up; the dialog's own steps (a search on show) have run.
void whenShown(QDialog *dlg, const std::function<void()> &step)
{
    // The timer fires only once an event loop runs, so this must be called before the blocking
    // Open: the step then executes inside the dialog's own loop. With dlg as context, the call is
    // dropped if the dialog is destroyed first.
    QTimer::singleShot(0, dlg, [dlg, step] {
        while (!dlg->isVisible())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // One more pass handles what the show itself queued, so that work falls inside the opening
        // time the step reports first.
        QCoreApplication::processEvents();
        step();
    });
}
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;

    QTemporaryDir dir;
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench"));
    db.setDatabaseName(dir.filePath(QStringLiteral("bench.db")));
    db.setUserName(QStringLiteral("ANA"));
    if (!db.open())
        return 2;
    NordaErp::PrepareConnection(db, QStringLiteral("ANA"));
    {
        QSqlQuery q(db);
        q.exec(QStringLiteral("CREATE TABLE item_grande (codigo INTEGER PRIMARY KEY, nome TEXT, cidade TEXT, ativo INTEGER)"));
        // A single transaction around the inserts; otherwise SQLite would commit each row
        // separately.
        db.transaction();
        q.prepare(QStringLiteral("INSERT INTO item_grande VALUES (?, ?, ?, ?)"));
        for (int i = 1; i <= rows; ++i) {
            q.addBindValue(i);
            // Zero padding fixes how many rows each search finds: "item 0500" fits 050000 to
            // 050099, 100 rows, and "item 099999" fits one, given the default 100,000 rows.
            q.addBindValue(QStringLiteral("Item %1").arg(i, 6, 10, QLatin1Char('0')));
            q.addBindValue(QStringLiteral("Cidade %1").arg(i % 997));
            // Every fifth row gets ativo 0, which leaves 80,000 active of 100,000.
            q.addBindValue(i % 5 == 0 ? 0 : 1);
            q.exec();
        }
        db.commit();
    }
    QByteArray connection = QByteArrayLiteral("bench");
    // The handle keeps a pointer into `connection`, which must therefore outlive it; the name is
    // the one the SQLite connection was added under.
    VelmoraHostHandle handle{VELMORA_HOST_HANDLE_MAGIC, connection.constData(), "Default"};
    TDatabase database;
    database.SetDatabaseName(QStringLiteral("Data_Base"));
    database.SetHandle(&handle);
    std::printf("lookups over %d rows\n", rows);

    auto *lookup = new TF_PesquisaGlobal5(Application()->Owner());
    const QString sql = QStringLiteral("SELECT codigo AS \"Código\", nome AS \"Nome\", cidade AS \"Cidade\" FROM item_grande");
    QElapsedTimer t;

    // The text is set before the clock starts, so only the Return key's handling is timed. A
    // search that confirms its single row closes the dialog, hence the count of 1 when it is no
    // longer visible.
    auto search = [&](QDialog *dlg, QLineEdit *word, const QString &text, const char *what) {
        word->setText(text);
        t.start();
        QTest::keyClick(word, Qt::Key_Return);
        report(what, t.elapsed(), dlg->isVisible() ? static_cast<TLookupForm *>(dlg)->DataSource1->rowCount() : 1);
    };

    whenShown(lookup, [&] {
        report("TF_PesquisaGlobal5: open and show", t.elapsed(), lookup->DataSource1->rowCount());
        lookup->ComboBox2->setCurrentText(QStringLiteral("Contendo"));
        search(lookup, lookup->Word_Search, QStringLiteral("item 0500"), "search, several rows (Contendo)");
        t.start();
        emit lookup->DBGrid1->TitleClick(2);
        report("title sort with the search kept", t.elapsed(), lookup->DataSource1->rowCount());
        search(lookup, lookup->Word_Search, QStringLiteral("zzz"), "search, no row (whole scan)");
        // Kept last because the single match confirms and closes the dialog, which lets the Open
        // below return its value.
        search(lookup, lookup->Word_Search, QStringLiteral("item 099999"), "search, one row (confirms)");
    });
    // Started after the step is queued but before Open; the step reads this same timer by
    // reference, so its first figure covers opening and showing.
    t.start();
    const QVariant r = lookup->Open(sql, 1, 2, 3, pgWordSearch, QString());
    std::printf("%-52s %s\n", "returned", qPrintable(r.toString()));

    whenShown(lookup, [&] {
        report("second call: open and show", t.elapsed(), lookup->DataSource1->rowCount());
        t.start();
        lookup->DBGrid1->scrollToBottom();
        QCoreApplication::processEvents();
        report("scroll once to the bottom of the fetched rows", t.elapsed(), lookup->DataSource1->rowCount());
        // Nothing was picked in this pass, so the dialog is closed explicitly to end Open.
        lookup->reject();
    });
    t.start();
    lookup->Open(sql, 1, 2, 3, pgWordSearch, QStringLiteral("Nome"));

    auto *multi = new TF_PesquisaGlobal5Report(Application()->Owner());
    multi->parametrosPesquisa.Sql = QStringLiteral("SELECT 0 AS SEL, codigo, nome, cidade, ativo FROM item_grande");
    multi->parametrosPesquisa.utilizaMultiplasSelecao = true;
    multi->Word_Search->clear();
    whenShown(multi, [&] {
        report("TF_PesquisaGlobal5Report: open, show and search", t.elapsed(), multi->DataSource1->rowCount());
        search(multi, multi->Word_Search, QStringLiteral("item 0500"), "search, several rows, active only");
        multi->Word_Search->clear();
        // Repeats the search with an empty word, so the selection below covers more than the 100
        // rows just found; the clock starts afterwards and leaves this search out.
        Application()->Guard(multi, [&] { multi->B_LocalizaClick(); });
        t.start();
        multi->b_SelecionarTodos->click();
        // Printed directly instead of through report, so this step never counts as a failure: its
        // cost grows with the number of rows.
        std::printf("%-52s %6lld ms  (%d rows: fetches them all; not bounded)\n", "select all over every active row",
                    static_cast<long long>(t.elapsed()), multi->DataSource1->rowCount());
        multi->reject();
    });
    t.start();
    multi->Open();

    // Deleted here, while the database, handle and connection name they worked with still exist.
    delete multi;
    delete lookup;
    std::printf(g_failures ? "%d step(s) over 500 ms\n" : "all steps within 500 ms\n", g_failures);
    return g_failures ? 1 : 0;
}
