/*
 * Translates the host's finished English messages by recognising their wording. Each table row is
 * turned into a pattern, the first one that fits the whole message yields the values, and these
 * are put into the Portuguese or Spanish text of the same row. The wording in the table must
 * therefore match what the host produces: a message that fits no row comes back in English.
 */
#include "HostMessages.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

// One message per row: English as the host words it, then Portuguese and Spanish with the same
// placeholders. The first row whose English matches wins, so a row stands before any more
// general one ("database %1: %2" last of its kind).
struct MessageRow {
    // The three texts are UTF-8. A translation may place the placeholders in another order, but
    // can use only numbers that occur in the English.
    const char *english;
    const char *portuguese;
    const char *spanish;
};

// Order matters for the two rows about a user's companies: with the general one first, "none"
// would be captured as %3 and stay in English. Likewise, "database %1: %2" placed earlier would
// take "database a.db cannot be read: x" with "a.db cannot be read" as its first value.
const MessageRow kMessages[] = {
    {"no database file named", "nenhum arquivo de banco de dados informado", "ningún archivo de base de datos indicado"},
    {"folder %1 of database %2 does not exist", "a pasta %1 do banco de dados %2 não existe",
     "la carpeta %1 de la base de datos %2 no existe"},
    {"database %1 does not exist", "o banco de dados %1 não existe", "la base de datos %1 no existe"},
    {"database %1 is a folder, not a file", "o banco de dados %1 é uma pasta, não um arquivo",
     "la base de datos %1 es una carpeta, no un archivo"},
    {"database %1 is empty (0 bytes)", "o banco de dados %1 está vazio (0 bytes)", "la base de datos %1 está vacía (0 bytes)"},
    {"database %1 cannot be read: %2", "o banco de dados %1 não pode ser lido: %2", "la base de datos %1 no se puede leer: %2"},
    {"%1 is not a database (no SQLite header)", "%1 não é um banco de dados (sem cabeçalho SQLite)",
     "%1 no es una base de datos (sin cabecera SQLite)"},
    {"database %1 cannot be opened: %2", "o banco de dados %1 não pode ser aberto: %2",
     "la base de datos %1 no se puede abrir: %2"},
    {"database %1 is not a Norda demo database (no table %2)",
     "o banco de dados %1 não é um banco de demonstração do Norda (falta a tabela %2)",
     "la base de datos %1 no es una base de demostración de Norda (falta la tabla %2)"},
    {"--user: user '%1' does not exist in %2 (users: %3)", "--user: o usuário '%1' não existe em %2 (usuários: %3)",
     "--user: el usuario '%1' no existe en %2 (usuarios: %3)"},
    {"--company: company %1 does not exist in %2 (companies: %3)", "--company: a empresa %1 não existe em %2 (empresas: %3)",
     "--company: la empresa %1 no existe en %2 (empresas: %3)"},
    {"--company: user %1 may not work in company %2 (their companies: none)",
     "--company: o usuário %1 não pode trabalhar na empresa %2 (suas empresas: nenhuma)",
     "--company: el usuario %1 no puede trabajar en la empresa %2 (sus empresas: ninguna)"},
    {"--company: user %1 may not work in company %2 (their companies: %3)",
     "--company: o usuário %1 não pode trabalhar na empresa %2 (suas empresas: %3)",
     "--company: el usuario %1 no puede trabajar en la empresa %2 (sus empresas: %3)"},
    {"cannot create folder %1 for the demo database", "não foi possível criar a pasta %1 para o banco de demonstração",
     "no se pudo crear la carpeta %1 para la base de demostración"},
    {"cannot write in folder %1: %2", "não é possível gravar na pasta %1: %2", "no se puede escribir en la carpeta %1: %2"},
    {"cannot open %1: %2", "não foi possível abrir %1: %2", "no se pudo abrir %1: %2"},
    {"cannot move the new database to %1", "não foi possível mover o novo banco de dados para %1",
     "no se pudo mover la nueva base de datos a %1"},
    {"--module: %1 does not exist", "--module: %1 não existe", "--module: %1 no existe"},
    {"module %1 cannot be loaded: %2", "o módulo %1 não pode ser carregado: %2", "el módulo %1 no se puede cargar: %2"},
    {"module %1 has no export %2", "o módulo %1 não tem a exportação %2", "el módulo %1 no tiene la exportación %2"},
    {"database %1: %2", "banco de dados %1: %2", "base de datos %1: %2"},
};

// The row's English as a pattern: its words literal, each %N one value.
QRegularExpression patternOf(const QString &english)
{
    // Groups are numbered by position, not by the digit after the percent sign. The English text
    // must therefore use %1, %2 and %3 in that order from left to right, or the values would land
    // in the wrong places.
    static const QRegularExpression placeholder(QStringLiteral("%[1-9]"));
    QString pattern = QStringLiteral("^");
    qsizetype at = 0;
    for (auto it = placeholder.globalMatch(english); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // Escaping keeps the parentheses in texts such as "(0 bytes)" from becoming groups of
        // their own and shifting the numbers. The capture is the shortest that fits: "cannot open
        // a.db: x: y" gives "a.db" and "x: y", split at the first colon and space.
        pattern += QRegularExpression::escape(english.mid(at, m.capturedStart() - at)) + QStringLiteral("(.*?)");
        at = m.capturedEnd();
    }
    // Adds the words after the last placeholder; a text without placeholders is added whole here.
    // The end anchor makes the last lazy group stretch to the end of the message.
    pattern += QRegularExpression::escape(english.mid(at)) + QStringLiteral("$");
    // With this option a value may contain line breaks, as an error text of several lines does.
    return QRegularExpression(pattern, QRegularExpression::DotMatchesEverythingOption);
}

} // namespace

QString HostMessageIn(const QString &message, int language)
{
    // 1 is Portuguese and 2 is Spanish; every other number leaves the message as it is.
    if (language != 1 && language != 2) return message;
    for (const MessageRow &row : kMessages) {
        const QString english = QString::fromUtf8(row.english);
        const QRegularExpressionMatch m = patternOf(english).match(message);
        if (!m.hasMatch()) continue;
        // The values fill the translation by number, in one pass, so a value holding "%2" stays as it is.
        const QString translated = QString::fromUtf8(language == 1 ? row.portuguese : row.spanish);
        QString out;
        for (qsizetype i = 0; i < translated.size(); ++i) {
            const QChar c = translated.at(i);
            if (c == QLatin1Char('%') && i + 1 < translated.size() && translated.at(i + 1).isDigit()) {
                // Steps onto the digit and takes the group of that number, and the loop's own
                // increment then moves past it. For "database a.db does not exist", %1 yields
                // "a.db" and the Portuguese result is "o banco de dados a.db não existe". A
                // percent sign with no digit after it is copied as ordinary text.
                out += m.captured(translated.at(++i).digitValue());
            } else {
                out += c;
            }
        }
        return out;
    }
    // No row fits, so the caller gets the original wording rather than an empty text.
    return message;
}
