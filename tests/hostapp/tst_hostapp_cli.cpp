// velmora-host and velmora-erp-gen as a user meets them: every bad argument is refused on
// standard error, naming what is at fault, with a non-zero exit and no file created or changed.
#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// An exit code of -1 means the tool did not start, did not finish in time or crashed. The tests
// expect 0 to 3, so such a run fails any comparison of its exit code.
struct Run {
    int exitCode = -1;
    QString out, err;
};

// Every file under a folder with a digest of its content.
QMap<QString, QByteArray> snapshot(const QString &root)
{
    // The map is ordered by path, so two snapshots are equal only if the same paths exist with the
    // same content. Times are not recorded: rewriting a file with identical bytes goes unnoticed.
    QMap<QString, QByteArray> files;
    // Folders and hidden entries are listed too, so an empty folder or a dot file left behind by a
    // refused run also makes the snapshots differ.
    QDirIterator it(root, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QByteArray digest = "folder";
        if (it.fileInfo().isFile()) {
            QFile f(path);
            if (f.open(QIODevice::ReadOnly)) digest = QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1);
        }
        files.insert(path, digest);
    }
    return files;
}

// Refusal tables: the arguments, what the message must name, the exit status.
void refusalColumns()
{
    // The order of these columns must match the order in which refusalRow streams its values, and
    // the names must match the QFETCH calls of the tests that use them.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("culprit");
    QTest::addColumn<int>("exitCode");
}

void refusalRow(const char *name, const QStringList &args, const char *culprit, int exitCode)
{
    QTest::newRow(name) << args << QString::fromUtf8(culprit) << exitCode;
}

} // namespace

