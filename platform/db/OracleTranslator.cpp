#include "OracleTranslator.h"

#include "platform/core/Exceptions.h"

#include <QSet>

namespace {

enum class Tok { Space, Comment, String, QuotedIdent, Bind, Ident, Number, Punct };

struct Token {
    Tok kind;
    QString text;
    bool is(const char *word) const
    {
        return kind == Tok::Ident && text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }
    bool punct(const char *p) const { return kind == Tok::Punct && text == QLatin1String(p); }
    bool trivia() const { return kind == Tok::Space || kind == Tok::Comment; }
};
using Tokens = std::vector<Token>;

[[noreturn]] void fail(const QString &what)
{
    throw EDatabaseError(QStringLiteral("SQL translation: %1").arg(what));
}

bool identStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
bool identPart(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c == QLatin1Char('#');
}

Tokens tokenize(const QString &s)
{
    Tokens out;
    const int n = s.size();
    int i = 0;
    auto push = [&](Tok k, int from) { out.push_back({k, s.mid(from, i - from)}); };
    while (i < n) {
        const int start = i;
        const QChar c = s.at(i);
        const QChar next = i + 1 < n ? s.at(i + 1) : QChar();
        if (c.isSpace()) {
            while (i < n && s.at(i).isSpace()) ++i;
            push(Tok::Space, start);
        } else if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            while (i < n && s.at(i) != QLatin1Char('\n')) ++i;
            push(Tok::Comment, start);
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            const int end = s.indexOf(QLatin1String("*/"), i + 2);
            if (end < 0) fail(QStringLiteral("unterminated comment"));
            i = end + 2;
            push(Tok::Comment, start);
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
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
            ++i;
            while (i < n && identPart(s.at(i))) ++i;
            push(Tok::Bind, start);
        } else if (identStart(c)) {
            while (i < n && identPart(s.at(i))) ++i;
            push(Tok::Ident, start);
        } else if (c.isDigit() || (c == QLatin1Char('.') && next.isDigit())) {
            while (i < n && (s.at(i).isDigit() || s.at(i) == QLatin1Char('.'))) ++i;
            if (i < n && (s.at(i) == QLatin1Char('e') || s.at(i) == QLatin1Char('E'))) {
                ++i;
                if (i < n && (s.at(i) == QLatin1Char('+') || s.at(i) == QLatin1Char('-'))) ++i;
                while (i < n && s.at(i).isDigit()) ++i;
            }
            push(Tok::Number, start);
        } else {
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
    for (++i; i < long(t.size()); ++i)
        if (!t[size_t(i)].trivia()) return i;
    return -1;
}
long prevSig(const Tokens &t, long i)
{
    for (--i; i >= 0; --i)
        if (!t[size_t(i)].trivia()) return i;
    return -1;
}
long matchForward(const Tokens &t, long open)
{
    int depth = 0;
    for (long i = open; i < long(t.size()); ++i) {
        if (t[size_t(i)].punct("(")) ++depth;
        else if (t[size_t(i)].punct(")") && --depth == 0) return i;
    }
    fail(QStringLiteral("unbalanced parentheses"));
}
long matchBackward(const Tokens &t, long close)
{
    int depth = 0;
    for (long i = close; i >= 0; --i) {
        if (t[size_t(i)].punct(")")) ++depth;
        else if (t[size_t(i)].punct("(") && --depth == 0) return i;
    }
    fail(QStringLiteral("unbalanced parentheses"));
}

const QSet<QString> &schemas()
{
    static const QSet<QString> s = {QStringLiteral("norda"), QStringLiteral("norda_fis"), QStringLiteral("norda_ven"),
                                    QStringLiteral("norda_fin"), QStringLiteral("norda_mat"), QStringLiteral("norda_rh")};
    return s;
}

// norda_ven.pedido -> norda_ven__pedido; NORDA.PKG.FN -> norda__pkg__fn()
void rewriteQualifiedNames(Tokens &t)
{
    for (long i = 0; i < long(t.size()); ++i) {
        Token &tok = t[size_t(i)];
        if (tok.kind != Tok::Ident || !schemas().contains(tok.text.toLower())) continue;
        const long before = prevSig(t, i);
        if (before >= 0 && t[size_t(before)].punct(".")) continue;
        // Collect name parts joined by dots (no spaces in between, as Oracle writes them).
        QStringList parts{tok.text.toLower()};
        long end = i;
        while (end + 2 < long(t.size()) && t[size_t(end + 1)].punct(".") && t[size_t(end + 2)].kind == Tok::Ident) {
            parts << t[size_t(end + 2)].text.toLower();
            end += 2;
        }
        if (parts.size() == 1) continue;   // a column or alias that happens to be called like a schema
        if (parts.size() > 3) fail(QStringLiteral("name with more than three parts: %1").arg(join(t, size_t(i), size_t(end + 1))));
        QString name = parts.join(QStringLiteral("__"));
        const long after = nextSig(t, end);
        if (parts.size() == 3 && !(after >= 0 && t[size_t(after)].punct("(")))
            name += QStringLiteral("()");
        tok.text = name;
        t.erase(t.begin() + i + 1, t.begin() + end + 1);
    }
}

void rewriteBareFunctions(Tokens &t)
{
    for (long i = 0; i < long(t.size()); ++i) {
        Token &tok = t[size_t(i)];
        if (!(tok.is("SYSDATE") || tok.is("USER"))) continue;
        const long before = prevSig(t, i), after = nextSig(t, i);
        if (before >= 0 && t[size_t(before)].punct(".")) continue;
        if (after >= 0 && (t[size_t(after)].punct(".") || t[size_t(after)].punct("("))) continue;
        tok.text = tok.is("SYSDATE") ? QStringLiteral("ora_sysdate()") : QStringLiteral("ora_user()");
    }
}

void rewriteDelete(Tokens &t)
{
    const long first = nextSig(t, -1);
    if (first < 0 || !t[size_t(first)].is("DELETE")) return;
    const long second = nextSig(t, first);
    if (second >= 0 && !t[size_t(second)].is("FROM"))
        t.insert(t.begin() + first + 1, {{Tok::Space, QStringLiteral(" ")}, {Tok::Ident, QStringLiteral("FROM")}});
}

// SET ROLE r IDENTIFIED BY p -> SELECT norda__set_role('r', 'p')
bool rewriteSetRole(Tokens &t)
{
    std::vector<long> sig;
    for (long i = nextSig(t, -1); i >= 0; i = nextSig(t, i)) sig.push_back(i);
    if (sig.size() < 2 || !t[size_t(sig[0])].is("SET") || !t[size_t(sig[1])].is("ROLE")) return false;
    if (sig.size() != 6 || !t[size_t(sig[3])].is("IDENTIFIED") || !t[size_t(sig[4])].is("BY"))
        fail(QStringLiteral("SET ROLE must name one role and its password"));
    auto literal = [](QString v) {
        if (v.startsWith(QLatin1Char('"'))) v = v.mid(1, v.size() - 2).replace(QLatin1String("\"\""), QLatin1String("\""));
        return QLatin1Char('\'') + v.replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
    };
    const QString sql = QStringLiteral("SELECT norda__set_role(%1, %2)")
                            .arg(literal(t[size_t(sig[2])].text.toUpper()), literal(t[size_t(sig[5])].text));
    t = {{Tok::Ident, sql}};
    return true;
}

bool isOperandToken(const Token &tok)
{
    return tok.kind == Tok::Ident || tok.kind == Tok::String || tok.kind == Tok::Number ||
           tok.kind == Tok::Bind || tok.kind == Tok::QuotedIdent;
}
bool isArithmetic(const Token &tok)
{
    return tok.punct("+") || tok.punct("-") || tok.punct("*") || tok.punct("/");
}

// Start of the primary expression that ends at index `end`.
long operandStart(const Tokens &t, long end)
{
    long i = end;
    if (t[size_t(i)].punct(")")) {
        i = matchBackward(t, i);
        const long fn = prevSig(t, i);
        if (fn >= 0 && t[size_t(fn)].kind == Tok::Ident) i = fn;
        else return i;
    } else if (!isOperandToken(t[size_t(i)])) {
        fail(QStringLiteral("'||' after '%1'").arg(t[size_t(i)].text));
    }
    while (i >= 2 && t[size_t(i - 1)].punct(".") && isOperandToken(t[size_t(i - 2)])) i -= 2;
    return i;
}

// End of the primary expression that starts at index `start`.
long operandEnd(const Tokens &t, long start)
{
    long i = start;
    if (t[size_t(i)].punct("(")) return matchForward(t, i);
    if (!isOperandToken(t[size_t(i)])) fail(QStringLiteral("'||' before '%1'").arg(t[size_t(i)].text));
    while (i + 2 < long(t.size()) && t[size_t(i + 1)].punct(".") && isOperandToken(t[size_t(i + 2)])) i += 2;
    const long after = nextSig(t, i);
    if (after >= 0 && t[size_t(after)].punct("(") && t[size_t(i)].kind == Tok::Ident) return matchForward(t, after);
    return i;
}

void rewriteConcatenation(Tokens &t)
{
    for (;;) {
        long bar = -1;
        for (long i = 0; i < long(t.size()); ++i)
            if (t[size_t(i)].punct("||")) { bar = i; break; }
        if (bar < 0) return;
        const long leftEnd = prevSig(t, bar);
        if (leftEnd < 0) fail(QStringLiteral("'||' without a left operand"));
        const long chainStart = operandStart(t, leftEnd);
        const long beforeChain = prevSig(t, chainStart);
        if (beforeChain >= 0 && (isArithmetic(t[size_t(beforeChain)]) || t[size_t(beforeChain)].punct("||")))
            fail(QStringLiteral("'||' mixed with arithmetic near '%1'").arg(t[size_t(beforeChain)].text));

        QStringList operands{join(t, size_t(chainStart), size_t(leftEnd + 1)).trimmed()};
        long cursor = bar, chainEnd = leftEnd;
        while (cursor >= 0 && t[size_t(cursor)].punct("||")) {
            const long start = nextSig(t, cursor);
            if (start < 0) fail(QStringLiteral("'||' without a right operand"));
            chainEnd = operandEnd(t, start);
            operands << join(t, size_t(start), size_t(chainEnd + 1)).trimmed();
            cursor = nextSig(t, chainEnd);
        }
        if (cursor >= 0 && isArithmetic(t[size_t(cursor)]))
            fail(QStringLiteral("'||' mixed with arithmetic near '%1'").arg(t[size_t(cursor)].text));

        // The operands may hold chains of their own: translate them as text again.
        Tokens replacement;
        replacement.push_back({Tok::Ident, QStringLiteral("ora_concat")});
        replacement.push_back({Tok::Punct, QStringLiteral("(")});
        for (int k = 0; k < operands.size(); ++k) {
            if (k) replacement.push_back({Tok::Punct, QStringLiteral(",")});
            Tokens inner = tokenize(operands[k]);
            replacement.insert(replacement.end(), inner.begin(), inner.end());
        }
        replacement.push_back({Tok::Punct, QStringLiteral(")")});
        t.erase(t.begin() + chainStart, t.begin() + chainEnd + 1);
        t.insert(t.begin() + chainStart, replacement.begin(), replacement.end());
    }
}

TranslatedStatement finish(Tokens t)
{
    TranslatedStatement out;
    for (Token &tok : t) {
        if (tok.kind == Tok::Bind) {
            out.binds << tok.text.mid(1);
            tok.text = QStringLiteral("?");
        }
    }
    out.sql = join(t).trimmed();
    return out;
}

TranslatedStatement translateOne(Tokens t)
{
    // Trailing ";" and trivia.
    while (!t.empty() && (t.back().trivia() || t.back().punct(";"))) t.pop_back();
    if (rewriteSetRole(t)) return finish(t);
    rewriteQualifiedNames(t);
    rewriteBareFunctions(t);
    rewriteDelete(t);
    rewriteConcatenation(t);
    return finish(t);
}

bool isDmlStart(const Token &tok)
{
    return tok.is("SELECT") || tok.is("INSERT") || tok.is("UPDATE") || tok.is("DELETE") || tok.is("WITH");
}

std::vector<TranslatedStatement> translateBlock(const Tokens &t, long begin)
{
    // Last significant tokens must be END ;
    long last = prevSig(t, long(t.size()));
    if (last >= 0 && t[size_t(last)].punct(";")) last = prevSig(t, last);
    if (last < 0 || !t[size_t(last)].is("END")) fail(QStringLiteral("BEGIN block without END"));
    for (long i = begin + 1; i < last; ++i)
        if (t[size_t(i)].is("DECLARE") || t[size_t(i)].is("IF") || t[size_t(i)].is("LOOP") || t[size_t(i)].is("EXCEPTION") ||
            t[size_t(i)].is("BEGIN") || t[size_t(i)].punct(":="))
            fail(QStringLiteral("PL/SQL construct '%1' in a block").arg(t[size_t(i)].text));

    std::vector<TranslatedStatement> out;
    Tokens current;
    auto flush = [&] {
        const long first = nextSig(current, -1);
        if (first < 0) { current.clear(); return; }
        current.erase(current.begin(), current.begin() + first);   // leading blanks
        if (!isDmlStart(current.front())) {
            // A procedure call: name or name(args), run as a SELECT of the routine.
            rewriteQualifiedNames(current);
            const long name = nextSig(current, -1);
            const long after = nextSig(current, name);
            if (current[size_t(name)].kind != Tok::Ident)
                fail(QStringLiteral("statement '%1' in a block").arg(join(current).trimmed()));
            if (after < 0 && !current[size_t(name)].text.endsWith(QLatin1String("()")))
                current[size_t(name)].text += QStringLiteral("()");
            current.insert(current.begin(), {{Tok::Ident, QStringLiteral("SELECT")}, {Tok::Space, QStringLiteral(" ")}});
        }
        out.push_back(translateOne(current));
        current.clear();
    };
    for (long i = begin + 1; i < last; ++i) {
        if (t[size_t(i)].punct(";")) flush();
        else current.push_back(t[size_t(i)]);
    }
    flush();
    return out;
}

} // namespace

namespace OracleTranslator {

bool IsKnownSchema(const QString &name) { return schemas().contains(name.toLower()); }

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
    return {translateOne(t)};
}

QStringList ParamNames(const QString &sql)
{
    QStringList names;
    Tokens t;
    try {
        t = tokenize(sql);
    } catch (const EDatabaseError &) {
        return names;   // an unfinished text has its parameters reported when it is run
    }
    for (const Token &tok : t) {
        if (tok.kind != Tok::Bind) continue;
        const QString name = tok.text.mid(1);
        bool seen = false;
        for (const QString &n : names) seen = seen || n.compare(name, Qt::CaseInsensitive) == 0;
        if (!seen) names << name;
    }
    return names;
}

} // namespace OracleTranslator
