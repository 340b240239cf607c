// The ERP's routines and session behaviour on one SQLite connection.
#include "NordaErp.h"
#include "SqliteUtil.h"

#include <QCryptographicHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <atomic>
#include <cmath>
#include <cstring>

namespace NordaErp {

namespace {

// Shift in seconds that fnSysdate adds to whichever clock it reads. It is one value for the whole
// process, so every connection sees the same shift, and being atomic it can be changed while
// another thread runs queries.
std::atomic<qint64> g_clockOffset{0};
QDateTime g_fixedClock;   // set by tests from the user-interface thread only

// Package and session state that Oracle keeps per database session.
struct SessionState {
    QByteArray user;            // upper case, as Oracle reports it
    // Kept apart from the number so that company 0 differs from "not set": fnGetEmpresa returns
    // NULL until a non-NULL value has been stored.
    bool hasEmpresa = false;
    double empresa = 0;
    bool roleEnabled = false;
    bool nlsSet = false;
};

// PrepareConnection registers its functions with one shared SessionState pointer as user data,
// which is how a setter called in one statement affects a getter in a later one.
SessionState *state(sqlite3_context *ctx) { return static_cast<SessionState *>(sqlite3_user_data(ctx)); }

QString argText(sqlite3_value *v)
{
    // For SQL NULL the text pointer is null and the result is an empty QString, so callers that
    // must tell NULL from empty text check the value type first.
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(v)));
}

