// Another plug-in on the host's connection, with its own copy of the database layer: it opens a
// run over a select of its own and keeps it open until told, or runs one that fails.
#include "platform/db/Database.h"
#include "platform/db/HostHandle.h"
#include "platform/db/RunScope.h"

#include <cstring>
#include <memory>

namespace {

const QString kShared = QStringLiteral("select s.team, s.label from sales s");

QStringList over(const QString &head, const QStringList &shared)
{
    return QStringList{head + QStringLiteral(" from (")} + shared + QStringList{QStringLiteral(") z")};
}
QStringList counted(const QStringList &shared) { return over(QStringLiteral("select count(*) n"), shared); }
QStringList broken(const QStringList &shared) { return over(QStringLiteral("select z.no_such_column"), shared); }

std::unique_ptr<TDatabase> database;
std::unique_ptr<TQuery> rows, failing;
std::unique_ptr<TRunScope> run;

void reply(const QString &text, char *out, int size)
{
    const QByteArray utf8 = text.toUtf8();
    std::strncpy(out, utf8.constData(), size_t(size - 1));
    out[size - 1] = '\0';
}

} // namespace

// step 0: open the run and its first statement; 1: end it; 2: a run whose second statement
// fails; 3: sweep as its session hand-over would, and forget everything. Returns 0, or -1 with the error in `error`.
extern "C" __attribute__((visibility("default"))) int velmora_other_module(VelmoraHostHandle *handle, int step,
                                                                            char *error, int size)
{
    try {
        switch (step) {
        case 0:
        case 2:
            database = std::make_unique<TDatabase>();
            database->SetDatabaseName(QStringLiteral("Data_Base"));
            database->SetHandle(handle);
            rows = std::make_unique<TQuery>();
            rows->SetSQL(counted({kShared}));
            failing = std::make_unique<TQuery>();
            failing->SetSQL(broken({kShared}));
            run = std::make_unique<TRunScope>(QStringList{kShared}, std::initializer_list<TRunMember>{{rows.get(), counted}, {failing.get(), broken}});
            rows->Open();
            if (step == 2) {
                failing->Open();
                run->End();
            }
            return 0;
        case 1:
            run->End();
            return 0;
        default:
            run.reset();
            if (database) TRunScope::SweepLeftovers(*database);   // as its session hand-over does
            rows.reset();
            failing.reset();
            database.reset();
            return 0;
        }
    } catch (const Exception &e) {
        reply(e.Message(), error, size);
        run.reset();
        return -1;
    }
}
