// velmora-ven111-batch --per-agent, run as a clerk runs it: each statement is what a run filtered
// on its agent prints, the index agrees with the full run's CSV, the statements together hold
// the full run's lines, the outline of every PDF points where its groups start, a bad folder
// stops the run before it starts, and a run without rows leaves the folder as it was.
#include "BatchFixture.h"

#include "erp/NordaErp.h"
#include "tests/support/EdgeDatabase.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <signal.h>
#include <unistd.h>

namespace {

struct Result {
    int status = -1;
    QString errors;
};

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString tool(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(120000) ? QString::fromUtf8(p.readAllStandardOutput()) : QString();
}

// The text of each page; the print time in the footer left out.
QStringList pages(const QString &pdf)
{
    static const QRegularExpression printTime(QStringLiteral("\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d"));
    QStringList out = tool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}).split(QLatin1Char('\f'));
    if (!out.isEmpty() && out.last().trimmed().isEmpty()) out.removeLast();
    for (QString &p : out) p.replace(printTime, QStringLiteral("<print time>"));
    return out;
}

// Detail lines of a printed report: its figures, from the rows above the summary (a detail row
// ends in nine figures: six amounts, table, rate, commission; subtotals have seven).
QStringList detailLines(const QStringList &pageTexts)
{
    static const QRegularExpression number(QStringLiteral("^-?[0-9.]+(,[0-9]+)?$"));
    QStringList out;
    for (const QString &page : pageTexts)
        for (const QString &line : page.split(QLatin1Char('\n'))) {
            if (line.contains(QStringLiteral("Resumo"))) return out;
            const QStringList tokens = line.simplified().split(QLatin1Char(' '));
            if (tokens.size() < 9) continue;
            const QStringList last = tokens.mid(tokens.size() - 9);
            if (std::all_of(last.begin(), last.end(), [](const QString &t) { return number.match(t).hasMatch(); }))
                out << last.join(QLatin1Char(' '));
        }
    return out;
}

QStringList csvFields(const QString &line)
{
    QStringList fields;
    QString field;
    bool quoted = false;
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (quoted) {
            if (c == u'"' && i + 1 < line.size() && line.at(i + 1) == u'"') field += c, ++i;
            else if (c == u'"') quoted = false;
            else field += c;
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            fields << field;
            field.clear();
        } else {
            field += c;
        }
    }
    fields << field;
    return fields;
}

QList<QStringList> csvRows(const QString &path)
{
    QList<QStringList> rows;
    for (const QString &line : QString::fromUtf8(fileBytes(path)).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        rows << csvFields(line);
    return rows;
}

struct Entry {
    QString title;
    int page = 0;    // 1-based
    QList<Entry> kids;
};

QList<Entry> entries(const QJsonArray &items)
{
    QList<Entry> out;
    for (const QJsonValue &v : items) {
        const QJsonObject o = v.toObject();
        out << Entry{o.value(QStringLiteral("title")).toString(), o.value(QStringLiteral("destpageposfrom1")).toInt(),
                     entries(o.value(QStringLiteral("kids")).toArray())};
    }
    return out;
}

// The PDF's outline as a reader finds it.
QList<Entry> outline(const QString &pdf)
{
    const QString json = tool(QStringLiteral("qpdf"), {QStringLiteral("--json"), QStringLiteral("--json-key=outlines"), pdf});
    return entries(QJsonDocument::fromJson(json.toUtf8()).object().value(QStringLiteral("outlines")).toArray());
}

// Every team and agent entry points at a page whose text shows that group's name, and the
// outline ends in "Resumo" on the page that prints it. Returns the agent titles.
QStringList checkOutline(const QString &pdf)
{
    const QStringList text = pages(pdf);
    const QList<Entry> top = outline(pdf);
    QStringList agents;
    [&] {
        QVERIFY2(!top.isEmpty(), qPrintable(pdf));
        QCOMPARE(top.last().title, QStringLiteral("Resumo"));
        QVERIFY(top.last().kids.isEmpty());
        for (const Entry &team : top) {
            QVERIFY2(team.page >= 1 && team.page <= text.size(), qPrintable(team.title));
            QVERIFY2(text.at(team.page - 1).contains(team.title), qPrintable(team.title + " on page " + QString::number(team.page)));
            if (&team == &top.last()) break;
            QVERIFY2(!team.kids.isEmpty(), qPrintable(team.title));
            for (const Entry &agent : team.kids) {
                QVERIFY(agent.page >= team.page && agent.page <= text.size());
                QVERIFY2(text.at(agent.page - 1).contains(agent.title),
                         qPrintable(agent.title + " on page " + QString::number(agent.page)));
                agents << agent.title;
            }
        }
    }();
    return agents;
}

const QStringList kMarch{QStringLiteral("--user"), QStringLiteral("teste"), QStringLiteral("--company"), QStringLiteral("1"),
                         QStringLiteral("--from"), QStringLiteral("2026-03-01"), QStringLiteral("--to"), QStringLiteral("2026-03-31")};

} // namespace

class BatchPerAgentTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void statementsAreTheAgentRuns_data();
    void statementsAreTheAgentRuns();
    void groupMovedByKeepTogether();
    void badFolder_data();
    void badFolder();
    void noRowsLeavesTheFolderAlone();
    void earlierStatementsStay();
    void stoppedAtAnyMoment();

private:
    Result launch(const QStringList &args);
    QString database(const QString &kind);
    QTemporaryDir m_dir;
    QMap<QString, QString> m_databases;
};

void BatchPerAgentTest::initTestCase() { QVERIFY(m_dir.isValid()); }

Result BatchPerAgentTest::launch(const QStringList &args)
{
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.remove(QStringLiteral("QT_QPA_PLATFORM"));
    p.setProcessEnvironment(e);
    p.start(QStringLiteral(VELMORA_BATCH_PROGRAM), args);
    if (!p.waitForFinished(300000)) {
        p.kill();
        p.waitForFinished();
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardError())};
}

// "fixture", "long" (a kept-together group moved), "tie" (equal received values in the summary),
// "edges" (the report's edge rows, NULL keys, an agent with nothing received), or "seed:scale"
// of the demo generator.
QString BatchPerAgentTest::database(const QString &kind)
{
    if (m_databases.contains(kind)) return m_databases.value(kind);
    const QString path = m_dir.filePath(QString(kind).replace(QLatin1Char(':'), QLatin1Char('_')) + QStringLiteral(".db"));
    if (kind.contains(QLatin1Char(':'))) {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("per-agent-gen"));
            db.setDatabaseName(path);
            if (db.open()) {
                NordaErp::CreateSchema(db, QStringLiteral("fixture-role-secret"));
                NordaErp::GenerateDemo(db, kind.section(QLatin1Char(':'), 1).toInt(), kind.section(QLatin1Char(':'), 0, 0).toUInt());
                db.close();
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("per-agent-gen"));
    } else if (kind == QLatin1String("edges")) {
        if (const QString problem = MakeEdgeDatabase(path, 1, 5, true); !problem.isEmpty()) QTest::qFail(qPrintable(problem), __FILE__, __LINE__);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("per-agent-edges"));
            db.setDatabaseName(path);
            if (db.open()) {
                QSqlQuery q(db);
                // Settled at zero: the summary's rate of nothing received.
                if (!q.exec(QStringLiteral("UPDATE norda_fin__conta_corrente_agente SET valor_base = 0, valor = 0 WHERE codigo_representante = 2"))
                    || q.numRowsAffected() <= 0)
                    QTest::qFail(qPrintable(q.lastError().text()), __FILE__, __LINE__);
                db.close();
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("per-agent-edges"));
    } else {
        createBatchFixture(path);
        if (kind == QLatin1String("long")) addLongGroups(path);
        if (kind == QLatin1String("tie")) addSummaryTie(path);
    }
    m_databases.insert(kind, path);
    return path;
}

