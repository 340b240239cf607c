#pragma once
// What a start-up costs the process, read from the process itself: a monotonic time stamp
// comparable across processes, the processor time spent, resident memory and the shared
// objects mapped.
#include <QByteArray>
#include <QFile>
#include <QSet>

#include <cstdint>
#include <cstring>
#include <ctime>

// Nanoseconds on the system's monotonic clock: the same clock in every process of the machine.
inline std::int64_t MonotonicNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Processor time of the whole process so far (user and system), in nanoseconds: on a machine
// shared with other work it varies far less from run to run than the time elapsed.
inline std::int64_t ProcessCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// A field of /proc/self/status in KiB ("VmRSS:", "VmHWM:"); 0 when unknown.
inline long ProcessStatusKiB(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key)) return line.mid(int(std::strlen(key))).trimmed().split(' ').at(0).toLong();
    return 0;
}

// Distinct shared objects (files named *.so or *.so.N) mapped into the process.
inline int MappedSharedObjects()
{
    QFile f(QStringLiteral("/proc/self/maps"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    QSet<QByteArray> files;
    for (const QByteArray &line : f.readAll().split('\n')) {
        const int slash = int(line.indexOf('/'));
        if (slash < 0) continue;
        const QByteArray path = line.mid(slash);
        if (path.endsWith(".so") || path.contains(".so.")) files.insert(path);
    }
    return int(files.size());
}
