#pragma once
// Oracle-to-SQLite statement translation for the emulated ERP database.
//
// A tokenizer that respects string literals, quoted identifiers, comments and bind
// variables; only these constructs are rewritten:
//   - names qualified by a known ERP schema -> one lower-case name joined by "__"
//     (a three-part name without arguments becomes a call); a table alias spelt like a
//     schema keeps its qualified column names;
//   - bare SYSDATE and USER -> calls of the emulation's functions (not after AS: an alias);
//   - DELETE name ... -> DELETE FROM name ...;
//   - BEGIN stmt; ... END; -> its statements in order, procedure calls as SELECTs, run by
//     the caller as one unit (all or nothing);
//   - a || b || c -> ora_concat(a, b, c), which treats NULL as empty text; each operand is
//     parsed as an expression at Oracle's precedence (where "||" ranks with binary + and -);
//   - x / y -> x / ora_divisor(y): real division, and ORA-01476 on a zero divisor;
//   - '' -> NULL, as Oracle reads the empty text;
//   - SET ROLE r IDENTIFIED BY p -> a call of the emulation's role routine;
//   - :name bind variables -> positional "?" with the name of each position.
// Anything it cannot translate raises EDatabaseError naming the construct. One pass over
// the statement: the work is linear in its length, whatever its nesting.
#include <QString>
#include <QStringList>
#include <vector>

struct TranslatedStatement {
    QString sql;           // SQLite text with "?" placeholders
    QStringList binds;     // parameter name of each placeholder, in order
    bool inBlock = false;  // one of the statements of a BEGIN ... END block
};

namespace OracleTranslator {
std::vector<TranslatedStatement> Translate(const QString &oracleSql);
// Bind variable names in order of first appearance, each once (case-insensitive).
QStringList ParamNames(const QString &sql);
bool IsKnownSchema(const QString &name);
// Bind variable names of a statement in order of appearance, repeats included; raises on
// an unfinished text. What a translation must keep, in the same order.
QStringList BindOccurrences(const QString &sql);

// The significant tokens of a text (blanks and comments left out), for checks of what a
// translation wrote; raises on an unfinished literal, quoted name or comment.
enum class TokenKind { String, QuotedIdent, Bind, Ident, Number, Punct };
struct Lexeme {
    TokenKind kind;
    QString text;
};
std::vector<Lexeme> Lex(const QString &sql);
}
