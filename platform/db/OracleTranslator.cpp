/*
 * Turns one Oracle-dialect text into the SQL that SQLite is to run, with "?" for each bind and the
 * bind names listed in the same order. The text is cut into tokens; token passes then rename
 * schema-qualified names, bare functions and short DELETEs. After that translateExpressions builds
 * a tree of parenthesis and CASE levels, LevelTranslator rewrites "/" and "||" in each level as it
 * closes, and a Rope writes the result. A BEGIN ... END block is split at its semicolons and each
 * part takes the same path. Constructs that are recognised but cannot be rendered raise
 * EDatabaseError.
 */
#include "OracleTranslator.h"

#include "platform/core/Exceptions.h"

#include <QHash>
#include <QSet>

namespace {

// Blanks and comments are tokens too, so joining the tokens of a text gives back exactly that
// text.
enum class Tok { Space, Comment, String, QuotedIdent, Bind, Ident, Number, Punct };

struct Token {
    Tok kind;
    QString text;
    bool is(const char *word) const
    {
        // Only an unquoted word can match, so a column quoted as "FROM" is never taken for the
        // keyword.
        return kind == Tok::Ident && text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }
    bool punct(const char *p) const { return kind == Tok::Punct && text == QLatin1String(p); }
    bool trivia() const { return kind == Tok::Space || kind == Tok::Comment; }
};
using Tokens = std::vector<Token>;

// Deeper nesting than any statement of the ERP; SQLite itself stops at 1,000 levels.
constexpr int kMaxNesting = 10000;
// SQLite refuses calls with more arguments than this (its default limit is 127).
constexpr size_t kMaxConcatArgs = 100;

// Every refusal in this namespace is raised here as EDatabaseError, the type that ParamNames
// catches for text still being typed.
[[noreturn]] void fail(const QString &what)
{
    throw EDatabaseError(QStringLiteral("SQL translation: %1").arg(what));
}

// SQLite folds only ASCII in names; a full case mapping may change a name's length (İ → i̇).
QString asciiLower(QString s)
{
    for (QChar &c : s)
        if (c.unicode() < 0x80) c = c.toLower();
    return s;
}

bool identStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
bool identPart(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c == QLatin1Char('#');
}

// Cuts the text into tokens, left to right, with every character ending up in exactly one token.
// An unclosed comment, string or quoted name raises; a character that fits no other kind becomes
// Punct.
Tokens tokenize(const QString &s)
{
    Tokens out;
    const int n = s.size();
    int i = 0;
    // The token's text runs from `from` up to the current i, so i must already stand past the
    // token's end when push is called.
    auto push = [&](Tok k, int from) { out.push_back({k, s.mid(from, i - from)}); };
    while (i < n) {
        const int start = i;
        const QChar c = s.at(i);
        // At the end of the text this is a null character, which matches none of the two-character
        // tests below.
        const QChar next = i + 1 < n ? s.at(i + 1) : QChar();
        if (c.isSpace()) {
            while (i < n && s.at(i).isSpace()) ++i;
            push(Tok::Space, start);
        } else if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            while (i < n && s.at(i) != QLatin1Char('\n')) ++i;
            // The newline is left out and becomes part of the next Space token, so the comment
            // still ends when the tokens are written out again.
            push(Tok::Comment, start);
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            const int end = s.indexOf(QLatin1String("*/"), i + 2);
            if (end < 0) fail(QStringLiteral("unterminated comment"));
            i = end + 2;
            push(Tok::Comment, start);
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // Strings and quoted names share this loop, and the token keeps its quotes. 'it''s' is
            // one token, while '' alone closes at once and gives the two-character token that
            // translateExpressions looks for.
            ++i;
            for (;;) {
                if (i >= n) fail(c == QLatin1Char('\'') ? QStringLiteral("unterminated string literal")
                                                         : QStringLiteral("unterminated quoted identifier"));
                if (s.at(i) == c) {
                    if (i + 1 < n && s.at(i + 1) == c) { i += 2; continue; }   // doubled quote
                    ++i;
                    break;
                }
                ++i;
            }
            push(c == QLatin1Char('\'') ? Tok::String : Tok::QuotedIdent, start);
        } else if (c == QLatin1Char(':') && (identPart(next))) {
            // Digits count as name characters, so :1 is a bind as well as :id. A ":=" is not,
            // since "=" cannot be part of a name, and it falls through to the two-character
            // symbols.
            ++i;
            while (i < n && identPart(s.at(i))) ++i;
            push(Tok::Bind, start);
        } else if (identStart(c)) {
            while (i < n && identPart(s.at(i))) ++i;
            push(Tok::Ident, start);
        } else if (c.isDigit() || (c == QLatin1Char('.') && next.isDigit())) {
            while (i < n && (s.at(i).isDigit() || s.at(i) == QLatin1Char('.'))) ++i;
            // The sign of an exponent belongs to the number: 1e-5 is one token, so its "-" is
            // never read as a subtraction in a "||" chain.
            if (i < n && (s.at(i) == QLatin1Char('e') || s.at(i) == QLatin1Char('E'))) {
                ++i;
                if (i < n && (s.at(i) == QLatin1Char('+') || s.at(i) == QLatin1Char('-'))) ++i;
                while (i < n && s.at(i).isDigit()) ++i;
            }
            push(Tok::Number, start);
        } else {
            // These pairs must come out as one token: LevelTranslator searches for "||" whole, and
            // the block check for ":=".
            static const char *two[] = {"||", "<=", ">=", "<>", "!=", ":="};
            ++i;
            for (const char *t : two)
                if (c == QLatin1Char(t[0]) && next == QLatin1Char(t[1])) { ++i; break; }
            push(Tok::Punct, start);
        }
    }
    return out;
}

