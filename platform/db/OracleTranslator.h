#pragma once
// Oracle-to-SQLite statement translation for the emulated ERP database.
//
// A tokenizer that respects string literals, quoted identifiers, comments and bind
// variables; only these constructs are rewritten:
//   - names qualified by a known ERP schema -> one lower-case name joined by "__"
//     (a three-part name without arguments becomes a call);
//   - bare SYSDATE and USER -> calls of the emulation's functions;
//   - DELETE name ... -> DELETE FROM name ...;
//   - BEGIN stmt; ... END; -> its statements in order, procedure calls as SELECTs;
//   - a || b || c -> ora_concat(a, b, c), which treats NULL as empty text;
//   - SET ROLE r IDENTIFIED BY p -> a call of the emulation's role routine;
//   - :name bind variables -> positional "?" with the name of each position.
// Anything it cannot translate raises EDatabaseError naming the construct.
#include <QString>
#include <QStringList>
#include <vector>

struct TranslatedStatement {
    QString sql;           // SQLite text with "?" placeholders
    QStringList binds;     // parameter name of each placeholder, in order
};

namespace OracleTranslator {
std::vector<TranslatedStatement> Translate(const QString &oracleSql);
// Bind variable names in order of first appearance, each once (case-insensitive).
QStringList ParamNames(const QString &sql);
bool IsKnownSchema(const QString &name);
}
