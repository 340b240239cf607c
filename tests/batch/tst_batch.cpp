// velmora-ven111-batch run on a small database: the CSV against a file written by hand, the
// exit statuses with their messages, what files a failed run leaves, repeatable output, a
// database file left alone (nothing beside it), the PDF in the chosen locale, the
// spreadsheet, and the same figures as the screen's own run.
#include "BatchFixture.h"
#include "BatchProcess.h"
#include "../report/XlsxReader.h"

#include "data/DataModule.h"
#include "dialogs/NumEdit.h"
#include "host/Exports.h"
#include "host/Lifecycle.h"
#include "platform/core/Dialogs.h"
#include "platform/db/HostHandle.h"
#include "platform/report/ReportTextElements.h"
#include "reports/ven111/U_RComissoesFaturamentoLiquidacao.h"

#include <QComboBox>
#include <QCryptographicHash>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <unistd.h>

namespace {

// Runs pdftotext with "-" as its target, so the text comes back on standard output, and -layout
// keeps the columns of a printed line together. A tool that does not start or does not end within
// a minute gives an empty string, on which the callers' checks for printed text fail.
QString pdfText(const QString &pdf)
{
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    return text.waitForFinished(60000) ? QString::fromUtf8(text.readAllStandardOutput()) : QString();
}

} // namespace

// Qt Test calls the private slots in the order declared here and pairs a test with the _data slot
// of the same name, which feeds it row by row. The tests share m_dir and the fixture in m_db.
// Those that need another state build or copy a database of their own, so the fixture keeps its
// bytes and the order of the tests does not matter.
class BatchTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void writesTheReportAsItPrints();
    void helpAndVersion_data();
    void helpAndVersion();
    void exitStatus_data();
    void exitStatus();
    void usersAsTheDatabaseKnowsThem_data();
    void usersAsTheDatabaseKnowsThem();
    void failedRunLeavesNoFile_data();
    void failedRunLeavesNoFile();
    void stoppedRunLeavesNoFile();
    void defaultDatabase();
    void databaseIsOnlyRead_data();
    void databaseIsOnlyRead();
    void localeOfWhatPeopleRead_data();
    void localeOfWhatPeopleRead();
    void filters_data();
    void filters();
    void pdfAndSpreadsheet();
    void keptTogetherGroupIsWrittenOnce();
    void summaryTiesByTableNumber();
    void invoicingWithoutSettlement();
    void screenGivesTheSameFigures();

private:
    // The program with exactly these arguments; `env` sets ("NAME=value") or removes ("NAME")
    // variables. The output is standard output.
    Result launch(const QStringList &args, const QStringList &env = {});
    // A run on the fixture (or `database`) with the CSV to a fresh --output file.
    Result run(const QStringList &args, const QStringList &env = {}, const QString &database = QString());
    // Holds everything the tests write, scratch folders included, and is removed with the object.
    // The default --output files of run() land here too, outside the folder of the fixture.
    QTemporaryDir m_dir;
    // Path of the shared fixture. It sits in a subfolder of its own, db, because several tests
    // take digests of that whole folder before and after a run to show that nothing in it changed
    // or appeared.
    QString m_db;
};

// Qt Test calls this by its name before the other slots. If a check fails here the remaining tests
// are not run, so they may take m_db as existing.
void BatchTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("db")));
    m_db = m_dir.filePath(QStringLiteral("db/batch.db"));
    createBatchFixture(m_db);
}

// Starts the program and waits for its end. The result keeps the exit status, the error text and
// the notes on replaced or removed files apart, so a test can ask for empty errors even when older
// files were replaced.
Result BatchTest::launch(const QStringList &args, const QStringList &env)
{
    QProcess p;
    startBatch(p, args, env);
    return finishBatch(p);
}

// Puts the database and a new output file in front of the given arguments, then swaps r.output for
// the content of that file. A test that names its own --output, or wants the CSV on standard
// output, calls launch() instead.
Result BatchTest::run(const QStringList &args, const QStringList &env, const QString &database)
{
    // Counts across all tests of the process: out1.csv, out2.csv and so on. No run finds the file
    // of an earlier one, so there is nothing to replace and a file found afterwards is this run's
    // own.
    static int n = 0;
    const QString out = m_dir.filePath(QStringLiteral("out%1.csv").arg(++n));
    Result r = launch(QStringList{QStringLiteral("--database"), database.isEmpty() ? m_db : database, QStringLiteral("--output"), out}
                          + args,
                      env);
    // With --output given, standard output must stay empty. Anything printed there wins over the
    // file and is wrapped in a marker, so a comparison with the expected CSV fails and shows the
    // stray text. "<no file>" tells a run that wrote nothing from one that wrote an empty file.
    if (!r.output.isEmpty()) r.output = "<standard output: " + r.output + ">";
    else r.output = QFileInfo::exists(out) ? fileBytes(out) : QByteArray("<no file>");
    return r;
}

// Runs the same report three times, twice to a file and once to standard output, and wants the
// same bytes from each. The digests taken first cover all three runs.
void BatchTest::writesTheReportAsItPrints()
{
    const QMap<QString, QByteArray> before = digests(QFileInfo(m_db).path());
    const Result first = run(kMarch);
    // The errors are compared before the status, so a failing run shows its message in the test
    // log and not just a number.
    QCOMPARE(first.errors, QString());
    QCOMPARE(first.status, 0);
    const QByteArray expected = fileBytes(QStringLiteral(VELMORA_BATCH_EXPECTED "/march.csv"));
    // An empty expected file would let an empty report pass the next comparison.
    QVERIFY(!expected.isEmpty());
    // Compared as text so that a difference is readable in the log. The later comparisons of two
    // runs are on the raw bytes.
    QCOMPARE(QString::fromUtf8(first.output), QString::fromUtf8(expected));
    const Result second = run(kMarch);
    QCOMPARE(second.status, 0);
    QCOMPARE(second.output, first.output);
    // Without --output the CSV goes to standard output.
    const Result toStdout = launch(QStringList{QStringLiteral("--database"), m_db} + kMarch);
    QCOMPARE(toStdout.status, 0);
    QCOMPARE(toStdout.output, first.output);
    QCOMPARE(digests(QFileInfo(m_db).path()), before);
}