QString join(const Tokens &t, size_t from = 0, size_t to = size_t(-1))
{
    QString s;
    for (size_t i = from; i < t.size() && i < to; ++i) s += t[i].text;
    return s;
}

// Index of the next / previous significant token, or -1.
long nextSig(const Tokens &t, long i)
{
    // The search starts one past i, so passing -1 finds the first significant token of the list.
    for (++i; i < long(t.size()); ++i)
        if (!t[size_t(i)].trivia()) return i;
    return -1;
}
long prevSig(const Tokens &t, long i)
{
    // Passing the list's size finds the last significant token.
    for (--i; i >= 0; --i)
        if (!t[size_t(i)].trivia()) return i;
    return -1;
}

// The entries are lower case, so callers must fold a name before looking it up.
const QSet<QString> &schemas()
{
    static const QSet<QString> s = {QStringLiteral("norda"), QStringLiteral("norda_fis"), QStringLiteral("norda_ven"),
                                    QStringLiteral("norda_fin"), QStringLiteral("norda_mat"), QStringLiteral("norda_rh")};
    return s;
}

// Words that can neither be an operand nor name a function.
bool reserved(const Token &tok)
{
    // This list decides what a parenthesis means to the operand reader. In "WHERE (a) || b" the
    // word WHERE is listed, so the operand is the parenthesis alone; in "f(a) || b" the name f is
    // not, so the operand is the whole call. A keyword absent from the list would be pulled into
    // the operand as if it were a function.
    static const QSet<QString> words = {
        "ALL", "AND", "ANY", "AS", "ASC", "BETWEEN", "BY", "CASE", "CONNECT", "CONNECT_BY_ROOT", "CROSS", "DELETE",
        "DESC", "DISTINCT", "ELSE", "END", "ESCAPE", "EXISTS", "FOR", "FROM", "FULL", "GROUP", "HAVING", "IN", "INNER",
        "INSERT", "INTERSECT", "INTO", "IS", "JOIN", "KEEP", "LEFT", "LIKE", "MINUS", "NATURAL", "NOT", "NULLS", "OF",
        "ON", "OR", "ORDER", "OUTER", "OVER", "PARTITION", "PRIOR", "RETURNING", "RIGHT", "SELECT", "SET", "SOME",
        "START", "THEN", "UNION", "UPDATE", "USING", "VALUES", "WHEN", "WHERE", "WITH", "WITHIN"};
    return tok.kind == Tok::Ident && words.contains(tok.text.toUpper());
}

// --------------------------------------------------------------------------------------------
// Token-level rewrites, each one pass building a new list.

// Table aliases spelt like a schema, and the tokens that stand where a table is named.
struct NameScopes {
    QSet<QString> schemaAliases;
    std::vector<char> tablePosition;
};

// Words that start a list of tables (1) or end it (2).
int fromClauseWord(const Token &tok)
{
    // Each word has a single class wherever it stands; any word not listed gives 0 and leaves the
    // current state as it is.
    static const QHash<QString, int> words = {
        {"FROM", 1}, {"JOIN", 1}, {"INTO", 1}, {"UPDATE", 1}, {"DELETE", 1},
        {"WHERE", 2}, {"GROUP", 2}, {"ORDER", 2}, {"HAVING", 2}, {"CONNECT", 2}, {"START", 2}, {"UNION", 2},
        {"INTERSECT", 2}, {"MINUS", 2}, {"SELECT", 2}, {"SET", 2}, {"VALUES", 2}, {"ON", 2}, {"USING", 2}, {"RETURNING", 2}};
    return tok.kind == Tok::Ident ? words.value(tok.text.toUpper(), 0) : 0;
}

// Runs over the whole statement before any renaming, because an alias is used in the select list
// before the FROM that introduces it.
NameScopes scanNameScopes(const Tokens &t)
{
    NameScopes out;
    out.tablePosition.assign(t.size(), 0);
    // A parenthesis opens a fresh level, and closing it brings back the outer state. After "FROM
    // (SELECT ... WHERE ...) x" a comma therefore still introduces another table.
    std::vector<char> inFrom{0};   // per parenthesis level
    long prev = -1;
    int prevWord = 0;
    for (long i = nextSig(t, -1); i >= 0; prev = i, i = nextSig(t, i)) {
        const Token &tok = t[size_t(i)];
        const int word = fromClauseWord(tok);
        // A table is named right after a word of class 1, or after a comma inside a list of
        // tables. In "FROM a, norda_ven.pedido" the comma rule marks norda_ven.
        if (prev >= 0) out.tablePosition[size_t(i)] = prevWord == 1 || (t[size_t(prev)].punct(",") && inFrom.back());
        prevWord = word;
        if (tok.punct("(")) {
            inFrom.push_back(0);
        } else if (tok.punct(")")) {
            // The outermost level is kept even when there is a ")" too many; translateExpressions
            // reports the imbalance later.
            if (inFrom.size() > 1) inFrom.pop_back();
        } else if (word) {
            inFrom.back() = word == 1;
        } else if (tok.kind == Tok::Ident && inFrom.back() && !out.tablePosition[size_t(i)] && schemas().contains(tok.text.toLower())) {
            // A schema word in a table list that neither stands where a table is named nor touches
            // a dot is an alias, as the second word in "FROM pedido norda".
            const long next = nextSig(t, i);
            const bool qualified = (prev >= 0 && t[size_t(prev)].punct(".")) || (next >= 0 && t[size_t(next)].punct("."));
            if (!qualified) out.schemaAliases.insert(tok.text.toLower());
        }
    }
    return out;
}