void BatchPerAgentTest::statementsAreTheAgentRuns_data()
{
    QTest::addColumn<QString>("db");
    QTest::addColumn<QStringList>("filters");
    // The report's edge rows: a ledger entry of another agent than its order's is read, in a run
    // filtered on an agent, only where that agent has an entry of the same order and rate (the
    // statements then differ from the agents' lines in the full report, as their own runs do),
    // and a line whose rate or table is NULL prints fewer figures than the lines read off a page.
    QTest::addColumn<bool>("edgeRows");
    const QStringList director{"--user", "CARLOS", "--company", "1"};
    const QStringList year{"--from", "2026-01-01", "--to", "2026-12-31"};
    QTest::newRow("fixture, March") << "fixture" << kMarch << false;
    QTest::newRow("fixture, one team") << "fixture" << kMarch + QStringList{"--team", "07", "--team", "2"} << false;
    QTest::newRow("kept-together group moved") << "long" << kMarch << false;
    QTest::newRow("summary tie") << "tie" << kMarch << false;
    QTest::newRow("seed 7, year") << "7:1" << director + year << false;
    QTest::newRow("seed 11, scale 2, half year") << "11:2" << director + QStringList{"--from", "2026-01-01", "--to", "2026-06-30"} << false;
    QTest::newRow("seed 11, scale 2, team 2") << "11:2" << director + year + QStringList{"--team", "2"} << false;
    QTest::newRow("edge rows, NULL keys, nothing received") << "edges" << director + year << true;
    QTest::newRow("manager, seed 3") << "3:1" << QStringList{"--user", "ANA", "--company", "1", "--from", "2026-03-01", "--to", "2026-09-30"} << false;
}

