// The anchor of the module-load benchmark: the least a Qt Widgets program does before it can
// show anything, a QApplication and one hidden dialog. Prints its figures as velmora-host
// prints its own with --timings.
#include "hostapp/ProcessFigures.h"

#include <QApplication>
#include <QDialog>
#include <cstdio>

int main(int argc, char **argv)
{
    const std::int64_t start = MonotonicNs();
    QApplication app(argc, argv);
    const std::int64_t application = MonotonicNs();
    QDialog dialog;
    dialog.setObjectName(QStringLiteral("HiddenDialog"));
    const std::int64_t created = MonotonicNs();
    const std::int64_t cpu = ProcessCpuNs();
    std::printf("bare: timings main=%lld application=%lld dialog=%lld cpu-ns=%lld rss-kib=%ld shared-objects=%d\n",
                (long long)start, (long long)application, (long long)created, (long long)cpu, ProcessStatusKiB("VmRSS:"),
                MappedSharedObjects());
    return 0;
}
