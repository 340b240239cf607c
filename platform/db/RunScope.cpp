#include "RunScope.h"

#include "Dialect.h"

#include <QFileInfo>
#include <QSet>
#include <QSqlDatabase>

#include <algorithm>
#include <dlfcn.h>
#include <exception>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Bound values equal only with the same type: 1, 1.0 and '1' are bound differently.
bool sameValues(const QVariantList &a, const QVariantList &b)
{
    if (a.size() != b.size()) return false;
    for (int i = 0; i < a.size(); ++i)
        if (a.at(i).typeId() != b.at(i).typeId() || a.at(i).isNull() != b.at(i).isNull() || a.at(i) != b.at(i))
            return false;
    return true;
}

QVariantList boundValues(TQuery &member, const QStringList &names, const SqlDialect &dialect)
{
    QVariantList values;
    for (const QString &name : names) {
        const TParam *p = member.Params().FindParam(name);
        if (!p) throw EDatabaseError(QStringLiteral("Parameter '%1' not found").arg(name));
        values << dialect.Value(*p);
    }
    return values;
}

void anchor() {}

// The kept tables' names on a connection the host may share with other modules built on this
// layer, each with its own copy of it: the name of the file this copy was loaded from sets them
// apart, and a sweep touches only its own.
const QString &tablePrefix()
{
    static const QString prefix = [] {
        Dl_info info{};
        QString file;
        if (dladdr(reinterpret_cast<void *>(&anchor), &info) && info.dli_fname)
            file = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).fileName();
        QString tag;
        for (const QChar c : file.toLower()) tag += (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || c.isDigit() ? c : QLatin1Char('_');
        return QStringLiteral("velmora_run_%1_").arg(tag.isEmpty() ? QStringLiteral("module") : tag);
    }();
    return prefix;
}

// The tables of this copy's runs still open, as connection and name.
QSet<QString> &liveTables()
{
    static QSet<QString> live;
    return live;
}

QString liveKey(const QString &connection, const QString &table) { return connection + QLatin1Char('\n') + table; }

void sweep(QSqlDatabase &conn, const SqlDialect &dialect)
{
    const QString &prefix = tablePrefix();
    for (const QString &table : dialect.SessionTables(conn)) {
        if (!table.startsWith(prefix) || liveTables().contains(liveKey(conn.connectionName(), table))) continue;
        bool number = false;
        table.mid(prefix.size()).toULongLong(&number);
        if (!number) continue;
        try {
            dialect.Drop(conn, table);
            qCDebug(lcSql).noquote() << "-- dropped" << table << "left by an earlier run";
        } catch (const EDatabaseError &) {
            // another statement is reading: the next sweep drops it
        }
    }
}

} // namespace

TRunScope::TRunScope(const QStringList &shared, std::initializer_list<TRunMember> members)
    : m_shared(shared), m_sharedBinds(OracleTranslator::ParamNames(shared.join(kCrLf)))
{
    for (const TRunMember &m : members) {
        if (!m.query || !m.compose) throw EDatabaseError(QStringLiteral("A run's member needs a statement and its composition"));
        if (m.query->UniDirectional()) throw EDatabaseError(QStringLiteral("A run's shared rows cannot be read forward only"));
        if (m.query->Run()) throw EDatabaseError(QStringLiteral("The statement already belongs to a run"));
        if (m.query->Text() != m.compose(shared).join(kCrLf))
            throw EDatabaseError(QStringLiteral("The statement is not composed around the run's shared select"));
    }
    for (const TRunMember &m : members) {
        m.query->SetRun(this);
        m_members.push_back({m.query, m.compose});
    }
}

TRunScope::~TRunScope()
{
    release(false);
}

void TRunScope::End()
{
    release(true);
}

void TRunScope::SweepLeftovers(TDatabase &db)
{
    if (!db.Connected()) return;
    QSqlDatabase conn = db.Connection();
    const SqlDialect &dialect = SqlDialect::For(conn);
    if (dialect.KeepsResults()) sweep(conn, dialect);
}