// Neither needs a database or a display.
void BatchTest::helpAndVersion_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QStringList>("expected");
    // The version is checked as a whole line with its line end, the help by fragments. The default
    // database is given from "/velmora-host" on, since the folder before it depends on
    // XDG_DATA_HOME.
    QTest::newRow("version") << "--version" << QStringList{"velmora-ven111-batch 1.0.0.0\n"};
    QTest::newRow("help") << "--help"
                          << QStringList{"--database <file>", "/velmora-host/norda-demo.db", "--locale <name>", "[default: pt_BR]",
                                         "--output <file>", "--pdf <file>", "--xlsx <file>", "--team <code>", "is removed",
                                         "3 no rows"};
}

void BatchTest::helpAndVersion()
{
    QFETCH(QString, option);
    QFETCH(QStringList, expected);
    // An entry without "=" removes the variable, so the program finds neither an X nor a Wayland
    // display. The data folder points to a place that does not exist, so a run that looked for the
    // demo database would fail.
    const Result r = launch({option}, {QStringLiteral("DISPLAY"), QStringLiteral("WAYLAND_DISPLAY"),
                                       QStringLiteral("XDG_DATA_HOME=") + m_dir.filePath(QStringLiteral("nowhere"))});
    QCOMPARE(r.errors, QString());
    QCOMPARE(r.status, 0);
    for (const QString &e : expected) QVERIFY2(r.output.contains(e.toUtf8()), qPrintable(e + " in:\n" + r.output));
}

// Status 2 stands for a command line that cannot be accepted, whether the program or the screen's
// own checks refuse it, 3 for a valid request with nothing to print, and 1 for a run that fails
// although its arguments are well formed. The message is a fragment that standard error must
// contain.
void BatchTest::exitStatus_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    const QString user = QStringLiteral("--user"), company = QStringLiteral("--company"), from = QStringLiteral("--from"),
                  to = QStringLiteral("--to");
    // User and company without dates, for the rows that test the dates. Rows about the user or the
    // company spell out the full list, because base already carries a value for both.
    const QStringList base{user, "TESTE", company, "1"};
    QTest::newRow("unknown option") << kMarch + QStringList{"--colour", "red"} << 2 << "Unknown option 'colour'";
    QTest::newRow("argument that is no option") << kMarch + QStringList{"march.pdf"} << 2 << "unexpected argument 'march.pdf'";
    QTest::newRow("file option followed by an option")
        << kMarch + QStringList{"--pdf", "--xlsx", "march.xlsx"} << 2 << "--pdf needs a file, not '--xlsx'";
    // The second value does not silently win: a repeated --agent is refused. --team is different
    // and may be repeated, as the filter rows show.
    QTest::newRow("option given twice") << kMarch + QStringList{"--agent", "1", "--agent", "2"} << 2 << "--agent is given 2 times";
    QTest::newRow("file option empty") << kMarch + QStringList{"--pdf", ""} << 2 << "--pdf: no file named";
    QTest::newRow("unknown locale") << kMarch + QStringList{"--locale", "xx_nowhere"} << 2 << "locale 'xx_nowhere' is not known";
    QTest::newRow("agent not a number") << kMarch + QStringList{"--agent", "7a"} << 2 << "--agent: '7a' is not a whole number";
    QTest::newRow("company not a number") << QStringList{user, "TESTE", company, "01x", from, "2026-03-01", to, "2026-03-31"}
                                          << 2 << "--company: '01x' is not a whole number";
    // The form is right but February has no 30th day, so the date must be checked against the
    // calendar and not just for its pattern.
    QTest::newRow("date unreadable") << base + QStringList{from, "2026-02-30", to, "2026-03-31"} << 2
                                     << "--from: '2026-02-30' is not a date YYYY-MM-DD";
    // The day-first form is refused although the report prints its dates that way: 01/03/2026
    // could be read as 1 March or as 3 January.
    QTest::newRow("date as the screen shows it") << base + QStringList{from, "01/03/2026", to, "2026-03-31"} << 2
                                                 << "--from: '01/03/2026' is not a date YYYY-MM-DD";
    QTest::newRow("no user") << QStringList{company, "1", from, "2026-03-01", to, "2026-03-31"} << 2 << "--user is required";
    QTest::newRow("no company") << QStringList{user, "TESTE", from, "2026-03-01", to, "2026-03-31"} << 2 << "--company is required";
    // Missing dates are left to the screen's own check, hence its Portuguese message, while a
    // missing user or company is reported by the program in English.
    QTest::newRow("dates missing") << base << 2 << "Informe a Data do Faturamento!";
    // An empty date counts as missing, not as unreadable, and gets the same message as no option
    // at all.
    QTest::newRow("final date empty") << base + QStringList{from, "2026-03-01", to, ""} << 2 << "Informe a Data do Faturamento!";
    QTest::newRow("final before initial") << base + QStringList{from, "2026-03-02", to, "2026-03-01"} << 2
                                          << "Data Inicial do Faturamento não pode ser maior que a final!";
    // Company 2 exists but is not one of the user's. The message lists those that are, unlike the
    // next row, where company 9 is not in the database.
    QTest::newRow("company of another user") << QStringList{user, "TESTE", company, "2", from, "2026-03-01", to, "2026-03-31"}
                                             << 2 << "--company: user TESTE may not work in company 2 (their companies: 1)";
    QTest::newRow("company unknown") << QStringList{user, "TESTE", company, "9", from, "2026-03-01", to, "2026-03-31"} << 2
                                     << "--company: company 9 does not exist in";
    QTest::newRow("no rows") << base + QStringList{from, "2025-01-01", to, "2025-01-31"} << 3
                             << "Não Existe Dados para Exibição";
    // A team code without a match is a valid filter with an empty result, so it ends with 3 and
    // not with 2.
    QTest::newRow("team filter matching nothing") << kMarch + QStringList{"--team", "99"} << 3
                                                  << "Não Existe Dados para Exibição";
    // Every argument here is well formed. The failure is a database error raised while working
    // with this user's data, hence status 1 and the Oracle error code in the text.
    QTest::newRow("team code that is no number") << QStringList{user, "ERRO", company, "1", from, "2026-03-01", to, "2026-03-31"}
                                                 << 1 << "ORA-01722";
}

// Each row goes through run(), so the final "<no file>" proves two things at once: no output file
// was made and standard output stayed empty.
void BatchTest::exitStatus()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, message);
    const Result r = run(args);
    QCOMPARE(r.status, status);
    QVERIFY2(r.errors.contains(message), qPrintable(r.errors));
    // One message a line; the program's own carry its name, the screen's stand as it words them.
    for (const QString &line : r.errors.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        QVERIFY2(line.startsWith("velmora-ven111-batch: ") || !line.contains("velmora-ven111-batch"), qPrintable(line));
    // Also rules out an empty error text, and keeps whatever a shell prints next from running on
    // in the same line.
    QVERIFY(r.errors.endsWith(QLatin1Char('\n')));
    QCOMPARE(r.output, QByteArray("<no file>"));
}

