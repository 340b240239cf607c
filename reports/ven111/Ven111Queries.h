#pragma once
// The statements of report VEN111, in the database's own dialect, as lines.
#include <QStringList>

namespace Ven111Queries {
QStringList Empresa();                      // Q_Empresa: companies the user may work with
QStringList Relatorio();                    // Q_Relatorio: one row per team, agent, rate and price table
QStringList Resumo();                       // QResumo: one row per price-table number
QStringList AgenteLookup(bool filterTeams); // handed to the lookup dialog; result column 1 = agent code
QStringList EquipeLookup();                 // handed to the lookup dialog; result column 1 = team code
QStringList AgenteCheck();                  // :codigo_representante, :codigo_empresa
}
