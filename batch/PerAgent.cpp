/*
 * Prints one PDF per agent from a form that already holds the run's rows, plus a CSV index of
 * those PDFs. Write() names the files, registers them all with the outputs, then prints each agent
 * through a hashing device into its scratch file and collects an index row for it. A failure
 * throws with the path concerned; moving files into place is left to the Commit() of the outputs.
 */
#include "batch/PerAgent.h"

#include "batch/CsvFields.h"
#include "platform/core/Exceptions.h"
#include "platform/report/Report.h"
#include "platform/report/ReportDocument.h"
#include "reports/ven111/U_RComissoesFaturamentoLiquidacao.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QRegularExpression>
#include <QSet>

#include <unistd.h>

namespace {

QString quoted(const QString &path) { return QLatin1Char('\'') + path + QLatin1Char('\''); }

const QString kOption = QStringLiteral("per-agent");

// Writes to a file and hashes what it writes: the index's digest without reading the file back.
class HashingWriter : public QIODevice {
public:
    // QIODevice passes no write on to writeData() until it is open. The digest matches the file
    // only for bytes sent from start to end, since a seek on this device does not reach m_file.
    explicit HashingWriter(QFile &file) : m_file(file) { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }
    QString Digest() const { return QString::fromLatin1(m_hash.result().toHex()); }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        // A short write is a failure; the hash takes the bytes only once the file has taken all of
        // them.
        const qint64 written = m_file.write(data, size);
        if (written != size) {
            setErrorString(m_file.errorString());
            return -1;
        }
        m_hash.addData(QByteArrayView(data, size));
        return written;
    }

private:
    QFile &m_file;
    QCryptographicHash m_hash{QCryptographicHash::Sha256};
};

} // namespace

PerAgentStatements::PerAgentStatements(const QString &folder, const QDate &from, const QDate &to)
    : m_folder(folder), m_from(from), m_to(to)
{
}

QString PerAgentStatements::FolderProblem(const QString &folder)
{
    const QFileInfo dir(folder);
    if (!dir.exists()) return QStringLiteral("--per-agent: folder %1 does not exist").arg(quoted(folder));
    if (!dir.isDir()) return QStringLiteral("--per-agent: %1 is not a folder").arg(quoted(folder));
    // Asked, not tried: a run that ends without rows leaves the folder as it was.
    if (::access(QFile::encodeName(dir.absoluteFilePath()).constData(), W_OK | X_OK) != 0)
        return QStringLiteral("--per-agent: cannot write in folder %1").arg(quoted(folder));
    return {};
}

// Agent 42 gives 000042 and agent -42 gives -000042: the sign goes before the padding. The pattern
// in Write() has to accept every name made here.
QString PerAgentStatements::FileName(qint64 agent) const
{
    const QString code = agent < 0 ? QStringLiteral("-%1").arg(-agent, 6, 10, QLatin1Char('0'))
                                   : QStringLiteral("%1").arg(agent, 6, 10, QLatin1Char('0'));
    return QStringLiteral("VEN111_%1_%2_%3.pdf").arg(m_from.toString(Qt::ISODate), m_to.toString(Qt::ISODate), code);
}

QString PerAgentStatements::IndexName() const
{
    return QStringLiteral("VEN111_%1_%2_index.csv").arg(m_from.toString(Qt::ISODate), m_to.toString(Qt::ISODate));
}

void PerAgentStatements::Write(TF_RComissoesFaturamentoLiquidacao &form, BatchOutputs &outputs,
                               const std::function<void(const QString &)> &progress)
{
    const std::vector<qint64> agents = form.AgentesDoRelatorio();
    const QDir dir(m_folder);
    QList<QPair<QString, QString>> files;
    QSet<QString> names;
    for (qint64 agent : agents) {
        files.append({kOption + QLatin1Char(' ') + FileName(agent), dir.filePath(FileName(agent))});
        names.insert(FileName(agent));
    }
    // The index last: it is the set's commit record.
    files.append({kOption + QLatin1Char(' ') + IndexName(), dir.filePath(IndexName())});

    // Statements of an earlier run of this period whose agents have no lines now stay as they are.
    static const QRegularExpression statement(QStringLiteral("^VEN111_\\d{4}-\\d{2}-\\d{2}_\\d{4}-\\d{2}-\\d{2}_-?\\d{6,}\\.pdf$"));
    // The prefix keeps to this run's period; the pattern then leaves out the index, which shares
    // the prefix but ends in _index.csv.
    const QString prefix = QStringLiteral("VEN111_%1_%2_").arg(m_from.toString(Qt::ISODate), m_to.toString(Qt::ISODate));
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name))
        if (name.startsWith(prefix) && statement.match(name).hasMatch() && !names.contains(name))
            m_notes << QStringLiteral("--per-agent: %1 of an earlier run stays; its agent has no lines in this run, so it is "
                                      "not in the index")
                           .arg(quoted(dir.filePath(name)));

    // Every path is registered before the first page is printed. OpenScratch() below is given the
    // same option text, "per-agent " and the file name.
    outputs.Add(files);

    QByteArray index = CsvFields::Line({QStringLiteral("AGENT_CODE"), QStringLiteral("AGENT_NAME"), QStringLiteral("FILE"),
                                        QStringLiteral("PAGES"), QStringLiteral("VALUE"), QStringLiteral("RECEIVED_VALUE"),
                                        QStringLiteral("COMMISSION"), QStringLiteral("SHA256")});
    const auto &design = form.Design();
    auto total = [&](const char *name) { return design.Get<TRDBCalc>(QLatin1String(name))->DecimalValue().ToText(2); };
    int done = 0;
    for (qint64 agent : agents) {
        const QString name = FileName(agent);
        if (progress) progress(QStringLiteral("Gravando os extratos por agente: %1 de %2").arg(++done).arg(agents.size()));
        const QString option = kOption + QLatin1Char(' ') + name;
        // The agent is chosen before printing, and its index row is read before the next turn,
        // while the form still holds this agent's name, page count and totals.
        form.MostraAgente(agent);
        QString digest;
        try {
            // Straight into the scratch file: the set is put in place whole, or not at all.
            const std::unique_ptr<QFile> file = outputs.OpenScratch(option);
            HashingWriter writer(*file);
            form.ppRelatorio.PrintToPdf(writer);
            // QFile may still hold bytes in its buffer, so a full disk can show up only here.
            if (!file->flush()) throw Exception(file->errorString());
            digest = writer.Digest();
        } catch (const Exception &e) {
            throw Exception(QStringLiteral("--per-agent: %1 cannot be written: %2").arg(quoted(dir.filePath(name)), e.Message()));
        }
        // Eight values in the order of the header line above; the totals come from calc fields
        // that ReportCsv::grandTotal() reads too.
        index += CsvFields::Line({QString::number(agent), form.lblRep->text(), name,
                                  QString::number(form.ppRelatorio.Document()->PageCount()), total("ppDBCalc27"),
                                  total("ppDBCalcTotalRecebido"), total("ppDBCalcTotalComissao"), digest});
    }
    // Written after the loop because each row needs the digest of a finished statement. With no
    // agents the index is its header line alone.
    try {
        const std::unique_ptr<QFile> f = outputs.OpenScratch(kOption + QLatin1Char(' ') + IndexName());
        if (f->write(index) != index.size() || !f->flush()) throw Exception(f->errorString());
    } catch (const Exception &e) {
        throw Exception(QStringLiteral("--per-agent: %1 cannot be written: %2").arg(quoted(dir.filePath(IndexName())), e.Message()));
    }
}
