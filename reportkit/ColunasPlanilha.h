#pragma once
// Rows in the screen's words, for a list and its spreadsheet: the fields a screen shows, in its
// order and under its captions, a name beside its code where the screen shows one, dates
// without a time, numbers exact with the decimals the report prints. A field not listed (an
// internal key) is not written.
#include "platform/report/Pipeline.h"

#include <QVector>

struct TColunaLista {
    enum Tipo { Texto, Data, Numero };
    QString campo;        // field of the rows
    QString titulo;       // the screen's caption
    Tipo tipo = Texto;
    int decimais = 0;     // Numero: printed as "#,0.00" with this many places
    bool total = false;   // Numero: summed in the footer
    QString campoNome;    // Texto: a field whose text follows the code ("7 JOÃO DA SILVA")
};

// "#,0.00;-#,0.00" with `decimais` places.
QString FormatoNumero(int decimais);
// A date however the database hands it (a date, a date-time, ISO text), invalid for NULL.
QDate DataDoValor(const QVariant &valor);
// The text a list shows for a value of the column (`nome`: its campoNome's value).
QString TextoColuna(const TColunaLista &coluna, const QVariant &valor, const QVariant &nome = {});

// The rows of `origem` under `colunas`: a pipeline the spreadsheet export writes as it stands.
class TColunasPlanilha : public TReportPipeline {
public:
    // Raises Exception naming a field `origem` does not have (checked at First).
    TColunasPlanilha(TReportPipeline &origem, QVector<TColunaLista> colunas);

    int FieldCount() const override { return int(m_colunas.size()); }
    QString FieldName(int field) const override { return m_colunas.at(field).campo; }
    QString DisplayLabel(int field) const override { return m_colunas.at(field).titulo; }
    QString DisplayFormat(int field) const override;
    TPipelineFieldType FieldType(int field) const override;
    void First() override;
    void Next() override { m_origem.Next(); }
    bool Eof() const override { return m_origem.Eof(); }
    int RecNo() const override { return m_origem.RecNo(); }
    bool MoveTo(int rec) override { return m_origem.MoveTo(rec); }
    QVariant Value(int field) const override;
    QString DisplayText(int field) const override;

private:
    TReportPipeline &m_origem;
    QVector<TColunaLista> m_colunas;
    QVector<int> m_campos, m_camposNome;
};