// A user is anyone the database knows: an employee, or a login with company rights or team
// membership; the company check stays, and what such a user sees is the report's business.
void BatchTest::usersAsTheDatabaseKnowsThem_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");    // the whole of standard error
    // The login is written in small letters here and stored as CONSULTOR, so this row also shows
    // that the case of a user name does not matter.
    QTest::newRow("consultant: company rights and a team, no employee row") << "consultor" << 0 << QString();
    // Known, so not refused; the report's own rules (its teams) give it nothing to print.
    QTest::newRow("service account: company rights only, no team") << "SERVICO" << 3
                                                                     << QString::fromUtf8("Não Existe Dados para Exibição\n");
    // Being in a team makes the login known but gives no right to a company. The refusal therefore
    // names --company, not --user, and the list of companies reads "none".
    QTest::newRow("team only: no company rights") << "EQUIPE" << 2
        << "velmora-ven111-batch: --company: user EQUIPE may not work in company 1 (their companies: none)\n";
    // The list holds logins found in any of the places a user may come from: EQUIPE is there
    // through a team alone, SERVICO through company rights alone.
    QTest::newRow("unknown login") << "NINGUEM" << 2
        << "velmora-ven111-batch: --user: user 'NINGUEM' does not exist in '{db}' (users: CONSULTOR, EQUIPE, ERRO, SERVICO, "
           "TESTE)\n";
}

void BatchTest::usersAsTheDatabaseKnowsThem()
{
    QFETCH(QString, user);
    QFETCH(int, status);
    QFETCH(QString, message);
    const QString db = m_dir.filePath(QStringLiteral("users/batch.db"));
    // The first row that runs builds this database and the later ones reuse it, so a row started
    // on its own works too. The extra logins stay out of m_db, whose list of users, ERRO and
    // TESTE, is part of a message checked in failedRunLeavesNoFile.
    if (!QFileInfo::exists(db)) {
        QVERIFY(QDir().mkpath(QFileInfo(db).path()));
        createBatchFixture(db);
        execFixture(db, {"INSERT INTO norda__usuario_empresa VALUES ('CONSULTOR', 1), ('SERVICO', 1)",
                         "INSERT INTO norda_ven__equipe_venda_usuario VALUES (1, 'CONSULTOR', 1), (2, 'EQUIPE', 1)"});
    }
    const Result r = run({"--user", user, "--company", "1", "--from", "2026-03-01", "--to", "2026-03-31"}, {}, db);
    // The message quotes the path of the database, which differs from one test run to the next, so
    // the placeholder is filled in here.
    QCOMPARE(r.errors, QString(message).replace(QLatin1String("{db}"), db));
    QCOMPARE(r.status, status);
    // An accepted user must get real rows: a header alone would not do.
    if (status == 0) QVERIFY2(r.output.startsWith("HEADER,") && r.output.contains("\nDETAIL,"), r.output.constData());
}

// A monthly job's outputs after each outcome: older files of an earlier run stand at every
// target; only a run that succeeds leaves files there, all of them new. {db} is the fixture,
// {out} the outputs' folder, {dir} a scratch folder, {ro} a folder no file can be made in.
void BatchTest::failedRunLeavesNoFile_data()
{
    QTest::addColumn<QStringList>("change");     // option, value; a value "-" drops the option
    QTest::addColumn<QStringList>("env");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");        // the whole of standard error
    QTest::addColumn<QStringList>("left");       // what {out} holds afterwards (a name no target any more: the older file)
    const QStringList all{"march.csv", "march.pdf", "march.xlsx"};
    QTest::newRow("report written") << QStringList() << QStringList() << 0 << QString() << all;
    // The command line could be read, so its targets are known and the older files there are
    // removed, although the status is 2 as for an unknown option. A consumer then cannot take last
    // month's report for this month's.
    QTest::newRow("unknown user") << QStringList{"--user", "NINGUEM"} << QStringList() << 2
                                  << "velmora-ven111-batch: --user: user 'NINGUEM' does not exist in '{db}' (users: ERRO, TESTE)\n"
                                  << QStringList();
    // --xlsx now points elsewhere, so march.xlsx in {out} is no target of this run and stays. The
    // CSV and the PDF of the earlier run are still targets and go.
    QTest::newRow("missing folder") << QStringList{"--xlsx", "{dir}/nowhere/march.xlsx"} << QStringList() << 1
                                    << "velmora-ven111-batch: --xlsx: folder '{dir}/nowhere' does not exist (for "
                                       "'{dir}/nowhere/march.xlsx')\n"
                                    << QStringList{"march.xlsx"};
    // None of the outputs was redirected, so all three older files are removed.
    QTest::newRow("not a database") << QStringList{"--database", "{dir}/notes.txt"} << QStringList() << 1
                                    << "velmora-ven111-batch: '{dir}/notes.txt' is not a database (no SQLite header)\n"
                                    << QStringList();
    // The PDF is the redirected target here, so the older march.pdf in {out} stays while the other
    // two go.
    QTest::newRow("unwritable output") << QStringList{"--pdf", "{ro}/march.pdf"} << QStringList() << 1
                                       << "velmora-ven111-batch: --pdf: cannot write in folder '{ro}' (for '{ro}/march.pdf'): "
                                          "Permission denied\n"
                                       << QStringList{"march.pdf"};
    QTest::newRow("no rows") << QStringList{"--from", "2025-01-01", "--to", "2025-01-31"} << QStringList() << 3
                             << QString::fromUtf8("Não Existe Dados para Exibição\n") << QStringList();
    // The workbook is built in the temporary folder, here a file: the PDF is written when it fails.
    QTest::newRow("spreadsheet fails after the PDF") << QStringList() << QStringList{"TMPDIR={dir}/notes.txt", "XDG_RUNTIME_DIR={dir}/runtime"} << 1
                                                     << "velmora-ven111-batch: --xlsx: '{out}/march.xlsx' cannot be written: "
                                                     << QStringList();
    // The database is now a target by name, and removing what stands at the targets must not reach
    // it. The digests at the end of the test check this. The older march.csv is no target any more
    // and stays.
    QTest::newRow("output naming the database") << QStringList{"--output", "{db}"} << QStringList() << 2
                                                << "velmora-ven111-batch: --output: '{db}' is the database the report reads\n"
                                                << QStringList{"march.csv"};
    // Its file names cannot be trusted, so a command line that cannot be read touches nothing.
    QTest::newRow("command line not read") << QStringList{"--agnet", "5"} << QStringList() << 2
                                           << "velmora-ven111-batch: Unknown option 'agnet'. (--help lists the options)\n"
                                           << all;
}

