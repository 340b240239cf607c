#pragma once
// The statements of report VEN111, in the database's own dialect, as lines, and how a run
// opens its two report statements together.
#include <QStringList>

#include <utility>
#include <vector>

class TQuery;

namespace Ven111Queries {
QStringList Empresa();                      // Q_Empresa: companies the user may work with
QStringList Relatorio();                    // Q_Relatorio: one row per team, agent, rate and price table
QStringList Resumo();                       // QResumo: one row per price-table number
// The statements per agent, made once for all, read two statements instead, each carrying a
// summary on its lines (a summary's sums as windows over the same totals, under
// CamposResumoNaLinha's names, and RESUMO_LINHA, 1 on one line of each summary row):
// Q_Relatorio with QResumo's figures per price table,
QStringList RelatorioComResumo();
// and the lines of every agent as a run filtered on that agent reads them (a ledger entry of
// another agent than its order's counts for the order's agent only where he has an entry of the
// same order and rate), with that run's summary per price table.
QStringList RelatorioPorAgente();
// The summary's columns (QResumo's names, upper case) and the columns of a line carrying them.
std::vector<std::pair<QString, QString>> CamposResumoNaLinha();
// Opens them, bound alike, as one run: the totals per team, agent, rate and table that both
// read are computed once. Their rows are read in full. With `porAgente` (RelatorioPorAgente()),
// `relatorio` is RelatorioComResumo() and `resumo` is not read.
void AbreRelatorio(TQuery &relatorio, TQuery &resumo, TQuery *porAgente = nullptr);
// The source rows behind the report's figures (invoice items, ledger entries), with the run's
// binds, one per row the report's branches read: RAMO ('FATURADO' or 'RECEBIDO'),
// CODIGO_EQUIPE_VENDA, CODIGO_REPRESENTANTE, ALIQUOTA_COMISSAO, SEQUENCIAL_TABELA_PRECO,
// NUMERO_TABELA, SEQUENCIAL_PEDIDO, DOCUMENTO (invoice; ledger entry), DATA (the order's invoicing
// date; the entry's date), PRODUTO (null for entries), QUANTIDADE, PESO, VALOR,
// QUANTIDADE_RECEBIDO, PESO_RECEBIDO, VALOR_RECEBIDO, VALOR_COMISSAO. Summed by the report's keys
// they give its figures.
QStringList ExplicaLinha();   // one detail row: :linha_equipe, :linha_representante, :linha_aliquota, :linha_tabela
QStringList ExplicaTabela();  // one summary row: :linha_numero_tabela
QStringList ExplicaTudo();    // the whole run, in the report's order
QStringList AgenteLookup(bool filterTeams); // handed to the lookup dialog; result column 1 = agent code
QStringList EquipeLookup();                 // handed to the lookup dialog; result column 1 = team code
QStringList AgenteCheck();                  // :codigo_representante, :codigo_empresa
// AgenteCheck for every agent at once (:codigo_empresa): each agent it finds, and his name.
QStringList AgentesCheck();
}
