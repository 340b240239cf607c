// velmora-ven111-batch run on a small database: the CSV against a file written by hand, the
// exit statuses with their messages, repeatable output, an untouched database file, the PDF,
// the spreadsheet, and the same figures as the screen's own run.
#include "BatchFixture.h"
#include "../report/XlsxReader.h"

#include "data/DataModule.h"
#include "dialogs/NumEdit.h"
#include "host/Exports.h"
#include "host/Lifecycle.h"
#include "platform/core/Dialogs.h"
#include "platform/db/HostHandle.h"
#include "reports/ven111/U_RComissoesFaturamentoLiquidacao.h"

#include <QComboBox>
#include <QCryptographicHash>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

struct Result {
    int status = -1;
    QByteArray output;      // the --output file
    QString errors;         // standard error
};

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class BatchTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void writesTheReportAsItPrints();
    void exitStatus_data();
    void exitStatus();
    void filters_data();
    void filters();
    void pdfAndSpreadsheet();
    void keptTogetherGroupIsWrittenOnce();
    void summaryTiesByTableNumber();
    void invoicingWithoutSettlement();
    void screenGivesTheSameFigures();

private:
    Result run(const QStringList &args, const QString &locale = QString(), const QString &database = QString());
    QTemporaryDir m_dir;
    QString m_db;
};

void BatchTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_db = m_dir.filePath(QStringLiteral("batch.db"));
    createBatchFixture(m_db);
}

Result BatchTest::run(const QStringList &args, const QString &locale, const QString &database)
{
    static int n = 0;
    const QString out = m_dir.filePath(QStringLiteral("out%1.csv").arg(++n));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));      // the program sets it itself
    if (!locale.isEmpty()) env.insert(QStringLiteral("LC_ALL"), locale);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(VELMORA_BATCH_PROGRAM),
            QStringList{QStringLiteral("--database"), database.isEmpty() ? m_db : database, QStringLiteral("--output"), out}
                + args);
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
    }
    Result r;
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.errors = QString::fromUtf8(p.readAllStandardError());
    if (!QFileInfo::exists(out)) r.output = "<no file>";
    else r.output = fileBytes(out);
    return r;
}

static const QStringList kMarch{QStringLiteral("--user"), QStringLiteral("teste"), QStringLiteral("--company"),
                                QStringLiteral("1"), QStringLiteral("--from"), QStringLiteral("2026-03-01"),
                                QStringLiteral("--to"), QStringLiteral("2026-03-31")};

void BatchTest::writesTheReportAsItPrints()
{
    const QByteArray before = QCryptographicHash::hash(fileBytes(m_db), QCryptographicHash::Sha256);
    const Result first = run(kMarch);
    QCOMPARE(first.errors, QString());
    QCOMPARE(first.status, 0);
    const QByteArray expected = fileBytes(QStringLiteral(VELMORA_BATCH_EXPECTED "/march.csv"));
    QVERIFY(!expected.isEmpty());
    QCOMPARE(QString::fromUtf8(first.output), QString::fromUtf8(expected));
    const Result second = run(kMarch);
    QCOMPARE(second.status, 0);
    QCOMPARE(second.output, first.output);
    QCOMPARE(QCryptographicHash::hash(fileBytes(m_db), QCryptographicHash::Sha256), before);
}

void BatchTest::exitStatus_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    const QString user = QStringLiteral("--user"), company = QStringLiteral("--company"), from = QStringLiteral("--from"),
                  to = QStringLiteral("--to");
    const QStringList base{user, "TESTE", company, "1"};
    QTest::newRow("unknown option") << kMarch + QStringList{"--colour", "red"} << 2 << "unknown option: --colour";
    QTest::newRow("agent not a number") << kMarch + QStringList{"--agent", "7a"} << 2 << "invalid agent code: 7a";
    QTest::newRow("company not a number") << QStringList{user, "TESTE", company, "01x", from, "2026-03-01", to, "2026-03-31"}
                                          << 2 << "invalid company code: 01x";
    QTest::newRow("date unreadable") << base + QStringList{from, "2026-02-30", to, "2026-03-31"} << 2
                                     << "invalid date for --from: 2026-02-30";
    QTest::newRow("date as the screen shows it") << base + QStringList{from, "01/03/2026", to, "2026-03-31"} << 2
                                                 << "invalid date for --from: 01/03/2026";
    QTest::newRow("no user") << QStringList{company, "1", from, "2026-03-01", to, "2026-03-31"} << 2 << "--user is required";
    QTest::newRow("dates missing") << base << 2 << "Informe a Data do Faturamento!";
    QTest::newRow("final date empty") << base + QStringList{from, "2026-03-01", to, ""} << 2 << "Informe a Data do Faturamento!";
    QTest::newRow("final before initial") << base + QStringList{from, "2026-03-02", to, "2026-03-01"} << 2
                                          << "Data Inicial do Faturamento não pode ser maior que a final!";
    QTest::newRow("company of another user") << QStringList{user, "TESTE", company, "2", from, "2026-03-01", to, "2026-03-31"}
                                             << 2 << "Empresa não disponível para o usuário";
    QTest::newRow("no rows") << base + QStringList{from, "2025-01-01", to, "2025-01-31"} << 3
                             << "Não Existe Dados para Exibição";
    QTest::newRow("team filter matching nothing") << kMarch + QStringList{"--team", "99"} << 3
                                                  << "Não Existe Dados para Exibição";
    QTest::newRow("team code that is no number") << QStringList{user, "ERRO", company, "1", from, "2026-03-01", to, "2026-03-31"}
                                                 << 1 << "ORA-01722";
}

