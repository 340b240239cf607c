// soapgen: turns a service description into the binding's C++ sources.
//   soapgen [-D NAME=VALUE]... [-M <depfile>] <description> <header out> <source out> <header include path>
#include "Generator.h"
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

namespace {

// Compares the UTF-8 bytes with what is on disk and leaves an identical file alone, so its
// modification time stays put and a build that compares times does not recompile its dependents. A
// missing or unreadable file counts as changed and goes on to the write.
bool writeIfChanged(const QString &path, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    QFile f(path);
    if (f.open(QIODevice::ReadOnly) && f.readAll() == bytes)
        return true;
    // QFile refuses to open while already open, so the read handle has to be closed before
    // reopening for writing.
    f.close();
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(bytes) == bytes.size();
}

int usage()
{
    std::fprintf(stderr, "usage: soapgen [-D NAME=VALUE]... [-M <depfile>] <description> <header out> <source out> <header include path>\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QHash<QString, QString> overrides;
    QStringList positional;
    QString depfile;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("-M") && i + 1 < args.size()) {
            depfile = args[++i];
            continue;
        }
        if (args[i] == QLatin1String("-D") && i + 1 < args.size()) {
            const QString def = args[++i];
            const int eq = def.indexOf(QLatin1Char('='));
            // Catches both a missing '=' (-1) and an empty name (0). Only the first '=' splits:
            // "A=b=c" sets A to "b=c", and "A=" sets it to an empty value. A repeated name keeps
            // the last value.
            if (eq <= 0)
                return usage();
            overrides.insert(def.left(eq), def.mid(eq + 1));
        } else {
            positional << args[i];
        }
    }
    if (positional.size() != 4)
        return usage();
    QFile in(positional[0]);
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "%s: error: cannot read the file\n", qPrintable(positional[0]));
        return 1;
    }
    try {
        const soapgen::Unit unit = soapgen::Parse(QString::fromUtf8(in.readAll()), positional[0], overrides);
        // Parsing and emitting both finish before the first write, so a GenError from either
        // leaves existing outputs as they were.
        const soapgen::Output out = soapgen::Emit(unit, positional[3]);
        QString deps = positional[1] + QLatin1Char(' ') + positional[2] + QLatin1Char(':');
        // Builds one make-style rule, "header source: import import"; a space inside an import
        // path is escaped so that it does not split into two prerequisites.
        for (const QString &f : unit.Imports)
            deps += QLatin1Char(' ') + QString(f).replace(QLatin1Char(' '), QLatin1String("\\ "));
        // The || chain stops at the first failure, with the depfile last, so it is written only
        // once both sources are in place.
        if (!writeIfChanged(positional[1], out.Header) || !writeIfChanged(positional[2], out.Source)
            || (!depfile.isEmpty() && !writeIfChanged(depfile, deps + QLatin1Char('\n')))) {
            std::fprintf(stderr, "soapgen: error: cannot write the output files\n");
            return 1;
        }
    } catch (const soapgen::GenError &e) {
        for (const auto &d : e.Diagnostics)
            std::fprintf(stderr, "%s\n", qPrintable(d.Text()));
        return 1;
    }
    return 0;
}
