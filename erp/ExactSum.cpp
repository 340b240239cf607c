// SUM as Oracle has it: NUMBER is an exact decimal, so a sum of money lands on the cent.
// SQLite's own sum adds binary doubles; this one replaces it on ERP connections.
#include "NordaErp.h"
#include "SqliteUtil.h"

#include "platform/core/Decimal.h"
#include "platform/core/Exceptions.h"

#include <sqlite3.h>

namespace NordaErp {
namespace {

struct Acc {
    TDecimal sum;
    long long whole = 0;
    long long count = 0;
    bool fractional = false;    // a real value was added: the result is a real
    bool wholeOverflow = false;
};

Acc *accumulator(sqlite3_context *ctx, bool create)
{
    // The context's memory is only 8-byte aligned: it holds a pointer, not the 16-byte decimal.
    auto **slot = static_cast<Acc **>(sqlite3_aggregate_context(ctx, create ? int(sizeof(Acc *)) : 0));
    if (!slot) return nullptr;
    if (!*slot && create) *slot = new Acc;
    return *slot;
}

void add(sqlite3_context *ctx, sqlite3_value *v, int sign)
{
    if (sqlite3_value_type(v) == SQLITE_NULL) return;
    Acc *a = accumulator(ctx, true);
    if (!a) {
        sqlite3_result_error_nomem(ctx);
        return;
    }
    try {
        switch (sqlite3_value_numeric_type(v)) {
        case SQLITE_INTEGER: {
            const long long x = sqlite3_value_int64(v);
            a->sum += sign > 0 ? TDecimal::FromInt(x) : -TDecimal::FromInt(x);
            long long r;
            if (sign > 0 ? __builtin_add_overflow(a->whole, x, &r) : __builtin_sub_overflow(a->whole, x, &r))
                a->wholeOverflow = true;
            else
                a->whole = r;
            break;
        }
        case SQLITE_FLOAT: {
            const TDecimal d = TDecimal::FromDouble(sqlite3_value_double(v));
            a->sum += sign > 0 ? d : -d;
            a->fractional = true;
            break;
        }
        default:
            sqlite3_result_error(ctx, "ORA-01722: invalid number", -1);
            return;
        }
    } catch (const Exception &e) {
        sqlite3_result_error(ctx, e.Message().toUtf8().constData(), -1);
        return;
    }
    a->count += sign;
}

void step(sqlite3_context *ctx, int, sqlite3_value **argv) { add(ctx, argv[0], +1); }
void inverse(sqlite3_context *ctx, int, sqlite3_value **argv) { add(ctx, argv[0], -1); }

void result(sqlite3_context *ctx, const Acc *a)
{
    if (!a || a->count <= 0)
        sqlite3_result_null(ctx);
    else if (!a->fractional && !a->wholeOverflow)
        sqlite3_result_int64(ctx, a->whole);
    else
        sqlite3_result_double(ctx, a->sum.ToDouble());
}

void value(sqlite3_context *ctx) { result(ctx, accumulator(ctx, false)); }

void final(sqlite3_context *ctx)
{
    Acc *a = accumulator(ctx, false);
    result(ctx, a);
    delete a;
}
}

void RegisterExactSum(sqlite3 *h)
{
    const int rc = sqlite3_create_window_function(h, "sum", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                                  step, final, value, inverse, nullptr);
    if (rc != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(h));
}
}