void BatchTest::exitStatus()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, message);
    const Result r = run(args);
    QCOMPARE(r.status, status);
    QVERIFY2(r.errors.contains(message), qPrintable(r.errors));
    QCOMPARE(r.output, QByteArray());
}

void BatchTest::filters_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("header");
    QTest::addColumn<QStringList>("teams");      // team codes of the DETAIL lines, in order
    QTest::addColumn<QString>("warning");
    QTest::newRow("teams repeated, blank lines") << QStringList{"--team", "10", "--team", " ", "--team", "07\n10"}
                                                 << "HEADER,( 01) Empresa Teste Ltda,0 < Todos >,01/03/2026 a 31/03/2026,\"10, 07, 10\""
                                                 << QStringList{"07", "10"} << QString();
    QTest::newRow("only blank teams") << QStringList{"--team", "", "--team", "  "}
                                      << "HEADER,( 01) Empresa Teste Ltda,0 < Todos >,01/03/2026 a 31/03/2026,< Todas >"
                                      << QStringList{"2", "2", "2", "07", "10"} << QString();
    QTest::newRow("one agent") << QStringList{"--agent", "2"}
                               << "HEADER,( 01) Empresa Teste Ltda,2 Beta & Cia, Ltda,01/03/2026 a 31/03/2026,< Todas >"
                               << QStringList{"10"} << QString();
    QTest::newRow("agent failing the check")
        << QStringList{"--agent", "99"} << "HEADER,( 01) Empresa Teste Ltda,0 ,01/03/2026 a 31/03/2026,< Todas >"
        << QStringList{"2", "2", "2", "07", "10"}
        << "Representante Inválido! Não Cadastrado no Sistema ou não pertence a esta equipe!\n";
}