void resultText(sqlite3_context *ctx, const QString &s)
{
    const QByteArray u = s.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes at once, which is needed because u is destroyed
    // when this function returns.
    sqlite3_result_text(ctx, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}

void oraError(sqlite3_context *ctx, const char *msg) { sqlite3_result_error(ctx, msg, -1); }

// Looks at the storage class, not the content: the text '12' is not numeric here and has to go
// through textToNumber.
bool isNumeric(sqlite3_value *v)
{
    const int t = sqlite3_value_type(v);
    return t == SQLITE_INTEGER || t == SQLITE_FLOAT;
}

// Oracle's implicit conversion of text to number: digits with an optional "." and sign.
bool textToNumber(const QString &text, double *out)
{
    // Accepts "12", "12.", ".5" and "-1.5e3"; refuses empty text, "1,5" and anything with trailing
    // letters. The decimal point is fixed, whatever the system locale.
    static const QRegularExpression re(QStringLiteral("^\\s*[-+]?(\\d+\\.?\\d*|\\.\\d+)([eE][-+]?\\d+)?\\s*$"));
    // On failure *out is left untouched, so callers must test the result before using the number.
    if (!re.match(text).hasMatch()) return false;
    *out = text.trimmed().toDouble();
    return true;
}

void fnSysdate(sqlite3_context *ctx, int, sqlite3_value **)
{
    // The offset applies to a fixed clock too: fixed at 10:00:00 with an offset of 60, the answer
    // is 10:01:00.
    const QDateTime now = (g_fixedClock.isValid() ? g_fixedClock : QDateTime::currentDateTime()).addSecs(g_clockOffset.load());
    // This fixed-width form sorts in time order as plain text, and formatDate reads back the same
    // 19 characters.
    resultText(ctx, now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

void fnUser(sqlite3_context *ctx, int, sqlite3_value **)
{
    const QByteArray &u = state(ctx)->user;
    sqlite3_result_text(ctx, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}

// A number as Oracle writes it into text: no ".0" on whole values, no "0" before the point.
QByteArray numberText(double d)
{
    // Whole values below 1e15 go through an integer, so 12.0 gives "12". The range test comes
    // before the cast, which would be undefined for a double outside qint64.
    if (d == std::floor(d) && std::fabs(d) < 1e15) return QByteArray::number(qint64(d));
    QByteArray s = QByteArray::number(d, 'g', 15);
    // 0.5 becomes ".5" and -0.25 becomes "-.25"; for the negative case only the character after
    // the sign is removed.
    if (s.startsWith("0.")) s.remove(0, 1);
    else if (s.startsWith("-0.")) s.remove(1, 1);
    return s;
}

void fnConcat(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    QByteArray out;
    for (int i = 0; i < argc; ++i) {
        const int type = sqlite3_value_type(argv[i]);
        // Reals need numberText because SQLite itself would write 2.0 as "2.0". NULL adds nothing,
        // so ora_concat('A', NULL, 2.0) gives "A2".
        if (type == SQLITE_FLOAT) out += numberText(sqlite3_value_double(argv[i]));
        else if (type != SQLITE_NULL) out += reinterpret_cast<const char *>(sqlite3_value_text(argv[i]));
    }
    if (out.isEmpty()) sqlite3_result_null(ctx);   // Oracle: the empty text is NULL
    else sqlite3_result_text(ctx, out.constData(), int(out.size()), SQLITE_TRANSIENT);
}

// The right operand of "/": real, so that the division is never an integer one, and never
// zero, as Oracle refuses it.
void fnDivisor(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const int type = sqlite3_value_type(argv[0]);
    // NULL leaves before the zero test, so dividing by NULL yields NULL instead of an error.
    if (type == SQLITE_NULL) return sqlite3_result_null(ctx);
    double d = 0;
    // Text is converted too: 7 / ora_divisor('2') is 3.5, while text that is no number raises
    // ORA-01722.
    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) d = sqlite3_value_double(argv[0]);
    else if (!textToNumber(argText(argv[0]), &d)) return oraError(ctx, "ORA-01722: invalid number");
    if (d == 0) return oraError(ctx, "ORA-01476: divisor is equal to zero");
    sqlite3_result_double(ctx, d);
}

// Text results as Oracle gives them: the empty text is NULL.
void resultOraText(sqlite3_context *ctx, const QString &s)
{
    if (s.isEmpty()) return sqlite3_result_null(ctx);
    resultText(ctx, s);
}

// SUBSTR counts characters from 1; position 0 is 1, a negative one counts from the end.
void fnSubstr(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    const QString text = argText(argv[0]);
    qint64 from = sqlite3_value_int64(argv[1]);
    if (from == 0) from = 1;
    // With 'ABCDE' and -2, from becomes -2 + 6 = 4 and the result starts at 'D'. With -6 it
    // becomes 0, which the next test turns into NULL.
    if (from < 0) from += text.size() + 1;
    if (from < 1 || from > text.size()) return sqlite3_result_null(ctx);
    // Without a third argument the whole text length is asked for, and mid() clips it at the end.
    const qint64 length = argc > 2 ? sqlite3_value_int64(argv[2]) : text.size();
    if (length < 1) return sqlite3_result_null(ctx);
    // The length is capped before it is narrowed to int, so a huge 64-bit length cannot wrap.
    // substr('ABCDE', 2, 3) calls mid(1, 3) and gives 'BCD'.
    resultOraText(ctx, text.mid(int(from - 1), int(std::min<qint64>(length, text.size()))));
}

// TRIM(x) of blanks; LTRIM / RTRIM of blanks or of the characters given.
void fnTrim(sqlite3_context *ctx, int argc, sqlite3_value **argv, bool left, bool right)
{
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    const QString text = argText(argv[0]);
    // The second argument is a set of characters, not a prefix: ltrim('xyxA', 'xy') removes three
    // characters and gives 'A'.
    const QString set = argc > 1 ? argText(argv[1]) : QStringLiteral(" ");
    // The kept text is the half-open range from..to. If everything is trimmed the two meet, and
    // resultOraText turns the empty rest into NULL.
    int from = 0, to = int(text.size());
    while (left && from < to && set.contains(text.at(from))) ++from;
    while (right && to > from && set.contains(text.at(to - 1))) --to;
    resultOraText(ctx, text.mid(from, to - from));
}
// SQLite calls a function with a fixed signature, so these three wrappers supply the side flags.
void fnTrimBoth(sqlite3_context *ctx, int argc, sqlite3_value **argv) { fnTrim(ctx, argc, argv, true, true); }
void fnLtrim(sqlite3_context *ctx, int argc, sqlite3_value **argv) { fnTrim(ctx, argc, argv, true, false); }
void fnRtrim(sqlite3_context *ctx, int argc, sqlite3_value **argv) { fnTrim(ctx, argc, argv, false, true); }

void fnNvl(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // The chosen value is passed on as it is, so its storage class (integer, real or text)
    // survives.
    sqlite3_result_value(ctx, sqlite3_value_type(argv[0]) == SQLITE_NULL ? argv[1] : argv[0]);
}

// DECODE compares like "=", except that NULL matches NULL.
bool decodeEqual(sqlite3_value *a, sqlite3_value *b)
{
    const bool an = sqlite3_value_type(a) == SQLITE_NULL, bn = sqlite3_value_type(b) == SQLITE_NULL;
    if (an || bn) return an && bn;
    // One numeric side is enough to compare as numbers, so 1 matches '1.0'. Text that is no number
    // simply does not match; no error is raised.
    if (isNumeric(a) || isNumeric(b)) {
        double x = 0, y = 0;
        const bool okx = isNumeric(a) ? (x = sqlite3_value_double(a), true) : textToNumber(argText(a), &x);
        const bool oky = isNumeric(b) ? (y = sqlite3_value_double(b), true) : textToNumber(argText(b), &y);
        return okx && oky && x == y;
    }
    // Two texts compare byte for byte, so case and trailing blanks count. The lengths are compared
    // first, which keeps memcmp inside both buffers.
    const int n = sqlite3_value_bytes(a);
    const void *x = sqlite3_value_text(a);
    return n == sqlite3_value_bytes(b) && std::memcmp(x, sqlite3_value_text(b), size_t(n)) == 0;
}

void fnDecode(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    // The function is registered for any number of arguments, so the minimum has to be enforced
    // here.
    if (argc < 3) return oraError(ctx, "ORA-00938: not enough arguments for function");
    int i = 1;
    // Arguments after the first are search/result pairs, and the first match wins. With decode(x,
    // 1, 'A', 'B') the loop ends at i = 3, leaving 'B' as the default; with five arguments it ends
    // at i = 5 and there is none.
    for (; i + 1 < argc; i += 2)
        if (decodeEqual(argv[0], argv[i])) return sqlite3_result_value(ctx, argv[i + 1]);
    if (i < argc) return sqlite3_result_value(ctx, argv[i]);   // default
    sqlite3_result_null(ctx);
}

void fnToNumber(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    if (isNumeric(argv[0])) return sqlite3_result_value(ctx, argv[0]);
    double d = 0;
    if (!textToNumber(argText(argv[0]), &d)) return oraError(ctx, "ORA-01722: invalid number");
    // Whole results become integers, so '12.0' gives 12 and '1.5' stays real. The limit lies just
    // below 2^53, up to which a double holds every whole number exactly.
    if (d == std::floor(d) && std::fabs(d) < 9e15) sqlite3_result_int64(ctx, qint64(d));
    else sqlite3_result_double(ctx, d);
}

// Number formats of the kinds the module uses: digits "0"/"9", optional "." or "D" and
// decimals, optional "FM" (no padding). Without FM a leading position is kept for the sign.
QString formatNumber(double value, QString fmt)
{
    bool fm = false;
    if (fmt.startsWith(QLatin1String("FM"), Qt::CaseInsensitive)) { fm = true; fmt = fmt.mid(2); }
    int dot = fmt.indexOf(QLatin1Char('.'));
    if (dot < 0) dot = fmt.indexOf(QLatin1Char('D'), 0, Qt::CaseInsensitive);
    const QString intPart = dot < 0 ? fmt : fmt.left(dot);
    const int decimals = dot < 0 ? 0 : int(fmt.size()) - dot - 1;
    const int zeroAt = intPart.indexOf(QLatin1Char('0'));
    // The first "0" fixes the least number of whole digits: "0000" asks for four and "990" for
    // one.
    const int minDigits = zeroAt < 0 ? 1 : int(intPart.size()) - zeroAt;

    // Only the magnitude is formatted here. Rounding to the wanted decimals happens in
    // QString::number, and the sign is put in front at the end.
    const double rounded = std::fabs(value);
    QString digits = QString::number(rounded, 'f', decimals);
    QString whole = decimals ? digits.section(QLatin1Char('.'), 0, 0) : digits;
    const QString frac = decimals ? digits.section(QLatin1Char('.'), 1) : QString();
    if (whole == QLatin1String("0") && zeroAt < 0 && decimals) whole.clear();
    while (whole.size() < minDigits) whole.prepend(QLatin1Char('0'));
    // A number too wide for the picture is replaced by marks instead of being cut: 1234 with "999"
    // gives "####", one mark per format character and one for the sign.
    if (whole.size() > intPart.size()) return QString(int(fmt.size()) + 1, QLatin1Char('#'));
    QString body = whole + (decimals ? QLatin1Char('.') + frac : QString());
    const QString sign = value < 0 ? QStringLiteral("-") : (fm ? QString() : QStringLiteral(" "));
    body = sign + body;
    // The width is the format plus the sign position: 5 with "999" gives three blanks and "5", and
    // 7 with "000" gives " 007".
    if (!fm) body = body.rightJustified(int(fmt.size()) + 1, QLatin1Char(' '));
    return body;
}

QString formatDate(const QString &iso, const QString &fmt)
{
    // Text shorter than 19 characters is read as a date alone, at midnight.
    const QDateTime dt = iso.size() >= 19
        ? QDateTime::fromString(iso.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"))
        : QDateTime(QDate::fromString(iso.left(10), Qt::ISODate), QTime(0, 0));
    if (!dt.isValid()) return QString();
    // Upper-casing first makes the replacements case-blind. Minutes must become "mm" because Qt
    // reads "MM" as the month: "DD/MM/YYYY HH24:MI" turns into "dd/MM/yyyy HH:mm".
    QString q = fmt.toUpper();
    q.replace(QLatin1String("HH24"), QLatin1String("HH")).replace(QLatin1String("MI"), QLatin1String("mm"))
        .replace(QLatin1String("SS"), QLatin1String("ss")).replace(QLatin1String("DD"), QLatin1String("dd"))
        .replace(QLatin1String("YYYY"), QLatin1String("yyyy"));
    return dt.toString(q);
}

void fnToChar(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    const QString fmt = argc > 1 ? argText(argv[1]) : QString();
    if (isNumeric(argv[0])) {
        const double v = sqlite3_value_double(argv[0]);
        if (fmt.isEmpty()) return resultText(ctx, QString::number(v, 'g', 15));
        return resultText(ctx, formatNumber(v, fmt));
    }
    const QString text = argText(argv[0]);
    // Dates are held as text, so their shape decides: any text starting like 2024-03-05 is
    // formatted as a date, and this has to be tested before the text is tried as a number.
    static const QRegularExpression iso(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}"));
    if (iso.match(text).hasMatch())
        return resultText(ctx, formatDate(text, fmt.isEmpty() ? QStringLiteral("DD/MM/YYYY") : fmt));
    if (fmt.isEmpty()) return resultText(ctx, text);
    double d = 0;
    // Other text with a format must be a number: to_char('5', '000') gives " 005".
    if (!textToNumber(text, &d)) return oraError(ctx, "ORA-01722: invalid number");
    resultText(ctx, formatNumber(d, fmt));
}

// Session-format conversions used by the scratch-list triggers: what a client binds as text
// ("dd/mm/yyyy[ hh:mm:ss]", numbers with "," or ".") becomes the stored form.
void fnNlsDate(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // Numbers and NULL pass through unchanged; only text needs converting.
    if (sqlite3_value_type(argv[0]) != SQLITE_TEXT) return sqlite3_result_value(ctx, argv[0]);
    const QString s = argText(argv[0]).trimmed();
    static const QRegularExpression re(QStringLiteral("^(\\d{2})/(\\d{2})/(\\d{4})(?: (\\d{2}):(\\d{2})(?::(\\d{2}))?)?$"));
    const auto m = re.match(s);
    if (!m.hasMatch()) {
        // Text that already starts with a valid ISO date is kept as it is, so converting a stored
        // value again does no harm.
        if (QDate::fromString(s.left(10), Qt::ISODate).isValid()) return sqlite3_result_value(ctx, argv[0]);
        return oraError(ctx, "ORA-01858: a non-numeric character was found where a numeric was expected");
    }
    const QDate d(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    // The pattern checks only the shape; a date such as 31/02/2024 is caught here.
    if (!d.isValid()) return oraError(ctx, "ORA-01847: day of month must be between 1 and last day of month");
    QString out = d.toString(Qt::ISODate);
    // Missing seconds are filled in: "05/03/2024 14:30" becomes "2024-03-05 14:30:00".
    if (!m.captured(4).isEmpty())
        out += QStringLiteral(" %1:%2:%3").arg(m.captured(4), m.captured(5), m.captured(6).isEmpty() ? QStringLiteral("00") : m.captured(6));
    resultText(ctx, out);
}

void fnNlsNumber(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) != SQLITE_TEXT) return sqlite3_result_value(ctx, argv[0]);
    QString s = argText(argv[0]).trimmed();
    // A comma marks the decimals, and dots then count as grouping: "1.234,56" becomes 1234.56.
    // Without a comma the dot stays decimal, so "1.234" is 1.234.
    if (s.contains(QLatin1Char(','))) s = s.remove(QLatin1Char('.')).replace(QLatin1Char(','), QLatin1Char('.'));
    double d = 0;
    if (!textToNumber(s, &d)) return oraError(ctx, "ORA-01722: invalid number");
    sqlite3_result_double(ctx, d);
}

void fnGetEmpresa(sqlite3_context *ctx, int, sqlite3_value **)
{
    SessionState *s = state(ctx);
    if (!s->hasEmpresa) return sqlite3_result_null(ctx);
    sqlite3_result_double(ctx, s->empresa);
}

void fnSetEmpresa(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    SessionState *s = state(ctx);
    // Passing NULL clears the company again, after which fnGetEmpresa returns NULL.
    s->hasEmpresa = sqlite3_value_type(argv[0]) != SQLITE_NULL;
    s->empresa = sqlite3_value_double(argv[0]);
    sqlite3_result_null(ctx);
}

void fnSetNls(sqlite3_context *ctx, int, sqlite3_value **)
{
    state(ctx)->nlsSet = true;
    sqlite3_result_null(ctx);
}

void fnSetRole(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    sqlite3 *db = sqlite3_context_db_handle(ctx);
    const QString role = argText(argv[0]).toUpper();
    const QByteArray password = argText(argv[1]).toUtf8();
    // Statement reports failures by throwing, and a C++ exception must not travel through SQLite's
    // C code, so it is turned into an SQL error here.
    try {
        Sqlite::Statement q(db, "SELECT salt, password_hash FROM norda__role WHERE role_name = ?");
        q.bind(1, role);
        if (!q.step()) return oraError(ctx, "ORA-01919: role does not exist");
        // Both columns are copied out before the reset, which ends the row they are read from.
        const QByteArray salt = q.columnText(0).toLatin1(), hash = q.columnText(1).toLatin1();
        q.reset();
        // The digest covers the salt's characters followed by the UTF-8 password. toHex writes
        // lower case, so the stored hash must be lower case to match.
        const QByteArray given = QCryptographicHash::hash(salt + password, QCryptographicHash::Sha256).toHex();
        if (given != hash) return oraError(ctx, "ORA-01979: missing or invalid password for role");
    } catch (const std::exception &e) {
        return sqlite3_result_error(ctx, e.what(), -1);
    }
    state(ctx)->roleEnabled = true;
    sqlite3_result_null(ctx);
}

void fnPermissaoEmpresa(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    try {
        Sqlite::Statement q(sqlite3_context_db_handle(ctx),
                            "SELECT 1 FROM norda__usuario_empresa WHERE username = ? AND codigo_empresa = ?");
        // The session user is stored in upper case, so the username column has to match that form.
        q.bind(1, QString::fromUtf8(state(ctx)->user)).bind(2, sqlite3_value_int64(argv[0]));
        const bool allowed = q.step();
        q.reset();
        sqlite3_result_int(ctx, allowed ? 1 : 0);
    } catch (const std::exception &e) {
        sqlite3_result_error(ctx, e.what(), -1);
    }
}

void fnMensagemErro(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const QString error = argText(argv[0]);
    try {
        // Rules are tried in order of prioridade and the first hit ends the search.
        Sqlite::Statement q(sqlite3_context_db_handle(ctx), "SELECT padrao, mensagem FROM norda__erro_regra ORDER BY prioridade");
        while (q.step()) {
            const QString pattern = q.columnText(0);
            // An empty pattern matches every error, so such a rule is a catch-all and rules
            // ordered after it are not reached.
            if (pattern.isEmpty() || error.contains(pattern, Qt::CaseInsensitive)) {
                QString message = q.columnText(1);
                // Only the first line of the error goes into the message: "ORA-20001: x" followed
                // by further lines inserts just "ORA-20001: x".
                message.replace(QLatin1String("{erro}"), error.section(QLatin1Char('\n'), 0, 0).trimmed());
                q.reset();
                return resultText(ctx, message);
            }
        }
        // With no matching rule the caller gets the error text back unchanged.
        resultText(ctx, error);
    } catch (const std::exception &e) {
        sqlite3_result_error(ctx, e.what(), -1);
    }
}

// Runs on the calling statement's own connection, and so inside its transaction. SQLite allocates
// the error text, which is freed once sqlite3_result_error has copied it.
void runInContext(sqlite3_context *ctx, const char *sql)
{
    char *err = nullptr;
    if (sqlite3_exec(sqlite3_context_db_handle(ctx), sql, nullptr, nullptr, &err) != SQLITE_OK) {
        sqlite3_result_error(ctx, err ? err : "error", -1);
        sqlite3_free(err);
        return;
    }
    sqlite3_result_null(ctx);
}

void fnGravaInconsistencia(sqlite3_context *ctx, int, sqlite3_value **)
{
    // Copies the pending rows and leaves them in place; fnZeraInconsistencia empties the table.
    // Called in the opposite order, there would be nothing left to copy.
    runInContext(ctx, "INSERT INTO norda_fis__inconsistencia_contabilizacao "
                      "SELECT codigo_empresa, data, chave, especie, documento, descricao_erro FROM norda_fis__contabilizacao_pendente");
}

void fnZeraInconsistencia(sqlite3_context *ctx, int, sqlite3_value **)
{
    runInContext(ctx, "DELETE FROM norda_fis__contabilizacao_pendente");
}

// REAL affinity already converts text such as "12.5", so numero stays text only in forms like
// "12,5", which the trigger then rewrites. Its UPDATE does not fire it again, because it reacts to
// INSERT only.
const char *kSessionTables = R"SQL(
CREATE TEMP TABLE IF NOT EXISTS norda__norda_session (name TEXT, c_value TEXT, n_value REAL, d_value DATE);
CREATE TEMP TABLE IF NOT EXISTS norda__clausula_in (chave INTEGER NOT NULL, numero REAL, data DATE, caracter TEXT);
CREATE INDEX IF NOT EXISTS temp.ix_clausula_in_chave ON norda__clausula_in (chave);
CREATE TEMP TRIGGER IF NOT EXISTS tg_clausula_in_nls AFTER INSERT ON norda__clausula_in
WHEN typeof(new.numero) = 'text' OR typeof(new.data) = 'text'
BEGIN
  UPDATE norda__clausula_in SET numero = ora_nls_number(numero), data = ora_nls_date(data) WHERE rowid = new.rowid;
END;
)SQL";

void destroyState(void *p) { delete static_cast<SessionState *>(p); }

} // namespace

void WriteSessionRows(QSqlDatabase &db, const QList<QPair<QString, QString>> &rows)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO norda__norda_session (name, c_value, n_value) VALUES (?, ?, ?)"));
    // n_value numbers the rows from 1, so the order of the list can be recovered from the table.
    int order = 0;
    for (const auto &[name, value] : rows) {
        q.addBindValue(QStringLiteral("*BDE*") + name);
        q.addBindValue(value);
        q.addBindValue(++order);
        // The first failing row stops the loop, and nothing here undoes the rows already inserted.
        // An error from prepare shows up here as well.
        if (!q.exec()) throw std::runtime_error(q.lastError().text().toStdString());
    }
}

