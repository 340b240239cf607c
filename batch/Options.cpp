#include "batch/Options.h"

#include <QRegularExpression>

namespace {

// Codes are whole numbers the screen's numeric box can hold exactly.
bool parseCode(const QString &text, qint64 &value)
{
    static const QRegularExpression whole(QStringLiteral("^-?[0-9]{1,15}$"));
    if (!whole.match(text).hasMatch()) return false;
    value = text.toLongLong();
    return true;
}

// Empty text is a missing date (the screen's message); anything else must be an ISO date.
bool parseDate(const QString &text, QDate &value)
{
    if (text.isEmpty()) {
        value = QDate();
        return true;
    }
    static const QRegularExpression iso(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}$"));
    if (!iso.match(text).hasMatch()) return false;
    value = QDate::fromString(text, Qt::ISODate);
    // The date boxes cannot show dates before 1900 (their empty value lies below).
    return value.isValid() && value.year() >= 1900;
}

} // namespace

QString BatchUsage()
{
    return QStringLiteral(
        "Usage: velmora-ven111-batch --database FILE --user NAME --company CODE --from YYYY-MM-DD --to YYYY-MM-DD\n"
        "                            [--agent CODE] [--team CODE]... [--output FILE] [--pdf FILE] [--xlsx FILE]\n"
        "Runs report VEN111 with the screen's filters and writes it as CSV (standard output unless --output),\n"
        "and as PDF and/or spreadsheet.\n"
        "Exit status: 0 report written, 1 database or other error, 2 invalid option or filter, 3 no rows.\n");
}

BatchParse ParseBatchOptions(const QStringList &arguments)
{
    BatchParse r;
    BatchOptions &o = r.options;
    bool haveDatabase = false, haveUser = false, haveCompany = false;
    auto fail = [&](const QString &message) {
        if (r.error.isEmpty()) r.error = message;
    };
    for (int i = 0; i < arguments.size(); ++i) {
        QString name = arguments.at(i);
        QString value;
        bool inlineValue = false;
        if (name == QLatin1String("--help") || name == QLatin1String("-h")) {
            o.help = true;
            continue;
        }
        if (!name.startsWith(QLatin1String("--"))) {
            fail(QStringLiteral("unexpected argument: %1").arg(name));
            continue;
        }
        const int eq = name.indexOf(QLatin1Char('='));
        if (eq > 0) {
            value = name.mid(eq + 1);
            name = name.left(eq);
            inlineValue = true;
        }
        static const QStringList known{QStringLiteral("--database"), QStringLiteral("--user"), QStringLiteral("--company"),
                                       QStringLiteral("--agent"),    QStringLiteral("--team"), QStringLiteral("--from"),
                                       QStringLiteral("--to"),       QStringLiteral("--output"), QStringLiteral("--pdf"),
                                       QStringLiteral("--xlsx")};
        if (!known.contains(name)) {
            fail(QStringLiteral("unknown option: %1").arg(name));
            continue;
        }
        if (!inlineValue) {
            if (i + 1 >= arguments.size()) {
                fail(QStringLiteral("option %1 needs a value").arg(name));
                continue;
            }
            value = arguments.at(++i);
        }
        if (name == QLatin1String("--database")) {
            o.database = value;
            haveDatabase = !value.isEmpty();
        } else if (name == QLatin1String("--user")) {
            o.user = value.trimmed().toUpper();
            haveUser = !o.user.isEmpty();
        } else if (name == QLatin1String("--company")) {
            haveCompany = parseCode(value, o.company);
            if (!haveCompany) fail(QStringLiteral("invalid company code: %1").arg(value));
        } else if (name == QLatin1String("--agent")) {
            if (!parseCode(value, o.agent)) fail(QStringLiteral("invalid agent code: %1").arg(value));
        } else if (name == QLatin1String("--team")) {
            // A value with line breaks is several memo lines.
            QString lines = value;
            lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
            o.teams << lines.split(QLatin1Char('\n'));
        } else if (name == QLatin1String("--from") || name == QLatin1String("--to")) {
            QDate &d = name == QLatin1String("--from") ? o.from : o.to;
            if (!parseDate(value, d)) fail(QStringLiteral("invalid date for %1: %2").arg(name, value));
        } else if (name == QLatin1String("--output")) {
            o.output = value;
        } else if (name == QLatin1String("--pdf")) {
            o.pdf = value;
        } else if (name == QLatin1String("--xlsx")) {
            o.xlsx = value;
        }
    }
    if (o.help) return r;
    if (!haveDatabase) fail(QStringLiteral("--database is required"));
    if (!haveUser) fail(QStringLiteral("--user is required"));
    if (!haveCompany) fail(QStringLiteral("--company is required"));
    return r;
}
