// The data grid over a query: errors that happen while Qt asks the model for rows (fetching
// while the user scrolls, reading a cell to paint it) reach the module's error handler from
// the event loop; the rows already shown stay and the application goes on.
#include "dialogs/DBGrid.h"
#include "platform/core/Application.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Database.h"
#include "tests/support/ErpFixture.h"

#include <QScrollBar>
#include <QtTest>

class GridTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void failingRowWhileScrolling();
    void failingCellRead();

private:
    std::unique_ptr<ErpFixture> erp;
    std::unique_ptr<TDatabase> db;
    QStringList handled;   // "database: message" or "other: message"
};

void GridTest::init()
{
    erp = std::make_unique<ErpFixture>();
    db = std::make_unique<TDatabase>();
    db->SetDatabaseName(QStringLiteral("Data_Base"));
    db->SetHandle(erp->handle());
    handled.clear();
    Application()->SetOnException([this](QObject *, const Exception &e) {
        handled << (dynamic_cast<const EDatabaseError *>(&e) ? "database: " : "other: ") + e.Message();
    });
}

void GridTest::cleanup()
{
    Application()->ClearOnException();
    db.reset();
    erp.reset();
}

void GridTest::failingRowWhileScrolling()
{
    // Row 250 holds text where a number is read: Oracle stops the fetch there with ORA-01722.
    TQuery q;
    q.SetSQLText("with recursive n(i) as (select 1 from dual union all select i + 1 from n where i < 300)"
                 " select to_number(case when i = 250 then 'x' else i end) v from n");
    q.Open();
    TQueryModel model;
    model.SetDataSet(&q);
    TDBGrid grid;
    grid.SetDataSource(&model);
    grid.resize(300, 200);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QCOMPARE(model.rowCount(), TQueryModel::kFetchChunk);

    grid.scrollToBottom();   // the view asks the model for more rows
    QCOMPARE(handled.size(), 0);   // not from inside the view's own work
    QTRY_COMPARE(handled.size(), 1);
    QVERIFY2(handled[0].startsWith("database: ") && handled[0].contains("ORA-01722"), qPrintable(handled[0]));
    QCOMPARE(model.rowCount(), 249);
    QCOMPARE(model.data(model.index(248, 0), Qt::DisplayRole).toString(), QString("249"));
    QVERIFY(!model.canFetchMore({}));

    grid.scrollToTop();
    grid.scrollToBottom();
    QCoreApplication::processEvents();
    QCOMPARE(handled.size(), 1);   // the result ended at the failing row
    QVERIFY(grid.isVisible());
}

void GridTest::failingCellRead()
{
    TQuery q;
    q.SetSQLText("select dummy from dual");
    q.Open();
    TQueryModel model;
    model.SetDataSet(&q);
    model.StyleHook = [](int, int, int) -> QVariant { throw Exception("estilo"); };
    for (int i = 0; i < 3; ++i) QCOMPARE(model.data(model.index(0, 0), Qt::DisplayRole), QVariant());
    QCOMPARE(handled.size(), 0);
    QTRY_COMPARE(handled.size(), 1);   // one report for the same error read again and again
    QCOMPARE(handled[0], QString("other: estilo"));
}

QTEST_MAIN(GridTest)
#include "tst_dialogs_grid.moc"
