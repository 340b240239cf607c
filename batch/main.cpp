// velmora-ven111-batch: runs report VEN111 without a person at the screen. The session is
// prepared for the user as the host prepares it, the VEN111 screen is created (never shown)
// and driven through its own steps, ppRelatorio runs to the end, and what its bands printed
// is written as CSV; the same run can be written as PDF and as the form's spreadsheet.
#include "batch/ExplainCsv.h"
#include "batch/Options.h"
#include "batch/Outputs.h"
#include "batch/PerAgent.h"
#include "batch/ReportCsv.h"
#include "data/DataModule.h"
#include "dialogs/NumEdit.h"
#include "erp/DemoFile.h"
#include "erp/NordaErp.h"
#include "host/Exports.h"
#include "host/Lifecycle.h"
#include "platform/core/Application.h"
#include "platform/core/Dialogs.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Database.h"
#include "platform/db/HostHandle.h"
#include "reports/ven111/U_RComissoesFaturamentoLiquidacao.h"
#include "reports/ven111/Ven111Workbook.h"
#include "reports/ven111/Ven111Detalhe.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPlainTextEdit>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <unistd.h>

namespace {

enum ExitStatus { Ok = 0, Failed = 1, Invalid = 2, NoData = 3 };

const char *const kConnection = "velmora-batch";
const char *const kSemDados = "Não Existe Dados para Exibição";

void writeStderr(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

// One message, one line.
void printLine(const QString &message)
{
    QString line = message.trimmed();
    line.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    writeStderr(line + QLatin1Char('\n'));
}

// The program's own messages carry its name; the screen's texts stand as the screen words them.
void printError(const QString &message) { printLine(QStringLiteral("velmora-ven111-batch: ") + message); }

QString quoted(const QString &path) { return QLatin1Char('\'') + path + QLatin1Char('\''); }

// A run that stops with a status and its message.
struct Stop {
    ExitStatus status;
};

// Progress on a terminal only; nothing when standard error is a file or a pipe.
class Progress {
public:
    Progress() : m_on(isatty(STDERR_FILENO)) { m_clock.start(); }
    ~Progress() { Clear(); }
    void Show(const QString &text)
    {
        if (!m_on) return;
        if (m_shown && m_clock.elapsed() < 200) return;
        m_clock.restart();
        const QByteArray t = (QStringLiteral("\r\033[K") + text).toUtf8();
        std::fwrite(t.constData(), 1, size_t(t.size()), stderr);
        std::fflush(stderr);
        m_shown = true;
    }
    void Clear()
    {
        if (!m_on || !m_shown) return;
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
        m_shown = false;
    }

private:
    bool m_on;
    bool m_shown = false;
    QElapsedTimer m_clock;
};

// The host's side of the hand-over: its parameter rows (session-private table), in order.
void writeSessionRows(QSqlDatabase &db, const BatchOptions &o)
{
    const QList<QPair<QString, QString>> rows{{QStringLiteral("LANGUAGE"), QStringLiteral("1")},
                                              {QStringLiteral("DEFAULT COMPANY"), QString::number(o.company)},
                                              {QStringLiteral("SERVER NAME"), o.database},
                                              {QStringLiteral("USER NAME"), o.user}};
    try {
        NordaErp::WriteSessionRows(db, rows);
    } catch (const std::runtime_error &e) {
        throw Exception(QString::fromStdString(e.what()));
    }
}

// Opened read-only, with the locks every reader takes, never as immutable: a writer may commit
// and checkpoint while the run reads. A read-only connection to a WAL database makes its -wal
// and -shm files when they are missing and leaves them, as every reader does; they belong to
// the database and are never removed.
QString databaseUri(const QString &path)
{
    const QFileInfo file(path);
    const QString log = file.absoluteFilePath() + QStringLiteral("-wal");
    const QString index = file.absoluteFilePath() + QStringLiteral("-shm");
    if (QFileInfo::exists(log) && !QFileInfo::exists(index) && QFileInfo(log).size() > 0)
        throw Exception(QStringLiteral("database %1 has a write-ahead log %2 without its index %3 (a writer stopped "
                                       "abruptly): open the database once with the ERP so that it takes the log in")
                            .arg(quoted(path), quoted(log), quoted(index)));
    QUrl uri = QUrl::fromLocalFile(file.absoluteFilePath());
    uri.setQuery(QStringLiteral("mode=ro"));
    return uri.toString(QUrl::FullyEncoded);
}

void execOrFail(QSqlDatabase &db, const QString &sql, const QString &path)
{
    QSqlQuery q(db);
    if (!q.exec(sql)) throw Exception(QStringLiteral("database %1: %2").arg(quoted(path), q.lastError().text()));
}

// The whole run reads one committed state: a read transaction, pinned by its first read of the
// database file, held until the last output has been read. Only the session's own TEMP tables
// are written inside it, which a read-only connection may do.
void beginSnapshot(QSqlDatabase &db, const QString &path)
{
    execOrFail(db, QStringLiteral("BEGIN"), path);
    execOrFail(db, QStringLiteral("SELECT count(*) FROM main.sqlite_master"), path);
}

QSqlDatabase openSession(const BatchOptions &o, bool defaultDatabase)
{
    if (QString problem = NordaErp::ExistingDatabaseProblem(o.database); !problem.isEmpty()) {
        if (defaultDatabase) problem += QStringLiteral(" (velmora-host makes the demo database on its first run; --database names another)");
        throw Exception(problem);
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QLatin1String(kConnection));
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"));
    db.setDatabaseName(databaseUri(o.database));
    db.setUserName(o.user);
    const QString path = quoted(o.database);
    if (!db.open()) throw Exception(QStringLiteral("database %1 cannot be opened: %2").arg(path, db.lastError().text()));
    if (const QString problem = NordaErp::ErpSchemaProblem(db, o.database); !problem.isEmpty()) throw Exception(problem);
    try {
        NordaErp::PrepareConnection(db, o.user);
    } catch (const std::exception &e) {
        throw Exception(QStringLiteral("database %1: %2").arg(path, QString::fromLocal8Bit(e.what())));
    }
    beginSnapshot(db, o.database);
    // The user and the company are the command line's: a refusal is an invalid filter.
    if (const QString problem = NordaErp::UserCompanyProblem(db, o.database, o.user, o.company); !problem.isEmpty()) {
        printError(problem);
        throw Stop{Invalid};
    }
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT norda__pkg_norda__set_empresa(?)"));
    q.addBindValue(o.company);
    if (!q.exec()) throw Exception(QStringLiteral("database %1: %2").arg(path, q.lastError().text()));
    writeSessionRows(db, o);
    return db;
}

class BatchRun {
public:
    BatchRun(const BatchOptions &o, bool defaultDatabase, BatchOutputs &outputs, PerAgentStatements *perAgent)
        : m_o(o), m_defaultDatabase(defaultDatabase), m_outputs(outputs), m_perAgent(perAgent)
    {
    }
    ~BatchRun()
    {
        SetMessageBoxHook(nullptr);
        delete m_form;
        ModuleShutdown();
        QSqlDatabase::database(QLatin1String(kConnection), false).close();
    }

    QByteArray Run()
    {
        m_progress.Show(QStringLiteral("Abrindo a sessão..."));
        QSqlDatabase db = openSession(m_o, m_defaultDatabase);
        ModuleStartup();
        static const QByteArray connection(kConnection);
        static VelmoraHostHandle handle{VELMORA_HOST_HANDLE_MAGIC, connection.constData(), "Default"};
        DBSync(0, &handle, 0);
        // Every box the screen shows goes to standard error and is answered with OK; the
        // spreadsheet export's question whether to open the file is answered No.
        SetMessageBoxHook([this](const MessageBoxRecord &box) {
            if (box.type == TMsgDlgType::Confirmation) return int(mrNo);
            m_lastMessage = box.text;
            if (!m_quiet) printLine(box.text);
            return int(mrOk);
        });
        TF_Print_Form5::SetSpreadsheetOpeners([](const QString &) { return false; },
                                              [](const QString &, const QStringList &) { return false; });

        m_form = new TF_RComissoesFaturamentoLiquidacao(Application()->Owner());
        ReportCsv csv(m_form);
        // Follows the same generation of the pages as the CSV.
        std::optional<TVen111Workbook> workbook;
        if (!m_o.reportXlsx.isEmpty()) workbook.emplace(m_form);
        m_form->FormShow(m_form);
        chooseCompany();
        m_form->mmEquipe->setPlainText(m_o.teams.join(QLatin1Char('\n')));
        m_form->edtRep->setValue(double(m_o.agent));
        m_form->edtRepExit(m_form->edtRep);
        TF_RComissoesFaturamentoLiquidacao::SetDate(m_form->edtDataFatIni, m_o.from);
        TF_RComissoesFaturamentoLiquidacao::SetDate(m_form->edtDataFatFim, m_o.to);

        m_progress.Show(QStringLiteral("Consultando o banco de dados..."));
        m_form->PreparaPorAgente(m_perAgent != nullptr);
        try {
            m_form->PreparaRelatorio();
        } catch (const EAbort &) {
            throw Stop{m_lastMessage == QString::fromUtf8(kSemDados) ? NoData : Invalid};
        }

        const int rows = m_form->Q_Relatorio->RecordCount();
        csv.OnDetail = [this, rows](int row) {
            m_progress.Show(QStringLiteral("Gerando o relatório: linha %1 de %2").arg(row + 1).arg(rows));
        };
        // The PDF is written from the same generation of the pages that the CSV is read from.
        if (!m_o.pdf.isEmpty()) {
            try {
                const std::unique_ptr<QFile> file = m_outputs.OpenScratch(QStringLiteral("pdf"));
                m_form->ppRelatorio.PrintToPdf(*file);
                if (!file->flush()) throw Exception(file->errorString());
            } catch (const Exception &e) {
                throw Exception(QStringLiteral("--pdf: %1 cannot be written: %2").arg(quoted(m_o.pdf), e.Message()));
            }
        } else {
            m_form->ppRelatorio.Generate();
        }
        if (!m_o.xlsx.isEmpty()) writeSpreadsheet();
        if (workbook) {
            writeReportWorkbook(*workbook);
            workbook.reset();   // the bands' own handlers again: the statements per agent print anew
        }
        if (!m_o.explain.isEmpty()) writeExplain();
        const QByteArray out = csv.Csv();
        csv.Unbind();
        if (m_perAgent) m_perAgent->Write(*m_form, m_outputs, [this](const QString &text) { m_progress.Show(text); });
        endSnapshot();
        m_progress.Clear();
        return out;
    }

private:
    void endSnapshot()
    {
        QSqlDatabase db = QSqlDatabase::database(QLatin1String(kConnection), false);
        execOrFail(db, QStringLiteral("COMMIT"), m_o.database);
    }

    void chooseCompany()
    {
        QComboBox *box = m_form->cmbEmpresa;
        for (int i = 0; i < box->count(); ++i)
            if (box->itemData(i).toLongLong() == m_o.company) {
                box->setCurrentIndex(i);
                return;
            }
        printError(QStringLiteral("--company: company %1 is not among the screen's companies for user %2").arg(m_o.company).arg(m_o.user));
        throw Stop{Invalid};
    }

    // The form's own export of the detail rows. It reports a failure with a box meant for a
    // person at a desktop (it blames the office suite); the run names the file and the cause.
    void writeSpreadsheet()
    {
        m_progress.Show(QStringLiteral("Gravando a planilha..."));
        const QString scratch = m_outputs.Scratch(QStringLiteral("xlsx"));
        m_lastMessage.clear();
        m_quiet = true;
        Ven111Detalhe::PlanilhaRelatorio(*m_form, m_form->Q_Relatorio, scratch);
        m_quiet = false;
        if (!m_lastMessage.isEmpty() || QFileInfo(scratch).size() == 0)
            throw Exception(QStringLiteral("--xlsx: %1 cannot be written: %2")
                                .arg(quoted(m_o.xlsx), m_form->ErroExportacao.isEmpty() ? m_lastMessage : m_form->ErroExportacao));
    }

    void writeReportWorkbook(TVen111Workbook &workbook)
    {
        m_progress.Show(QStringLiteral("Gravando a planilha do relatório..."));
        try {
            workbook.SaveAs(m_outputs.Scratch(QStringLiteral("report-xlsx")));
        } catch (const Exception &e) {
            throw Exception(QStringLiteral("--report-xlsx: %1 cannot be written: %2").arg(quoted(m_o.reportXlsx), e.Message()));
        }
    }

    // The rows behind the run's figures, read with the run's own parameters while its scratch
    // list of teams is still in place.
    void writeExplain()
    {
        m_progress.Show(QStringLiteral("Gravando as linhas de origem..."));
        try {
            const std::unique_ptr<QFile> f = m_outputs.OpenScratch(QStringLiteral("explain"));
            ExplainCsv::Write(m_form->Q_Relatorio->Params(), *f, [this](qint64 rows) {
                m_progress.Show(QStringLiteral("Gravando as linhas de origem: %1").arg(rows));
            });
            if (!f->flush()) throw Exception(f->errorString());
        } catch (const EDatabaseError &) {
            throw;
        } catch (const Exception &e) {
            throw Exception(QStringLiteral("--explain: %1 cannot be written: %2").arg(quoted(m_o.explain), e.Message()));
        }
    }

    const BatchOptions &m_o;
    const bool m_defaultDatabase;
    BatchOutputs &m_outputs;
    PerAgentStatements *m_perAgent;
    TF_RComissoesFaturamentoLiquidacao *m_form = nullptr;
    QString m_lastMessage;
    bool m_quiet = false;   // boxes are collected, not printed
    Progress m_progress;
};

// Standard error carries the run's own messages only, one per line: the toolkit's notes
// (a missing runtime folder, fonts) are not the run's business. Critical ones still go out, and
// so does a figure printed smaller than the report's floor, which a reader should know of.
void toolkitMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const bool figure = type == QtWarningMsg && context.category && std::strcmp(context.category, "velmora.report.fit") == 0;
    if (type == QtCriticalMsg || type == QtFatalMsg || figure) printLine(message);
}

// Writes the CSV, then puts every file in place; false (the outputs discarded) when one fails.
bool deliver(const BatchOptions &o, BatchOutputs &outputs, PerAgentStatements *perAgent, const QByteArray &csv)
{
    auto discard = [&] { outputs.Discard(); };
    try {
        if (!o.output.isEmpty()) {
            // The scratch file is this run's alone; Commit syncs it before it takes the name.
            try {
                const std::unique_ptr<QFile> f = outputs.OpenScratch(QStringLiteral("output"));
                if (f->write(csv) != csv.size() || !f->flush()) throw Exception(f->errorString());
            } catch (const Exception &e) {
                throw Exception(QStringLiteral("--output: %1 cannot be written: %2").arg(quoted(o.output), e.Message()));
            }
        }
        outputs.Commit();
    } catch (const Exception &e) {
        printError(e.Message());
        discard();
        return false;
    }
    if (o.output.isEmpty()) {
        // Standard output is the last output: when it fails, the files go too.
        if (std::fwrite(csv.constData(), 1, size_t(csv.size()), stdout) != size_t(csv.size()) || std::fflush(stdout) != 0) {
            printError(QStringLiteral("standard output cannot be written: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
            discard();
            return false;
        }
    }
    outputs.Keep();
    if (perAgent)
        for (const QString &note : perAgent->Notes()) printError(note);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    qInstallMessageHandler(toolkitMessage);
    // A closed standard output is a write error of the run, not a silent death.
    std::signal(SIGPIPE, SIG_IGN);
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);

    // Help, version and a command line that cannot be read need no display, open nothing and
    // touch no file.
    BatchCommandLine cli;
    switch (cli.Read(arguments)) {
    case OptionTable::Outcome::Help:
    case OptionTable::Outcome::HelpAll:   // the toolkit's options play no part without a display
        std::fputs(qPrintable(cli.HelpText()), stdout);
        return Ok;
    case OptionTable::Outcome::Version:
        std::printf("velmora-ven111-batch %s\n", VELMORA_VERSION);
        return Ok;
    case OptionTable::Outcome::Error:
        printError(cli.ErrorText());
        return Invalid;
    case OptionTable::Outcome::Run:
        break;
    }

    // From here the files of this run are known: whatever fails, none of them is left.
    BatchOutputs outputs(cli.Outputs(), cli.Database(), QStringLiteral("velmora-ven111-batch: "));
    auto fail = [&](int status, const QString &message) {
        if (!message.isEmpty()) printError(message);
        outputs.Discard();
        return status;
    };
    if (const QString problem = outputs.Problem(); !problem.isEmpty()) return fail(Invalid, problem);
    if (!cli.Check()) return fail(Invalid, cli.ErrorText());
    const BatchOptions &o = cli.Options();
    try {
        outputs.Open();
    } catch (const Exception &e) {
        return fail(Failed, e.Message());
    }
    std::unique_ptr<PerAgentStatements> perAgent;
    if (!o.perAgent.isEmpty()) {
        if (const QString problem = PerAgentStatements::FolderProblem(o.perAgent); !problem.isEmpty()) return fail(Failed, problem);
        perAgent = std::make_unique<PerAgentStatements>(o.perAgent, o.from, o.to);
    }

    // What a person reads follows --locale, never LANG; the CSV has a fixed format of its own.
    QLocale::setDefault(QLocale(o.locale));
    // No display is needed: the screen is created and driven, never shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("velmora-ven111-batch"));

    int status = Ok;
    QByteArray csv;
    try {
        BatchRun run(o, !cli.DatabaseNamed(), outputs, perAgent.get());
        csv = run.Run();
    } catch (const Stop &s) {
        status = s.status;
    } catch (const Exception &e) {
        printError(e.Message());
        status = Failed;
    } catch (const std::exception &e) {
        printError(QString::fromLocal8Bit(e.what()));
        status = Failed;
    }
    QSqlDatabase::removeDatabase(QLatin1String(kConnection));
    if (status != Ok) return fail(status, QString());
    return deliver(o, outputs, perAgent.get(), csv) ? Ok : Failed;
}
