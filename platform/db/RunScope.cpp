#include "RunScope.h"

#include "Dialect.h"

#include <QSqlDatabase>

#include <algorithm>
#include <atomic>
#include <exception>

namespace {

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

} // namespace

TRunScope::TRunScope(const QStringList &inner, std::initializer_list<TQuery *> members)
    : m_inner(inner.join(QStringLiteral("\r\n"))), m_innerBinds(OracleTranslator::ParamNames(m_inner))
{
    for (TQuery *q : members) {
        if (q->UniDirectional()) throw EDatabaseError(QStringLiteral("A run's shared rows cannot be read forward only"));
        if (q->m_scope) throw EDatabaseError(QStringLiteral("The statement already belongs to a run"));
    }
    for (TQuery *q : members) {
        q->m_scope = this;
        m_members.emplace_back(q);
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

void TRunScope::release(bool readRest)
{
    std::vector<QPointer<TQuery>> members;
    members.swap(m_members);
    for (const QPointer<TQuery> &q : members)
        if (q) q->m_scope = nullptr;
    // No member's cursor may outlive the table it reads: what is not read to its end is closed.
    std::exception_ptr error;
    for (const QPointer<TQuery> &q : members) {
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
    QString failure;
    for (const Kept &k : kept) {
        QSqlDatabase conn = QSqlDatabase::database(k.connection, false);
        if (!conn.isOpen()) continue;   // the session's tables went with it
        try {
            SqlDialect::For(conn).Drop(conn, k.table);
        } catch (const EDatabaseError &e) {
            failure = e.Message();
        }
    }
    if (error) std::rethrow_exception(error);
    if (failure.isEmpty()) return;
    if (readRest) throw EDatabaseError(failure);
    qWarning("velmora: a run's kept rows were not dropped: %s", qPrintable(failure));
}

QString TRunScope::textFor(TQuery &member, QSqlDatabase &conn, const SqlDialect &dialect)
{
    QString text = member.Text();
    if (!dialect.KeepsResults()) return text;
    if (!text.contains(m_inner)) throw EDatabaseError(QStringLiteral("The statement does not contain the run's shared select"));

    const QVariantList key = boundValues(member, m_innerBinds, dialect);
    const QString connection = conn.connectionName();
    auto kept = std::find_if(m_kept.begin(), m_kept.end(),
                             [&](const Kept &k) { return k.complete && k.connection == connection && sameValues(k.values, key); });
    if (kept == m_kept.end()) {
        static std::atomic<quint64> made{0};
        const std::vector<TranslatedStatement> st = dialect.Statements(m_inner);
        if (st.size() != 1) throw EDatabaseError(QStringLiteral("A run's shared select must be one statement"));
        // Recorded before it is made, so that a table left half made is dropped with the rest;
        // only a complete one is read.
        m_kept.push_back({connection, key, QStringLiteral("velmora_run_%1").arg(++made), false});
        dialect.Keep(conn, m_kept.back().table, st.front(), boundValues(member, st.front().binds, dialect));
        m_kept.back().complete = true;
        kept = m_kept.end() - 1;
    }
    return text.replace(m_inner, QStringLiteral("select * from ") + kept->table);
}
