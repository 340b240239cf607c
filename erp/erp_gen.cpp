// velmora-erp-gen: writes an emulated ERP database with deterministic demo data.
#include "DemoFile.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <cstdio>

namespace {

int fail(const QString &message, int code)
{
    std::fprintf(stderr, "velmora-erp-gen: %s\n", qPrintable(message));
    return code;
}

}

int main(int argc, char **argv)
{
    // Set without an application object, since --help and --version answer before one is created.
    QCoreApplication::setApplicationName(QStringLiteral("velmora-erp-gen"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VELMORA_VERSION));
    QStringList args;
    for (int i = 0; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);

    QCommandLineParser cli;
    cli.setApplicationDescription(
        QStringLiteral("Writes an emulated Norda ERP database (SQLite) with deterministic demo data.\n"
                       "SCALE multiplies the volume: 1 is the demo (a few hundred orders), 100 about a million "
                       "invoice items; from 1 to %1.")
            .arg(NordaErp::kMaxDemoScale));
    const QCommandLineOption help = cli.addHelpOption();
    const QCommandLineOption version = cli.addVersionOption();
    const QCommandLineOption force(QStringLiteral("force"), QStringLiteral("Replace FILE if it exists."));
    cli.addOption(force);
    cli.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("Database file to write (its folder must exist)."));
    cli.addPositionalArgument(QStringLiteral("SCALE"), QStringLiteral("Data volume, default 1."), QStringLiteral("[SCALE]"));

    // Options may stand anywhere, so an argument such as -5 would read as an unknown option:
    // it can only be a scale, and a bad one.
    for (const QString &a : args.mid(1)) {
        // After "--" the parser takes everything as positional, so a "-5" there reaches the
        // ordinary scale check below.
        if (a == QLatin1String("--")) break;
        // "-5" ends here with a message about the scale, while "-x" goes on to the parser as an
        // option.
        if (a.size() > 1 && a.at(0) == QLatin1Char('-') && a.at(1).isDigit()) return fail(NordaErp::ScaleProblem(a), 2);
    }
    // parse() only reports errors, which leaves the exit code to this program: 2 for a wrong
    // command line, 1 for a file that cannot be written.
    if (!cli.parse(args)) return fail(cli.errorText() + QStringLiteral(" (--help lists the options)"), 2);
    if (cli.isSet(help)) {
        // Without an application object Qt does not know the program's name and leaves this
        // placeholder in the help text.
        std::fputs(qPrintable(cli.helpText().replace(QLatin1String("<executable_name>"), QCoreApplication::applicationName())), stdout);
        return 0;
    }
    if (cli.isSet(version)) {
        std::printf("velmora-erp-gen %s\n", VELMORA_VERSION);
        return 0;
    }
    const QStringList rest = cli.positionalArguments();
    if (rest.isEmpty() || rest.size() > 2)
        return fail(QStringLiteral("usage: velmora-erp-gen FILE [SCALE] [--force] (--help tells more)"), 2);
    const QString path = rest.at(0);
    const QString scaleText = rest.value(1, QStringLiteral("1"));
    // Both checks run before the GUI starts and before any data is written. The toInt() below has
    // no error test of its own and relies on this one.
    if (const QString problem = NordaErp::ScaleProblem(scaleText); !problem.isEmpty()) return fail(problem, 2);
    if (const QString problem = NordaErp::NewDatabaseProblem(path, cli.isSet(force)); !problem.isEmpty())
        return fail(problem, 1);

    // Nothing is shown; the company logos are drawn with fonts, which need a GUI application.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform plugin is chosen while this object is constructed, so the environment variable
    // must be set first; otherwise a machine without a display could not run the generator.
    QGuiApplication app(argc, argv);
    const int scale = scaleText.toInt();
    QElapsedTimer t;
    t.start();
    try {
        // Failures in writing arrive as exceptions and end with code 1; the summary is printed
        // only after the call has returned.
        const auto st = NordaErp::WriteDemoFile(path, scale, qEnvironmentVariable("VELMORA_ROLE_PASSWORD"));
        std::printf("%s: scale %d, %lld orders, %lld invoice items, %lld ledger entries in %.2f s\n", qPrintable(path),
                    scale, st.orders, st.invoiceItems, st.ledgerEntries, t.elapsed() / 1000.0);
    } catch (const std::exception &e) {
        return fail(QString::fromLocal8Bit(e.what()), 1);
    }
    return 0;
}
