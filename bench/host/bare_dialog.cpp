// The anchor of the module-load benchmark: a Qt Widgets program that shows the host's main
// window, as velmora-host does before it loads the module, then creates one hidden dialog.
// Prints its figures as velmora-host prints its own with --timings.
#include "hostapp/HostWindow.h"
#include "hostapp/ProcessFigures.h"

#include <QApplication>
#include <QDialog>
#include <cstdio>

int main(int argc, char **argv)
{
    const std::int64_t start = MonotonicNs();
    QApplication app(argc, argv);
    const std::int64_t application = MonotonicNs();
    HostMainWindow window;
    window.ShowOnScreen();
    const std::int64_t shown = MonotonicNs();
    QDialog dialog(&window);
    dialog.setObjectName(QStringLiteral("HiddenDialog"));
    const std::int64_t created = MonotonicNs();
    const std::int64_t cpu = ProcessCpuNs();
    std::printf("bare: timings main=%lld application=%lld window=%lld dialog=%lld cpu-ns=%lld rss-kib=%ld shared-objects=%d\n",
                (long long)start, (long long)application, (long long)shown, (long long)created, (long long)cpu, ProcessStatusKiB("VmRSS:"),
                MappedSharedObjects());
    return 0;
}