// norda_ven.pedido -> norda_ven__pedido; NORDA.PKG.FN -> norda__pkg__fn()
Tokens rewriteQualifiedNames(const Tokens &t)
{
    const NameScopes scopes = scanNameScopes(t);
    Tokens out;
    out.reserve(t.size());
    for (long i = 0; i < long(t.size()); ++i) {
        const Token &tok = t[size_t(i)];
        const long before = prevSig(t, i);
        // A schema word after a dot is a column or part of a longer name, so it is copied as it
        // stands.
        if (tok.kind != Tok::Ident || !schemas().contains(tok.text.toLower()) || (before >= 0 && t[size_t(before)].punct("."))) {
            out.push_back(tok);
            continue;
        }
        // Name parts joined by dots (no spaces in between, as Oracle writes them).
        QStringList parts{tok.text.toLower()};
        long end = i;
        // Takes as many ".name" pairs as follow directly, leaving `end` on the last part. For
        // NORDA.PKG.FN, `end` moves from i to i + 4 and parts holds norda, pkg and fn.
        while (end + 2 < long(t.size()) && t[size_t(end + 1)].punct(".") && t[size_t(end + 2)].kind == Tok::Ident) {
            parts << asciiLower(t[size_t(end + 2)].text);
            end += 2;
        }
        // With "FROM pedido norda", norda.id in the select list is a column of the alias and stays
        // as written, yet norda.cliente after a JOIN is still a table of the schema. Aliases are
        // gathered for the whole statement, not for each subquery.
        const bool aliasColumn = parts.size() == 2 && scopes.schemaAliases.contains(parts[0]) && !scopes.tablePosition[size_t(i)];
        if (parts.size() == 1 || aliasColumn) {   // a column, an alias or an alias's column
            out.push_back(tok);
            continue;
        }
        if (parts.size() > 3) fail(QStringLiteral("name with more than three parts: %1").arg(join(t, size_t(i), size_t(end + 1))));
        QString name = parts.join(QStringLiteral("__"));
        const long after = nextSig(t, end);
        // Three parts are taken as a routine, which Oracle lets one call without parentheses, so
        // they are added when none follow. Two parts may just as well name a table and stay bare.
        if (parts.size() == 3 && !(after >= 0 && t[size_t(after)].punct("(")))
            name += QStringLiteral("()");
        out.push_back({Tok::Ident, name});
        // Skips the parts already merged into the new name; the loop's own step then moves past
        // the last one.
        i = end;
    }
    return out;
}

// Gives the argumentless SYSDATE and USER a call form. The replacement stays a single Ident token,
// so the expression code later reads "ora_sysdate()" as one operand.
void rewriteBareFunctions(Tokens &t)
{
    for (long i = 0; i < long(t.size()); ++i) {
        Token &tok = t[size_t(i)];
        if (!(tok.is("SYSDATE") || tok.is("USER"))) continue;
        const long before = prevSig(t, i), after = nextSig(t, i);
        // After a dot the word is a column, and after AS it is an alias; neither is the function.
        if (before >= 0 && (t[size_t(before)].punct(".") || t[size_t(before)].is("AS"))) continue;
        if (after >= 0 && (t[size_t(after)].punct(".") || t[size_t(after)].punct("("))) continue;
        tok.text = tok.is("SYSDATE") ? QStringLiteral("ora_sysdate()") : QStringLiteral("ora_user()");
    }
}

// Writes out the FROM that Oracle lets a DELETE leave out. Only the statement's first significant
// word is looked at.
void rewriteDelete(Tokens &t)
{
    const long first = nextSig(t, -1);
    if (first < 0 || !t[size_t(first)].is("DELETE")) return;
    const long second = nextSig(t, first);
    if (second < 0 || t[size_t(second)].is("FROM")) return;
    const bool glued = !t[size_t(first + 1)].trivia();   // DELETE"X"
    // The new words go in directly after DELETE, so the blank that already followed it now
    // separates FROM from the table. In DELETE"X" there is none, and the next line adds one.
    t.insert(t.begin() + first + 1, {{Tok::Space, QStringLiteral(" ")}, {Tok::Ident, QStringLiteral("FROM")}});
    if (glued) t.insert(t.begin() + first + 3, {Tok::Space, QStringLiteral(" ")});
}