void BatchTest::filters()
{
    QFETCH(QStringList, args);
    QFETCH(QString, header);
    QFETCH(QStringList, teams);
    QFETCH(QString, warning);
    const Result r = run(kMarch + args);
    QCOMPARE(r.status, 0);
    QCOMPARE(r.errors, warning);
    const QStringList lines = QString::fromUtf8(r.output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY(!lines.isEmpty());
    // A header field with a comma is quoted; the agent's text is "code name".
    QCOMPARE(lines.first(), header.contains("Beta") ? QString(header).replace("2 Beta & Cia, Ltda", "\"2 Beta & Cia, Ltda\"") : header);
    QStringList seen;
    for (const QString &l : lines)
        if (l.startsWith("DETAIL,")) seen << l.section(QLatin1Char(','), 1, 1);
    QCOMPARE(seen, teams);
}

void BatchTest::pdfAndSpreadsheet()
{
    const QString pdf = m_dir.filePath(QStringLiteral("march.pdf"));
    const QString xlsx = m_dir.filePath(QStringLiteral("march.xlsx"));
    // The printed report takes the user's separators; the CSV never does.
    const Result r = run(kMarch + QStringList{"--pdf", pdf, "--xlsx", xlsx}, QStringLiteral("pt_BR.UTF-8"));
    QCOMPARE(r.errors, QString());
    QCOMPARE(r.status, 0);
    QCOMPARE(r.output, fileBytes(QStringLiteral(VELMORA_BATCH_EXPECTED "/march.csv")));

    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    QVERIFY(text.waitForFinished(60000));
    const QString page = QString::fromUtf8(text.readAllStandardOutput());
    for (const char *expected : {"( 01) Empresa Teste Ltda", "0 < Todos >", "01/03/2026 a 31/03/2026", "Equipe Dois",
                                 "1 Alfa Representações", "2 Beta & Cia, Ltda", "-15,00", "Resumo", "Total Geral:", "1,51",
                                 "324,73"})
        QVERIFY2(page.contains(QString::fromUtf8(expected)), qPrintable(QString::fromUtf8(expected) + " in:\n" + page));
    // Team and agent names only on their first row.
    QCOMPARE(page.count(QStringLiteral("1 Alfa Representações")), 1);

    // The form's spreadsheet: the detail rows with the pipeline's column names.
    QVERIFY(xlsxSheetNames(xlsx).contains(QString::fromUtf8("Relatório")));
    // Texts are written inline in the sheet, as the rows stream out.
    const QString sheet = xlsxPart(xlsx, QStringLiteral("xl/worksheets/sheet1.xml"));
    QVERIFY(sheet.contains("<t>CODIGO_EQUIPE_VENDA</t>", Qt::CaseInsensitive));
    QVERIFY(sheet.contains(QString::fromUtf8("<t>1 Alfa Representações</t>")));
    QVERIFY(sheet.contains("<t>Equipe Sete</t>"));
}

// Keep-together rolls agent 3's group back from the foot of the first page and lays it out
// again on the second: each of its rows and its subtotal are written once.
void BatchTest::keptTogetherGroupIsWrittenOnce()
{
    const QString db = m_dir.filePath(QStringLiteral("long.db"));
    createBatchFixture(db);
    addLongGroups(db);
    const QString pdf = m_dir.filePath(QStringLiteral("long.pdf"));
    const Result r = run(kMarch + QStringList{"--pdf", pdf}, QString(), db);
    QCOMPARE(r.status, 0);
    const QStringList lines = QString::fromUtf8(r.output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QStringList details = lines.filter(QRegularExpression("^DETAIL,"));
    QCOMPARE(details.size(), 33 + 21 + 1);
    QCOMPARE(lines.filter(QRegularExpression("^DETAIL,07,")).size(), 21);
    details.removeDuplicates();
    QCOMPARE(details.size(), 33 + 21 + 1);
    QCOMPARE(lines.filter(QRegularExpression("^AGENT_TOTAL,")).size(), 2);
    QCOMPARE(lines.filter(QRegularExpression("^AGENT_TOTAL,07,Equipe Sete,3,3 Gama Ltda,,,,22.000,38.01,")).size(), 1);
    QCOMPARE(lines.filter(QRegularExpression("^TEAM_TOTAL,")).size(), 3);

    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    QVERIFY(text.waitForFinished(60000));
    const QStringList pages = QString::fromUtf8(text.readAllStandardOutput()).split(QLatin1Char('\f'));
    QVERIFY(pages.size() >= 2);
    QVERIFY(!pages.at(0).contains(QStringLiteral("Gama Ltda")));     // the group moved whole
    QVERIFY(pages.at(1).contains(QStringLiteral("3 Gama Ltda")));
}

void BatchTest::summaryTiesByTableNumber()
{
    const QString db = m_dir.filePath(QStringLiteral("tie.db"));
    createBatchFixture(db);
    addSummaryTie(db);
    const Result r = run(kMarch, QString(), db);
    QCOMPARE(r.status, 0);
    const QStringList lines = QString::fromUtf8(r.output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.filter(QRegularExpression("^SUMMARY,")),
             (QStringList{"SUMMARY,,,,,1.00,,150,0.000,0.00,0.00,1.000,1.00,200.00,2.00,",
                          "SUMMARY,,,,,1.50,,205,1.000,20.13,201.25,5.000,40.00,200.00,3.00,",
                          "SUMMARY,,,,,1.52,,101,12.000,58.51,123.48,24.000,149.26,125.00,1.90,"}));
    QCOMPARE(lines.filter(QRegularExpression("^DETAIL,10,")).size(), 2);
    QVERIFY(lines.contains("GRAND_TOTAL,,,,,1.31,,,13.000,78.63,324.73,30.000,190.26,525.00,6.90,"));
}

// February: order 2 invoiced, nothing settled. Every received figure and every rate is 0.
void BatchTest::invoicingWithoutSettlement()
{
    const Result r = run({"--user", "TESTE", "--company", "1", "--from", "2026-02-01", "--to", "2026-02-28"});
    QCOMPARE(r.errors, QString());
    QCOMPARE(r.status, 0);
    QCOMPARE(QString::fromUtf8(r.output),
             QString::fromUtf8("HEADER,( 01) Empresa Teste Ltda,0 < Todos >,01/02/2026 a 28/02/2026,< Todas >\n"
                               "DETAIL,10,Equipe Dez,2,\"2 Beta & Cia, Ltda\",1.50,2,205,5.000,40.00,400.00,0.000,0.00,0.00,0.00,1\n"
                               "TEAM_TOTAL,10,Equipe Dez,,,,,,5.000,40.00,400.00,0.000,0.00,0.00,0.00,\n"
                               "SUMMARY,,,,,0.00,,205,5.000,40.00,400.00,0.000,0.00,0.00,0.00,\n"
                               "GRAND_TOTAL,,,,,0.00,,,5.000,40.00,400.00,0.000,0.00,0.00,0.00,\n"));
}

// The screen, driven in this process on the same database, prints the figures the batch wrote.
void BatchTest::screenGivesTheSameFigures()
{
    const Result batch = run(kMarch + QStringList{"--agent", "1"});
    QCOMPARE(batch.status, 0);
    const QStringList lines = QString::fromUtf8(batch.output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);

    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("screen"));
        db.setDatabaseName(m_db);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        db.setUserName(QStringLiteral("TESTE"));
        QVERIFY(db.open());
        NordaErp::PrepareConnection(db, QStringLiteral("TESTE"));
        QSqlQuery(db).exec(QStringLiteral("SELECT norda__pkg_norda__set_empresa(1)"));
    }
    QStringList boxes;
    SetMessageBoxHook([&](const MessageBoxRecord &b) { boxes << b.text; return int(mrOk); });
    ModuleStartup();
    static VelmoraHostHandle handle{VELMORA_HOST_HANDLE_MAGIC, "screen", "Default"};
    DBSync(0, &handle, 0);
    {
        TF_RComissoesFaturamentoLiquidacao form;
        form.FormShow();
        form.cmbEmpresa->setCurrentIndex(form.cmbEmpresa->findData(1));
        form.edtRep->setValue(1);
        form.edtRepExit();
        TF_RComissoesFaturamentoLiquidacao::SetDate(form.edtDataFatIni, QDate(2026, 3, 1));
        TF_RComissoesFaturamentoLiquidacao::SetDate(form.edtDataFatFim, QDate(2026, 3, 31));
        form.PreparaRelatorio();
        form.ppRelatorio.Generate();
        QCOMPARE(boxes, QStringList());
        auto calc = [&](const char *name, int places) {
            return form.Design().Get<TRDBCalc>(QLatin1String(name))->DecimalValue().ToText(places);
        };
        // The last team's footer sums and the grand total, as the screen's report holds them.
        const QString team = QStringList{calc("ppDBCalc7", 3), calc("ppDBCalc8", 2), calc("ppDBCalc20", 2),
                                         calc("ppDBCalc9", 3), calc("ppDBCalc10", 2), calc("ppDBCalc11", 2),
                                         calc("ppDBCalc12", 2)}.join(',');
        const QString grand = QStringList{form.AliquotaComissaoGeral().ToText(2), "", "", calc("ppDBCalc22", 3),
                                          calc("ppDBCalc23", 2), calc("ppDBCalc27", 2), calc("ppDBCalc24", 3),
                                          calc("ppDBCalc25", 2), calc("ppDBCalcTotalRecebido", 2),
                                          calc("ppDBCalcTotalComissao", 2)}.join(',');
        QCOMPARE(lines.filter("TEAM_TOTAL,").value(0), "TEAM_TOTAL,2,Equipe Dois,,,,,," + team + ",");
        QCOMPARE(lines.filter("GRAND_TOTAL,").value(0), "GRAND_TOTAL,,,,," + grand + ",");
        QCOMPARE(lines.first(), "HEADER," + form.Design().Get<TRLabel>("ppEmpresaRelatorio")->Caption() + ","
                                    + form.Design().Get<TRLabel>("ppAgenteRelatorio")->Caption() + ",01/03/2026 a 31/03/2026,< Todas >");
    }
    LibExit();
    SetMessageBoxHook(nullptr);
    QSqlDatabase::database(QStringLiteral("screen"), false).close();
    QSqlDatabase::removeDatabase(QStringLiteral("screen"));
}

QTEST_MAIN(BatchTest)
#include "tst_batch.moc"
