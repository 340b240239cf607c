// The design of ppRelatorio, row by row as the printed form lists it: A4 landscape, margins
// 6.35 mm (printable width 284.3 mm), every text "Arial" in black. Boxes in millimetres from the
// left margin and the band's top.
#include "Ven111Report.h"

#include "platform/report/BandReport.h"

namespace Ven111Report {
namespace {
using K = ReportLayout::Kind;
using A = TRAlignment;
using namespace ReportLayout;

// clang-format off
const Row kLayout[] = {
    // Page header (every page).
    {"", K::Band, "ppHeaderBand1", nullptr, 0, 0, 0, 47.4, {}, A::Left, nullptr, None, TBandKind::PageHeader},
    {"ppHeaderBand1", K::Image, "ppImage1", nullptr, 0.3, 0.8, 36.5, 13.2, {}, A::Left, nullptr, None},
    {"ppHeaderBand1", K::Label, "ppLabel2", "Relatório Análise Comissões Faturamento x Liquidação", 149.0, 8.2, 135.5, 0, {14, Bold}, A::Right, nullptr, None},
    {"ppHeaderBand1", K::HLine, nullptr, nullptr, 0, 14.8, 284.3, 0, {}, A::Left, nullptr, None},
    {"ppHeaderBand1", K::Label, "ppLabel25", "Empresa:", 14.8, 17.2, 12.4, 0, {8, Italic}, A::Right, nullptr, None},
    {"ppHeaderBand1", K::Variable, "ppEmpresaRelatorio", "", 28.8, 17.2, 0, 0, {8, Italic}, A::Left, nullptr, None},
    {"ppHeaderBand1", K::Label, "ppLabel26", "Agente:", 17.5, 22.0, 9.8, 0, {8, Italic}, A::Right, nullptr, None},
    {"ppHeaderBand1", K::Variable, "ppAgenteRelatorio", "", 28.8, 22.0, 0, 0, {8, Italic}, A::Left, nullptr, None},
    {"ppHeaderBand1", K::Label, "ppLabel16", "Período:", 16.4, 26.5, 10.8, 0, {8, Italic}, A::Right, nullptr, None},
    {"ppHeaderBand1", K::Variable, "ppEmpresaPeriodoRelatorio", "", 28.8, 26.5, 0, 0, {8, Italic}, A::Left, nullptr, None},
    {"ppHeaderBand1", K::Label, "Label10", "Equipes:", 15.9, 31.0, 11.4, 0, {8, Italic}, A::Right, nullptr, None},
    {"ppHeaderBand1", K::Variable, "ppEquipes", "", 28.8, 31.0, 0, 0, {8, Italic}, A::Left, nullptr, None},
    {"ppHeaderBand1", K::Shape, "ppShape5", "silver", 271.5, 32.0, 13.2, 5.8, {}, A::Left, nullptr, NoOutline},
    {"ppHeaderBand1", K::Label, "ppLabel17", "VEN111", 272.3, 33.1, 11.6, 0, {9, Bold}, A::Right, nullptr, None},
    {"ppHeaderBand1", K::Label, "ppLabel4", "Faturado", 135.2, 38.6, 50.5, 0, {8, Bold}, A::Center, nullptr, None},
    {"ppHeaderBand1", K::Label, "ppLabel10", "Recebido", 188.1, 38.6, 52.7, 0, {8, Bold}, A::Center, nullptr, None},
    {"ppHeaderBand1", K::Label, "ppLabel11", "Comissão", 244.2, 38.6, 38.6, 0, {8, Bold}, A::Center, nullptr, Fixed},
    {"ppHeaderBand1", K::Label, "ppLabel1", "Equipe", 1.3, 43.7, 0, 0, {8, Bold}, A::Left, nullptr, None},
    {"ppHeaderBand1", K::Label, "ppLabel3", "Agente", 66.9, 43.7, 0, 0, {8, Bold}, A::Left, nullptr, None},
    {"ppHeaderBand1", K::Label, "ppLabel6", "Qtde", 138.6, 43.7, 11.9, 0, {8, Bold}, A::Right, nullptr, None},
    {"ppHeaderBand1", K::Label, "ppLabel5", "Peso", 152.7, 43.7, 15.6, 0, {8, Bold}, A::Right, nullptr, None},
    {"ppHeaderBand1", K::Label, "ppLabel15", "Valor", 178.1, 43.7, 7.7, 0, {8, Bold}, A::Right, nullptr, None},
    {"ppHeaderBand1", K::Label, "ppLabel7", "Qtde", 193.7, 43.7, 9.3, 0, {8, Bold}, A::Right, nullptr, None},
    {"ppHeaderBand1", K::Label, "ppLabel8", "Peso", 204.5, 43.7, 16.7, 0, {8, Bold}, A::Right, nullptr, None},
    {"ppHeaderBand1", K::Label, "ppLabel9", "Valor", 232.0, 43.7, 7.7, 0, {8, Bold}, A::Right, nullptr, None},
    {"ppHeaderBand1", K::Label, "ppLabel14", "Tabela", 243.3, 43.1, 11.4, 0, {8, Bold}, A::Center, nullptr, None},
    {"ppHeaderBand1", K::Label, "ppLabel13", "%", 256.7, 43.7, 8.2, 0, {8, Bold}, A::Right, nullptr, Fixed},
    {"ppHeaderBand1", K::Label, "ppLabel12", "Valor", 267.8, 43.7, 15.3, 0, {8, Bold}, A::Right, nullptr, Fixed},
    // Header rules: the column-title box, the group titles' rule, the column rules.
    {"ppHeaderBand1", K::HLine, nullptr, nullptr, 0, 37.6, 284.3, 0, {}, A::Left, nullptr, None},
    {"ppHeaderBand1", K::HLine, nullptr, nullptr, 0, 47.1, 284.3, 0, {}, A::Left, nullptr, None},
    {"ppHeaderBand1", K::HLine, nullptr, nullptr, 135.2, 42.9, 148.7, 0, {}, A::Left, nullptr, None},
    {"ppHeaderBand1", K::VLine, nullptr, nullptr, 0, 37.6, 0, 9.8, {}, A::Left, nullptr, None},
    {"ppHeaderBand1", K::VLine, nullptr, nullptr, 134.3, 37.6, 0, 9.8, {}, A::Left, nullptr, None},
    {"ppHeaderBand1", K::VLine, nullptr, nullptr, 187.4, 37.6, 0, 9.8, {}, A::Left, nullptr, None},
    {"ppHeaderBand1", K::VLine, nullptr, nullptr, 242.8, 37.6, 0, 9.8, {}, A::Left, nullptr, None},
    {"ppHeaderBand1", K::VLine, nullptr, nullptr, 284.0, 37.6, 0, 9.8, {}, A::Left, nullptr, None},
    {"ppHeaderBand1", K::VLine, nullptr, nullptr, 151.0, 42.9, 0, 4.5, {}, A::Left, nullptr, None},
    {"ppHeaderBand1", K::VLine, nullptr, nullptr, 169.0, 42.9, 0, 4.5, {}, A::Left, nullptr, None},
    {"ppHeaderBand1", K::VLine, nullptr, nullptr, 203.8, 42.9, 0, 4.5, {}, A::Left, nullptr, None},
    {"ppHeaderBand1", K::VLine, nullptr, nullptr, 221.7, 42.9, 0, 4.5, {}, A::Left, nullptr, None},
    {"ppHeaderBand1", K::VLine, nullptr, nullptr, 255.1, 42.9, 0, 4.5, {}, A::Left, nullptr, None},
    {"ppHeaderBand1", K::VLine, nullptr, nullptr, 266.2, 42.9, 0, 4.5, {}, A::Left, nullptr, None},
    // Groups, outer first: sales team (no orphan), agent (kept together); neither total ever
    // starts a page without the rows it sums.
    {"", K::Group, "ppGroup1", "ID_EQUIPE_VENDA", 0, 0, 0, 0, {}, A::Left, nullptr, PreventOrphans | PreventWidows},
    {"ppGroup1", K::Band, "ppGroupHeaderBand1", nullptr, 0, 0, 0, 0, {}, A::Left, nullptr, None, TBandKind::GroupHeader},
    {"ppGroup1", K::Band, "ppGroupFooterBand1", nullptr, 0, 0, 0, 4.8, {}, A::Left, nullptr, None, TBandKind::GroupFooter},
    {"", K::Group, "ppGroup2", "AGENTE", 0, 0, 0, 0, {}, A::Left, nullptr, KeepTogether | PreventWidows},
    {"ppGroup2", K::Band, "ppGroupHeaderBand2", nullptr, 0, 0, 0, 0, {}, A::Left, nullptr, None, TBandKind::GroupHeader},
    {"ppGroup2", K::Band, "ppGroupFooterBand2", nullptr, 0, 0, 0, 5.3, {}, A::Left, nullptr, None, TBandKind::GroupFooter},
    // Detail, one per row of Q_Relatorio. Team and agent print at the start of their groups and
    // on the first row of every page, otherwise only where they change.
    {"", K::Band, "ppDetailBand1", nullptr, 0, 0, 0, 3.7, {}, A::Left, nullptr, None, TBandKind::Detail},
    {"ppDetailBand1", K::DBText, "ppDBText7", "EQUIPE", 1.3, 0, 64.3, 0, {8, Regular}, A::Left, nullptr, SuppressRepeated, TBandKind::Detail, "ppGroup1"},
    {"ppDetailBand1", K::DBText, "ppDBText43", "AGENTE", 67.2, 0, 63.8, 0, {8, Regular}, A::Left, nullptr, SuppressRepeated, TBandKind::Detail, "ppGroup2"},
    {"ppDetailBand1", K::DBText, "ppDBText1", "QUANTIDADE_FATURADO", 136.5, 0, 14.0, 0, {7, Regular}, A::Right, "#,0.000;-#,0.000", None},
    {"ppDetailBand1", K::DBText, "ppDBText2", "PESO_FATURADO", 152.7, 0, 15.6, 0, {7, Regular}, A::Right, "#,0.00;-#,0.00", None},
    {"ppDetailBand1", K::DBText, "ppDBText10", "VALOR_FATURADO", 170.1, 0, 15.6, 0, {7, Regular}, A::Right, "#,0.00;-#,0.00", None},
    {"ppDetailBand1", K::DBText, "ppDBText4", "QUANTIDADE_RECEBIDO", 188.1, 0, 14.8, 0, {7, Regular}, A::Right, "#,0.000;-#,0.000", None},
    {"ppDetailBand1", K::DBText, "ppDBText3", "PESO_RECEBIDO", 204.5, 0, 16.7, 0, {7, Regular}, A::Right, "#,0.00;-#,0.00", None},
    {"ppDetailBand1", K::DBText, "ppDBText5", "VALOR_RECEBIDO", 223.3, 0, 16.4, 0, {7, Regular}, A::Right, "#,0.00;-#,0.00", None},
    {"ppDetailBand1", K::DBText, "ppDBText9", "numero_tabela", 243.3, 0, 10.6, 0, {7, Regular}, A::Center, nullptr, None},
    {"ppDetailBand1", K::DBText, "ppDBText8", "ALIQUOTA_COMISSAO", 256.6, 0, 8.2, 0, {7, Regular}, A::Right, "#,0.00;-#,0.00", None},
    {"ppDetailBand1", K::DBText, "ppDBText6", "VALOR_COMISSAO", 267.7, 0, 15.3, 0, {7, Regular}, A::Right, "#,0.00;-#,0.00", None},
    {"ppDetailBand1", K::VLine, nullptr, nullptr, 0, 0, 0, 3.7, {}, A::Left, nullptr, FullHeight},
    {"ppDetailBand1", K::VLine, nullptr, nullptr, 134.3, 0, 0, 3.7, {}, A::Left, nullptr, FullHeight},
    {"ppDetailBand1", K::VLine, nullptr, nullptr, 151.0, 0, 0, 3.7, {}, A::Left, nullptr, FullHeight},
    {"ppDetailBand1", K::VLine, nullptr, nullptr, 169.0, 0, 0, 3.7, {}, A::Left, nullptr, FullHeight},
    {"ppDetailBand1", K::VLine, nullptr, nullptr, 187.4, 0, 0, 3.7, {}, A::Left, nullptr, FullHeight},
    {"ppDetailBand1", K::VLine, nullptr, nullptr, 203.8, 0, 0, 3.7, {}, A::Left, nullptr, FullHeight},
    {"ppDetailBand1", K::VLine, nullptr, nullptr, 221.7, 0, 0, 3.7, {}, A::Left, nullptr, FullHeight},
    {"ppDetailBand1", K::VLine, nullptr, nullptr, 242.8, 0, 0, 3.7, {}, A::Left, nullptr, FullHeight},
    {"ppDetailBand1", K::VLine, nullptr, nullptr, 255.1, 0, 0, 3.7, {}, A::Left, nullptr, FullHeight},
    {"ppDetailBand1", K::VLine, nullptr, nullptr, 266.2, 0, 0, 3.7, {}, A::Left, nullptr, FullHeight},
    {"ppDetailBand1", K::VLine, nullptr, nullptr, 284.0, 0, 0, 3.7, {}, A::Left, nullptr, FullHeight},
    // Agent footer: the agent's sums; shown only for two or more rows (handler).
    {"ppGroupFooterBand2", K::DBCalc, "ppDBCalc13", "QUANTIDADE_FATURADO", 136.5, 0.3, 14.0, 3.4, {7, Bold}, A::Right, "#,0.000;-#,0.000", None},
    {"ppGroupFooterBand2", K::DBCalc, "ppDBCalc14", "PESO_FATURADO", 152.7, 0.3, 15.6, 3.4, {7, Bold}, A::Right, "#,0.00;-#,0.00", None},
    {"ppGroupFooterBand2", K::DBCalc, "ppDBCalc19", "VALOR_FATURADO", 170.2, 0.3, 15.6, 3.4, {7, Bold}, A::Right, "#,0.00;-#,0.00", None},
    {"ppGroupFooterBand2", K::DBCalc, "ppDBCalc15", "QUANTIDADE_RECEBIDO", 188.1, 0.3, 14.8, 3.4, {7, Bold}, A::Right, "#,0.000;-#,0.000", None},
    {"ppGroupFooterBand2", K::DBCalc, "ppDBCalc16", "PESO_RECEBIDO", 204.5, 0.3, 16.7, 3.4, {7, Bold}, A::Right, "#,0.00;-#,0.00", None},
    {"ppGroupFooterBand2", K::DBCalc, "ppDBCalc17", "VALOR_RECEBIDO", 223.3, 0.3, 16.4, 3.4, {7, Bold}, A::Right, "#,0.00;-#,0.00", None},
    {"ppGroupFooterBand2", K::DBCalc, "ppDBCalc18", "VALOR_COMISSAO", 267.8, 0.3, 15.3, 3.4, {7, Bold}, A::Right, "#,0.00;-#,0.00", None},
    {"ppGroupFooterBand2", K::VLine, nullptr, nullptr, 0, 0, 0, 5.3, {}, A::Left, nullptr, FullHeight},
    {"ppGroupFooterBand2", K::VLine, nullptr, nullptr, 134.3, 0, 0, 5.3, {}, A::Left, nullptr, FullHeight},
    {"ppGroupFooterBand2", K::VLine, nullptr, nullptr, 151.0, 0, 0, 5.3, {}, A::Left, nullptr, FullHeight},
    {"ppGroupFooterBand2", K::VLine, nullptr, nullptr, 169.0, 0, 0, 5.3, {}, A::Left, nullptr, FullHeight},
    {"ppGroupFooterBand2", K::VLine, nullptr, nullptr, 187.4, 0, 0, 5.3, {}, A::Left, nullptr, FullHeight},
    {"ppGroupFooterBand2", K::VLine, nullptr, nullptr, 203.8, 0, 0, 5.3, {}, A::Left, nullptr, FullHeight},
    {"ppGroupFooterBand2", K::VLine, nullptr, nullptr, 221.7, 0, 0, 5.3, {}, A::Left, nullptr, FullHeight},
    {"ppGroupFooterBand2", K::VLine, nullptr, nullptr, 242.8, 0, 0, 5.3, {}, A::Left, nullptr, FullHeight},
    {"ppGroupFooterBand2", K::VLine, nullptr, nullptr, 255.1, 0, 0, 5.3, {}, A::Left, nullptr, FullHeight},
    {"ppGroupFooterBand2", K::VLine, nullptr, nullptr, 266.2, 0, 0, 5.3, {}, A::Left, nullptr, FullHeight},
    {"ppGroupFooterBand2", K::VLine, nullptr, nullptr, 284.0, 0, 0, 5.3, {}, A::Left, nullptr, FullHeight},
    {"ppGroupFooterBand2", K::HLine, nullptr, nullptr, 142.9, 0, 7.7, 0, {}, A::Left, nullptr, None},
    {"ppGroupFooterBand2", K::HLine, nullptr, nullptr, 160.6, 0, 7.7, 0, {}, A::Left, nullptr, None},
    {"ppGroupFooterBand2", K::HLine, nullptr, nullptr, 178.1, 0, 7.7, 0, {}, A::Left, nullptr, None},
    {"ppGroupFooterBand2", K::HLine, nullptr, nullptr, 195.3, 0, 7.7, 0, {}, A::Left, nullptr, None},
    {"ppGroupFooterBand2", K::HLine, nullptr, nullptr, 213.5, 0, 7.7, 0, {}, A::Left, nullptr, None},
    {"ppGroupFooterBand2", K::HLine, nullptr, nullptr, 232.0, 0, 7.7, 0, {}, A::Left, nullptr, None},
    {"ppGroupFooterBand2", K::HLine, nullptr, nullptr, 275.2, 0, 7.7, 0, {}, A::Left, nullptr, None},
    // Sales-team footer: the team's sums; the commission spans table, rate and commission.
    {"ppGroupFooterBand1", K::DBCalc, "ppDBCalc7", "QUANTIDADE_FATURADO", 136.5, 0.5, 14.0, 3.7, {7, Bold}, A::Right, "#,0.000;-#,0.000", None},
    {"ppGroupFooterBand1", K::DBCalc, "ppDBCalc8", "PESO_FATURADO", 152.7, 0.5, 15.6, 3.7, {7, Bold}, A::Right, "#,0.00;-#,0.00", None},
    {"ppGroupFooterBand1", K::DBCalc, "ppDBCalc20", "VALOR_FATURADO", 170.1, 0.5, 15.6, 3.7, {7, Bold}, A::Right, "#,0.00;-#,0.00", None},
    {"ppGroupFooterBand1", K::DBCalc, "ppDBCalc9", "QUANTIDADE_RECEBIDO", 188.1, 0.5, 14.8, 3.7, {7, Bold}, A::Right, "#,0.000;-#,0.000", None},
    {"ppGroupFooterBand1", K::DBCalc, "ppDBCalc10", "PESO_RECEBIDO", 204.5, 0.5, 16.7, 3.7, {7, Bold}, A::Right, "#,0.00;-#,0.00", None},
    {"ppGroupFooterBand1", K::DBCalc, "ppDBCalc11", "VALOR_RECEBIDO", 223.3, 0.5, 16.4, 3.7, {7, Bold}, A::Right, "#,0.00;-#,0.00", None},
    {"ppGroupFooterBand1", K::DBCalc, "ppDBCalc12", "VALOR_COMISSAO", 261.1, 0.5, 22.0, 3.7, {7, Bold}, A::Right, "#,0.00;-#,0.00", None},
    {"ppGroupFooterBand1", K::HLine, nullptr, nullptr, 0, 0, 284.3, 0, {}, A::Left, nullptr, None},
    {"ppGroupFooterBand1", K::HLine, nullptr, nullptr, 0, 4.5, 284.3, 0, {}, A::Left, nullptr, None},
    {"ppGroupFooterBand1", K::VLine, nullptr, nullptr, 0, 0, 0, 4.8, {}, A::Left, nullptr, FullHeight},
    {"ppGroupFooterBand1", K::VLine, nullptr, nullptr, 134.3, 0, 0, 4.8, {}, A::Left, nullptr, FullHeight},
    {"ppGroupFooterBand1", K::VLine, nullptr, nullptr, 151.0, 0, 0, 4.8, {}, A::Left, nullptr, FullHeight},
    {"ppGroupFooterBand1", K::VLine, nullptr, nullptr, 169.1, 0, 0, 4.8, {}, A::Left, nullptr, FullHeight},
    {"ppGroupFooterBand1", K::VLine, nullptr, nullptr, 187.4, 0, 0, 4.8, {}, A::Left, nullptr, FullHeight},
    {"ppGroupFooterBand1", K::VLine, nullptr, nullptr, 203.8, 0, 0, 4.8, {}, A::Left, nullptr, FullHeight},
    {"ppGroupFooterBand1", K::VLine, nullptr, nullptr, 221.7, 0, 0, 4.8, {}, A::Left, nullptr, FullHeight},
    {"ppGroupFooterBand1", K::VLine, nullptr, nullptr, 255.1, 0, 0, 4.8, {}, A::Left, nullptr, FullHeight},
    {"ppGroupFooterBand1", K::VLine, nullptr, nullptr, 284.1, 0, 0, 4.8, {}, A::Left, nullptr, FullHeight},
    // Summary: the summary per price table, in line.
    {"", K::Band, "ppSummaryBand1", nullptr, 0, 0, 0, 7.4, {}, A::Left, nullptr, None, TBandKind::Summary},
    {"ppSummaryBand1", K::SubReport, "ppSubReport1", "ppChildReport1", 0, 2.4, 284.3, 0, {}, A::Left, nullptr, None},
    {"ppChildReport1", K::Band, "ppTitleBand1", nullptr, 0, 0, 0, 11.1, {}, A::Left, nullptr, None, TBandKind::Title},
    {"ppTitleBand1", K::HLine, nullptr, nullptr, 0, 4.7, 284.3, 0, {}, A::Left, nullptr, None},
    {"ppTitleBand1", K::HLine, nullptr, nullptr, 0, 10.8, 284.3, 0, {}, A::Left, nullptr, None},
    {"ppTitleBand1", K::Label, "ppLabel18", "Resumo", 5.6, 6.1, 0, 0, {8, Bold}, A::Left, nullptr, None},
    {"ppChildReport1", K::Band, "ppDetailBand2", nullptr, 0, 0, 0, 3.7, {}, A::Left, nullptr, None, TBandKind::Detail},
    {"ppDetailBand2", K::DBText, "ppDBText16", "QUANTIDADE_FATURADO", 136.5, 0, 14.0, 0, {7, Regular}, A::Right, "#,0.000;-#,0.000", None},
    {"ppDetailBand2", K::DBText, "ppDBText15", "PESO_FATURADO", 152.7, 0, 15.6, 0, {7, Regular}, A::Right, "#,0.00;-#,0.00", None},
    {"ppDetailBand2", K::DBText, "ppDBText22", "VALOR_FATURADO", 170.1, 0, 15.6, 0, {7, Regular}, A::Right, "#,0.00;-#,0.00", None},
    {"ppDetailBand2", K::DBText, "ppDBText13", "QUANTIDADE_RECEBIDO", 188.1, 0, 14.8, 0, {7, Regular}, A::Right, "#,0.000;-#,0.000", None},
    {"ppDetailBand2", K::DBText, "ppDBText14", "PESO_RECEBIDO", 204.5, 0, 16.7, 0, {7, Regular}, A::Right, "#,0.00;-#,0.00", None},
    {"ppDetailBand2", K::DBText, "ppDBText12", "VALOR_RECEBIDO", 223.3, 0, 16.4, 0, {7, Regular}, A::Right, "#,0.00;-#,0.00", None},
    {"ppDetailBand2", K::DBText, "ppDBText21", "numero_tabela", 243.3, 0, 10.6, 0, {7, Regular}, A::Center, nullptr, None},
    {"ppDetailBand2", K::DBText, "ppDBText20", "ALIQUOTA_COMISSAO", 256.6, 0, 8.2, 0, {7, Regular}, A::Right, "#,0.00;-#,0.00", None},
    {"ppDetailBand2", K::DBText, "ppDBText11", "VALOR_COMISSAO", 267.7, 0, 15.3, 0, {7, Regular}, A::Right, "#,0.00;-#,0.00", None},
    {"ppDetailBand2", K::VLine, nullptr, nullptr, 134.4, 0, 0, 3.7, {}, A::Left, nullptr, FullHeight},
    {"ppDetailBand2", K::VLine, nullptr, nullptr, 151.1, 0, 0, 3.7, {}, A::Left, nullptr, FullHeight},
    {"ppDetailBand2", K::VLine, nullptr, nullptr, 169.1, 0, 0, 3.7, {}, A::Left, nullptr, FullHeight},
    {"ppDetailBand2", K::VLine, nullptr, nullptr, 187.3, 0, 0, 3.7, {}, A::Left, nullptr, FullHeight},
    {"ppDetailBand2", K::VLine, nullptr, nullptr, 203.7, 0, 0, 3.7, {}, A::Left, nullptr, FullHeight},
    {"ppDetailBand2", K::VLine, nullptr, nullptr, 221.7, 0, 0, 3.7, {}, A::Left, nullptr, FullHeight},
    {"ppDetailBand2", K::VLine, nullptr, nullptr, 242.9, 0, 0, 3.7, {}, A::Left, nullptr, FullHeight},
    {"ppDetailBand2", K::VLine, nullptr, nullptr, 255.1, 0, 0, 3.7, {}, A::Left, nullptr, FullHeight},
    {"ppDetailBand2", K::VLine, nullptr, nullptr, 266.2, 0, 0, 3.7, {}, A::Left, nullptr, FullHeight},
    {"ppChildReport1", K::Band, "ppSummaryBand2", nullptr, 0, 0, 0, 21.4, {}, A::Left, nullptr, None, TBandKind::Summary},
    {"ppSummaryBand2", K::HLine, nullptr, nullptr, 0, 0, 284.3, 0, {}, A::Left, nullptr, None},
    {"ppSummaryBand2", K::HLine, nullptr, nullptr, 0, 8.7, 284.3, 0, {}, A::Left, nullptr, None},
    {"ppSummaryBand2", K::HLine, nullptr, nullptr, 0, 14.6, 284.3, 0, {}, A::Left, nullptr, None},
    {"ppSummaryBand2", K::Label, "ppLabel19", "Total Geral:", 5.6, 9.8, 0, 0, {8, Bold}, A::Left, nullptr, None},
    {"ppSummaryBand2", K::DBCalc, "ppDBCalc22", "QUANTIDADE_FATURADO", 136.5, 9.8, 14.0, 0, {7, Bold}, A::Right, "#,0.000;-#,0.000", None},
    {"ppSummaryBand2", K::DBCalc, "ppDBCalc23", "PESO_FATURADO", 152.7, 9.8, 15.6, 0, {7, Bold}, A::Right, "#,0.00;-#,0.00", None},
    {"ppSummaryBand2", K::DBCalc, "ppDBCalc27", "VALOR_FATURADO", 170.1, 9.8, 15.6, 0, {7, Bold}, A::Right, "#,0.00;-#,0.00", None},
    {"ppSummaryBand2", K::DBCalc, "ppDBCalc24", "QUANTIDADE_RECEBIDO", 188.1, 9.8, 14.8, 0, {7, Bold}, A::Right, "#,0.000;-#,0.000", None},
    {"ppSummaryBand2", K::DBCalc, "ppDBCalc25", "PESO_RECEBIDO", 204.5, 9.8, 16.7, 0, {7, Bold}, A::Right, "#,0.00;-#,0.00", None},
    {"ppSummaryBand2", K::DBCalc, "ppDBCalcTotalRecebido", "VALOR_RECEBIDO", 223.3, 9.8, 16.4, 0, {7, Bold}, A::Right, "#,0.00;-#,0.00", None},
    {"ppSummaryBand2", K::DBCalc, "ppDBCalcTotalComissao", "VALOR_COMISSAO", 267.8, 9.8, 15.3, 0, {7, Bold}, A::Right, "#,0.00;-#,0.00", None},
    {"ppSummaryBand2", K::Variable, "ppVariableAliquotaComissaoGeral", "", 256.6, 9.8, 8.2, 0, {7, Bold}, A::Right, nullptr, Fixed},
    // Page footer (every page).
    {"", K::Band, "ppFooterBand1", nullptr, 0, 0, 0, 4.2, {}, A::Left, nullptr, None, TBandKind::PageFooter},
    {"ppFooterBand1", K::HLine, nullptr, nullptr, 0, 0, 284.3, 0, {}, A::Left, nullptr, None},
    {"ppFooterBand1", K::Label, "ppLabel20", "VELMORA - Software", 0, 0.5, 0, 0, {8, Regular}, A::Left, nullptr, None},
    {"ppFooterBand1", K::Label, "ppLabel21", "Usuário:", 104.3, 0.5, 0, 0, {8, Regular}, A::Left, nullptr, None},
    {"ppFooterBand1", K::Variable, "ppDBText19", "", 115.7, 0.5, 37.0, 0, {8, Regular}, A::Left, nullptr, Fixed},
    {"ppFooterBand1", K::SysVar, "ppSystemVariable1", "PrintDateTime", 246.2, 0.5, 26.2, 0, {8, Regular}, A::Left, nullptr, None},
    {"ppFooterBand1", K::SysVar, "ppSystemVariable2", "PageNoDesc", 273.5, 0.5, 10.8, 0, {8, Regular}, A::Right, "%1/%2", Fixed},
};
// clang-format on
}

ReportLayout::TBuiltReport Build(TReport &ppRelatorio, TReportPipeline *ppBDERelatorio,
                                 TReportPipeline *ppBDEPipelineResumo)
{
    ppRelatorio.PageSetup().SetA4(QPageLayout::Landscape);
    ppRelatorio.PageSetup().SetMargins(6.35);
    ppRelatorio.SetDocumentName(QStringLiteral("Report"));
    ppRelatorio.SetAllowPrintToFile(true);
    ppRelatorio.SetDataPipeline(ppBDERelatorio);
    ReportLayout::TBuiltReport built = ReportLayout::Build(ppRelatorio, kLayout);
    TReport *child = built.Report(QStringLiteral("ppChildReport1"));
    child->PageSetup() = ppRelatorio.PageSetup();
    child->SetDataPipeline(ppBDEPipelineResumo);
    return built;
}
}