// SET ROLE r IDENTIFIED BY p -> SELECT norda__set_role('r', 'p')
bool rewriteSetRole(Tokens &t)
{
    std::vector<long> sig;
    for (long i = nextSig(t, -1); i >= 0; i = nextSig(t, i)) sig.push_back(i);
    // Any other statement returns false with its tokens untouched; from here on the text is a SET
    // ROLE and must have its full six-word form or raise.
    if (sig.size() < 2 || !t[size_t(sig[0])].is("SET") || !t[size_t(sig[1])].is("ROLE")) return false;
    if (sig.size() != 6 || !t[size_t(sig[3])].is("IDENTIFIED") || !t[size_t(sig[4])].is("BY"))
        fail(QStringLiteral("SET ROLE must name one role and its password"));
    auto literal = [](QString v) {
        // A quoted word loses its outer quotes and has doubled quotes halved, then single quotes
        // are doubled for the literal: "a'b" becomes 'a''b'.
        if (v.startsWith(QLatin1Char('"'))) v = v.mid(1, v.size() - 2).replace(QLatin1String("\"\""), QLatin1String("\""));
        return QLatin1Char('\'') + v.replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
    };
    // The role is upper-cased, but the password keeps its case. Both go in through one arg call,
    // so a "%2" inside the first value is not taken for a placeholder.
    const QString sql = QStringLiteral("SELECT norda__set_role(%1, %2)")
                            .arg(literal(t[size_t(sig[2])].text.toUpper()), literal(t[size_t(sig[5])].text));
    t = {{Tok::Ident, sql}};
    return true;
}

// --------------------------------------------------------------------------------------------
// Expressions. The statement becomes a tree of levels (the inside of each parenthesis and of
// each CASE ... END), translated innermost first as each level closes; the output is a rope
// of pieces written out once at the end, so no text is copied per level.

class Rope {
public:
    // Nodes are only ever appended, so the index returned stays good for the life of the rope,
    // however much is added later.
    int leaf(const QString &text, bool bind = false)
    {
        m_nodes.push_back({text, bind, {}});
        return int(m_nodes.size() - 1);
    }
    int list(std::vector<int> kids)
    {
        m_nodes.push_back({QString(), false, std::move(kids)});
        return int(m_nodes.size() - 1);
    }
    // Walks the tree with its own stack instead of recursion, so deep nesting cannot exhaust the
    // call stack. Leaves are met in text order, which makes the n-th entry of binds belong to the
    // n-th "?".
    void write(int root, QString &sql, QStringList &binds) const
    {
        std::vector<std::pair<int, size_t>> stack{{root, 0}};
        while (!stack.empty()) {
            auto &[id, next] = stack.back();
            const Node &n = m_nodes[size_t(id)];
            if (n.kids.empty()) {
                if (n.bind) {
                    sql += QLatin1Char('?');
                    binds << n.text.mid(1);
                } else {
                    sql += n.text;
                }
                stack.pop_back();
            } else if (next < n.kids.size()) {
                // The counter must advance before the push: push_back may move the stack's
                // storage, after which the references id and next no longer hold.
                const int kid = n.kids[next++];
                stack.push_back({kid, 0});
            } else {
                stack.pop_back();
            }
        }
    }

private:
    struct Node {
        QString text;
        bool bind;
        std::vector<int> kids;
    };
    std::vector<Node> m_nodes;
};

// Group and Case are closed levels already translated, and Expr is a finished ora_divisor call.
// The operand reader takes each of the three as one whole item.
enum class Kind { Trivia, Token, Group, Case, Expr };

// Whether a name written right after this token would run into it.
bool endsWord(const Token &tok) { return !tok.trivia() && (tok.kind != Tok::Punct || tok.punct(":")); }
// Whether this token would run into a name written right before it ("#" and "$" go on a name).
bool startsWord(const Token &tok) { return !tok.trivia() && (tok.kind != Tok::Punct || identPart(tok.text.at(0))); }

struct Item {
    Kind kind;
    Token tok;   // the token itself (Token, Trivia), else unused
    // The rope node written for this item. It can differ from the token: an empty string keeps its
    // String token, so it still counts as an operand, while its node says NULL.
    int node;
    bool punct(const char *p) const { return kind == Kind::Token && tok.punct(p); }
    bool word(const char *w) const { return kind == Kind::Token && tok.is(w); }
    QString shown() const { return kind == Kind::Token ? tok.text : QStringLiteral("(...)"); }
};
using Items = std::vector<Item>;

// Group and Expr end in ")", so a name may follow them without a blank.
bool endsWord(const Item &it) { return it.kind == Kind::Case || (it.kind == Kind::Token && endsWord(it.tok)); }

// Rewrites the items of one level. From a "||" the *Start methods walk backward to where its chain
// begins, then primary, factor and term read forward from there. Both directions must agree on
// what an operand is, so a change to one side usually needs its counterpart on the other.
class LevelTranslator {
public:
    LevelTranslator(Rope &rope, const Items &items) : r(rope), v(items) {}

