// The list of the rows behind a printed figure, over a stand-in query of the emulated database.
#include "../report/XlsxReader.h"

#include "dialogs/DBGrid.h"
#include "platform/core/Application.h"
#include "platform/core/Dialogs.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Database.h"
#include "reportkit/U_ConsultaDetalhe.h"
#include "reportkit/U_RelatorioExportar.h"
#include "tests/support/ErpFixture.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

namespace {
using Col = TF_ConsultaDetalhe::Coluna;

const QVector<Col> kColunas{
    {"RAMO", "Ramo", Col::Texto, 0, false, {}},
    {"PEDIDO", "Pedido", Col::Texto, 0, false, {}},
    {"DIA", "Data", Col::Data, 0, false, {}},
    {"QTDE", "Qtde", Col::Numero, 3, true, {}},
    {"VALOR", "Valor", Col::Numero, 2, true, {}},
    {"TAXA", "%", Col::Numero, 2, false, {}},
};
}

class TestReportkitDetalhe : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }

    void init()
    {
        erp = std::make_unique<ErpFixture>();
        erp->exec("create table linhas_teste (ramo varchar2(10), pedido number, dia date, qtde number, valor number, taxa number)");
        db = std::make_unique<TDatabase>();
        db->SetDatabaseName("Data_Base");
        db->SetHandle(erp->handle());
    }
    void cleanup()
    {
        db.reset();
        erp.reset();
    }

    // Each figure as the report prints it: the user's separators, the column's decimals, halves
    // away from zero; the footer sums the exact values and rounds once, so three rows of 0.005
    // total 0,02 (each row shows 0,01). Numbers right-aligned, dates in the module's format, no
    // column narrower than its widest text.
    void figuresAsPrinted()
    {
        erp->exec("insert into linhas_teste values ('FATURADO', 12345, '2026-07-15 10:30:00', 1234.5675, 0.005, 1.5)");
        erp->exec("insert into linhas_teste values ('FATURADO', 7, '2026-07-31', 0.0005, 0.005, 1.5)");
        erp->exec("insert into linhas_teste values ('RECEBIDO', 7, '2026-08-01', -2, 0.005, 2.125)");
        erp->exec("insert into linhas_teste values ('RECEBIDO', 8, null, 1000000, 1234567.125, null)");
        TF_ConsultaDetalhe form;
        form.Abrir(prepare("select * from linhas_teste order by pedido desc, ramo"), kColunas, "Linhas da tabela 102");
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QTRY_VERIFY(!form.Lendo());
        QCOMPARE(form.windowTitle(), QStringLiteral("Linhas da tabela 102"));
        QCOMPARE(form.Linhas(), 4);
        const QStringList expected[] = {
            {"FATURADO", "12345", "15/07/2026", "1.234,568", "0,01", "1,50"},
            {"RECEBIDO", "8", "", "1.000.000,000", "1.234.567,13", ""},   // .125 half away from zero
            {"FATURADO", "7", "31/07/2026", "0,001", "0,01", "1,50"},
            {"RECEBIDO", "7", "01/08/2026", "-2,000", "0,01", "2,13"},
        };
        QAbstractItemModel *m = form.Grade->model();
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < kColunas.size(); ++c) QCOMPARE(m->index(r, c).data().toString(), expected[r][c]);
        QCOMPARE(m->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Qtde"));
        QCOMPARE(form.TotalTexto(3), QStringLiteral("1.001.232,568"));
        QCOMPARE(form.TotalTexto(4), QStringLiteral("1.234.567,14"));
        QCOMPARE(form.Total(4), TDecimal::FromText("1234567.14"));
        QCOMPARE(form.TotalTexto(5), QString());      // a rate is not summed
        QAbstractItemModel *f = form.Rodape->model();
        QCOMPARE(f->index(0, 4).data().toString(), QStringLiteral("1.234.567,14"));
        QCOMPARE(f->index(0, 0).data().toString(), QStringLiteral("Total: 4 linhas"));
        for (int c : {3, 4, 5}) {
            QVERIFY(m->index(0, c).data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight);
            QVERIFY(f->index(0, c).data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight);
        }
        QFont bold = form.font();
        bold.setBold(true);
        // The count stands across the columns before the first figure.
        QCOMPARE(form.Rodape->columnSpan(0, 0), 3);
        QVERIFY(form.Grade->columnWidth(0) + form.Grade->columnWidth(1) + form.Grade->columnWidth(2)
                > QFontMetrics(bold).horizontalAdvance(f->index(0, 0).data().toString()));
        for (int c = 0; c < kColunas.size(); ++c) {
            int widest = c == 0 ? 0 : QFontMetrics(bold).horizontalAdvance(f->index(0, c).data().toString());
            for (int r = 0; r < 4; ++r)
                widest = std::max(widest, form.Grade->fontMetrics().horizontalAdvance(m->index(r, c).data().toString()));
            QVERIFY2(form.Grade->columnWidth(c) > widest, qPrintable(kColunas[c].titulo));
            QCOMPARE(form.Rodape->columnWidth(c), form.Grade->columnWidth(c));
        }
        // The footer's columns stand under the grid's.
        QCOMPARE(form.Rodape->verticalHeader()->width(), form.Grade->verticalHeader()->width());
        if (const QString shots = qEnvironmentVariable("VELMORA_SHOTS"); !shots.isEmpty() && QDir().mkpath(shots))
            QVERIFY(form.grab().save(shots + "/consulta_detalhe.png"));
        // Esc closes it.
        QTest::keyClick(form.Grade, Qt::Key_Escape);
        QTRY_VERIFY(!form.isVisible());
    }

    // "Exportar" opens the export dialog on the list's rows, spreadsheet only; the rows go out
    // with every decimal the database holds.
    void exportsToASpreadsheet()
    {
        erp->exec("insert into linhas_teste values ('FATURADO', 1, '2026-07-15', 1.2345, 0.005, 1.5)");
        erp->exec("insert into linhas_teste values ('RECEBIDO', 2, '2026-07-16', 0, 12.125, 1.5)");
        TF_ConsultaDetalhe form;
        form.Abrir(prepare("select * from linhas_teste order by pedido"), kColunas, "Linhas");
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QTRY_VERIFY(!form.Lendo());
        QTemporaryDir dir;
        const QString file = dir.filePath("linhas.xlsx");
        QList<MessageBoxRecord> boxes;
        SetMessageBoxHook([&](const MessageBoxRecord &r) {
            boxes << r;
            return r.buttons & mbYes ? int(mrNo) : int(mrOk);
        });
        int formats = -1;
        // The dialog as the user meets it, once it is up.
        QTimer poll;
        connect(&poll, &QTimer::timeout, &form, [&] {
            auto *dlg = form.findChild<TF_RelatorioExportar *>();
            if (!dlg || !dlg->isActiveWindow()) return;
            poll.stop();
            formats = dlg->cxComboFormaExportar->count();
            dlg->caminho->setFocus();
            QTest::keyClicks(dlg->caminho, file);
            dlg->B_Localiza->click();
            dlg->close();
        });
        poll.start(5);
        QTest::mouseClick(form.B_Exportar, Qt::LeftButton);
        SetMessageBoxHook(nullptr);
        QCOMPARE(formats, 1);
        QVERIFY(QFile::exists(file));
        QCOMPARE(boxes.size(), 1);
        // Headed by the list's captions in its order; dates as dates without a time; numbers as
        // numbers with the list's decimals as their format; the footer last; the heading frozen.
        const QString heading[] = {"Ramo", "Pedido", "Data", "Qtde", "Valor", "%"};
        for (int c = 0; c < 6; ++c) QCOMPARE(xlsxCell(file, 1, QString(QChar('A' + c)) + "1").value, heading[c]);
        QCOMPARE(xlsxCell(file, 1, "A3").value, QStringLiteral("RECEBIDO"));
        QCOMPARE(xlsxCell(file, 1, "C2").kind, QStringLiteral("d"));
        QCOMPARE(xlsxCell(file, 1, "C2").format, QStringLiteral("dd/mm/yyyy"));
        QCOMPARE(xlsxCell(file, 1, "D2").value.toDouble(), 1.2345);
        QCOMPARE(xlsxCell(file, 1, "D2").format, QStringLiteral("#,##0.000"));
        QCOMPARE(xlsxCell(file, 1, "E3").value.toDouble(), 12.125);
        QCOMPARE(xlsxCell(file, 1, "E3").format, QStringLiteral("#,##0.00"));
        QCOMPARE(xlsxCell(file, 1, "F2").format, QStringLiteral("#,##0.00"));
        QCOMPARE(xlsxCell(file, 1, "A4").value, form.TotalTexto(0));
        QCOMPARE(xlsxCell(file, 1, "D4").value.toDouble(), form.Total(3).ToDouble());
        QCOMPARE(xlsxCell(file, 1, "E4").value.toDouble(), form.Total(4).ToDouble());
        QCOMPARE(xlsxCell(file, 1, "E4").format, QStringLiteral("#,##0.00"));
        QCOMPARE(xlsxCell(file, 1, "F4").kind, QString());   // a rate is not summed
        QVERIFY(xlsxPart(file, "xl/worksheets/sheet1.xml").contains("<pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\" state=\"frozen\"/>"));
        QVERIFY(form.isVisible());
    }

    // A line of any size: rows show as they come, only a window of them is held, and a row
    // scrolled to outside it is read again; the footer counts and sums every row.
    void holdsAWindowOfALongList()
    {
        const int n = 2 * TF_ConsultaDetalhe::Janela + 1234;
        TF_ConsultaDetalhe form;
        form.Abrir(prepare(QString("with recursive n(i) as (select 1 union all select i + 1 from n where i < %1)"
                                   " select 'FATURADO' ramo, i pedido, null dia, i qtde, 0.005 valor, null taxa from n order by i")
                               .arg(n)),
                   kColunas, "Linhas");
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QTRY_VERIFY_WITH_TIMEOUT(!form.Lendo(), 60000);
        QCOMPARE(form.Linhas(), n);
        QCOMPARE(form.TotalTexto(0), QStringLiteral("Total: 41.234 linhas"));
        QCOMPARE(form.Total(4), TDecimal::FromText("206.17"));
        QCOMPARE(form.TotalTexto(4), QStringLiteral("206,17"));
        QVERIFY(form.LinhasGuardadas() <= TF_ConsultaDetalhe::Janela);
        QAbstractItemModel *m = form.Grade->model();
        QCOMPARE(m->rowCount(), n);
        form.Grade->scrollToBottom();
        QTRY_COMPARE_WITH_TIMEOUT(m->index(n - 1, 1).data().toString(), QString::number(n), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(!form.Lendo(), 60000);
        QVERIFY(form.LinhasGuardadas() <= TF_ConsultaDetalhe::Janela);
        form.Grade->scrollToTop();
        QTRY_COMPARE_WITH_TIMEOUT(m->index(0, 1).data().toString(), QStringLiteral("1"), 60000);
        QCOMPARE(m->index(0, 3).data().toString(), QStringLiteral("1,000"));
    }

    // Esc while the database is still sorting, before any row came out, stops the statement
    // and closes the list, with no error.
    void escStopsTheDatabasesOwnWork()
    {
        QStringList seen;
        Application()->SetOnException([&](QObject *, const Exception &e) { seen << e.Message(); });
        TF_ConsultaDetalhe form;
        // Thirty million rows sorted before the first: minutes of the database's work.
        form.Abrir(prepare("with recursive n(i) as (select 1 union all select i + 1 from n where i < 30000000)"
                           " select 'FATURADO' ramo, i pedido, null dia, i qtde, i valor, null taxa from n order by i desc"),
                   kColunas, "Linhas");
        QTimer user(&form);   // the list's own: it runs while the database works
        connect(&user, &QTimer::timeout, &form, [&] {
            if (!form.NoServidor()) return;
            user.stop();
            QTest::keyClick(form.Grade, Qt::Key_Escape);
        });
        user.start(5);
        form.show();
        QTRY_VERIFY_WITH_TIMEOUT(!form.isVisible(), 60000);
        Application()->ClearOnException();
        QVERIFY2(seen.isEmpty(), qPrintable(seen.join('\n')));
        QVERIFY(!user.isActive());
        QCOMPARE(form.Linhas(), 0);
    }

    // A value the list cannot show reaches the module's exception handler from the grid's
    // painting; the list stays open.
    void badValueReachesTheHandler()
    {
        erp->exec("insert into linhas_teste values ('FATURADO', 1, '2026-07-15', 1, 1, 1e30)");
        QStringList seen;
        Application()->SetOnException([&](QObject *, const Exception &e) { seen << e.Message(); });
        TF_ConsultaDetalhe form;
        form.Abrir(prepare("select * from linhas_teste"), kColunas, "Linhas");
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.grab();
        QTRY_VERIFY(!seen.isEmpty());
        Application()->ClearOnException();
        QVERIFY(form.isVisible());
    }

private:
    TQuery *prepare(const QString &sql)
    {
        auto *q = new TQuery;
        q->SetSQLText(sql);
        return q;
    }
    std::unique_ptr<ErpFixture> erp;
    std::unique_ptr<TDatabase> db;
};

QTEST_MAIN(TestReportkitDetalhe)
#include "tst_reportkit_detalhe.moc"