void TRunScope::release(bool readRest)
{
    std::vector<Member> members;
    members.swap(m_members);
    for (const Member &m : members)
        if (m.query) m.query->SetRun(nullptr);
    // No member's cursor may outlive the table it reads: what is not read to its end is closed.
    std::exception_ptr error;
    for (const Member &m : members) {
        TQuery *q = m.query;
        if (!q || !q->Active() || q->AllFetched()) continue;
        if (readRest && !error) {
            try {
                q->RecordCount();
                continue;
            } catch (...) {
                error = std::current_exception();
            }
        }
        q->Close();
    }
    std::vector<Kept> kept;
    kept.swap(m_kept);
    std::vector<Decision> decisions;
    decisions.swap(m_decisions);
    QString failure;
    for (const Kept &k : kept) {
        liveTables().remove(liveKey(k.connection, k.table));
        QSqlDatabase conn = QSqlDatabase::database(k.connection, false);
        if (!conn.isOpen()) continue;   // the session's tables went with it
        const SqlDialect &dialect = SqlDialect::For(conn);
        try {
            dialect.Drop(conn, k.table);
        } catch (const EDatabaseError &) {
            // Another statement on the connection is reading: the rows go now, the empty table
            // at the next sweep.
            try {
                dialect.Clear(conn, k.table);
            } catch (const EDatabaseError &e) {
                failure = e.Message();
            }
        }
    }
    // What an earlier run could not drop goes now, where nothing else reads.
    for (const Decision &d : decisions) {
        QSqlDatabase conn = QSqlDatabase::database(d.connection, false);
        if (!conn.isOpen()) continue;
        try {
            sweep(conn, SqlDialect::For(conn));
        } catch (const EDatabaseError &) {
            // the next run or session hand-over tries again
        }
    }
    if (error) std::rethrow_exception(error);
    if (failure.isEmpty()) return;
    if (readRest) throw EDatabaseError(failure);
    qWarning("velmora: a run's kept rows were not dropped: %s", qPrintable(failure));
}

QString TRunScope::StatementFor(TQuery &member, QSqlDatabase &conn)
{
    const auto m = std::find_if(m_members.begin(), m_members.end(), [&](const Member &x) { return x.query == &member; });
    if (m == m_members.end()) return member.Text();
    const SqlDialect &dialect = SqlDialect::For(conn);
    if (!dialect.KeepsResults()) return member.Text();

    const QString connection = conn.connectionName();
    const std::vector<TranslatedStatement> st = dialect.Statements(m_shared.join(kCrLf));
    if (st.size() != 1) throw EDatabaseError(QStringLiteral("A run's shared select must be one statement"));
    auto decision = std::find_if(m_decisions.begin(), m_decisions.end(), [&](const Decision &d) { return d.connection == connection; });
    if (decision == m_decisions.end()) {
        sweep(conn, dialect);
        const SqlDialect::KeptShape shape = dialect.ShapeToKeep(conn, st.front());
        m_decisions.push_back({connection, shape.declined, shape.columns});
        decision = m_decisions.end() - 1;
    }
    if (!decision->declined.isEmpty()) {
        qCDebug(lcSql).noquote() << "-- the run's shared select is not kept (" + decision->declined + "): the statement runs as written";
        return member.Text();
    }

    const QVariantList key = boundValues(member, m_sharedBinds, dialect);
    auto kept = std::find_if(m_kept.begin(), m_kept.end(),
                             [&](const Kept &k) { return k.connection == connection && sameValues(k.values, key); });
    // A host's rollback may have taken the table: it is computed again.
    if (kept != m_kept.end() && !dialect.Exists(conn, kept->table)) {
        liveTables().remove(liveKey(connection, kept->table));
        m_kept.erase(kept);
        kept = m_kept.end();
    }
    if (kept == m_kept.end()) {
        QString table;
        // A name no table on the connection has, nor one that a rollback took from an open run.
        for (quint64 n = 1; table.isEmpty() || dialect.Exists(conn, table) || liveTables().contains(liveKey(connection, table)); ++n)
            table = tablePrefix() + QString::number(n);
        // Recorded once made: a table this scope did not make is never dropped by it.
        dialect.Keep(conn, table, {decision->columns, {}}, st.front(), boundValues(member, st.front().binds, dialect));
        m_kept.push_back({connection, key, table});
        liveTables().insert(liveKey(connection, table));
        kept = m_kept.end() - 1;
        qCDebug(lcSql).noquote() << "-- the run's shared select is kept in" << table;
    }
    return m->compose({QStringLiteral("select * from temp.\"%1\"").arg(kept->table)}).join(kCrLf);
}