    // The level's items with every "/" divisor and every "||" chain rewritten.
    int translate()
    {
        // Divisors come first, so that in "a / b || c" the "||" pass meets the wrapped divisor as
        // a single Expr item. The result replaces v only once complete, because wrapDivisors reads
        // v by index.
        Items divided = wrapDivisors();
        v = std::move(divided);
        std::vector<int> nodes;
        nodes.reserve(v.size());
        // Index of the first item not yet handed to the output; everything before it is already in
        // nodes.
        long done = 0;
        for (long i = 0; i < long(v.size()); ++i) {
            if (!v[size_t(i)].punct("||")) continue;
            const long start = chainStart(i);
            if (start < done) fail(QStringLiteral("'||' after '%1'").arg(v[size_t(done - 1)].shown()));
            for (long k = done; k < start; ++k) nodes.push_back(v[size_t(k)].node);
            if (start > 0 && endsWord(v[size_t(start - 1)])) nodes.push_back(r.leaf(QStringLiteral(" ")));   // select'a'||'b'
            long end = -1;
            nodes.push_back(foldAdditive(start, &end));
            // The chain was found by walking back from the "||" at i, so reading it forward must
            // get past i. If it stops short, the two readings disagree and the statement is
            // refused.
            if (end < i) fail(QStringLiteral("cannot read the operands of '||' near '%1'").arg(v[size_t(end)].shown()));
            done = end + 1;
            // The whole chain has been folded, including its later "||" signs, so the scan resumes
            // behind it.
            i = end;
        }
        for (long k = done; k < long(v.size()); ++k) nodes.push_back(v[size_t(k)].node);
        return r.list(std::move(nodes));
    }

private:
    Rope &r;
    Items v;
    // The operator named in error messages; wrapDivisors switches it to "/" while it reads a
    // divisor.
    const char *m_op = "||";

    long next(long i) const
    {
        for (++i; i < long(v.size()); ++i)
            if (v[size_t(i)].kind != Kind::Trivia) return i;
        return -1;
    }
    long prev(long i) const
    {
        for (--i; i >= 0; --i)
            if (v[size_t(i)].kind != Kind::Trivia) return i;
        return -1;
    }
    bool at(long i, const char *p) const { return i >= 0 && v[size_t(i)].punct(p); }
    bool name(long i) const
    {
        if (i < 0 || v[size_t(i)].kind != Kind::Token) return false;
        const Token &t = v[size_t(i)].tok;
        return t.kind == Tok::QuotedIdent || (t.kind == Tok::Ident && !reserved(t));
    }
    // Tells a binary sign from a unary one: "-" after an operand subtracts, while "-" after "*",
    // "(" or a keyword belongs to what follows.
    bool endsOperand(long i) const
    {
        if (i < 0) return false;
        const Item &it = v[size_t(i)];
        if (it.kind == Kind::Group || it.kind == Kind::Case || it.kind == Kind::Expr) return true;
        if (it.kind != Kind::Token) return false;
        return name(i) || it.tok.kind == Tok::String || it.tok.kind == Tok::Number || it.tok.kind == Tok::Bind;
    }
    bool typedLiteralWord(long i) const
    {
        return i >= 0 && (v[size_t(i)].word("DATE") || v[size_t(i)].word("TIMESTAMP") || v[size_t(i)].word("INTERVAL"));
    }
    // These words continue the call before them. Folding only the call would put its OVER clause
    // outside the new function's argument, so such operands are refused.
    bool analyticWord(long i) const
    {
        return i >= 0 && (v[size_t(i)].word("OVER") || v[size_t(i)].word("KEEP") || v[size_t(i)].word("WITHIN"));
    }
    [[noreturn]] void expected(long i) const
    {
        if (i < 0) fail(QStringLiteral("'%1' without an operand").arg(QLatin1String(m_op)));
        fail(QStringLiteral("'%1' where an operand of '%2' is expected").arg(v[size_t(i)].shown(), QLatin1String(m_op)));
    }

    // Forward: primary, factor (unary signs), term (* and /).
    long primary(long i) const
    {
        // Here -1 means the level ended where an operand was due, as in "a ||".
        if (i < 0) expected(i);
        const Item &it = v[size_t(i)];
        if (it.kind == Kind::Group || it.kind == Kind::Case || it.kind == Kind::Expr) return i;
        if (it.kind == Kind::Token && (it.tok.kind == Tok::String || it.tok.kind == Tok::Number || it.tok.kind == Tok::Bind))
            return i;
        // Past this point the item is a name, perhaps dotted and perhaps called: for "t.col" the
        // end is col, for "pkg.fn(x)" it is the closed parenthesis.
        if (!name(i)) expected(i);
        if (typedLiteralWord(i) && next(i) >= 0 && v[size_t(next(i))].kind == Kind::Token && v[size_t(next(i))].tok.kind == Tok::String)
            fail(QStringLiteral("'%1' literal beside '%2'").arg(it.tok.text, QLatin1String(m_op)));
        long end = i;
        while (at(next(end), ".") && name(next(next(end)))) end = next(next(end));
        if (next(end) >= 0 && v[size_t(next(end))].kind == Kind::Group) {
            end = next(end);   // a call
            if (analyticWord(next(end)))
                fail(QStringLiteral("analytic function beside '%1'").arg(QLatin1String(m_op)));
        }
        return end;
    }
    long factor(long i) const
    {
        while (at(i, "+") || at(i, "-")) i = next(i);
        if (i >= 0 && (v[size_t(i)].word("PRIOR") || v[size_t(i)].word("CONNECT_BY_ROOT")))
            fail(QStringLiteral("'%1' beside '%2'").arg(v[size_t(i)].tok.text, QLatin1String(m_op)));
        return primary(i);
    }
    long term(long i) const
    {
        // A term ends before any "+", "-" or "||", so in "a * b || c" the first operand is all of
        // "a * b".
        long end = factor(i);
        while (at(next(end), "*") || at(next(end), "/")) end = factor(next(next(end)));
        return end;
    }