void SetServerClockOffsetSeconds(qint64 seconds) { g_clockOffset.store(seconds); }
qint64 ServerClockOffsetSeconds() { return g_clockOffset.load(); }
// An invalid QDateTime switches back to the system clock.
void SetServerClockFixed(const QDateTime &at) { g_fixedClock = at; }

void PrepareConnection(QSqlDatabase &db, const QString &user)
{
    sqlite3 *h = Sqlite::handle(db);
    // "X" is always an identifier, as in Oracle.
    sqlite3_db_config(h, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(h, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    // Changing temp_store drops existing temporary tables, so this must run before kSessionTables.
    // The foreign_keys setting has no effect inside an open transaction. The negative cache size
    // is in KiB, here 64 MiB.
    Sqlite::exec(h, "PRAGMA case_sensitive_like = ON; PRAGMA foreign_keys = ON;"
                    "PRAGMA cache_size = -65536; PRAGMA mmap_size = 268435456; PRAGMA temp_store = MEMORY;");

    auto *s = new SessionState;
    s->user = user.trimmed().toUpper().toUtf8();
    // Deterministic functions depend on their arguments alone, so SQLite may compute a constant
    // call once. Anything that reads the clock, the session or a table must use vol.
    const int det = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    const int vol = SQLITE_UTF8;
    struct Fn { const char *name; int argc; int flags; void (*fn)(sqlite3_context *, int, sqlite3_value **); };
    // An entry with the name and argument count of a built-in, such as substr or trim, replaces it
    // on this connection. Each argument count needs its own entry; -1 accepts any number.
    const Fn fns[] = {
        {"ora_sysdate", 0, vol, fnSysdate},
        {"ora_user", 0, vol, fnUser},
        {"ora_concat", -1, det, fnConcat},
        {"ora_divisor", 1, det, fnDivisor},
        {"substr", 2, det, fnSubstr},
        {"substr", 3, det, fnSubstr},
        {"trim", 1, det, fnTrimBoth},
        {"ltrim", 1, det, fnLtrim},
        {"ltrim", 2, det, fnLtrim},
        {"rtrim", 1, det, fnRtrim},
        {"rtrim", 2, det, fnRtrim},
        {"nvl", 2, det, fnNvl},
        {"decode", -1, det, fnDecode},
        {"to_number", 1, det, fnToNumber},
        {"to_char", 1, det, fnToChar},
        {"to_char", 2, det, fnToChar},
        {"ora_nls_date", 1, det, fnNlsDate},
        {"ora_nls_number", 1, det, fnNlsNumber},
        {"norda__pkg_norda__get_empresa", 0, vol, fnGetEmpresa},
        {"norda__pkg_norda__set_empresa", 1, vol, fnSetEmpresa},
        {"norda__set_nls_parameters", 0, vol, fnSetNls},
        {"norda__set_role", 2, vol, fnSetRole},
        {"norda__permissao_empresa", 1, vol, fnPermissaoEmpresa},
        {"norda__pkg_erro__mensagem_erro", 1, vol, fnMensagemErro},
        {"norda_fis__pkg_inconsistencia_contabil__grava_inconsistencia", 0, vol, fnGravaInconsistencia},
        {"norda_fis__pkg_inconsistencia_contabil__zera_inconsistencia", 0, vol, fnZeraInconsistencia},
    };
    bool first = true;
    for (const Fn &f : fns) {
        // The first registration owns the state and frees it when the connection closes.
        const int rc = sqlite3_create_function_v2(h, f.name, f.argc, f.flags, s, f.fn, nullptr, nullptr,
                                                  first ? destroyState : nullptr);
        if (rc != SQLITE_OK) {
            if (first) delete s;
            throw std::runtime_error(sqlite3_errmsg(h));
        }
        first = false;
    }
    RegisterExactSum(h);
    // Comes last because the trigger created here calls ora_nls_number and ora_nls_date,
    // registered above.
    Sqlite::exec(h, kSessionTables);
}

}