void BatchPerAgentTest::statementsAreTheAgentRuns()
{
    QFETCH(QString, db);
    QFETCH(QStringList, filters);
    QFETCH(bool, edgeRows);
    const QString path = database(db);
    QTemporaryDir out(m_dir.filePath(QStringLiteral("run-XXXXXX")));
    const QString folder = out.filePath(QStringLiteral("statements"));
    QVERIFY(QDir().mkpath(folder));
    const QString fullCsv = out.filePath(QStringLiteral("full.csv")), fullPdf = out.filePath(QStringLiteral("full.pdf"));
    const Result full = launch(QStringList{"--database", path, "--output", fullCsv, "--pdf", fullPdf, "--per-agent", folder} + filters);
    QVERIFY2(full.status == 0, qPrintable(full.errors));

    // The full report of a run with statements per agent is the one a run without them writes.
    const QString plainCsv = out.filePath(QStringLiteral("plain.csv")), plainPdf = out.filePath(QStringLiteral("plain.pdf"));
    const Result plain = launch(QStringList{"--database", path, "--output", plainCsv, "--pdf", plainPdf} + filters);
    QVERIFY2(plain.status == 0, qPrintable(plain.errors));
    QCOMPARE(fileBytes(fullCsv), fileBytes(plainCsv));
    QCOMPARE(pages(fullPdf), pages(plainPdf));

    const QString from = filters.at(filters.indexOf("--from") + 1), to = filters.at(filters.indexOf("--to") + 1);
    const QString indexName = QStringLiteral("VEN111_%1_%2_index.csv").arg(from, to);
    const QList<QStringList> index = csvRows(QDir(folder).filePath(indexName));
    QVERIFY(index.size() >= 2);
    QCOMPARE(index.first(), (QStringList{"AGENT_CODE", "AGENT_NAME", "FILE", "PAGES", "VALUE", "RECEIVED_VALUE", "COMMISSION", "SHA256"}));

    // Exactly the index's files and the index are in the folder.
    QStringList expected{indexName};
    for (const QStringList &row : index.mid(1)) expected << row.at(2);
    expected.sort();
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name), expected);

    const QList<QStringList> fullRows = csvRows(fullCsv);
    QStringList statementDetails;
    for (const QStringList &row : index.mid(1)) {
        const QString code = row.at(0), file = QDir(folder).filePath(row.at(2));
        QCOMPARE(row.at(2), QStringLiteral("VEN111_%1_%2_%3.pdf").arg(from, to, code.rightJustified(6, QLatin1Char('0'))));
        QCOMPARE(row.at(7), QString::fromLatin1(QCryptographicHash::hash(fileBytes(file), QCryptographicHash::Sha256).toHex()));

        // The statement is what a run on that agent prints, print time apart.
        const QString agentPdf = out.filePath(QStringLiteral("agent%1.pdf").arg(code)), agentCsv = out.filePath(QStringLiteral("agent%1.csv").arg(code));
        const Result one = launch(QStringList{"--database", path, "--output", agentCsv, "--pdf", agentPdf, "--agent", code} + filters);
        QVERIFY2(one.status == 0, qPrintable(one.errors));
        const QStringList statement = pages(file);
        QCOMPARE(statement, pages(agentPdf));
        QCOMPARE(row.at(3).toInt(), statement.size());
        QVERIFY(statement.first().contains(QStringLiteral("Agente: ") + code + QLatin1Char(' ') + row.at(1)));
        statementDetails << detailLines(statement);

        // Its figures are that run's "Total Geral:" and the agent's lines of the full run.
        const QList<QStringList> agentRows = csvRows(agentCsv);
        QCOMPARE(agentRows.last().at(0), QStringLiteral("GRAND_TOTAL"));
        QCOMPARE(row.mid(4, 3), (QStringList{agentRows.last().at(10), agentRows.last().at(13), agentRows.last().at(14)}));
        QList<QStringList> lines;
        for (const QStringList &r : fullRows)
            if (r.at(0) == QLatin1String("DETAIL") && r.at(3) == code) lines << r;
        QVERIFY(!lines.isEmpty());
        for (int column : {10, 13, 14}) {
            if (edgeRows) break;
            double sum = 0;
            for (const QStringList &r : lines) sum += r.at(column).toDouble();
            // Each line is rounded once on its own: the sum may differ by half a cent a line.
            QVERIFY2(std::abs(sum - row.at(4 + (column == 10 ? 0 : column == 13 ? 1 : 2)).toDouble()) <= 0.005 * lines.size() + 1e-6,
                     qPrintable(code + ": " + QString::number(sum, 'f', 2)));
        }
        checkOutline(file);
    }
    // Together the statements hold the full run's lines, each once.
    QStringList fullDetails = detailLines(pages(fullPdf));
    fullDetails.sort();
    statementDetails.sort();
    int fullDetailRows = 0;
    for (const QStringList &r : fullRows) fullDetailRows += r.at(0) == QLatin1String("DETAIL");
    if (edgeRows) {
        QVERIFY(statementDetails != fullDetails);   // the rows that tell them apart are there
    } else {
        QCOMPARE(statementDetails, fullDetails);
        QCOMPARE(fullDetails.size(), fullDetailRows);
    }

    // The full report's outline: one entry per team and, under it, per agent of that team.
    QStringList teams, agentGroups;
    for (const QStringList &r : fullRows) {
        if (r.at(0) != QLatin1String("DETAIL")) continue;
        if (!teams.contains(r.at(1))) teams << r.at(1);
        if (!agentGroups.contains(r.at(1) + '\t' + r.at(4))) agentGroups << r.at(1) + '\t' + r.at(4);
    }
    QCOMPARE(checkOutline(fullPdf).size(), agentGroups.size());
    QCOMPARE(outline(fullPdf).size(), teams.size() + 1);
}