// Each test starts the real executables as child processes and judges them by exit code, output
// and the files under m_dir. The slots share that folder and run in declaration order. The first
// modeless run expects to create the default database, so no earlier slot may leave one in the
// home folder.
class TestHostAppCli : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QTemporaryDir m_runtime;   // kept out of m_dir: the tools' runtime files are no files of theirs
    // Generated once by initTestCase and then shared by the tests. A test that needs other rows in
    // it works on a copy, as the users test does with users.db.
    QString m_demo;

    QString path(const QString &name) const { return m_dir.filePath(name); }

    // Lets the tables write paths that are known only at run time. With m_dir at /tmp/t,
    // "{dir}/empty.db" becomes "/tmp/t/empty.db" and "{demo}" becomes "/tmp/t/demo.db". Arguments
    // without a placeholder pass through unchanged.
    QStringList expand(const QStringList &args) const
    {
        QStringList out;
        // Each argument is taken by value because replace() edits the string in place and the
        // caller's list is const.
        for (QString a : args) out << a.replace(QLatin1String("{demo}"), m_demo).replace(QLatin1String("{dir}"), m_dir.path());
        return out;
    }

    // Runs a tool the way a user does; the home folder is the test's own, so the default demo
    // database, if any were made, would show up in the snapshot.
    Run run(const QString &program, const QStringList &args, bool display = true) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), path(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), path(QStringLiteral("home/data")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        // In a build with the address sanitizer, a leak report at exit would change the exit code
        // and add text to standard error, both of which the tests compare. Other builds ignore the
        // variable.
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        // Both variables go even when a display is wanted: the offscreen platform then stands in
        // for it, and no window can open on the desktop of whoever runs the tests.
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        // Without a display the platform variable must go as well, or a value inherited from the
        // caller, such as offscreen, would hide the very case under test.
        if (display) env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        else env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        QProcess p;
        p.setProcessEnvironment(env);
        p.setProgram(program);
        p.setArguments(expand(args));
        p.start();
        // waitForFinished() is false after two minutes and also when the program could not be
        // started. Both end in a default Run with exit code -1. The second wait lets the killed
        // process end before the QProcess is destroyed.
        if (!p.waitForFinished(120000)) {
            p.kill();
            p.waitForFinished();
            qWarning("%s %s did not finish", qPrintable(program), qPrintable(args.join(' ')));
            return {};
        }
        Run r;
        // exitCode() means something only after a normal exit, so a crash is mapped to -1 and
        // cannot pass for a refusal.
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
        r.err = QString::fromLocal8Bit(p.readAllStandardError());
        return r;
    }

    Run host(const QStringList &args, bool display = true) const
    {
        // The real module goes in front of the caller's arguments. A row that gives its own
        // --module therefore passes the option twice and counts on the later value winning, as the
        // "missing module" rows do.
        return run(QStringLiteral(VELMORA_HOST_EXE), QStringList{QStringLiteral("--module"), QStringLiteral(VELMORA_MODULE)} + args, display);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir().mkpath(path(QStringLiteral("home"))));
        m_demo = path(QStringLiteral("demo.db"));
        // The generator runs without a display here and in the other tests, so a dependence on one
        // would fail at once. If this step fails, QTest skips the remaining tests, which need the
        // demo database.
        const Run gen = run(QStringLiteral(VELMORA_GEN_EXE), {m_demo}, false);
        QVERIFY2(gen.exitCode == 0, qPrintable(gen.err));

        // Opening for writing is enough to create the file with 0 bytes, the case the "is empty"
        // row names. The temporary QFile closes it at the end of the statement.
        QFile(path(QStringLiteral("empty.db"))).open(QIODevice::WriteOnly);
        QFile notes(path(QStringLiteral("notes.txt")));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("not a database\n");
        notes.close();
        {
            // The inner block ends the life of this handle before removeDatabase() is called. Qt
            // warns that the connection is still in use if a QSqlDatabase copy or a query outlives
            // it.
            QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
            other.setDatabaseName(path(QStringLiteral("other.db")));
            QVERIFY(other.open());
            // Creating a table makes this a genuine SQLite file, so it gets past the check that
            // stops notes.txt and has to be refused for its contents.
            QVERIFY(QSqlQuery(other).exec(QStringLiteral("CREATE TABLE t (x)")));
            other.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
    }

    void hostRefusesBadArguments_data()
    {
        refusalColumns();
        const auto row = refusalRow;
        // Exit status 2 goes with arguments that are wrong in themselves, such as an unknown
        // option or a scale of 0. Status 1 goes with well-formed ones that the database, the files
        // or the user's rights do not support.
        row("unknown option", {"--bogus"}, "bogus", 2);
        row("stray argument", {"stray"}, "'stray'", 2);
        row("language not a number", {"--db", "{demo}", "--language", "x"}, "language 'x'", 2);
        row("language out of range", {"--db", "{demo}", "--language", "4"}, "language '4'", 2);
        row("company not a number", {"--db", "{demo}", "--company", "abc"}, "company 'abc'", 2);
        row("unknown locale", {"--db", "{demo}", "--locale", "xx_nowhere"}, "'xx_nowhere'", 2);
        row("scale zero", {"--scale", "0"}, "scale '0'", 2);
        // The equals sign ties -5 to the option, so it cannot be taken for an option of its own.
        row("scale negative", {"--scale=-5"}, "scale '-5'", 2);
        row("unknown user", {"--db", "{demo}", "--user", "ZEZINHO"}, "'ZEZINHO'", 1);
        // Company 9 does not exist at all, while company 2 in the next row exists but is not one
        // of BRUNO's. The two cases must give different messages.
        row("unknown company", {"--db", "{demo}", "--company", "9"}, "company 9", 1);
        row("company not the user's", {"--db", "{demo}", "--user", "BRUNO", "--company", "2"}, "BRUNO may not work in company 2", 1);
        row("empty database", {"--db", "{dir}/empty.db"}, "empty.db' is empty (0 bytes)", 1);
        row("not a database", {"--db", "{dir}/notes.txt"}, "notes.txt' is not a database", 1);
        row("database of something else", {"--db", "{dir}/other.db"}, "other.db' is not a Norda demo database", 1);
        row("missing database", {"--db", "{dir}/absent.db"}, "absent.db' does not exist", 1);
        row("missing folder", {"--db", "{dir}/nowhere/x.db"}, "nowhere' of database", 1);
        row("folder as database", {"--db", "{dir}/home"}, "home' is a folder", 1);
        row("missing module", {"--db", "{demo}", "--module", "{dir}/nomodule.so"}, "nomodule.so' does not exist", 1);
    }

    void hostRefusesBadArguments()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, culprit);
        QFETCH(int, exitCode);
        const auto before = snapshot(m_dir.path());
        const Run r = host(args);
        QVERIFY2(r.err.contains(culprit), qPrintable(r.err));
        // The prefix has to open standard error, so a warning from a library printed ahead of the
        // message also fails the row.
        QVERIFY2(r.err.startsWith(QLatin1String("velmora-host: ")), qPrintable(r.err));
        QCOMPARE(r.exitCode, exitCode);
        // This phrase appears on standard output once the module has received the session, so its
        // absence shows that the refusal came earlier.
        QVERIFY2(!r.out.contains(QLatin1String("handed over")), qPrintable(r.out));
        QCOMPARE(snapshot(m_dir.path()), before);
    }

    void generatorRefusesBadArguments_data()
    {
        refusalColumns();
        const auto row = refusalRow;
        row("no file", {}, "usage", 2);
        row("unknown option", {"--bogus", "{dir}/new.db"}, "bogus", 2);
        row("too many arguments", {"{dir}/new.db", "1", "2"}, "usage", 2);
        row("scale zero", {"{dir}/new.db", "0"}, "scale '0'", 2);
        row("scale negative", {"{dir}/new.db", "-5"}, "scale '-5'", 2);
        row("scale not a number", {"{dir}/new.db", "abc"}, "scale 'abc'", 2);
        // The demo database itself is the target here, so the snapshot comparison also proves that
        // a refusal without --force leaves an existing file as it was.
        row("existing file", {"{demo}"}, "demo.db' already exists (--force replaces it)", 1);
        row("missing folder", {"{dir}/nowhere/new.db"}, "nowhere' of database", 1);
        row("folder", {"--force", "{dir}/home"}, "home' is a folder", 1);
        // A negative scale looks like an option. With a real option after it, the message must
        // still name the scale and not an unknown option.
        row("scale negative, option last", {"{dir}/new.db", "-5", "--force"}, "scale '-5'", 2);
        row("too many arguments, option last", {"{dir}/new.db", "1", "2", "--force"}, "usage", 2);
        row("unknown option last", {"{dir}/new.db", "1", "--bogus"}, "bogus", 2);
    }

    void generatorRefusesBadArguments()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, culprit);
        QFETCH(int, exitCode);
        const auto before = snapshot(m_dir.path());
        const Run r = run(QStringLiteral(VELMORA_GEN_EXE), args, false);
        QVERIFY2(r.err.contains(culprit), qPrintable(r.err));
        QCOMPARE(r.exitCode, exitCode);
        QCOMPARE(snapshot(m_dir.path()), before);
    }

    // Help and version need no display and touch no file.
    void helpAndVersionWithoutDisplay_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("option");
        QTest::addColumn<QStringList>("expected");
        const QString hostExe = QStringLiteral(VELMORA_HOST_EXE), gen = QStringLiteral(VELMORA_GEN_EXE);
        // The expected default path follows from the environment set in run(): XDG_DATA_HOME is
        // home/data under m_dir, so the help must print a path ending in
        // /home/data/velmora-host/norda-demo.db. Only this tail is compared, as the front differs
        // in each run.
        QTest::newRow("host help") << hostExe << "--help"
                                   << QStringList{"--db <file>", "/home/data/velmora-host/norda-demo.db\n", "--locale <name>", "pt_BR", "--modeless"};
        // --help-all adds the options Qt itself handles, such as --platform and --reverse, to the
        // host's own. They must be listed even though no display is there.
        QTest::newRow("host help with Qt's options") << hostExe << "--help-all"
                                                  << QStringList{"--db <file>", "--modeless", "--platform", "--reverse"};
        QTest::newRow("host version") << hostExe << "--version" << QStringList{"velmora-host 1.0.0.0"};
        QTest::newRow("generator help") << gen << "--help" << QStringList{"--force", "SCALE"};
        QTest::newRow("generator version") << gen << "--version" << QStringList{"velmora-erp-gen 1.0.0.0"};
    }

    void helpAndVersionWithoutDisplay()
    {
        QFETCH(QString, program);
        QFETCH(QString, option);
        QFETCH(QStringList, expected);
        const auto before = snapshot(m_dir.path());
        const Run r = run(program, {option}, false);
        QCOMPARE(r.exitCode, 0);
        for (const QString &text : expected) QVERIFY2(r.out.contains(text), qPrintable(text + QLatin1String(" not in:\n") + r.out));
        QCOMPARE(snapshot(m_dir.path()), before);
    }

    // The real library: the session is handed over and released, and a modeless run returns
    // by itself headless. The default demo database is made on the first run, and said so.
    void modelessRunCreatesTheDefaultDatabaseAndReturns()
    {
        // No --db is given, which is what makes the host fall back to the default database. The
        // login is typed in lower case and must come back as BRUNO in the session line.
        const Run r = host({"--user", "bruno", "--language", "2", "--modeless"});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QVERIFY2(r.out.contains(QLatin1String("creating the demo database")), qPrintable(r.out));
        // The option lets ".*" run across line ends, so one expression checks both messages and
        // their order: the handover first, the release after it.
        QVERIFY(r.out.contains(QRegularExpression(
            QStringLiteral("session handed over to libvelmora.so \\(user BRUNO, company 1, language 2\\).*module released"),
            QRegularExpression::DotMatchesEverythingOption)));
        // The session language is 2, yet the numbers stay in pt_BR: the locale does not follow
        // --language, only --locale.
        QVERIFY2(r.out.contains(QString::fromUtf8("numbers as pt_BR (1.234,56), the demo users' (--locale names another); "
                                                  "dates dd/mm/yyyy whatever the locale\n")),
                 qPrintable(r.out));
        QVERIFY(QFileInfo(path(QStringLiteral("home/data/velmora-host/norda-demo.db"))).size() > 0);

        // The second run opens what the first one made, in the locale asked for.
        const auto before = snapshot(path(QStringLiteral("home")));
        const Run again = host({"--modeless", "--locale", "en_US"});
        QVERIFY2(again.exitCode == 0, qPrintable(again.err));
        QVERIFY(!again.out.contains(QLatin1String("creating")));
        QVERIFY2(again.out.contains(QLatin1String("numbers as en_US (1,234.56); dates dd/mm/yyyy whatever the locale\n")),
                 qPrintable(again.out));
        QCOMPARE(snapshot(path(QStringLiteral("home"))), before);
    }

    // The module is loaded, with the host's main window already on screen, handed the session
    // and released without the report; the step times, processor time (the whole process's and
    // the module load's), memory and shared objects of the start-up are printed once the session
    // is over.
    void loadOnlyWithTimings()
    {
        const Run r = host({"--db", m_demo, "--load-only", "--timings"});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        // The step times may be 0, but the processor times, memory and object count must start
        // with a digit from 1 to 9, so a measurement that failed and gave 0 does not match.
        const QRegularExpression line(QStringLiteral(
            "velmora-host: timings main=(\\d+) application=(\\d+) window=(\\d+) connected=(\\d+) loaded=(\\d+) "
            "synchronised=(\\d+) cpu-ns=([1-9]\\d*) load-cpu-ns=([1-9]\\d*) rss-kib=[1-9]\\d* shared-objects=[1-9]\\d*\n"));
        const QRegularExpressionMatch m = line.match(r.out);
        QVERIFY2(m.hasMatch(), qPrintable(r.out));
        // Captures 1 to 6 are the steps in the order they happen, so none may be smaller than the
        // one before. Equal values are allowed, since two steps can fall on the same tick.
        for (int step = 2; step <= 6; ++step) QVERIFY(m.captured(step).toLongLong() >= m.captured(step - 1).toLongLong());
        // Capture 8 is the processor time of the module load and capture 7 that of the whole
        // process, which contains it. The part must be smaller than the whole.
        QVERIFY(m.captured(8).toLongLong() < m.captured(7).toLongLong());
        QVERIFY(r.out.contains(QLatin1String("module released")));
        // When headless, the host prints this phrase for a window it had to close. Its absence
        // shows that --load-only opened no such window.
        QVERIFY2(!r.err.contains(QLatin1String("shown and closed")), qPrintable(r.err));
    }

    // A user is anyone the database knows: an employee, or a login with company rights or team
    // membership. The company check stays as it is.
    void hostKnowsUsersAsTheDatabaseDoes_data()
    {
        refusalColumns();
        const auto row = refusalRow;
        // The columns of the refusal tables are reused, but with exit code 0 the culprit is the
        // text expected on standard output. It stops after the company number because the rest of
        // the line is not under test.
        row("consultant: company rights and a team, no employee row", {"--user", "consultor", "--modeless"},
            "session handed over to libvelmora.so (user CONSULTOR, company 1", 0);
        row("service account: company rights only", {"--user", "SERVICO", "--modeless"},
            "session handed over to libvelmora.so (user SERVICO, company 1", 0);
        // EQUIPE is in a team but has no company, so it must be recognised as a user and then fail
        // the company check. NINGUEM in the next row fails earlier, as a user who does not exist.
        row("team only: no company rights", {"--user", "EQUIPE"}, "user EQUIPE may not work in company 1 (their companies: none)", 1);
        row("unknown login", {"--user", "NINGUEM"}, "user 'NINGUEM' does not exist", 1);
    }

    void hostKnowsUsersAsTheDatabaseDoes()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, culprit);
        QFETCH(int, exitCode);
        const QString db = path(QStringLiteral("users.db"));
        // The first row to run builds the database and the later ones find it there. The inserts
        // must not run twice on the same file, and m_demo keeps its original users for the other
        // tests.
        if (!QFileInfo::exists(db)) {
            QVERIFY(QFile::copy(m_demo, db));
            QSqlDatabase users = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("users"));
            users.setDatabaseName(db);
            QVERIFY(users.open());
            QSqlQuery q(users);
            QVERIFY(q.exec(QStringLiteral("INSERT INTO norda__usuario_empresa VALUES ('CONSULTOR', 1), ('SERVICO', 1)")));
            QVERIFY(q.exec(QStringLiteral("INSERT INTO norda_ven__equipe_venda_usuario VALUES (1, 'CONSULTOR', 1), (2, 'EQUIPE', 1)")));
            users.close();
            // Assigning an empty QSqlDatabase drops the last handle to the connection, which has
            // to happen before removeDatabase(). The query has been used by then and goes out of
            // scope with the block.
            users = QSqlDatabase();
            QSqlDatabase::removeDatabase(QStringLiteral("users"));
        }
        const Run r = host(QStringList{QStringLiteral("--db"), db} + args);
        QCOMPARE(r.exitCode, exitCode);
        // A session that opens is reported on standard output and a refusal on standard error, so
        // the stream to search follows from the expected exit code.
        QVERIFY2((exitCode == 0 ? r.out : r.err).contains(culprit), qPrintable(r.out + r.err));
        if (exitCode == 0) QVERIFY2(r.out.contains(QLatin1String("module released")), qPrintable(r.out));
        else QVERIFY2(!r.out.contains(QLatin1String("handed over")), qPrintable(r.out));
    }

    // Standard error keeps the English words for logs; the box speaks --language.
    void hostBoxesSpeakTheUsersLanguage_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("box");
        // No --language is given, so this row also fixes Portuguese as the default for boxes. The
        // English text stops at "(users: " because it is compared only as the start of the line,
        // while the box text is compared whole.
        QTest::newRow("Portuguese, unknown user")
            << QStringList{"--db", "{demo}", "--user", "ZEZINHO"} << "--user: user 'ZEZINHO' does not exist in '{demo}' (users: "
            << QString::fromUtf8("velmora-host: --user: o usuário 'ZEZINHO' não existe em '{demo}' (usuários: ANA, BRUNO, CARLOS, DIGITADOR)");
        QTest::newRow("Spanish, company not the user's")
            << QStringList{"--db", "{demo}", "--user", "BRUNO", "--company", "2", "--language", "2"}
            << "--company: user BRUNO may not work in company 2 (their companies: 1)"
            << "velmora-host: --company: el usuario BRUNO no puede trabajar en la empresa 2 (sus empresas: 1)";
        QTest::newRow("Portuguese, not a database")
            << QStringList{"--db", "{dir}/notes.txt"} << "'{dir}/notes.txt' is not a database (no SQLite header)"
            << QString::fromUtf8("velmora-host: '{dir}/notes.txt' não é um banco de dados (sem cabeçalho SQLite)");
        QTest::newRow("Portuguese, missing module")
            << QStringList{"--db", "{demo}", "--module", "{dir}/nomodule.so"} << "--module: '{dir}/nomodule.so' does not exist"
            << QString::fromUtf8("velmora-host: --module: '{dir}/nomodule.so' não existe");
        QTest::newRow("English, missing module")
            << QStringList{"--db", "{demo}", "--module", "{dir}/nomodule.so", "--language", "3"}
            << "--module: '{dir}/nomodule.so' does not exist" << "velmora-host: --module: '{dir}/nomodule.so' does not exist";
    }

    void hostBoxesSpeakTheUsersLanguage()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, english);
        QFETCH(QString, box);
        const Run r = host(args);
        QCOMPARE(r.exitCode, 1);
        const QStringList lines = r.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // value(0) gives an empty string when nothing was printed, so the check fails with a
        // message where first() would assert. expand() works on lists, hence the one-element list
        // around the text.
        QVERIFY2(lines.value(0).startsWith(QLatin1String("velmora-host: ") + expand({english}).constFirst()), qPrintable(r.err));
        const QStringList shown = lines.filter(QLatin1String("velmora-host: headless: window"));
        // Comparing the whole list and not just searching it demands exactly one box: a second
        // window, or none, fails as surely as a wrong text.
        QCOMPARE(shown, QStringList{QStringLiteral("velmora-host: headless: window '%1' shown and closed").arg(expand({box}).constFirst())});
    }

    // Without a display the host stops and says how to run it; each hint, run as printed, returns
    // by itself.
    void noDisplayHintsReturn()
    {
        const Run r = host({"--db", "{demo}"}, false);
        // Status 3 is kept for a missing display, apart from the 1 and 2 of the refusals.
        QCOMPARE(r.exitCode, 3);
        QStringList hints;
        // The four leading spaces are what tells a command to run from the prose around it. A
        // change to the indentation of the host's message has to be made here too.
        for (const QString &line : r.err.split(QLatin1Char('\n')))
            if (line.startsWith(QLatin1String("    "))) hints << line.trimmed();
        QCOMPARE(hints.size(), 2);
        QVERIFY2(hints.at(0).startsWith(QLatin1String("QT_QPA_PLATFORM=offscreen ")), qPrintable(r.err));
        QVERIFY2(hints.at(1).startsWith(QLatin1String("xvfb-run -a ")), qPrintable(r.err));
        for (const QString &hint : hints) {
            // A machine without xvfb-run cannot try the second hint. It is skipped with a warning,
            // while the offscreen hint is still run and checked.
            if (hint.startsWith(QLatin1String("xvfb-run")) && QStandardPaths::findExecutable(QStringLiteral("xvfb-run")).isEmpty()) {
                qWarning("no xvfb-run here: %s not tried", qPrintable(hint));
                continue;
            }
            // The hint is a shell line that may start with a variable assignment, so it goes
            // through /bin/sh exactly as printed. No display is offered, which leaves the hint
            // itself to provide one.
            const Run hinted = run(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), hint}, false);
            QVERIFY2(hinted.exitCode == 0, qPrintable(hint + QLatin1Char('\n') + hinted.err));
            QVERIFY2(hinted.out.contains(QLatin1String("module released")), qPrintable(hint + QLatin1Char('\n') + hinted.out));
        }
    }

    // FILE [SCALE] [--force], the option wherever it stands.
    void generatorReplacesOnlyWithForce_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("said");
        // Without a number the scale must come out as 1. The comma belongs to the expected text,
        // so that "scale 1," does not also match a scale of 10.
        QTest::newRow("option first") << QStringList{"--force", "{file}"} << "scale 1,";
        QTest::newRow("option last, with a scale") << QStringList{"{file}", "2", "--force"} << "scale 2,";
        QTest::newRow("option between") << QStringList{"{file}", "--force", "1"} << "scale 1,";
    }

    void generatorReplacesOnlyWithForce()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, said);
        const QString file = path(QStringLiteral("forced.db"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("old content");
        f.close();
        // expand() does not know {file}, so it is filled in here, before run() gets the arguments.
        args.replaceInStrings(QStringLiteral("{file}"), file);
        const Run r = run(QStringLiteral(VELMORA_GEN_EXE), args, false);
        QVERIFY2(r.exitCode == 0, qPrintable(r.err + r.out));
        QVERIFY2(r.out.contains(file + QStringLiteral(": ") + said), qPrintable(r.out));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // A SQLite file starts with 15 characters and a zero byte. The explicit length of 16 keeps
        // that zero byte in the expected value, where a plain string would end before it. Finding
        // the header proves that "old content" was replaced.
        QCOMPARE(f.read(16), QByteArray("SQLite format 3\0", 16));
        f.close();
        // Each row writes its own old file first, so nothing may be left over from the row before.
        QVERIFY(QFile::remove(file));
    }
};

// The test needs only a core application, since windows are opened by the child processes alone.
// It can therefore run on a machine without a display.
QTEST_GUILESS_MAIN(TestHostAppCli)
#include "tst_hostapp_cli.moc"