    // Backward, from the last item of an operand to its first.
    long primaryStart(long e) const
    {
        const Item &it = v[size_t(e)];
        long s = e;
        if (it.kind == Kind::Group) {
            const long p = prev(e);
            if (analyticWord(p)) fail(QStringLiteral("analytic function beside '%1'").arg(QLatin1String(m_op)));
            // Without a name in front, the parenthesis is itself the operand, as in "(a + b) ||
            // c".
            if (!name(p)) return e;   // a parenthesised expression
            s = p;                    // a call
        } else if (it.kind == Kind::Case || it.kind == Kind::Expr) {
            return e;
        } else if (it.kind == Kind::Token && (it.tok.kind == Tok::String || it.tok.kind == Tok::Number || it.tok.kind == Tok::Bind)) {
            if (typedLiteralWord(prev(e)))
                fail(QStringLiteral("'%1' literal beside '%2'").arg(v[size_t(prev(e))].tok.text, QLatin1String(m_op)));
            return e;
        } else if (!name(e)) {
            fail(QStringLiteral("'%1' after '%2'").arg(QLatin1String(m_op), it.shown()));
        }
        while (at(prev(s), ".") && name(prev(prev(s)))) s = prev(prev(s));
        return s;
    }
    long factorStart(long e) const
    {
        // A sign is taken in only if no operand stands before it. In "a * -b || c" the "-" follows
        // "*" and belongs to b; in "a - b || c" it follows a, so it is left for chainStart as a
        // subtraction.
        long s = primaryStart(e);
        while ((at(prev(s), "+") || at(prev(s), "-")) && !endsOperand(prev(prev(s)))) s = prev(s);
        return s;
    }
    long termStart(long e) const
    {
        long s = factorStart(e);
        while (at(prev(s), "*") || at(prev(s), "/")) {
            if (prev(prev(s)) < 0) expected(-1);
            s = factorStart(prev(prev(s)));
        }
        return s;
    }
    // First item of the chain of "||", "+" and "-" (one precedence level in Oracle) that
    // holds the "||" at index bar.
    long chainStart(long bar) const
    {
        // Because "+" and "-" rank equal to "||", the chain may begin well before the bar: for "a
        // + b || c" it begins at a, and the result is ora_concat(a + b,c) and not a +
        // ora_concat(b,c).
        const long left = prev(bar);
        if (left < 0) fail(QStringLiteral("'||' without a left operand"));
        long s = termStart(left);
        while (at(prev(s), "||") || at(prev(s), "+") || at(prev(s), "-")) {
            if (prev(prev(s)) < 0) expected(-1);
            s = termStart(prev(prev(s)));
        }
        // PRIOR binds tighter than "||": "PRIOR a || b" means (PRIOR a) || b, but the rewrite
        // would place PRIOR in front of the whole call.
        const long before = prev(s);
        if (before >= 0 && (v[size_t(before)].word("PRIOR") || v[size_t(before)].word("CONNECT_BY_ROOT")))
            fail(QStringLiteral("'%1' beside '||'").arg(v[size_t(before)].tok.text));
        return s;
    }

    // Joins the nodes from s to e, both included, with the blanks and comments between them.
    int span(long s, long e) const
    {
        std::vector<int> kids;
        for (long k = s; k <= e; ++k) kids.push_back(v[size_t(k)].node);
        return r.list(std::move(kids));
    }
    int concat(std::vector<int> args) const
    {
        // With 250 operands the first pass makes three calls of 100, 100 and 50, and the final
        // call takes those three. Operands keep their order.
        while (args.size() > kMaxConcatArgs) {   // calls of calls, each within SQLite's limit
            std::vector<int> grouped;
            for (size_t k = 0; k < args.size(); k += kMaxConcatArgs)
                grouped.push_back(concat(std::vector<int>(args.begin() + long(k), args.begin() + long(std::min(args.size(), k + kMaxConcatArgs)))));
            args.swap(grouped);
        }
        std::vector<int> kids{r.leaf(QStringLiteral("ora_concat("))};
        for (size_t k = 0; k < args.size(); ++k) {
            if (k) kids.push_back(r.leaf(QStringLiteral(",")));
            kids.push_back(args[k]);
        }
        kids.push_back(r.leaf(QStringLiteral(")")));
        return r.list(std::move(kids));
    }

    // Reads "t (op t)*" with op one of || + - from `start`, left to right as Oracle does:
    // runs of "||" become one call, "+" and "-" apply to what is on their left.
    int foldAdditive(long start, long *endOut) const
    {
        // `e` is always the last item of the term just read, and `current` the value of the chain
        // up to there, except for operands still waiting in args.
        long e = term(start);
        int current = span(start, e);
        std::vector<int> args;   // pending operands of a run of "||"
        // For "a || b - c || d": args collects a and b, the "-" closes them into ora_concat(a,b)
        // and subtracts c, and the last "||" starts a new run with that result. The text becomes
        // ora_concat(ora_concat(a,b) - c,d).
        for (long op = next(e); at(op, "||") || at(op, "+") || at(op, "-"); op = next(e)) {
            const long s = next(op);
            e = term(s);
            const int operand = span(s, e);
            if (v[size_t(op)].punct("||")) {
                // The first "||" of a run takes whatever stands on its left as the first argument.
                if (args.empty()) args.push_back(current);
                args.push_back(operand);
            } else {
                if (!args.empty()) { current = concat(args); args.clear(); }
                current = r.list({current, r.leaf(QLatin1Char(' ') + v[size_t(op)].tok.text + QLatin1Char(' ')), operand});
            }
        }
        if (!args.empty()) current = concat(args);
        const long after = next(e);
        // A name may follow, since "a || b total" gives the column an alias. Another operand such
        // as a number or a parenthesis, or a stray dot, means the chain was not read to its true
        // end.
        if (after >= 0 && (endsOperand(after) ? !name(after) : at(after, "."))) 
            fail(QStringLiteral("'%1' after an operand of '||'").arg(v[size_t(after)].shown()));
        *endOut = e;
        return current;
    }