// Agent 3's group does not fit under agent 1's and moves whole to page 2: its outline entry
// points there, as does its team's, which starts with it.
void BatchPerAgentTest::groupMovedByKeepTogether()
{
    QTemporaryDir out(m_dir.filePath(QStringLiteral("run-XXXXXX")));
    const QString pdf = out.filePath(QStringLiteral("long.pdf"));
    const Result r = launch(QStringList{"--database", database(QStringLiteral("long")), "--output", out.filePath("long.csv"), "--pdf", pdf} + kMarch);
    QVERIFY2(r.status == 0, qPrintable(r.errors));
    const QList<Entry> top = outline(pdf);
    QStringList seen;
    for (const Entry &team : top)
        for (const Entry &agent : team.kids) {
            seen << QStringLiteral("%1|%2|%3|%4").arg(team.title).arg(team.page).arg(agent.title).arg(agent.page);
        }
    QCOMPARE(seen, (QStringList{QString::fromUtf8("Equipe Dois|1|1 Alfa Representações|1"), "Equipe Sete|2|3 Gama Ltda|2",
                                "Equipe Dez|2|2 Beta & Cia, Ltda|2"}));
    QVERIFY(!pages(pdf).at(0).contains(QStringLiteral("Gama Ltda")));
    const QString info = tool(QStringLiteral("pdfinfo"), {pdf});
    QVERIFY2(info.contains(QString::fromUtf8("Title:           VEN111 - Relatório Análise Comissões Faturamento x Liquidação")), qPrintable(info));
    QVERIFY2(info.contains(QStringLiteral("Author:          TESTE")), qPrintable(info));
    QVERIFY2(info.contains(QStringLiteral("Subject:         ( 01) Empresa Teste Ltda - 01/03/2026 a 31/03/2026")), qPrintable(info));
}

void BatchPerAgentTest::badFolder_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a file") << "file";
    QTest::newRow("missing") << "missing";
    QTest::newRow("not writable") << "readonly";
}

void BatchPerAgentTest::badFolder()
{
    QFETCH(QString, kind);
    QTemporaryDir out(m_dir.filePath(QStringLiteral("run-XXXXXX")));
    QString folder = out.filePath(QStringLiteral("statements"));
    if (kind == QLatin1String("file")) {
        QFile f(folder);
        QVERIFY(f.open(QIODevice::WriteOnly));
    } else if (kind == QLatin1String("readonly")) {
        if (::geteuid() == 0) QSKIP("the superuser writes in any folder");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    }
    const QString csv = out.filePath(QStringLiteral("full.csv"));
    const Result r = launch(QStringList{"--database", database(QStringLiteral("fixture")), "--output", csv, "--per-agent", folder} + kMarch);
    QCOMPARE(r.status, 1);
    QVERIFY2(r.errors.contains(QLatin1Char('\'') + folder + QLatin1Char('\'')), qPrintable(r.errors));
    QVERIFY(!QFileInfo::exists(csv));
    if (kind == QLatin1String("readonly")) QVERIFY(QDir(folder).isEmpty());
}

void BatchPerAgentTest::noRowsLeavesTheFolderAlone()
{
    QTemporaryDir out(m_dir.filePath(QStringLiteral("run-XXXXXX")));
    const QString folder = out.filePath(QStringLiteral("statements"));
    QVERIFY(QDir().mkpath(folder));
    const QString old = QDir(folder).filePath(QStringLiteral("VEN111_2025-01-01_2025-01-31_000001.pdf"));
    QFile f(old);
    QVERIFY(f.open(QIODevice::WriteOnly) && f.write("older") == 5);
    f.close();
    const Result r = launch({"--database", database(QStringLiteral("fixture")), "--output", out.filePath("x.csv"), "--user", "teste",
                             "--company", "1", "--from", "2025-01-01", "--to", "2025-01-31", "--per-agent", folder});
    QCOMPARE(r.status, 3);
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{QFileInfo(old).fileName()});
    QCOMPARE(fileBytes(old), QByteArray("older"));
}

