/*
 * Presents a chosen list of columns as typed fields over another row source, ready for a
 * spreadsheet export. First() rewinds the source and resolves the column names to field indexes,
 * which Value() then uses for each record, so it has to be called before a value is read. The free
 * functions hold the shared rules for formatting numbers, reading dates and joining a code with
 * its name.
 */
#include "reportkit/ColunasPlanilha.h"

#include "platform/core/Decimal.h"
#include "platform/core/Exceptions.h"
#include "platform/core/FormatSettings.h"
#include "platform/report/DisplayFormat.h"

#include <QDate>
#include <QDateTime>

QString FormatoNumero(int decimais)
{
    // Two decimals give #,0.00;-#,0.00 and zero gives #,0;-#,0, the part after the semicolon being
    // for negative numbers.
    const QString casas = decimais > 0 ? QStringLiteral(".") + QString(decimais, QLatin1Char('0')) : QString();
    return QStringLiteral("#,0%1;-#,0%1").arg(casas);
}

QDate DataDoValor(const QVariant &valor)
{
    if (valor.isNull()) return {};
    if (valor.typeId() == QMetaType::QDate) return valor.toDate();
    if (valor.typeId() == QMetaType::QDateTime) return valor.toDateTime().date();
    // The emulated database keeps dates as ISO text, a time of day after the date.
    return QDate::fromString(valor.toString().left(10), Qt::ISODate);
}

QString TextoColuna(const TColunaLista &coluna, const QVariant &valor, const QVariant &nome)
{
    switch (coluna.tipo) {
    case TColunaLista::Numero:
        return valor.isNull() ? QString() : DisplayFormat::FormatDecimal(FormatoNumero(coluna.decimais), TDecimal::FromVariant(valor));
    case TColunaLista::Data: {
        const QDate d = DataDoValor(valor);
        return d.isValid() ? FormatSettings::DateToStr(d) : FormatSettings::VariantToStr(valor);
    }
    case TColunaLista::Texto: break;
    }
    // A code 12 with the name Centro gives 12 Centro; when one is empty the other stands alone,
    // without a space.
    const QString codigo = FormatSettings::VariantToStr(valor), n = FormatSettings::VariantToStr(nome);
    if (n.isEmpty()) return codigo;
    return codigo.isEmpty() ? n : codigo + QLatin1Char(' ') + n;
}

TColunasPlanilha::TColunasPlanilha(TReportPipeline &origem, QVector<TColunaLista> colunas)
    : m_origem(origem), m_colunas(std::move(colunas))
{
}

void TColunasPlanilha::First()
{
    m_origem.First();
    m_campos.clear();
    m_camposNome.clear();
    const auto field = [this](const QString &name) {
        // An unnamed field is kept as -1, which Value() reads as no name column; a name the source
        // lacks ends the run here with an exception.
        if (name.isEmpty()) return -1;
        const int f = m_origem.FieldIndex(name);
        if (f < 0) throw Exception(QStringLiteral("Field '%1' not found").arg(name));
        return f;
    };
    for (const TColunaLista &c : m_colunas) {
        m_campos << field(c.campo);
        m_camposNome << field(c.campoNome);
    }
}

QString TColunasPlanilha::DisplayFormat(int field) const
{
    const TColunaLista &c = m_colunas.at(field);
    return c.tipo == TColunaLista::Numero ? FormatoNumero(c.decimais) : QString();
}

TPipelineFieldType TColunasPlanilha::FieldType(int field) const
{
    switch (m_colunas.at(field).tipo) {
    case TColunaLista::Numero: return TPipelineFieldType::Float;
    case TColunaLista::Data: return TPipelineFieldType::Date;
    case TColunaLista::Texto: break;
    }
    return TPipelineFieldType::String;
}

QVariant TColunasPlanilha::Value(int field) const
{
    const TColunaLista &c = m_colunas.at(field);
    const QVariant v = m_origem.Value(m_campos.at(field));
    if (v.isNull()) return {};
    switch (c.tipo) {
    case TColunaLista::Numero: return TDecimal::FromVariant(v).ToDouble();
    case TColunaLista::Data: {
        const QDate d = DataDoValor(v);
        // Text that is no date becomes null here, while TextoColuna would show it as it stands.
        return d.isValid() ? QVariant(d) : QVariant();
    }
    case TColunaLista::Texto: break;
    }
    const int nome = m_camposNome.at(field);
    return TextoColuna(c, v, nome >= 0 ? m_origem.Value(nome) : QVariant());
}

// Numbers come out without the column's format, which DisplayFormat() carries separately.
QString TColunasPlanilha::DisplayText(int field) const { return Value(field).toString(); }
