/*
 * Reads the current company, its name and logo, the server clock and stored session parameters
 * from the database, and fills keyed value lists. Each function makes its own query through
 * newQuery, so they share no cursor, just the state of the database. A list is built by
 * LimpaClausulaIn for a key and then one InsereClausulaIn per value, where columnFor picks the
 * column and valueText the text to bind. LogotipoEmpresa turns failures into a null result; the
 * other functions let exceptions reach the caller.
 */
#include "Utilities.h"

#include "platform/core/FormatSettings.h"
#include "platform/db/Database.h"

namespace {

std::unique_ptr<TQuery> newQuery(const QString &alias = QStringLiteral("Data_Base"))
{
    auto q = std::make_unique<TQuery>();
    q->SetDatabaseName(alias);
    return q;
}

enum class ValueColumn { Refused, Numero, Data, Caracter };

// The stored type decides, not what the variant could be converted to: the string "12" goes to
// CARACTER although it reads as a number. TCurrency gets its type id at run time, so it cannot be
// a case label and is compared in the default branch.
ValueColumn columnFor(const QVariant &v)
{
    if (!v.isValid()) return ValueColumn::Refused;
    switch (v.typeId()) {
    case QMetaType::Short: case QMetaType::Int: case QMetaType::Float: case QMetaType::Double: case QMetaType::UChar:
        return ValueColumn::Numero;
    case QMetaType::QDateTime: case QMetaType::QDate:
        return ValueColumn::Data;
    case QMetaType::QByteArray: case QMetaType::QString:
        return ValueColumn::Caracter;
    default:
        return v.typeId() == qMetaTypeId<TCurrency>() ? ValueColumn::Numero : ValueColumn::Refused;
    }
}

// Expects a value that columnFor has accepted. The default branch serves the integer kinds, so an
// unsigned char of 65 gives "65", not "A".
QString valueText(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::QDateTime: return FormatSettings::DateTimeToStr(v.toDateTime());
    case QMetaType::QDate: return FormatSettings::DateToStr(v.toDate());
    case QMetaType::QByteArray: return QString::fromLocal8Bit(v.toByteArray());
    case QMetaType::QString: return v.toString();
    case QMetaType::Float: case QMetaType::Double: return FormatSettings::FloatToStr(v.toDouble());
    default:
        if (v.typeId() == qMetaTypeId<TCurrency>()) return FormatSettings::FloatToStr(v.value<TCurrency>().ToDouble());
        return QString::number(v.toLongLong());
    }
}

// Only the letters a-z are raised; accented letters keep their case.
QString upperAscii(QString s)
{
    // In ASCII a capital lies 32 below its small letter, so 97 (a) becomes 65 (A); "ação" comes
    // out as "AçãO".
    for (QChar &c : s)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) c = QChar(c.unicode() - 32);
    return s;
}

} // namespace

QVariant EmpresaAtual()
{
    auto q = newQuery();
    q->SetSQLText(QStringLiteral("select NORDA.PKG_NORDA.Get_Empresa EMPRESA from dual"));
    q->Open();
    return QVariant(int(q->FieldByName(QStringLiteral("EMPRESA")).AsInteger()));
}

QString NomeEmpresa(double codigo)
{
    if (codigo <= 0) return QStringLiteral("<Todas>");
    auto q = newQuery();
    q->SetSQLText(QStringLiteral("select RAZAO_SOCIAL NOME from NORDA_FIS.EMPRESA WHERE Codigo_Empresa=:empresa"));
    q->ParamByName(QStringLiteral("empresa")).SetAsFloat(codigo);
    q->Open();
    return upperAscii(q->FieldByName(QStringLiteral("NOME")).AsString());
}

std::unique_ptr<QImage> LogotipoEmpresa()
{
    try {
        auto q = newQuery();
        q->SetSQL({QStringLiteral("SELECT LOGOTIPO FROM NORDA_FIS.EMPRESA"),
                   QStringLiteral(" WHERE CODIGO_EMPRESA = NORDA.PKG_NORDA.GET_EMPRESA")});
        q->Open();
        if (q->IsEmpty()) return nullptr;
        TField &f = q->FieldByName(QStringLiteral("LOGOTIPO"));
        if (f.IsNull()) return nullptr;
        auto image = std::make_unique<QImage>();
        // Bytes that do not decode end like an absent logo, so callers have one null case to
        // handle.
        if (!image->loadFromData(f.AsBytes()) || image->isNull()) return nullptr;
        return image;
    } catch (...) {
        return nullptr;   // a missing logo never stops a report
    }
}

QDateTime DataServidor()
{
    auto q = newQuery();
    q->SetSQLText(QStringLiteral("SELECT SYSDATE \"Data\" FROM DUAL"));
    q->Open();
    return q->FieldByName(QStringLiteral("Data")).AsDateTime();
}

void LimpaClausulaIn(int chave)
{
    auto q = newQuery();
    q->SetSQLText(QStringLiteral("DELETE NORDA.CLAUSULA_IN WHERE CHAVE = :Chave"));
    q->ParamByName(QStringLiteral("Chave")).SetAsInteger(chave);
    q->ExecSQL();
}

void InsereClausulaIn(int chave, const QVariant &valor)
{
    QString column;
    // The kind is settled before a query exists, so a refused value throws with nothing written.
    // An int 7 gives the NUMERO column and the bound text "7".
    switch (columnFor(valor)) {
    case ValueColumn::Numero: column = QStringLiteral("NUMERO ) "); break;
    case ValueColumn::Data: column = QStringLiteral("DATA )"); break;
    case ValueColumn::Caracter: column = QStringLiteral("CARACTER ) "); break;
    case ValueColumn::Refused: throw Exception(QStringLiteral("Tipo de dado inválido!"));
    }
    auto q = newQuery();
    q->SetSQL({QStringLiteral("INSERT INTO NORDA.CLAUSULA_IN ( CHAVE , "), column, QStringLiteral("VALUES ( :CHAVE , :DADOS )")});
    q->ParamByName(QStringLiteral("CHAVE")).SetAsInteger(chave);
    q->ParamByName(QStringLiteral("DADOS")).SetAsString(valueText(valor));
    q->ExecSQL();
}

QString LeParametrosSessao()
{
    auto q = newQuery(QStringLiteral("data_base"));
    q->SetSQLText(QStringLiteral("select * from norda.norda_session where name like '*BDE*%' order by n_value"));
    q->Open();
    QString text;
    // A row named *BDE*LANG with the value PT adds "LANG=PT" and a line break.
    for (; !q->Eof(); q->Next()) {
        const QString name = q->FieldByName(QStringLiteral("name")).AsString().remove(QStringLiteral("*BDE*"), Qt::CaseSensitive);
        text += name + QLatin1Char('=') + q->FieldByName(QStringLiteral("c_value")).AsString() + QStringLiteral("\r\n");
    }
    // Rows are removed once read, so a later call returns just what was stored since. The text
    // must be complete by now, because the same query object is reused.
    q->SetSQLText(QStringLiteral("delete norda.norda_session where name like '*BDE*%'"));
    q->ExecSQL();
    return text;
}
