#pragma once
// What the benchmarks read about their own process: resident memory, its peak, CPU time.
#include <QByteArray>
#include <QFile>

#include <cstring>
#include <sys/resource.h>

// A field of /proc/self/status in KiB ("VmRSS:", "VmHWM:").
inline long statusKB(const char *key)
{
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key)) return line.mid(int(strlen(key))).trimmed().split(' ').at(0).toLong();
    return 0;
}

// Resets the peak resident size (VmHWM) to the current one.
inline void resetPeak()
{
    QFile f("/proc/self/clear_refs");
    if (f.open(QIODevice::WriteOnly)) f.write("5");
}

// User and system CPU time of the process so far.
inline double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}
