// Module load as the user meets it: velmora-host, offscreen, on a demo database already made,
// loads the module with its main window on screen and its connection open, as the host ERP
// does; beside it, in the same run and in turn, the anchor: a QApplication that shows the same
// main window, then creates one hidden dialog. Each process also reports the processor time it
// spent, which a machine busy with other work disturbs far less than the time elapsed.
//   bench_host [RUNS]   (default 15; one warm-up run of each first, which also makes the demo database)
// Targets (release build): module load, dlopen to the end of DBSync, <= 20 ms (median); the whole
// process to the end of DBSync <= 1.5x the anchor to its hidden dialog.
#include "hostapp/ProcessFigures.h"

#include <QCoreApplication>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// One run's figures: the time stamps of the child's timing line, relative to its launch, in ms.
struct Run {
    QMap<QByteArray, double> ms;
    double cpuMs = 0;       // processor time of the whole process up to its last step
    double loadCpuMs = 0;   // processor time of the module load (host only)
    long rssKiB = 0;
    int sharedObjects = 0;
};

bool runOnce(const QString &program, const QStringList &args, const QProcessEnvironment &env, Run &run)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    const std::int64_t launch = MonotonicNs();
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "bench_host: %s failed: %s\n", qPrintable(program), p.readAllStandardError().constData());
        return false;
    }
    for (const QByteArray &line : p.readAllStandardOutput().split('\n')) {
        const int at = int(line.indexOf(": timings "));
        if (at < 0) continue;
        for (const QByteArray &field : line.mid(at + 10).split(' ')) {
            const int eq = int(field.indexOf('='));
            if (eq < 0) continue;
            const QByteArray key = field.left(eq);
            const qint64 value = field.mid(eq + 1).toLongLong();
            if (key == "rss-kib") run.rssKiB = long(value);
            else if (key == "cpu-ns") run.cpuMs = double(value) / 1e6;
            else if (key == "load-cpu-ns") run.loadCpuMs = double(value) / 1e6;
            else if (key == "shared-objects") run.sharedObjects = int(value);
            else run.ms[key] = double(value - launch) / 1e6;
        }
        return true;
    }
    std::fprintf(stderr, "bench_host: %s printed no timings\n", qPrintable(program));
    return false;
}

double median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

template <typename F> double medianOf(const std::vector<Run> &runs, F figure)
{
    std::vector<double> v;
    for (const Run &r : runs) v.push_back(figure(r));
    return median(v);
}

// Pair by pair, so that a drift of the machine's speed during the run cancels out: the median
// of the host's figure over the bare program's, run by run.
template <typename H, typename B>
double pairedRatio(const std::vector<Run> &hostRuns, const std::vector<Run> &bareRuns, H host, B bare)
{
    std::vector<double> ratios;
    for (size_t i = 0; i < hostRuns.size() && i < bareRuns.size(); ++i)
        if (bare(bareRuns[i]) > 0) ratios.push_back(host(hostRuns[i]) / bare(bareRuns[i]));
    return median(ratios);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 15;

    // The children keep their demo database out of the user's own data folder.
    QTemporaryDir data;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), data.path());
    const QString host = QStringLiteral(VELMORA_HOST_EXE), bare = QStringLiteral(VELMORA_BARE_EXE);
    const QStringList hostArgs{QStringLiteral("--load-only"), QStringLiteral("--timings")};

    Run warm;
    if (!runOnce(host, hostArgs, env, warm) || !runOnce(bare, {}, env, warm)) return 1;
    std::vector<Run> hostRuns, bareRuns;
    for (int i = 0; i < runs; ++i) {
        Run h, b;
        if (!runOnce(host, hostArgs, env, h) || !runOnce(bare, {}, env, b)) return 1;
        hostRuns.push_back(h);
        bareRuns.push_back(b);
    }

    auto at = [](const char *step) { return [step](const Run &r) { return r.ms.value(step); }; };
    auto between = [](const char *from, const char *to) {
        return [from, to](const Run &r) { return r.ms.value(to) - r.ms.value(from); };
    };
    const double hostTotal = medianOf(hostRuns, at("synchronised"));
    const double bareTotal = medianOf(bareRuns, at("dialog"));
    const double moduleLoad = medianOf(hostRuns, between("connected", "synchronised"));
    const double ratio = pairedRatio(hostRuns, bareRuns, at("synchronised"), at("dialog"));
    std::printf("module load, medians of %d runs each, in turn (ms from process launch):\n", runs);
    std::printf("  velmora-host: to main %.1f, QApplication %.1f, login and main window %.1f, session rows %.1f, "
                "dlopen %.1f, DBSync %.1f\n",
                medianOf(hostRuns, at("main")), medianOf(hostRuns, between("main", "application")),
                medianOf(hostRuns, between("application", "window")), medianOf(hostRuns, between("window", "connected")),
                medianOf(hostRuns, between("connected", "loaded")), medianOf(hostRuns, between("loaded", "synchronised")));
    std::printf("  anchor:       to main %.1f, QApplication %.1f, main window %.1f, hidden dialog %.1f\n",
                medianOf(bareRuns, at("main")), medianOf(bareRuns, between("main", "application")),
                medianOf(bareRuns, between("application", "window")), medianOf(bareRuns, between("window", "dialog")));
    std::printf("  module load, dlopen to the end of DBSync: %.1f ms, processor %.1f ms  (target <= 20 ms)\n", moduleLoad,
                medianOf(hostRuns, [](const Run &r) { return r.loadCpuMs; }));
    std::printf("  whole process to the end of DBSync: %.1f ms, %.1f MiB, %.0f shared objects\n", hostTotal,
                medianOf(hostRuns, [](const Run &r) { return r.rssKiB / 1024.0; }),
                medianOf(hostRuns, [](const Run &r) { return double(r.sharedObjects); }));
    std::printf("  anchor to its hidden dialog:        %.1f ms, %.1f MiB, %.0f shared objects\n", bareTotal,
                medianOf(bareRuns, [](const Run &r) { return r.rssKiB / 1024.0; }),
                medianOf(bareRuns, [](const Run &r) { return double(r.sharedObjects); }));
    const auto cpu = [](const Run &r) { return r.cpuMs; };
    std::printf("  ratio host / anchor: %.2f (median of the pairs' ratios)  (target <= 1.5)\n", ratio);
    std::printf("  processor time: host %.1f ms, anchor %.1f ms, ratio %.2f\n", medianOf(hostRuns, cpu),
                medianOf(bareRuns, cpu), pairedRatio(hostRuns, bareRuns, cpu, cpu));
    return 0;
}