    // x / y -> x / ora_divisor(y)
    Items wrapDivisors()
    {
        Items out;
        out.reserve(v.size());
        for (long i = 0; i < long(v.size()); ++i) {
            out.push_back(v[size_t(i)]);
            if (!v[size_t(i)].punct("/")) continue;
            m_op = "/";
            const long s = next(i);
            if (s < 0) fail(QStringLiteral("'/' without a divisor"));
            // Only one factor is the divisor: "a / b * c" becomes a / ora_divisor(b) * c, and "a /
            // -b" becomes a / ora_divisor(-b).
            const long e = factor(s);
            m_op = "||";
            // Blanks between "/" and the divisor stay outside the call.
            for (long k = i + 1; k < s; ++k) out.push_back(v[size_t(k)]);
            const int call = r.list({r.leaf(QStringLiteral("ora_divisor(")), span(s, e), r.leaf(QStringLiteral(")"))});
            out.push_back({Kind::Expr, {}, call});
            i = e;
        }
        return out;
    }
};

// Needs the finished tokens of one statement, since what leaves here is text. Levels close from
// the inside out, so LevelTranslator sees every nested level as a single finished item.
TranslatedStatement translateExpressions(const Tokens &t)
{
    struct Level {
        Kind kind;        // Group, Case, or Trivia for the statement itself
        int open;         // node of "(" or of the CASE keyword
        Items items;
    };
    Rope rope;
    std::vector<Level> stack;
    stack.push_back({Kind::Trivia, -1, {}});
    for (size_t i = 0; i < t.size(); ++i) {
        const Token &tok = t[i];
        if (tok.punct("(") || tok.is("CASE")) {
            // The statement's own level is on the stack as well, so exactly kMaxNesting nested
            // levels are accepted and the next one raises.
            if (stack.size() > size_t(kMaxNesting)) fail(QStringLiteral("nesting deeper than %1 levels").arg(kMaxNesting));
            stack.push_back({tok.is("CASE") ? Kind::Case : Kind::Group, rope.leaf(tok.text), {}});
        } else if (tok.punct(")") || tok.is("END")) {
            const Kind closes = tok.is("END") ? Kind::Case : Kind::Group;
            // The statement's own level has a kind that matches neither closer, so a stray ")" or
            // END raises here and the stack never runs empty.
            if (stack.back().kind != closes)
                fail(closes == Kind::Case ? QStringLiteral("'END' without 'CASE'") : QStringLiteral("unbalanced parentheses"));
            Level level = std::move(stack.back());
            stack.pop_back();
            const int inside = LevelTranslator(rope, level.items).translate();
            stack.back().items.push_back({closes, {}, rope.list({level.open, inside, rope.leaf(tok.text)})});
        } else if (tok.kind == Tok::String && tok.text == QLatin1String("''")) {
            // Oracle's empty text, kept apart from its neighbours (x''y is three tokens).
            const bool before = i > 0 && endsWord(t[i - 1]);
            // A blank is added only where NULL would run into a word: x''y becomes x NULL y, while
            // (''||a) needs none.
            const bool after = i + 1 < t.size() && startsWord(t[i + 1]);
            const QString null = QLatin1String(before ? " NULL" : "NULL") + QLatin1String(after ? " " : "");
            stack.back().items.push_back({Kind::Token, tok, rope.leaf(null)});
        } else {
            stack.back().items.push_back({tok.trivia() ? Kind::Trivia : Kind::Token, tok, rope.leaf(tok.text, tok.kind == Tok::Bind)});
        }
    }
    if (stack.size() != 1)
        fail(stack.back().kind == Kind::Case ? QStringLiteral("'CASE' without 'END'") : QStringLiteral("unbalanced parentheses"));
    const int root = LevelTranslator(rope, stack.back().items).translate();
    TranslatedStatement out;
    rope.write(root, out.sql, out.binds);
    out.sql = out.sql.trimmed();
    return out;
}

// The order matters. SET ROLE comes first because its result is finished text that must not be
// translated again, and the expressions come last because they turn the tokens into text.
TranslatedStatement translateOne(Tokens t)
{
    // Trailing ";" and trivia.
    while (!t.empty() && (t.back().trivia() || t.back().punct(";"))) t.pop_back();
    if (rewriteSetRole(t)) {
        TranslatedStatement out;
        out.sql = t.front().text;
        return out;
    }
    t = rewriteQualifiedNames(t);
    rewriteBareFunctions(t);
    rewriteDelete(t);
    return translateExpressions(t);
}

bool isDmlStart(const Token &tok)
{
    return tok.is("SELECT") || tok.is("INSERT") || tok.is("UPDATE") || tok.is("DELETE") || tok.is("WITH");
}

