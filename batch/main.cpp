// velmora-ven111-batch: runs report VEN111 without a person at the screen. The session is
// prepared for the user as the host prepares it, the VEN111 screen is created (never shown)
// and driven through its own steps, ppRelatorio runs to the end, and what its bands printed
// is written as CSV; the same run can be written as PDF and as the form's spreadsheet.
#include "batch/Options.h"
#include "batch/ReportCsv.h"
#include "data/DataModule.h"
#include "dialogs/NumEdit.h"
#include "erp/NordaErp.h"
#include "host/Exports.h"
#include "host/Lifecycle.h"
#include "platform/core/Application.h"
#include "platform/core/Dialogs.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Database.h"
#include "platform/db/HostHandle.h"
#include "reports/ven111/U_RComissoesFaturamentoLiquidacao.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlQuery>

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

enum ExitStatus { Ok = 0, Failed = 1, Invalid = 2, NoData = 3 };

const char *const kConnection = "velmora-batch";
const char *const kSemDados = "Não Existe Dados para Exibição";
const char *const kEmpresaIndisponivel = "Empresa não disponível para o usuário";

void writeStderr(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

// One message, one line.
void printError(const QString &message)
{
    QString line = message.trimmed();
    line.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    writeStderr(line + QLatin1Char('\n'));
}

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

// The database file is opened read-only: a run never changes it (the session's own tables
// are temporary).
QSqlDatabase openSession(const BatchOptions &o)
{
    const QFileInfo file(o.database);
    if (!file.isFile()) throw Exception(QStringLiteral("Banco de dados não encontrado: %1").arg(o.database));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QLatin1String(kConnection));
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    db.setDatabaseName(file.absoluteFilePath());
    db.setUserName(o.user);
    if (!db.open()) throw Exception(db.lastError().text());
    NordaErp::PrepareConnection(db, o.user);
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT norda__pkg_norda__set_empresa(?)"));
    q.addBindValue(o.company);
    if (!q.exec()) throw Exception(q.lastError().text());
    writeSessionRows(db, o);
    return db;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw Exception(QStringLiteral("Não foi possível gravar \"%1\": %2").arg(path, f.errorString()));
}

class BatchRun {
public:
    explicit BatchRun(const BatchOptions &o) : m_o(o) {}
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
        QSqlDatabase db = openSession(m_o);
        ModuleStartup();
        static const QByteArray connection(kConnection);
        static VelmoraHostHandle handle{VELMORA_HOST_HANDLE_MAGIC, connection.constData(), "Default"};
        DBSync(0, &handle, 0);
        // Every box the screen shows goes to standard error and is answered with OK; the
        // spreadsheet export's question whether to open the file is answered No.
        SetMessageBoxHook([this](const MessageBoxRecord &box) {
            if (box.type == TMsgDlgType::Confirmation) return int(mrNo);
            m_lastMessage = box.text;
            printError(box.text);
            return int(mrOk);
        });
        TF_Print_Form5::SetSpreadsheetOpeners([](const QString &) { return false; },
                                              [](const QString &, const QStringList &) { return false; });

        m_form = new TF_RComissoesFaturamentoLiquidacao(Application()->Owner());
        ReportCsv csv(m_form);
        m_form->FormShow(m_form);
        chooseCompany();
        m_form->mmEquipe->setPlainText(m_o.teams.join(QLatin1Char('\n')));
        m_form->edtRep->setValue(double(m_o.agent));
        m_form->edtRepExit(m_form->edtRep);
        TF_RComissoesFaturamentoLiquidacao::SetDate(m_form->edtDataFatIni, m_o.from);
        TF_RComissoesFaturamentoLiquidacao::SetDate(m_form->edtDataFatFim, m_o.to);

        m_progress.Show(QStringLiteral("Consultando o banco de dados..."));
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
        if (!m_o.pdf.isEmpty()) m_form->ppRelatorio.PrintToPdf(m_o.pdf);
        else m_form->ppRelatorio.Generate();
        if (!m_o.xlsx.isEmpty()) writeSpreadsheet();
        m_progress.Clear();
        return csv.Csv();
    }

private:
    void chooseCompany()
    {
        QComboBox *box = m_form->cmbEmpresa;
        for (int i = 0; i < box->count(); ++i)
            if (box->itemData(i).toLongLong() == m_o.company) {
                box->setCurrentIndex(i);
                return;
            }
        printError(QString::fromUtf8(kEmpresaIndisponivel));
        throw Stop{Invalid};
    }

    // The form's own export of the detail rows; it reports a failure with a box, not an error.
    void writeSpreadsheet()
    {
        m_progress.Show(QStringLiteral("Gravando a planilha..."));
        m_lastMessage.clear();
        m_form->exportar_excel2(m_form->Q_Relatorio, m_o.xlsx);
        if (!m_lastMessage.isEmpty() || !QFileInfo(m_o.xlsx).isFile()) throw Stop{Failed};
    }

    const BatchOptions &m_o;
    TF_RComissoesFaturamentoLiquidacao *m_form = nullptr;
    QString m_lastMessage;
    Progress m_progress;
};

// Standard error carries the run's own messages only, one per line: the toolkit's notes
// (a missing runtime folder, fonts) are not the run's business. Critical ones still go out.
void toolkitMessage(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg) printError(message);
}

} // namespace

int main(int argc, char **argv)
{
    qInstallMessageHandler(toolkitMessage);
    // No display is needed: the screen is created and driven, never shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("velmora-ven111-batch"));

    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    const BatchParse parsed = ParseBatchOptions(args);
    const BatchOptions &o = parsed.options;
    if (o.help) {
        std::fputs(BatchUsage().toUtf8().constData(), stdout);
        return Ok;
    }

    int status = Ok;
    QByteArray csv;
    if (!parsed.error.isEmpty()) {
        printError(QStringLiteral("velmora-ven111-batch: ") + parsed.error);
        writeStderr(BatchUsage());
        status = Invalid;
    } else {
        try {
            BatchRun run(o);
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
    }

    // Every outcome but success leaves the output empty.
    if (status != Ok) csv.clear();
    if (o.output.isEmpty()) {
        std::fwrite(csv.constData(), 1, size_t(csv.size()), stdout);
        std::fflush(stdout);
        return status;
    }
    try {
        writeFile(o.output, csv);
    } catch (const Exception &e) {
        printError(e.Message());
        return status == Ok ? Failed : status;
    }
    return status;
}
