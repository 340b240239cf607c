// The rows behind the commission report's figures, for the director over six months of a
// scale-100 demo database: the rows of single detail lines (the largest ones), and the rows of
// the whole run read to the end as the unattended run reads them, against the report's two
// statements on the same filters (the anchor, measured in the same run); then the whole run's
// rows written as velmora-ven111-batch --explain writes them.
//   bench_explain [--plans] [DATABASE]   (without one, a scale-100 database is made first: about
//   10 s; --plans prints SQLite's plan of the largest line's statement)
// Targets: the rows of one line <= 0.5 s; the whole run's rows <= 2x the two statements; the
// list of the whole run up in <= 0.5 s and within 200 MB.
#include "batch/ExplainCsv.h"
#include "bench/Ven111Bench.h"
#include "platform/core/Decimal.h"
#include "reports/ven111/Ven111Detalhe.h"
#include "reports/ven111/Ven111Explain.h"
#include "reportkit/U_ConsultaDetalhe.h"
#include "dialogs/DBGrid.h"

#include <QApplication>
#include <algorithm>

namespace {

using Ven111Bench::seconds;

const QDate kFrom(2026, 6, 1), kTo(2026, 11, 30);
const QString kAlias = QStringLiteral("Bench_Base");

struct Timed {
    double wall = 0, cpu = 0;
    int rows = 0;
};

// Opens the rows behind a line and reads them to the end, every figure taken as the batch takes it.
Timed readLine(const TParams &run, const Ven111Explain::Line &line)
{
    std::unique_ptr<TQuery> q(Ven111Explain::Prepare(run, line, nullptr));
    q->SetDatabaseName(kAlias);
    q->SetUniDirectional(true);
    Timed r;
    const double cpu = cpuSeconds();
    QElapsedTimer t;
    t.start();
    q->Open();
    TDecimal check;
    for (; !q->Eof(); q->Next(), ++r.rows)
        for (int i = 10; i < 17; ++i) check += TDecimal::FromVariant(q->Fields(i).Value());
    r.wall = seconds(t);
    r.cpu = cpuSeconds() - cpu;
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTemporaryDir dir;
    QString path;
    if (args.size() > 1 && !args.last().startsWith(QLatin1String("--"))) {
        path = args.last();
    } else {
        QElapsedTimer t;
        t.start();
        path = Ven111Bench::MakeDatabase(dir, 100);
        std::printf("generated scale 100 in %.1f s\n", seconds(t));
    }

    Ven111Bench::Session(path, QStringLiteral("CARLOS")).Statements(kFrom, kTo);   // warms the page cache
    Ven111Bench::Session session(path, QStringLiteral("CARLOS"));
    const Ven111Bench::StatementTimes report = session.Statements(kFrom, kTo);

    // The report's rows, the largest first (by invoiced and received value).
    TQuery detail;
    detail.SetDatabaseName(kAlias);
    detail.SetSQL(Ven111Queries::Relatorio());
    Ven111Bench::Session::Bind(detail.Params(), kFrom, kTo);
    detail.Open();
    struct Row { double size; Ven111Explain::Line line; QString name; };
    std::vector<Row> rows;
    for (; !detail.Eof(); detail.Next()) {
        Ven111Explain::Line l;
        l.kind = Ven111Explain::Line::Detail;
        l.team = detail.FieldByName(QStringLiteral("codigo_equipe_venda")).Value();
        l.agent = detail.FieldByName(QStringLiteral("codigo_representante")).Value();
        l.rate = detail.FieldByName(QStringLiteral("aliquota_comissao")).Value();
        l.tableKey = detail.FieldByName(QStringLiteral("sequencial_tabela_preco")).Value();
        const double size = detail.FieldByName(QStringLiteral("valor_faturado")).AsFloat() +
                            detail.FieldByName(QStringLiteral("valor_recebido")).AsFloat();
        rows.push_back({size, l, QStringLiteral("team %1 agent %2 rate %3 table %4")
                                     .arg(l.team.toString(), l.agent.toString(), l.rate.toString(), l.tableKey.toString())});
    }
    std::sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) { return a.size > b.size; });
    double worst = 0;
    for (size_t i = 0; i < std::min<size_t>(3, rows.size()); ++i) {
        const Timed t = readLine(detail.Params(), rows[i].line);
        worst = std::max(worst, t.wall);
        std::printf("line %-40s %6d rows in %.3f s (CPU %.3f s)\n", qPrintable(rows[i].name), t.rows, t.wall, t.cpu);
    }
    if (args.contains(QStringLiteral("--plans")) && !rows.empty()) {
        const Ven111Explain::Line &l = rows.front().line;
        session.PrintPlan("ExplicaLinha", Ven111Queries::ExplicaLinha(), kFrom, kTo,
                          {{QStringLiteral("linha_equipe"), l.team}, {QStringLiteral("linha_representante"), l.agent},
                           {QStringLiteral("linha_aliquota"), l.rate}, {QStringLiteral("linha_tabela"), l.tableKey}});
    }
    std::printf("rows of one detail line: worst %.3f s of the %zu largest  target <= 0.5 s\n", worst, std::min<size_t>(3, rows.size()));

    // The summary line of the largest price table.
    Ven111Explain::Line table;
    table.kind = Ven111Explain::Line::Summary;
    table.tableNumber = 101;
    const Timed summary = readLine(detail.Params(), table);
    std::printf("summary line table 101: %d rows in %.3f s\n", summary.rows, summary.wall);

    const Timed all = readLine(detail.Params(), Ven111Explain::Line());
    std::printf("whole run read: %d rows in %.3f s (CPU %.3f s); report's two statements %.3f s (CPU %.3f s); "
                "ratio %.2f (CPU %.2f)\n",
                all.rows, all.wall, all.cpu, report.both(), report.cpu, report.both() > 0 ? all.wall / report.both() : 0.0,
                report.cpu > 0 ? all.cpu / report.cpu : 0.0);

    // The whole run's rows in the list a double click opens: the window up, the first rows, every
    // row counted and the footer summed, then the last row scrolled to (read again by its
    // position), with the memory the list took at its peak.
    {
        resetPeak();
        const long before = statusKB("VmRSS:");
        TF_ConsultaDetalhe list;
        QElapsedTimer t;
        t.start();
        TQuery *rows = Ven111Explain::Prepare(detail.Params(), Ven111Explain::Line(), nullptr);
        rows->SetDatabaseName(kAlias);
        list.Abrir(rows, Ven111Detalhe::Colunas(Ven111Explain::Line::Total), QStringLiteral("Total Geral"));
        double up = -1, first = -1;
        QObject::connect(list.Grade->model(), &QAbstractItemModel::rowsInserted, &list, [&] {
            if (first < 0) first = seconds(t);
        });
        list.show();
        up = seconds(t);
        while (list.Lendo()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        const double all = seconds(t);
        QElapsedTimer s;
        s.start();
        list.Grade->scrollToBottom();
        const QModelIndex last = list.Grade->model()->index(list.Linhas() - 1, 1);
        while (list.isVisible() && (last.data().toString().isEmpty() || list.Lendo()))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        const double bottom = seconds(s);
        std::printf("list of the whole run: %d rows; window up in %.3f s (target <= 0.5 s), first rows at %.3f s "
                    "(ratio to the report's two statements %.2f), all counted and summed at %.3f s; last row after a "
                    "scroll to the end in %.3f s; %d rows held; peak memory +%.1f MB (target <= 200 MB)\n",
                    list.Linhas(), up, first, report.both() > 0 ? first / report.both() : 0.0, all, bottom,
                    list.LinhasGuardadas(), double(statusKB("VmHWM:") - before) / 1024.0);
    }

    // The file itself, through the module's alias as the batch program has it.
    const QByteArray connection = session.ConnectionName().toUtf8();
    VelmoraHostHandle handle{VELMORA_HOST_HANDLE_MAGIC, connection.constData(), "Default"};
    TDatabase dataBase;
    dataBase.SetDatabaseName(QStringLiteral("Data_Base"));
    dataBase.SetHandle(&handle);
    QFile file(dir.filePath(QStringLiteral("explain.csv")));
    file.open(QIODevice::WriteOnly);
    resetPeak();
    const long rssBefore = statusKB("VmRSS:");
    const double cpu = cpuSeconds();
    QElapsedTimer t;
    t.start();
    const qint64 written = ExplainCsv::Write(detail.Params(), file);
    file.flush();
    const double wall = seconds(t), used = cpuSeconds() - cpu;
    std::printf("--explain file: %lld rows, %.1f MB in %.3f s (CPU %.3f s), peak memory +%.1f MB; against the report's two "
                "statements: ratio %.2f (CPU %.2f)  target <= 2\n",
                written, double(file.size()) / 1e6, wall, used, double(statusKB("VmHWM:") - rssBefore) / 1024.0,
                report.both() > 0 ? wall / report.both() : 0.0, report.cpu > 0 ? used / report.cpu : 0.0);
    return 0;
}