// A statement of an agent that has no lines now stays and is said on standard error; one this
// run writes again is replaced.
void BatchPerAgentTest::earlierStatementsStay()
{
    QTemporaryDir out(m_dir.filePath(QStringLiteral("run-XXXXXX")));
    const QString folder = out.filePath(QStringLiteral("statements"));
    QVERIFY(QDir().mkpath(folder));
    const QString gone = QDir(folder).filePath(QStringLiteral("VEN111_2026-03-01_2026-03-31_000099.pdf"));
    const QString again = QDir(folder).filePath(QStringLiteral("VEN111_2026-03-01_2026-03-31_000001.pdf"));
    for (const QString &p : {gone, again}) {
        QFile f(p);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write("older") == 5);
    }
    const Result r = launch(QStringList{"--database", database(QStringLiteral("fixture")), "--output", out.filePath("x.csv"), "--per-agent", folder} + kMarch);
    QVERIFY2(r.status == 0, qPrintable(r.errors));
    QCOMPARE(fileBytes(gone), QByteArray("older"));
    QVERIFY(fileBytes(again).startsWith("%PDF-"));
    QVERIFY2(r.errors.contains(gone) && r.errors.contains(QStringLiteral("not in the index")), qPrintable(r.errors));
    const QString index = QString::fromUtf8(fileBytes(QDir(folder).filePath(QStringLiteral("VEN111_2026-03-01_2026-03-31_index.csv"))));
    QVERIFY(!index.contains(QStringLiteral("000099")));
    QVERIFY(index.contains(QStringLiteral("VEN111_2026-03-01_2026-03-31_000001.pdf")));
}

// SIGTERM at random moments of a run, the later half (the statements per agent) most of all:
// the run always ends, and leaves either nothing of its own or the whole set, never a scratch
// or lock file.
void BatchPerAgentTest::stoppedAtAnyMoment()
{
    QTemporaryDir out(m_dir.filePath(QStringLiteral("run-XXXXXX")));
    const QString folder = out.filePath(QStringLiteral("statements"));
    QVERIFY(QDir().mkpath(folder));
    const QStringList args = QStringList{"--database", database(QStringLiteral("fixture")), "--output", out.filePath("x.csv"),
                                         "--pdf", out.filePath("x.pdf"), "--per-agent", folder}
                           + kMarch;
    QElapsedTimer clock;
    clock.start();
    const Result reference = launch(args);
    const qint64 duration = clock.elapsed();
    QVERIFY2(reference.status == 0, qPrintable(reference.errors));
    const QStringList whole = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    QVERIFY(whole.size() >= 2);
    for (const QString &name : whole) QVERIFY(QFile::remove(QDir(folder).filePath(name)));
    QVERIFY(QFile::remove(out.filePath("x.csv")) && QFile::remove(out.filePath("x.pdf")));

    const quint32 seed = QRandomGenerator::global()->generate();
    QRandomGenerator random(seed);
    for (int attempt = 0; attempt < 6; ++attempt) {
        const int moment = int(duration / 2 + random.bounded(quint32(duration / 2 + 1)));
        const QString where = QStringLiteral("seed %1, attempt %2, SIGTERM after %3 ms").arg(seed).arg(attempt).arg(moment);
        QProcess p;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.remove(QStringLiteral("QT_QPA_PLATFORM"));
        p.setProcessEnvironment(e);
        p.start(QStringLiteral(VELMORA_BATCH_PROGRAM), args);
        QVERIFY(p.waitForStarted());
        const bool finished = p.waitForFinished(moment);
        if (!finished) QCOMPARE(::kill(pid_t(p.processId()), SIGTERM), 0);
        // (waitForFinished also answers false for a run that ended while the signal was sent.)
        p.waitForFinished(60000);
        QVERIFY2(p.state() == QProcess::NotRunning, qPrintable(where + ": the run did not end"));
        const QStringList left = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        // A stop after the set was kept (the run's last steps) leaves it whole.
        const bool ran = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        QVERIFY2(left == whole || (!ran && left.isEmpty()), qPrintable(where + ": " + left.join(' ')));
        for (const QString &name : left) QVERIFY(QFile::remove(QDir(folder).filePath(name)));
        QFile::remove(out.filePath("x.csv"));
        QFile::remove(out.filePath("x.pdf"));
        const QStringList beside = QDir(out.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        QVERIFY2(beside == QStringList{"statements"}, qPrintable(where + ": " + beside.join(' ')));
    }
}

QTEST_MAIN(BatchPerAgentTest)
#include "tst_batch_per_agent.moc"