// Builds a scratch folder with older outputs, edits a standard command line by the row's changes,
// runs it and compares everything that may have changed: the messages, the outputs folder, the
// unwritable folder and the folder of the fixture.
void BatchTest::failedRunLeavesNoFile()
{
    QFETCH(QStringList, change);
    QFETCH(QStringList, env);
    QFETCH(int, status);
    QFETCH(QString, message);
    QFETCH(QStringList, left);

    // A new folder for each row, with the X's replaced by random characters, so no row sees the
    // files of another.
    QTemporaryDir dir(m_dir.filePath(QStringLiteral("run-XXXXXX")));
    const QString out = dir.filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(out));
    // Serves two rows: as a file that is no database, and as a TMPDIR that is a file, in which
    // nothing can be created.
    writeBytes(dir.filePath(QStringLiteral("notes.txt")), "not a database\n");
    // Root makes files in any folder whatever its mode; sysfs refuses even root.
    QString ro = dir.filePath(QStringLiteral("ro"));
    if (::geteuid() == 0) {
        ro = QStringLiteral("/sys");
    } else {
        QVERIFY(QDir().mkpath(ro));
        // The owner may list and enter the folder but not create a file in it.
        QVERIFY(QFile::setPermissions(ro, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    }
    // Taken before the run because the folder need not be empty: as root it is /sys. The test asks
    // for no new name, not for no names.
    const QStringList roBefore = namesIn(ro);
    // The text marks these files as old. After a failed run the ones left must still begin with
    // it, and after a success the CSV, PDF and workbook have taken their place.
    for (const QString &name : QStringList{"march.csv", "march.pdf", "march.xlsx"})
        writeBytes(QDir(out).filePath(name), "older run's " + name.toUtf8() + "\n");
    // Takes its text by value and changes that copy, so the row's strings keep their placeholders.
    // It is used for arguments, environment and expected messages alike, which keeps the paths in
    // all three the same.
    auto expand = [&](QString text) {
        return text.replace("{db}", m_db).replace("{out}", out).replace("{dir}", dir.path()).replace("{ro}", ro);
    };

    // A list of pairs and not a map, because the order of the options counts: the notes on
    // replaced and removed files are expected in the order --output, --pdf, --xlsx.
    QList<QPair<QString, QString>> options{{"--database", "{db}"},
                                           {"--user", "TESTE"},
                                           {"--company", "1"},
                                           {"--from", "2026-03-01"},
                                           {"--to", "2026-03-31"},
                                           {"--output", "{out}/march.csv"},
                                           {"--pdf", "{out}/march.pdf"},
                                           {"--xlsx", "{out}/march.xlsx"}};
    // Walks the changes two at a time. An option already in the list gets the new value in its old
    // place: "--pdf", "{ro}/march.pdf" leaves --pdf between --output and --xlsx. An option not in
    // the list, such as "--agnet", "5", is added at the end.
    for (int i = 0; i + 1 < change.size(); i += 2) {
        auto it = std::find_if(options.begin(), options.end(), [&](const auto &o) { return o.first == change[i]; });
        if (it == options.end()) options.append({change[i], change[i + 1]});
        else it->second = change[i + 1];
    }
    QStringList args;
    for (const auto &[option, value] : options) args << option << expand(value);
    QStringList environment;
    for (const QString &e : env) environment << expand(e);
    const QMap<QString, QByteArray> database = digests(QFileInfo(m_db).path());

    // Calls launch() and not run(), because the list already names a database and an output.
    const Result r = launch(args, environment);
    QCOMPARE(r.status, status);
    // A message that ends in a line feed is compared whole. The spreadsheet row stops after
    // "cannot be written: ", since the reason comes from elsewhere, so there only the beginning is
    // fixed, and that it is a single line.
    if (message.isEmpty() || message.endsWith(QLatin1Char('\n'))) QCOMPARE(r.errors, expand(message));
    else QVERIFY2(r.errors.startsWith(expand(message)) && r.errors.count('\n') == 1, qPrintable(r.errors));
    QVERIFY2(!r.errors.contains("Office"), qPrintable(r.errors));
    QCOMPARE(r.output, QByteArray());    // standard output: the CSV went to --output, or nowhere

    // The comparison is on the exact list, so a row must give its names in the order namesIn
    // returns them.
    QCOMPARE(namesIn(out), left);        // no scratch file either
    // Each older file replaced or removed is named, in the options' order.
    QStringList said;
    // Derives the expected notes from the row. A success gives three "substituído" lines. A
    // failure gives one "removido" line for each name missing from left: three for the unknown
    // user, two for the unwritable PDF folder, where march.pdf stays, and none for the misspelt
    // option.
    for (const char *name : {"march.csv", "march.pdf", "march.xlsx"}) {
        const QString path = QDir(out).filePath(name);
        if (status == 0) said << QStringLiteral("substituído: %1 (de uma execução anterior)").arg(path);
        else if (!left.contains(name)) said << QStringLiteral("removido: %1 (de uma execução anterior)").arg(path);
    }
    QCOMPARE(r.files, said);
    QCOMPARE(namesIn(ro), roBefore);
    QCOMPARE(digests(QFileInfo(m_db).path()), database);
    // The CSV is compared in full. For the other two the first bytes are enough to tell a new file
    // from the older text: a PDF begins with %PDF, and a workbook is a ZIP archive, which begins
    // with PK.
    if (status == 0) {
        QCOMPARE(fileBytes(QDir(out).filePath("march.csv")), fileBytes(QStringLiteral(VELMORA_BATCH_EXPECTED "/march.csv")));
        QVERIFY(fileBytes(QDir(out).filePath("march.pdf")).startsWith("%PDF"));
        QVERIFY(fileBytes(QDir(out).filePath("march.xlsx")).startsWith("PK"));
    } else {
        for (const QString &name : left) QVERIFY(fileBytes(QDir(out).filePath(name)).startsWith("older run's"));
    }
    // Restores the mode of the folder made above. As root ro is /sys, whose mode was not touched
    // and must stay as it is.
    if (::geteuid() != 0) QFile::setPermissions(ro, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Stopped by SIGTERM in the middle of the run (here: waiting for a database another connection
// holds locked), the run leaves no file either.
void BatchTest::stoppedRunLeavesNoFile()
{
    QTemporaryDir dir(m_dir.filePath(QStringLiteral("stop-XXXXXX")));
    // A copy, because the lock taken below would hold up other users of the fixture.
    const QString db = dir.filePath(QStringLiteral("locked.db"));
    QVERIFY(QFile::copy(m_db, db));
    for (const QString &name : QStringList{"march.csv", "march.pdf"}) writeBytes(dir.filePath(name), "older run's\n");
    {
        // The connection lives in an inner block. QSqlDatabase::removeDatabase expects that no
        // copy of it is left, so holder must be gone before the call after the block.
        QSqlDatabase holder = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("holder"));
        holder.setDatabaseName(db);
        QVERIFY(holder.open());
        QVERIFY(QSqlQuery(holder).exec(QStringLiteral("BEGIN EXCLUSIVE")));

        // Started here and not through launch(), which returns only when the program has ended:
        // this test has to act while it runs.
        QProcess p;
        p.start(QStringLiteral(VELMORA_BATCH_PROGRAM), QStringList{"--database", db, "--output", dir.filePath("march.csv"), "--pdf",
                                                                   dir.filePath("march.pdf")}
                                                           + kMarch);
        // The scratch files are made before the database is opened.
        QTRY_VERIFY_WITH_TIMEOUT(namesIn(dir.path()).filter(QStringLiteral(".part")).size() == 2, 60000);
        // By now there is one .part file for each of the two targets, so the run has begun and has
        // something to clean up. A signal sent earlier could meet a program that had not yet made
        // any file.
        p.terminate();
        // Qt reports CrashExit for a process ended by a signal. The program must therefore remove
        // its files and still die of SIGTERM, so that its caller sees it was stopped, and not turn
        // the signal into an ordinary exit status.
        QVERIFY(p.waitForFinished(60000));
        // The database waits for a lock up to five seconds: by then the signal has come.
        QCOMPARE(p.exitStatus(), QProcess::CrashExit);
        QCOMPARE(p.readAllStandardOutput(), QByteArray());
        QVERIFY(QSqlQuery(holder).exec(QStringLiteral("ROLLBACK")));
        holder.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("holder"));
    // The older outputs, the scratch files and anything beside the database are covered by this
    // one list.
    QCOMPARE(namesIn(dir.path()), QStringList{"locked.db"});
}

// Without --database the run reads velmora-host's demo database.
void BatchTest::defaultDatabase()
{
    // An empty data folder for this test, so the outcome does not depend on a demo database in the
    // home of whoever runs it.
    QTemporaryDir data(m_dir.filePath(QStringLiteral("data-XXXXXX")));
    const QString xdg = QStringLiteral("XDG_DATA_HOME=") + data.path();
    const QString demo = data.filePath(QStringLiteral("velmora-host/norda-demo.db"));
    // First without the folder: the run must fail and say where it looked and how the demo
    // database comes about. It must not create an empty database there.
    Result r = launch(kMarch, {xdg});
    QCOMPARE(r.status, 1);
    QCOMPARE(r.errors, QStringLiteral("velmora-ven111-batch: folder '%1' of database '%2' does not exist (velmora-host makes "
                                      "the demo database on its first run; --database names another)\n")
                           .arg(QFileInfo(demo).path(), demo));
    // Then the fixture takes the place of the demo database, and the same command, with the same
    // environment, has to succeed.
    QVERIFY(QDir().mkpath(QFileInfo(demo).path()));
    QVERIFY(QFile::copy(m_db, demo));
    r = launch(kMarch, {xdg});
    QCOMPARE(r.errors, QString());
    QCOMPARE(r.status, 0);
    QCOMPARE(r.output, fileBytes(QStringLiteral(VELMORA_BATCH_EXPECTED "/march.csv")));
}

// The database is read, never written: its file keeps its bytes, nothing appears beside a
// rollback-journal database, and beside a WAL database at most the empty log and the index
// every reader makes; what a writer has committed to its log is in the report.
void BatchTest::databaseIsOnlyRead_data()
{
    QTest::addColumn<QString>("journal");
    QTest::addColumn<bool>("writer");    // a connection holds the settlement in its log, not yet in the file
    QTest::newRow("rollback journal") << "DELETE" << false;
    QTest::newRow("write-ahead log") << "WAL" << false;
    QTest::newRow("write-ahead log with a writer") << "WAL" << true;
}

// Brings a copy of the fixture into the journal mode of the row, runs the report on it and
// compares the folder and the bytes of the file before and after.
void BatchTest::databaseIsOnlyRead()
{
    QFETCH(QString, journal);
    QFETCH(bool, writer);
    QTemporaryDir dir(m_dir.filePath(QStringLiteral("journal-XXXXXX")));
    const QString db = dir.filePath(QStringLiteral("copy.db"));
    QVERIFY(QFile::copy(m_db, db));
    // SQLite keeps write-ahead mode in the database file itself, so it still holds for the
    // program, which opens the file with a connection of its own.
    execFixture(db, {QStringLiteral("PRAGMA journal_mode = ") + journal});
    QCOMPARE(fileBytes(db).mid(18, 2), journal == "WAL" ? QByteArray("\2\2") : QByteArray("\1\1"));
    {
        // Registered in every row, so that removeDatabase after the block has a connection to
        // remove, but opened only where a writer is wanted.
        QSqlDatabase w = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("writer"));
        if (writer) {
            w.setDatabaseName(db);
            QVERIFY(w.open());
            QSqlQuery q(w);
            // Without this SQLite may move the log into the database file by itself once it is
            // long enough. With it the settlement stays in the log, where the report has to find
            // it.
            QVERIFY(q.exec(QStringLiteral("PRAGMA wal_autocheckpoint = 0")));
            QVERIFY(q.exec(kLargeSettlement));
        }
        // Taken after the writer has committed, so later differences come from the run alone.
        const QByteArray file = fileBytes(db);
        const QStringList before = namesIn(dir.path());
        // With a writer there are the file, its log and its index. Otherwise the database stands
        // alone, also in write-ahead mode, as the last connection takes log and index with it on
        // closing.
        QCOMPARE(before.size(), writer ? 3 : 1);

        const Result r = run(kMarch, {}, db);
        QCOMPARE(r.errors, QString());
        QCOMPARE(r.status, 0);
        QStringList after = namesIn(dir.path());
        // A reader that comes first to a write-ahead database needs the log and the index, so
        // these two may appear. The log must have no bytes, since nothing was written.
        if (journal == "WAL" && !writer) {
            QCOMPARE(after, (QStringList{"copy.db", "copy.db-shm", "copy.db-wal"}));
            QCOMPARE(QFileInfo(db + "-wal").size(), 0);
        } else {
            QCOMPARE(after, before);
        }
        QCOMPARE(fileBytes(db), file);
        const QStringList lines = QString::fromUtf8(r.output).split(QLatin1Char('\n'));
        // The row shows whether the log was read. Without the writer 200.00 was received, and 1.50
        // % of it is 3.00. With the settlement still in the log it is 5200.00, and 1.50 % of that
        // is 78.00.
        QCOMPARE(lines.filter(QStringLiteral("DETAIL,10,")),
                 QStringList{writer ? "DETAIL,10,Equipe Dez,2,\"2 Beta & Cia, Ltda\",1.50,2,205,0.000,0.00,0.00,5.000,40.00,5200.00,78.00,1"
                                    : "DETAIL,10,Equipe Dez,2,\"2 Beta & Cia, Ltda\",1.50,2,205,0.000,0.00,0.00,5.000,40.00,200.00,3.00,1"});
        // Comes after the checks because closing the last connection makes SQLite carry the log
        // into the database file, which would change its bytes.
        w.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("writer"));
}

// The PDF follows --locale (pt_BR unless named), never LANG; the CSV is the same everywhere.
void BatchTest::localeOfWhatPeopleRead_data()
{
    QTest::addColumn<QStringList>("env");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("printed");
    QTest::addColumn<QStringList>("notPrinted");
    // The amounts are chosen to tell the locales apart: 5200 needs a grouping mark, and -15 shows
    // the decimal mark on a negative number. The period is the same in both lists, as the dates do
    // not follow the locale.
    const QStringList brazilian{"5.200,00", "78,00", "-15,00", "01/03/2026 a 31/03/2026"};
    const QStringList english{"5,200.00", "78.00", "-15.00", "01/03/2026 a 31/03/2026"};
    // The bare "5200" is excluded as well, because the C locale would print the number without any
    // grouping.
    QTest::newRow("default under C.UTF-8") << QStringList{"LC_ALL=C.UTF-8", "LANG=C.UTF-8"} << QStringList() << brazilian
                                           << QStringList{"5,200.00", "5200"};
    QTest::newRow("default under en_US") << QStringList{"LC_ALL=en_US.UTF-8", "LANG=en_US.UTF-8"} << QStringList()
                                         << brazilian << QStringList{"5,200.00"};
    QTest::newRow("en_US under pt_BR") << QStringList{"LC_ALL=pt_BR.UTF-8", "LANG=pt_BR.UTF-8"}
                                       << QStringList{"--locale", "en_US"} << english << QStringList{"5.200,00"};
    QTest::newRow("pt_BR named under C") << QStringList{"LC_ALL=C", "LANG=C"} << QStringList{"--locale", "pt_BR"} << brazilian
                                         << QStringList{"5,200.00"};
}

void BatchTest::localeOfWhatPeopleRead()
{
    QFETCH(QStringList, env);
    QFETCH(QStringList, args);
    QFETCH(QStringList, printed);
    QFETCH(QStringList, notPrinted);
    // Copied from the fixture by the first row and reused by the others. It shares the folder of
    // m_db, which does no harm: the tests that take digests of that folder compare two states of
    // it within a single test.
    const QString db = m_dir.filePath(QStringLiteral("db/large.db"));
    if (!QFileInfo::exists(db)) {
        QVERIFY(QFile::copy(m_db, db));
        execFixture(db, {kLargeSettlement});
    }
    // A PDF for each row, named after it, with the spaces of the row's name turned into hyphens.
    const QString pdf = m_dir.filePath(QStringLiteral("locale-%1.pdf").arg(QTest::currentDataTag()).replace(' ', '-'));
    const Result r = run(kMarch + args + QStringList{"--pdf", pdf}, env, db);
    QCOMPARE(r.errors, QString());
    QCOMPARE(r.status, 0);
    // The CSV: dot decimals, no grouping, whatever the locale.
    QByteArray expected = fileBytes(QStringLiteral(VELMORA_BATCH_EXPECTED "/march.csv"));
    // Patches team 10's line of the expected file for the large settlement: 200.00 becomes 5200.00
    // and 3.00 becomes 78.00. The totals change too and are not patched, so the comparison below
    // is limited to the detail lines of team 10.
    expected.replace(",5.000,40.00,200.00,3.00,", ",5.000,40.00,5200.00,78.00,");
    const QString team10 = QStringLiteral("DETAIL,10,");
    QCOMPARE(QString::fromUtf8(r.output).split(QLatin1Char('\n')).filter(team10), QString::fromUtf8(expected).split(QLatin1Char('\n')).filter(team10));
    // Looks through the whole CSV, totals included, for either grouping mark.
    QVERIFY(!r.output.contains("5.200") && !r.output.contains("5,200"));
    const QString page = pdfText(pdf);
    for (const QString &text : printed) QVERIFY2(page.contains(text), qPrintable(text + " in:\n" + page));
    for (const QString &text : notPrinted) QVERIFY2(!page.contains(text), qPrintable(text + " in:\n" + page));
}

void BatchTest::filters_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("header");
    QTest::addColumn<QStringList>("teams");      // team codes of the DETAIL lines, in order
    QTest::addColumn<QString>("warning");
    // Blank values are dropped and a value may hold several codes, one a line. The header repeats
    // what was asked, "10, 07, 10", while the repeated code does not repeat any detail line.
    QTest::newRow("teams repeated, blank lines") << QStringList{"--team", "10", "--team", " ", "--team", "07\n10"}
                                                 << "HEADER,( 01) Empresa Teste Ltda,0 < Todos >,01/03/2026 a 31/03/2026,\"10, 07, 10\""
                                                 << QStringList{"07", "10"} << QString();
    // Blank values alone mean no filter at all, so all five detail lines come. The teams follow as
    // 2, 07, 10, which is the order of the numbers; sorted as text, 2 would be last.
    QTest::newRow("only blank teams") << QStringList{"--team", "", "--team", "  "}
                                      << "HEADER,( 01) Empresa Teste Ltda,0 < Todos >,01/03/2026 a 31/03/2026,< Todas >"
                                      << QStringList{"2", "2", "2", "07", "10"} << QString();
    QTest::newRow("one agent") << QStringList{"--agent", "2"}
                               << "HEADER,( 01) Empresa Teste Ltda,2 Beta & Cia, Ltda,01/03/2026 a 31/03/2026,< Todas >"
                               << QStringList{"10"} << QString();
    // An agent that fails the check does not stop the run. The screen's warning goes to standard
    // error, the header shows agent 0 without a name, and the report covers all agents with status
    // 0.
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
    // Holds for the rejected agent too: a warning does not change the exit status.
    QCOMPARE(r.status, 0);
    QCOMPARE(r.errors, warning);
    const QStringList lines = QString::fromUtf8(r.output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY(!lines.isEmpty());
    // A header field with a comma is quoted; the agent's text is "code name".
    QCOMPARE(lines.first(), header.contains("Beta") ? QString(header).replace("2 Beta & Cia, Ltda", "\"2 Beta & Cia, Ltda\"") : header);
    QStringList seen;
    // Takes the second field by counting commas. That works because the team code stands before
    // any field that could be quoted and hold a comma of its own.
    for (const QString &l : lines)
        if (l.startsWith("DETAIL,")) seen << l.section(QLatin1Char(','), 1, 1);
    QCOMPARE(seen, teams);
}

void BatchTest::pdfAndSpreadsheet()
{
    const QString pdf = m_dir.filePath(QStringLiteral("march.pdf"));
    const QString xlsx = m_dir.filePath(QStringLiteral("march.xlsx"));
    // The printed report takes the user's separators (pt_BR unless --locale); the CSV never does.
    const Result r = run(kMarch + QStringList{"--pdf", pdf, "--xlsx", xlsx});
    QCOMPARE(r.errors, QString());
    QCOMPARE(r.status, 0);
    QCOMPARE(r.output, fileBytes(QStringLiteral(VELMORA_BATCH_EXPECTED "/march.csv")));

    const QString page = pdfText(pdf);
    // Texts from every part of the page: the header, a team, both agents, a negative amount, the
    // summary and the grand total. The decimals carry commas, as no --locale is given.
    for (const char *expected : {"( 01) Empresa Teste Ltda", "0 < Todos >", "01/03/2026 a 31/03/2026", "Equipe Dois",
                                 "1 Alfa Representações", "2 Beta & Cia, Ltda", "-15,00", "Resumo", "Total Geral:", "1,51",
                                 "324,73"})
        QVERIFY2(page.contains(QString::fromUtf8(expected)), qPrintable(QString::fromUtf8(expected) + " in:\n" + page));
    // Team and agent names only on their first row.
    QCOMPARE(page.count(QStringLiteral("1 Alfa Representações")), 1);

    // The form's spreadsheet: one row per detail row, headed with the printed report's words in
    // its order, numbers typed with the printed decimals, no internal key, the heading frozen.
    QVERIFY(xlsxSheetNames(xlsx).contains(QString::fromUtf8("Relatório")));
    // Texts are written inline in the sheet, as the rows stream out.
    const QString sheet = xlsxPart(xlsx, QStringLiteral("xl/worksheets/sheet1.xml"));
    const char *const heading[] = {"Cód. Equipe", "Equipe", "Agente", "Qtde Faturado", "Peso Faturado", "Valor Faturado",
                                   "Qtde Recebido", "Peso Recebido", "Valor Recebido", "Tabela", "% Comissão", "Valor Comissão"};
    // Column letters are built from the index: 0 gives A1 and 11 gives L1, the twelfth and last
    // heading.
    for (int c = 0; c < 12; ++c)
        QCOMPARE(xlsxCell(xlsx, 1, QString(QChar('A' + c)) + "1").value, QString::fromUtf8(heading[c]));
    QVERIFY(!sheet.contains("SEQUENCIAL_TABELA_PRECO", Qt::CaseInsensitive));
    QVERIFY(!sheet.contains("CODIGO_EQUIPE_VENDA", Qt::CaseInsensitive));
    // Row 2 is the first row of data. D is a quantity with three decimals and F a value with two.
    // Kind "n" means a real number that a spreadsheet can add up, not text that looks like one.
    QCOMPARE(xlsxCell(xlsx, 1, "D2").kind, QStringLiteral("n"));
    QCOMPARE(xlsxCell(xlsx, 1, "D2").format, QStringLiteral("#,##0.000"));
    QCOMPARE(xlsxCell(xlsx, 1, "F2").format, QStringLiteral("#,##0.00"));
    QVERIFY(sheet.contains("state=\"frozen\""));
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
    const Result r = run(kMarch + QStringList{"--pdf", pdf}, {}, db);
    QCOMPARE(r.status, 0);
    const QStringList lines = QString::fromUtf8(r.output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QStringList details = lines.filter(QRegularExpression("^DETAIL,"));
    // 55 rows in all, 21 of them in team 07. A group that is laid out twice would raise the count
    // if its rows were also written twice.
    QCOMPARE(details.size(), 33 + 21 + 1);
    QCOMPARE(lines.filter(QRegularExpression("^DETAIL,07,")).size(), 21);
    // Removes repeated lines and counts again: the number stays at 55 only if no detail line
    // equals another. The fixture must therefore keep its rows distinct.
    details.removeDuplicates();
    QCOMPARE(details.size(), 33 + 21 + 1);
    QCOMPARE(lines.filter(QRegularExpression("^AGENT_TOTAL,")).size(), 2);
    // The subtotal is checked for its figures as well as its count, as a second pass over the rows
    // could write it once but with doubled sums.
    QCOMPARE(lines.filter(QRegularExpression("^AGENT_TOTAL,07,Equipe Sete,3,3 Gama Ltda,,,,22.000,38.01,")).size(), 1);
    QCOMPARE(lines.filter(QRegularExpression("^TEAM_TOTAL,")).size(), 3);

    const QStringList pages = pdfText(pdf).split(QLatin1Char('\f'));
    // pdftotext ends a page with a form feed, so items 0 and 1 are the first two pages. This check
    // keeps at(1) in range.
    QVERIFY(pages.size() >= 2);
    QVERIFY(!pages.at(0).contains(QStringLiteral("Gama Ltda")));     // the group moved whole
    QVERIFY(pages.at(1).contains(QStringLiteral("3 Gama Ltda")));
}

void BatchTest::summaryTiesByTableNumber()
{
    const QString db = m_dir.filePath(QStringLiteral("tie.db"));
    createBatchFixture(db);
    addSummaryTie(db);
    const Result r = run(kMarch, {}, db);
    QCOMPARE(r.status, 0);
    const QStringList lines = QString::fromUtf8(r.output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Tables 150 and 205 tie at 200.00 received, and the lower number comes first. Table 101 has
    // the lowest number of all but 125.00 received, so the number decides only between equals.
    QCOMPARE(lines.filter(QRegularExpression("^SUMMARY,")),
             (QStringList{"SUMMARY,,,,,1.00,,150,0.000,0.00,0.00,1.000,1.00,200.00,2.00,",
                          "SUMMARY,,,,,1.50,,205,1.000,20.13,201.25,5.000,40.00,200.00,3.00,",
                          "SUMMARY,,,,,1.52,,101,12.000,58.51,123.48,24.000,149.26,125.00,1.90,"}));
    QCOMPARE(lines.filter(QRegularExpression("^DETAIL,10,")).size(), 2);
    // The overall rate is worked out from the sums, not as a mean of the rates: 200.00 + 200.00 +
    // 125.00 gives 525.00 received, 6.90 of commission on it is 1.314 %, printed as 1.31.
    QVERIFY(lines.contains("GRAND_TOTAL,,,,,1.31,,,13.000,78.63,324.73,30.000,190.26,525.00,6.90,"));
}

// February: order 2 invoiced, nothing settled. Every received figure and every rate is 0.
void BatchTest::invoicingWithoutSettlement()
{
    const Result r = run({"--user", "TESTE", "--company", "1", "--from", "2026-02-01", "--to", "2026-02-28"});
    QCOMPARE(r.errors, QString());
    QCOMPARE(r.status, 0);
    // The detail line keeps its agreed rate of 1.50. The rates of the summary and the grand total
    // are commission over value received, here 0 over 0, which has to print as 0.00 and not as an
    // error or a non-number.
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
    // One agent is chosen so that the report has a single team. The screen's team sums hold the
    // last team and the batch line read below is the first, so they can be compared only when
    // these are the same.
    const Result batch = run(kMarch + QStringList{"--agent", "1"});
    QCOMPARE(batch.status, 0);
    const QStringList lines = QString::fromUtf8(batch.output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);

    {
        // The local handle ends with the block, but the open connection stays registered as
        // "screen". The host code finds it under that name.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("screen"));
        db.setDatabaseName(m_db);
        // Opened for reading only, so that driving the screen cannot change the fixture.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        db.setUserName(QStringLiteral("TESTE"));
        QVERIFY(db.open());
        NordaErp::PrepareConnection(db, QStringLiteral("TESTE"));
        QSqlQuery(db).exec(QStringLiteral("SELECT norda__pkg_norda__set_empresa(1)"));
    }
    QStringList boxes;
    // Collects the text of each message box and answers OK in its place. A real modal box would
    // wait for a click and hang the test.
    SetMessageBoxHook([&](const MessageBoxRecord &b) { boxes << b.text; return int(mrOk); });
    ModuleStartup();
    // Carries the name of the connection opened above. It is static so that the pointer given to
    // DBSync stays valid however long it is kept.
    static VelmoraHostHandle handle{VELMORA_HOST_HANDLE_MAGIC, "screen", "Default"};
    DBSync(0, &handle, 0);
    {
        // The form lives in an inner block so that it is destroyed before LibExit and before the
        // connection it reads from is removed.
        TF_RComissoesFaturamentoLiquidacao form;
        form.FormShow();
        // Finds the entry by company code, so the test does not depend on where the company stands
        // in the list.
        form.cmbEmpresa->setCurrentIndex(form.cmbEmpresa->findData(1));
        form.edtRep->setValue(1);
        // Called by hand, since no focus leaves the field in this test. This is where the agent is
        // checked, so it must follow setValue and come before the report is prepared.
        form.edtRepExit();
        TF_RComissoesFaturamentoLiquidacao::SetDate(form.edtDataFatIni, QDate(2026, 3, 1));
        TF_RComissoesFaturamentoLiquidacao::SetDate(form.edtDataFatFim, QDate(2026, 3, 31));
        form.PreparaRelatorio();
        form.ppRelatorio.Generate();
        // No message box means that the screen accepted the company, the agent and the dates. A
        // refusal would show up here by its text, ahead of the comparison of figures.
        QCOMPARE(boxes, QStringList());
        // Reads a total by the name of its report element after Generate() has filled it, and
        // turns it into text with the given number of decimals, as in the CSV.
        auto calc = [&](const char *name, int places) {
            return form.Design().Get<TRDBCalc>(QLatin1String(name))->DecimalValue().ToText(places);
        };
        // The last team's footer sums and the grand total, as the screen's report holds them.
        const QString team = QStringList{calc("ppDBCalc7", 3), calc("ppDBCalc8", 2), calc("ppDBCalc20", 2),
                                         calc("ppDBCalc9", 3), calc("ppDBCalc10", 2), calc("ppDBCalc11", 2),
                                         calc("ppDBCalc12", 2)}.join(',');
        // The two empty entries stand for the columns between the overall rate and the first sum,
        // which the grand total leaves blank, as in "1.31,,,13.000".
        const QString grand = QStringList{form.AliquotaComissaoGeral().ToText(2), "", "", calc("ppDBCalc22", 3),
                                          calc("ppDBCalc23", 2), calc("ppDBCalc27", 2), calc("ppDBCalc24", 3),
                                          calc("ppDBCalc25", 2), calc("ppDBCalcTotalRecebido", 2),
                                          calc("ppDBCalcTotalComissao", 2)}.join(',');
        // value(0) gives an empty string when the line is missing, so the comparison fails with a
        // message where an index out of range would end the test program.
        QCOMPARE(lines.filter("TEAM_TOTAL,").value(0), "TEAM_TOTAL,2,Equipe Dois,,,,,," + team + ",");
        QCOMPARE(lines.filter("GRAND_TOTAL,").value(0), "GRAND_TOTAL,,,,," + grand + ",");
        QCOMPARE(lines.first(), "HEADER," + form.Design().Get<TRLabel>("ppEmpresaRelatorio")->Caption() + ","
                                    + form.Design().Get<TRLabel>("ppAgenteRelatorio")->Caption() + ",01/03/2026 a 31/03/2026,< Todas >");
    }
    // Shuts the module down while its connection still exists. The connection is closed and
    // removed after that.
    LibExit();
    // The hook refers to the local list of boxes, so it must not outlive this function.
    SetMessageBoxHook(nullptr);
    // With false the connection is fetched without being opened again. The handle is a temporary
    // that is gone by the end of the line, so removeDatabase finds no copy in use.
    QSqlDatabase::database(QStringLiteral("screen"), false).close();
    QSqlDatabase::removeDatabase(QStringLiteral("screen"));
}

// Supplies main() with the application object that the form's widgets need. The .moc file is
// included below it because the class with Q_OBJECT is declared in a source file and not in a
// header.
QTEST_MAIN(BatchTest)
#include "tst_batch.moc"