// Splits the block at its semicolons into statements that run one after another. It handles only
// plain statements and routine calls; an empty block gives an empty list.
std::vector<TranslatedStatement> translateBlock(const Tokens &t, long begin)
{
    // Last significant tokens must be END ;
    long last = prevSig(t, long(t.size()));
    if (last >= 0 && t[size_t(last)].punct(";")) last = prevSig(t, last);
    if (last < 0 || !t[size_t(last)].is("END")) fail(QStringLiteral("BEGIN block without END"));
    // Only unquoted words count, so 'IF' inside a string passes. A CASE ... END inside a statement
    // passes too, as only the block's last END is treated as its end.
    for (long i = begin + 1; i < last; ++i)
        if (t[size_t(i)].is("DECLARE") || t[size_t(i)].is("IF") || t[size_t(i)].is("LOOP") || t[size_t(i)].is("EXCEPTION") ||
            t[size_t(i)].is("BEGIN") || t[size_t(i)].punct(":="))
            fail(QStringLiteral("PL/SQL construct '%1' in a block").arg(t[size_t(i)].text));

    std::vector<TranslatedStatement> out;
    Tokens current;
    auto flush = [&] {
        const long first = nextSig(current, -1);
        // Nothing but blanks or comments between two semicolons makes no statement.
        if (first < 0) { current.clear(); return; }
        current.erase(current.begin(), current.begin() + first);   // leading blanks
        // "norda.pkg.proc(1)" becomes "SELECT norda__pkg__proc(1)". The name is rewritten before
        // SELECT is put in front, and translateOne leaves it alone afterwards because the merged
        // name is no longer a schema word.
        if (!isDmlStart(current.front())) {
            // A procedure call: name or name(args), run as a SELECT of the routine.
            current = rewriteQualifiedNames(current);
            const long name = nextSig(current, -1);
            const long after = nextSig(current, name);
            if (current[size_t(name)].kind != Tok::Ident)
                fail(QStringLiteral("statement '%1' in a block").arg(join(current).trimmed()));
            // A two-part name gets no parentheses from rewriteQualifiedNames, so a call without
            // arguments receives them here; a three-part one already ends in "()".
            if (after < 0 && !current[size_t(name)].text.endsWith(QLatin1String("()")))
                current[size_t(name)].text += QStringLiteral("()");
            current.insert(current.begin(), {{Tok::Ident, QStringLiteral("SELECT")}, {Tok::Space, QStringLiteral(" ")}});
        }
        out.push_back(translateOne(current));
        out.back().inBlock = true;
        current.clear();
    };
    for (long i = begin + 1; i < last; ++i) {
        if (t[size_t(i)].punct(";")) flush();
        else current.push_back(t[size_t(i)]);
    }
    // The last statement may lack its semicolon before END.
    flush();
    return out;
}

} // namespace

namespace OracleTranslator {

bool IsKnownSchema(const QString &name) { return schemas().contains(name.toLower()); }

// Gives one entry for a plain statement and one per statement for a BEGIN block. Text holding
// nothing but blanks and comments raises.
std::vector<TranslatedStatement> Translate(const QString &oracleSql)
{
    Tokens t = tokenize(oracleSql);
    const long first = nextSig(t, -1);
    if (first < 0) fail(QStringLiteral("empty statement"));
    if (t[size_t(first)].is("BEGIN")) return translateBlock(t, first);
    if (t[size_t(first)].is("DECLARE")) fail(QStringLiteral("PL/SQL construct 'DECLARE'"));
    // A single statement: a ";" may only end it.
    for (long i = first; i < long(t.size()); ++i)
        if (t[size_t(i)].punct(";") && nextSig(t, i) >= 0)
            fail(QStringLiteral("several statements outside a BEGIN ... END block"));
    return {translateOne(std::move(t))};
}

// Gives the significant tokens in order with their text as written: strings keep their quotes and
// binds their colon.
std::vector<Lexeme> Lex(const QString &sql)
{
    std::vector<Lexeme> out;
    for (const Token &tok : tokenize(sql)) {
        switch (tok.kind) {
        case Tok::Space: case Tok::Comment: break;
        case Tok::String: out.push_back({TokenKind::String, tok.text}); break;
        case Tok::QuotedIdent: out.push_back({TokenKind::QuotedIdent, tok.text}); break;
        case Tok::Bind: out.push_back({TokenKind::Bind, tok.text}); break;
        case Tok::Ident: out.push_back({TokenKind::Ident, tok.text}); break;
        case Tok::Number: out.push_back({TokenKind::Number, tok.text}); break;
        case Tok::Punct: out.push_back({TokenKind::Punct, tok.text}); break;
        }
    }
    return out;
}

// One name for each place a bind stands, repeats included, without the colon. Colons inside
// strings and comments do not count, since the text is cut into tokens first.
QStringList BindOccurrences(const QString &sql)
{
    QStringList names;
    for (const Lexeme &l : Lex(sql))
        if (l.kind == TokenKind::Bind) names << l.text.mid(1);
    return names;
}

// Each parameter once, in order of first use and compared without regard to case, keeping the
// first spelling: ":id, :ID, :nome" gives id and nome.
QStringList ParamNames(const QString &sql)
{
    QStringList names;
    QStringList all;
    try {
        all = BindOccurrences(sql);
    } catch (const EDatabaseError &) {
        return names;   // an unfinished text has its parameters reported when it is run
    }
    QSet<QString> seen;
    for (const QString &name : all)
        if (!seen.contains(name.toLower())) {
            seen.insert(name.toLower());
            names << name;
        }
    return names;
}

} // namespace OracleTranslator
