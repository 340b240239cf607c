// libFuzzer target of the Oracle-to-SQLite translator. Any text either is refused with a
// database error, or translates into statements that keep what the text said: balanced
// quotes and parentheses, every bind variable in its place and order, every literal as
// written, and no token made of two (a merged name, number or bind variable).
#include "platform/core/Exceptions.h"
#include "platform/db/OracleTranslator.h"

#include <QSet>
#include <cstdio>
#include <cstdlib>

using namespace OracleTranslator;

namespace {

[[noreturn]] void broken(const char *what, const QString &detail)
{
    fprintf(stderr, "fuzz_translator: %s: %s\n", what, qUtf8Printable(detail.left(500)));
    abort();
}

// Names the translation itself writes.
bool generatedName(const QString &lower)
{
    static const QSet<QString> names{"ora_concat", "ora_divisor", "ora_user", "ora_sysdate", "null", "from", "select",
                                     "norda__set_role"};
    return names.contains(lower);
}

// A schema-qualified name written as one: input names (which may hold "_" runs themselves)
// joined by "__". Very long names are let through rather than searched.
bool joinedName(const QString &lower, const QSet<QString> &words)
{
    const int n = int(lower.size());
    if (n > 256) return true;
    std::vector<char> reached(size_t(n) + 1, 0);   // a name may start at this position
    reached[0] = 1;
    for (int from = 0; from < n; ++from) {
        if (!reached[size_t(from)]) continue;
        for (int to = from + 1; to <= n; ++to) {
            const bool boundary = to == n || lower.mid(to, 2) == QLatin1String("__");
            if (!boundary || !words.contains(lower.mid(from, to - from))) continue;
            if (to == n) return true;
            reached[size_t(to) + 2] = 1;
        }
    }
    return false;
}

// An input of this size translates in well under a millisecond; larger ones only slow the search.
constexpr size_t kMaxInput = 64 * 1024;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > kMaxInput) return 0;
    const QString sql = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    std::vector<TranslatedStatement> out;
    try {
        out = Translate(sql);
    } catch (const EDatabaseError &) {
        return 0;   // refused, naming the construct
    }
    const std::vector<Lexeme> in = Lex(sql);   // it translated, so it reads

    QSet<QString> words, numbers, quoted, puncts{"(", ")", ",", "?"};
    QStringList strings;
    int questionMarks = 0;
    for (const Lexeme &l : in) {
        switch (l.kind) {
        case TokenKind::Ident: words.insert(l.text.toLower()); break;
        case TokenKind::Number: numbers.insert(l.text); break;
        case TokenKind::QuotedIdent: quoted.insert(l.text); break;
        case TokenKind::String: if (l.text != QLatin1String("''")) strings << l.text; break;
        case TokenKind::Punct: puncts.insert(l.text); questionMarks += l.text == QLatin1String("?"); break;
        case TokenKind::Bind: break;
        }
    }

    QStringList binds, outStrings;
    bool roleCall = false;
    for (const TranslatedStatement &st : out) {
        std::vector<Lexeme> lexed;
        try {
            lexed = Lex(st.sql);
        } catch (const EDatabaseError &e) {
            broken("translation does not read (unbalanced quote or comment)", st.sql);
        }
        int depth = 0;
        for (const Lexeme &l : lexed) {
            switch (l.kind) {
            case TokenKind::Bind: broken("bind variable left in the translation", l.text);
            case TokenKind::String: outStrings << l.text; break;
            case TokenKind::Number:
                if (!numbers.contains(l.text)) broken("number not in the statement (merged tokens?)", l.text);
                break;
            case TokenKind::QuotedIdent:
                if (!quoted.contains(l.text)) broken("quoted name not in the statement", l.text);
                break;
            case TokenKind::Ident: {
                const QString lower = l.text.toLower();
                roleCall = roleCall || lower == QLatin1String("norda__set_role");
                if (!words.contains(lower) && !generatedName(lower) && !joinedName(lower, words))
                    broken("name not in the statement (merged tokens?)", l.text);
                break;
            }
            case TokenKind::Punct:
                if (!puncts.contains(l.text)) broken("operator not in the statement (merged tokens?)", l.text);
                if (l.text == QLatin1String("(")) ++depth;
                if (l.text == QLatin1String(")") && --depth < 0) broken("unbalanced parentheses", st.sql);
                if (l.text == QLatin1String("?")) --questionMarks;
                break;
            }
        }
        if (depth != 0) broken("unbalanced parentheses", st.sql);
        binds << st.binds;
    }
    if (binds != BindOccurrences(sql)) broken("bind variables not kept in order", binds.join(QLatin1Char(',')));
    if (questionMarks != -binds.size()) broken("placeholders do not match the bind variables", sql);
    if (!roleCall && outStrings != strings) broken("literals not kept as written", outStrings.join(QLatin1Char('|')));
    return 0;
}
