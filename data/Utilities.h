#pragma once
// Session facts and scratch lists, one statement per call on the alias "Data_Base".
//
// Scratch-list values are QVariants; the accepted kinds and the column they fill:
//   short (16-bit), int (32-bit), float, double, TCurrency, unsigned char  -> NUMERO
//   QDateTime, QDate                                                         -> DATA
//   QByteArray (8-bit text), QString                                         -> CARACTER
// Anything else (invalid/null variant, bool, signed char, unsigned 16/32-bit, 64-bit
// integers, lists ...) raises "Tipo de dado inválido!" and writes nothing.
#include <QDateTime>
#include <QImage>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <memory>

// Fixed-point currency with four decimals, as the host's currency values are.
struct TCurrency {
    qint64 scaled = 0;   // value × 10,000
    static TCurrency FromDouble(double v) { return {qint64(v * 10000.0 + (v < 0 ? -0.5 : 0.5))}; }
    double ToDouble() const { return double(scaled) / 10000.0; }
};
Q_DECLARE_METATYPE(TCurrency)

QVariant EmpresaAtual();                       // int; a null company gives 0
QString NomeEmpresa(double codigo);
std::unique_ptr<QImage> LogotipoEmpresa();     // none on any failure
QDateTime DataServidor();
void LimpaClausulaIn(int chave);
void InsereClausulaIn(int chave, const QVariant &valor);
QString LeParametrosSessao();
