// Reports and spreadsheets over the database layer's queries (the emulated ERP database).
#include "../report/XlsxReader.h"

#include "platform/core/Dialogs.h"
#include "platform/db/Database.h"
#include "platform/report/QueryPipeline.h"
#include "platform/report/Report.h"
#include "platform/report/ReportDocument.h"
#include "reportkit/C_Print_Form5.h"
#include "tests/support/ErpFixture.h"

#include <QTemporaryDir>
#include <QtTest>

class TestReportkitQuery : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test, so every one starts from a new table and an open query on its first
    // row. That lets one test close the query and another read it to the end without affecting the
    // rest.
    void init()
    {
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        erp = std::make_unique<ErpFixture>();
        erp->exec("create table rep_teste (equipe varchar2(20), valor number(12,2), qtde integer, dia date)");
        erp->exec("insert into rep_teste values ('B', 2.5, 3, '2024-03-01')");
        erp->exec("insert into rep_teste values ('A', 10, 1, '2024-02-01')");
        erp->exec("insert into rep_teste values ('A', 1.25, 2, null)");
        db = std::make_unique<TDatabase>();
        // The query finds its connection by this name, so it must match the one set on the query
        // below.
        db->SetDatabaseName("Data_Base");
        db->SetHandle(erp->handle());
        q = std::make_unique<TQuery>();
        q->SetDatabaseName("Data_Base");
        q->SetSQLText("select equipe, valor, qtde, dia from rep_teste order by equipe, valor");
        q->Open();
    }
    // Taken down in the reverse order of building: the query uses the database, and the database
    // uses a handle obtained from the fixture.
    void cleanup()
    {
        q.reset();
        db.reset();
        erp.reset();
    }

    void reportOverQuery()
    {
        TQueryPipeline pipe(q.get());
        TReport r;
        r.SetDataPipeline(&pipe);
        // A group breaks when its field changes, so the query must be sorted by equipe. Field
        // names match whatever their case.
        auto *g = r.AddGroup("EQUIPE");
        r.Detail()->SetHeight(5);
        r.Detail()->AddDBText("e", "equipe", 0, 0, 20, 4, TRFont::Make(8));
        r.Detail()->AddDBText("v", "VALOR", 30, 0, 20, 4, TRFont::Make(8), TRAlignment::Right, "#,0.00;-#,0.00");
        g->Footer()->SetHeight(5);
        // Tied to the group, the sum starts again for each team: 1.25 + 10 = 11.25 for A, then
        // 2.50 for B.
        g->Footer()->AddDBCalc("s", "VALOR", 30, 0, 20, 4, TRFont::Make(8, true), TRAlignment::Right,
                               "#,0.00;-#,0.00", g);
        auto doc = r.Generate();
        const QStringList texts = doc->PageTexts(0);
        QCOMPARE(texts, QStringList({"A", "1,25", "A", "10,00", "11,25", "B", "2,50", "2,50"}));
    }

    // A closed query counts as having no rows rather than as an error: no detail is printed, but
    // the summary still appears on one page, with a sum of zero.
    void closedQueryIsEmpty()
    {
        q->Close();
        TQueryPipeline pipe(q.get());
        TReport r;
        r.SetDataPipeline(&pipe);
        r.Detail()->SetHeight(5);
        r.Summary()->SetHeight(5);
        r.Summary()->AddDBCalc("s", "VALOR", 30, 0, 20, 4, TRFont::Make(8), TRAlignment::Right, "#,0.00");
        auto doc = r.Generate();
        QCOMPARE(doc->PageCount(), 1);
        QCOMPARE(doc->PageTexts(0), QStringList{"0,00"});
    }

    void spreadsheetOverQuery()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("q.xlsx");
        // Answering No keeps the finished spreadsheet from being opened.
        SetMessageBoxHook([](const MessageBoxRecord &) { return int(mrNo); });
        TF_Print_Form5 f;
        f.exportar_excel2(q.get(), path);
        SetMessageBoxHook(nullptr);
        QCOMPARE(xlsxCell(path, 1, "A1").value.toUpper(), QString("EQUIPE"));
        QCOMPARE(xlsxCell(path, 1, "A2").value, QString("A"));
        QCOMPARE(xlsxCell(path, 1, "B2").kind, QString("n"));
        // Row 2 holds the first sorted record, team A's smaller value.
        QCOMPARE(xlsxCell(path, 1, "B2").value.toDouble(), 1.25);
        QCOMPARE(xlsxCell(path, 1, "C4").kind, QString("n"));
        QCOMPARE(xlsxCell(path, 1, "D2").kind, QString());        // null date: empty cell
        QVERIFY(q->Eof());
    }

private:
    // Members are destroyed in reverse order of declaration, so this order also releases the query
    // first and the fixture last.
    std::unique_ptr<ErpFixture> erp;
    std::unique_ptr<TDatabase> db;
    std::unique_ptr<TQuery> q;
};

QTEST_MAIN(TestReportkitQuery)
#include "tst_reportkit_query.moc"
