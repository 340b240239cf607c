// The design of ppRelatorio, row by row as the printed form lists it: A4 landscape, margins
// 6.35 mm (printable width 284.3 mm), every text "Arial" in black. Boxes in millimetres from the
// left margin and the band's top.
#include "Ven111Report.h"

#include "platform/report/BandReport.h"

namespace Ven111Report {
namespace {
using A = TRAlignment;
using namespace ReportLayout;

// clang-format off
constexpr Row kLayout[] = {
    // Page header (every page).
    Band("", "ppHeaderBand1", TBandKind::PageHeader, 47.4),
    Image("ppHeaderBand1", "ppImage1", At(0.3, 0.8), {Width(36.5), Height(13.2)}),
    Label("ppHeaderBand1", "ppLabel2", "Relatório Análise Comissões Faturamento x Liquidação", At(149.0, 8.2), Width(135.5), {14, Bold}, A::Right),
    HLine("ppHeaderBand1", At(0, 14.8), 284.3),
    Label("ppHeaderBand1", "ppLabel25", "Empresa:", At(14.8, 17.2), Width(12.4), {8, Italic}, A::Right),
    Variable("ppHeaderBand1", "ppEmpresaRelatorio", "", At(28.8, 17.2), AutoWidth, {8, Italic}, A::Left),
    Label("ppHeaderBand1", "ppLabel26", "Agente:", At(17.5, 22.0), Width(9.8), {8, Italic}, A::Right),
    Variable("ppHeaderBand1", "ppAgenteRelatorio", "", At(28.8, 22.0), AutoWidth, {8, Italic}, A::Left),
    Label("ppHeaderBand1", "ppLabel16", "Período:", At(16.4, 26.5), Width(10.8), {8, Italic}, A::Right),
    Variable("ppHeaderBand1", "ppEmpresaPeriodoRelatorio", "", At(28.8, 26.5), AutoWidth, {8, Italic}, A::Left),
    Label("ppHeaderBand1", "Label10", "Equipes:", At(15.9, 31.0), Width(11.4), {8, Italic}, A::Right),
    Variable("ppHeaderBand1", "ppEquipes", "", At(28.8, 31.0), AutoWidth, {8, Italic}, A::Left),
    Shape("ppHeaderBand1", "ppShape5", "silver", At(271.5, 32.0), {Width(13.2), Height(5.8)}, NoOutline),
    Label("ppHeaderBand1", "ppLabel17", "VEN111", At(272.3, 33.1), Width(11.6), {9, Bold}, A::Right),
    Label("ppHeaderBand1", "ppLabel4", "Faturado", At(135.2, 38.6), Width(50.5), {8, Bold}, A::Center),
    Label("ppHeaderBand1", "ppLabel10", "Recebido", At(188.1, 38.6), Width(52.7), {8, Bold}, A::Center),
    Label("ppHeaderBand1", "ppLabel11", "Comissão", At(244.2, 38.6), Width(38.6), {8, Bold}, A::Center, Fixed),
    Label("ppHeaderBand1", "ppLabel1", "Equipe", At(1.3, 43.7), AutoWidth, {8, Bold}, A::Left),
    Label("ppHeaderBand1", "ppLabel3", "Agente", At(66.9, 43.7), AutoWidth, {8, Bold}, A::Left),
    Label("ppHeaderBand1", "ppLabel6", "Qtde", At(138.6, 43.7), Width(11.9), {8, Bold}, A::Right),
    Label("ppHeaderBand1", "ppLabel5", "Peso", At(152.7, 43.7), Width(15.6), {8, Bold}, A::Right),
    Label("ppHeaderBand1", "ppLabel15", "Valor", At(178.1, 43.7), Width(7.7), {8, Bold}, A::Right),
    Label("ppHeaderBand1", "ppLabel7", "Qtde", At(193.7, 43.7), Width(9.3), {8, Bold}, A::Right),
    Label("ppHeaderBand1", "ppLabel8", "Peso", At(204.5, 43.7), Width(16.7), {8, Bold}, A::Right),
    Label("ppHeaderBand1", "ppLabel9", "Valor", At(232.0, 43.7), Width(7.7), {8, Bold}, A::Right),
    Label("ppHeaderBand1", "ppLabel14", "Tabela", At(243.3, 43.1), Width(11.4), {8, Bold}, A::Center),
    Label("ppHeaderBand1", "ppLabel13", "%", At(256.7, 43.7), Width(8.2), {8, Bold}, A::Right, Fixed),
    Label("ppHeaderBand1", "ppLabel12", "Valor", At(267.8, 43.7), Width(15.3), {8, Bold}, A::Right, Fixed),
    // Header rules: the column-title box, the group titles' rule, the column rules.
    HLine("ppHeaderBand1", At(0, 37.6), 284.3),
    HLine("ppHeaderBand1", At(0, 47.1), 284.3),
    HLine("ppHeaderBand1", At(135.2, 42.9), 148.7),
    VLine("ppHeaderBand1", At(0, 37.6), 9.8),
    VLine("ppHeaderBand1", At(134.3, 37.6), 9.8),
    VLine("ppHeaderBand1", At(187.4, 37.6), 9.8),
    VLine("ppHeaderBand1", At(242.8, 37.6), 9.8),
    VLine("ppHeaderBand1", At(284.0, 37.6), 9.8),
    VLine("ppHeaderBand1", At(151.0, 42.9), 4.5),
    VLine("ppHeaderBand1", At(169.0, 42.9), 4.5),
    VLine("ppHeaderBand1", At(203.8, 42.9), 4.5),
    VLine("ppHeaderBand1", At(221.7, 42.9), 4.5),
    VLine("ppHeaderBand1", At(255.1, 42.9), 4.5),
    VLine("ppHeaderBand1", At(266.2, 42.9), 4.5),
    // Groups, outer first: sales team (no orphan), agent (kept together); neither total ever
    // starts a page without the rows it sums. The outline names them as their rows print them.
    Group("", "ppGroup1", "ID_EQUIPE_VENDA", PreventOrphans | PreventWidows, "EQUIPE"),
    Band("ppGroup1", "ppGroupHeaderBand1", TBandKind::GroupHeader, 0),
    Band("ppGroup1", "ppGroupFooterBand1", TBandKind::GroupFooter, 4.8),
    Group("", "ppGroup2", "AGENTE", KeepTogether | PreventWidows, "AGENTE"),
    Band("ppGroup2", "ppGroupHeaderBand2", TBandKind::GroupHeader, 0),
    Band("ppGroup2", "ppGroupFooterBand2", TBandKind::GroupFooter, 5.3),
    // Detail, one per row of Q_Relatorio. Team and agent print at the start of their groups and
    // on the first row of every page, otherwise only where they change.
    Band("", "ppDetailBand1", TBandKind::Detail, 3.7),
    DBText("ppDetailBand1", "ppDBText7", "EQUIPE", At(1.3, 0), Width(64.3), {8, Regular}, A::Left, nullptr, SuppressRepeated, "ppGroup1"),
    DBText("ppDetailBand1", "ppDBText43", "AGENTE", At(67.2, 0), Width(63.8), {8, Regular}, A::Left, nullptr, SuppressRepeated, "ppGroup2"),
    DBText("ppDetailBand1", "ppDBText1", "QUANTIDADE_FATURADO", At(136.5, 0), Width(14.0), {7, Regular}, A::Right, "#,0.000;-#,0.000"),
    DBText("ppDetailBand1", "ppDBText2", "PESO_FATURADO", At(152.7, 0), Width(15.6), {7, Regular}, A::Right, "#,0.00;-#,0.00"),
    DBText("ppDetailBand1", "ppDBText10", "VALOR_FATURADO", At(170.1, 0), Width(15.6), {7, Regular}, A::Right, "#,0.00;-#,0.00"),
    DBText("ppDetailBand1", "ppDBText4", "QUANTIDADE_RECEBIDO", At(188.1, 0), Width(14.8), {7, Regular}, A::Right, "#,0.000;-#,0.000"),
    DBText("ppDetailBand1", "ppDBText3", "PESO_RECEBIDO", At(204.5, 0), Width(16.7), {7, Regular}, A::Right, "#,0.00;-#,0.00"),
    DBText("ppDetailBand1", "ppDBText5", "VALOR_RECEBIDO", At(223.3, 0), Width(16.4), {7, Regular}, A::Right, "#,0.00;-#,0.00"),
    DBText("ppDetailBand1", "ppDBText9", "numero_tabela", At(243.3, 0), Width(10.6), {7, Regular}, A::Center),
    DBText("ppDetailBand1", "ppDBText8", "ALIQUOTA_COMISSAO", At(256.6, 0), Width(8.2), {7, Regular}, A::Right, "#,0.00;-#,0.00"),
    DBText("ppDetailBand1", "ppDBText6", "VALOR_COMISSAO", At(267.7, 0), Width(15.3), {7, Regular}, A::Right, "#,0.00;-#,0.00"),
    VLine("ppDetailBand1", At(0, 0), 3.7, FullHeight),
    VLine("ppDetailBand1", At(134.3, 0), 3.7, FullHeight),
    VLine("ppDetailBand1", At(151.0, 0), 3.7, FullHeight),
    VLine("ppDetailBand1", At(169.0, 0), 3.7, FullHeight),
    VLine("ppDetailBand1", At(187.4, 0), 3.7, FullHeight),
    VLine("ppDetailBand1", At(203.8, 0), 3.7, FullHeight),
    VLine("ppDetailBand1", At(221.7, 0), 3.7, FullHeight),
    VLine("ppDetailBand1", At(242.8, 0), 3.7, FullHeight),
    VLine("ppDetailBand1", At(255.1, 0), 3.7, FullHeight),
    VLine("ppDetailBand1", At(266.2, 0), 3.7, FullHeight),
    VLine("ppDetailBand1", At(284.0, 0), 3.7, FullHeight),
    // Agent footer: the agent's sums; shown only for two or more rows (handler).
    DBCalc("ppGroupFooterBand2", "ppDBCalc13", "QUANTIDADE_FATURADO", At(136.5, 0.3), {Width(14.0), Height(3.4)}, {7, Bold}, A::Right, "#,0.000;-#,0.000"),
    DBCalc("ppGroupFooterBand2", "ppDBCalc14", "PESO_FATURADO", At(152.7, 0.3), {Width(15.6), Height(3.4)}, {7, Bold}, A::Right, "#,0.00;-#,0.00"),
    DBCalc("ppGroupFooterBand2", "ppDBCalc19", "VALOR_FATURADO", At(170.2, 0.3), {Width(15.6), Height(3.4)}, {7, Bold}, A::Right, "#,0.00;-#,0.00"),
    DBCalc("ppGroupFooterBand2", "ppDBCalc15", "QUANTIDADE_RECEBIDO", At(188.1, 0.3), {Width(14.8), Height(3.4)}, {7, Bold}, A::Right, "#,0.000;-#,0.000"),
    DBCalc("ppGroupFooterBand2", "ppDBCalc16", "PESO_RECEBIDO", At(204.5, 0.3), {Width(16.7), Height(3.4)}, {7, Bold}, A::Right, "#,0.00;-#,0.00"),
    DBCalc("ppGroupFooterBand2", "ppDBCalc17", "VALOR_RECEBIDO", At(223.3, 0.3), {Width(16.4), Height(3.4)}, {7, Bold}, A::Right, "#,0.00;-#,0.00"),
    DBCalc("ppGroupFooterBand2", "ppDBCalc18", "VALOR_COMISSAO", At(267.8, 0.3), {Width(15.3), Height(3.4)}, {7, Bold}, A::Right, "#,0.00;-#,0.00"),
    VLine("ppGroupFooterBand2", At(0, 0), 5.3, FullHeight),
    VLine("ppGroupFooterBand2", At(134.3, 0), 5.3, FullHeight),
    VLine("ppGroupFooterBand2", At(151.0, 0), 5.3, FullHeight),
    VLine("ppGroupFooterBand2", At(169.0, 0), 5.3, FullHeight),
    VLine("ppGroupFooterBand2", At(187.4, 0), 5.3, FullHeight),
    VLine("ppGroupFooterBand2", At(203.8, 0), 5.3, FullHeight),
    VLine("ppGroupFooterBand2", At(221.7, 0), 5.3, FullHeight),
    VLine("ppGroupFooterBand2", At(242.8, 0), 5.3, FullHeight),
    VLine("ppGroupFooterBand2", At(255.1, 0), 5.3, FullHeight),
    VLine("ppGroupFooterBand2", At(266.2, 0), 5.3, FullHeight),
    VLine("ppGroupFooterBand2", At(284.0, 0), 5.3, FullHeight),
    HLine("ppGroupFooterBand2", At(142.9, 0), 7.7),
    HLine("ppGroupFooterBand2", At(160.6, 0), 7.7),
    HLine("ppGroupFooterBand2", At(178.1, 0), 7.7),
    HLine("ppGroupFooterBand2", At(195.3, 0), 7.7),
    HLine("ppGroupFooterBand2", At(213.5, 0), 7.7),
    HLine("ppGroupFooterBand2", At(232.0, 0), 7.7),
    HLine("ppGroupFooterBand2", At(275.2, 0), 7.7),
    // Sales-team footer: the team's sums; the commission spans table, rate and commission.
    DBCalc("ppGroupFooterBand1", "ppDBCalc7", "QUANTIDADE_FATURADO", At(136.5, 0.5), {Width(14.0), Height(3.7)}, {7, Bold}, A::Right, "#,0.000;-#,0.000"),
    DBCalc("ppGroupFooterBand1", "ppDBCalc8", "PESO_FATURADO", At(152.7, 0.5), {Width(15.6), Height(3.7)}, {7, Bold}, A::Right, "#,0.00;-#,0.00"),
    DBCalc("ppGroupFooterBand1", "ppDBCalc20", "VALOR_FATURADO", At(170.1, 0.5), {Width(15.6), Height(3.7)}, {7, Bold}, A::Right, "#,0.00;-#,0.00"),
    DBCalc("ppGroupFooterBand1", "ppDBCalc9", "QUANTIDADE_RECEBIDO", At(188.1, 0.5), {Width(14.8), Height(3.7)}, {7, Bold}, A::Right, "#,0.000;-#,0.000"),
    DBCalc("ppGroupFooterBand1", "ppDBCalc10", "PESO_RECEBIDO", At(204.5, 0.5), {Width(16.7), Height(3.7)}, {7, Bold}, A::Right, "#,0.00;-#,0.00"),
    DBCalc("ppGroupFooterBand1", "ppDBCalc11", "VALOR_RECEBIDO", At(223.3, 0.5), {Width(16.4), Height(3.7)}, {7, Bold}, A::Right, "#,0.00;-#,0.00"),
    DBCalc("ppGroupFooterBand1", "ppDBCalc12", "VALOR_COMISSAO", At(261.1, 0.5), {Width(22.0), Height(3.7)}, {7, Bold}, A::Right, "#,0.00;-#,0.00"),
    HLine("ppGroupFooterBand1", At(0, 0), 284.3),
    HLine("ppGroupFooterBand1", At(0, 4.5), 284.3),
    VLine("ppGroupFooterBand1", At(0, 0), 4.8, FullHeight),
    VLine("ppGroupFooterBand1", At(134.3, 0), 4.8, FullHeight),
    VLine("ppGroupFooterBand1", At(151.0, 0), 4.8, FullHeight),
    VLine("ppGroupFooterBand1", At(169.1, 0), 4.8, FullHeight),
    VLine("ppGroupFooterBand1", At(187.4, 0), 4.8, FullHeight),
    VLine("ppGroupFooterBand1", At(203.8, 0), 4.8, FullHeight),
    VLine("ppGroupFooterBand1", At(221.7, 0), 4.8, FullHeight),
    VLine("ppGroupFooterBand1", At(255.1, 0), 4.8, FullHeight),
    VLine("ppGroupFooterBand1", At(284.1, 0), 4.8, FullHeight),
    // Summary: the summary per price table, in line.
    Band("", "ppSummaryBand1", TBandKind::Summary, 7.4),
    SubReport("ppSummaryBand1", "ppSubReport1", "ppChildReport1", At(0, 2.4), Width(284.3)),
    Band("ppChildReport1", "ppTitleBand1", TBandKind::Title, 11.1, "Resumo"),
    HLine("ppTitleBand1", At(0, 4.7), 284.3),
    HLine("ppTitleBand1", At(0, 10.8), 284.3),
    Label("ppTitleBand1", "ppLabel18", "Resumo", At(5.6, 6.1), AutoWidth, {8, Bold}, A::Left),
    Band("ppChildReport1", "ppDetailBand2", TBandKind::Detail, 3.7),
    DBText("ppDetailBand2", "ppDBText16", "QUANTIDADE_FATURADO", At(136.5, 0), Width(14.0), {7, Regular}, A::Right, "#,0.000;-#,0.000"),
    DBText("ppDetailBand2", "ppDBText15", "PESO_FATURADO", At(152.7, 0), Width(15.6), {7, Regular}, A::Right, "#,0.00;-#,0.00"),
    DBText("ppDetailBand2", "ppDBText22", "VALOR_FATURADO", At(170.1, 0), Width(15.6), {7, Regular}, A::Right, "#,0.00;-#,0.00"),
    DBText("ppDetailBand2", "ppDBText13", "QUANTIDADE_RECEBIDO", At(188.1, 0), Width(14.8), {7, Regular}, A::Right, "#,0.000;-#,0.000"),
    DBText("ppDetailBand2", "ppDBText14", "PESO_RECEBIDO", At(204.5, 0), Width(16.7), {7, Regular}, A::Right, "#,0.00;-#,0.00"),
    DBText("ppDetailBand2", "ppDBText12", "VALOR_RECEBIDO", At(223.3, 0), Width(16.4), {7, Regular}, A::Right, "#,0.00;-#,0.00"),
    DBText("ppDetailBand2", "ppDBText21", "numero_tabela", At(243.3, 0), Width(10.6), {7, Regular}, A::Center),
    DBText("ppDetailBand2", "ppDBText20", "ALIQUOTA_COMISSAO", At(256.6, 0), Width(8.2), {7, Regular}, A::Right, "#,0.00;-#,0.00"),
    DBText("ppDetailBand2", "ppDBText11", "VALOR_COMISSAO", At(267.7, 0), Width(15.3), {7, Regular}, A::Right, "#,0.00;-#,0.00"),
    VLine("ppDetailBand2", At(134.4, 0), 3.7, FullHeight),
    VLine("ppDetailBand2", At(151.1, 0), 3.7, FullHeight),
    VLine("ppDetailBand2", At(169.1, 0), 3.7, FullHeight),
    VLine("ppDetailBand2", At(187.3, 0), 3.7, FullHeight),
    VLine("ppDetailBand2", At(203.7, 0), 3.7, FullHeight),
    VLine("ppDetailBand2", At(221.7, 0), 3.7, FullHeight),
    VLine("ppDetailBand2", At(242.9, 0), 3.7, FullHeight),
    VLine("ppDetailBand2", At(255.1, 0), 3.7, FullHeight),
    VLine("ppDetailBand2", At(266.2, 0), 3.7, FullHeight),
    Band("ppChildReport1", "ppSummaryBand2", TBandKind::Summary, 21.4),
    HLine("ppSummaryBand2", At(0, 0), 284.3),
    HLine("ppSummaryBand2", At(0, 8.7), 284.3),
    HLine("ppSummaryBand2", At(0, 14.6), 284.3),
    Label("ppSummaryBand2", "ppLabel19", "Total Geral:", At(5.6, 9.8), AutoWidth, {8, Bold}, A::Left),
    DBCalc("ppSummaryBand2", "ppDBCalc22", "QUANTIDADE_FATURADO", At(136.5, 9.8), Width(14.0), {7, Bold}, A::Right, "#,0.000;-#,0.000"),
    DBCalc("ppSummaryBand2", "ppDBCalc23", "PESO_FATURADO", At(152.7, 9.8), Width(15.6), {7, Bold}, A::Right, "#,0.00;-#,0.00"),
    DBCalc("ppSummaryBand2", "ppDBCalc27", "VALOR_FATURADO", At(170.1, 9.8), Width(15.6), {7, Bold}, A::Right, "#,0.00;-#,0.00"),
    DBCalc("ppSummaryBand2", "ppDBCalc24", "QUANTIDADE_RECEBIDO", At(188.1, 9.8), Width(14.8), {7, Bold}, A::Right, "#,0.000;-#,0.000"),
    DBCalc("ppSummaryBand2", "ppDBCalc25", "PESO_RECEBIDO", At(204.5, 9.8), Width(16.7), {7, Bold}, A::Right, "#,0.00;-#,0.00"),
    DBCalc("ppSummaryBand2", "ppDBCalcTotalRecebido", "VALOR_RECEBIDO", At(223.3, 9.8), Width(16.4), {7, Bold}, A::Right, "#,0.00;-#,0.00"),
    DBCalc("ppSummaryBand2", "ppDBCalcTotalComissao", "VALOR_COMISSAO", At(267.8, 9.8), Width(15.3), {7, Bold}, A::Right, "#,0.00;-#,0.00"),
    Variable("ppSummaryBand2", "ppVariableAliquotaComissaoGeral", "", At(256.6, 9.8), Width(8.2), {7, Bold}, A::Right, Fixed),
    // Page footer (every page).
    Band("", "ppFooterBand1", TBandKind::PageFooter, 4.2),
    HLine("ppFooterBand1", At(0, 0), 284.3),
    Label("ppFooterBand1", "ppLabel20", "VELMORA - Software", At(0, 0.5), AutoWidth, {8, Regular}, A::Left),
    Label("ppFooterBand1", "ppLabel21", "Usuário:", At(104.3, 0.5), AutoWidth, {8, Regular}, A::Left),
    Variable("ppFooterBand1", "ppDBText19", "", At(115.7, 0.5), Width(37.0), {8, Regular}, A::Left, Fixed),
    SysVar("ppFooterBand1", "ppSystemVariable1", "PrintDateTime", At(246.2, 0.5), Width(26.2), {8, Regular}, A::Left),
    SysVar("ppFooterBand1", "ppSystemVariable2", "PageNoDesc", At(273.5, 0.5), Width(10.8), {8, Regular}, A::Right, "%1/%2", Fixed),
};
// clang-format on
}

// The table above is the whole design; this function adds what a row of it can't carry: paper,
// data sources and the link to the nested report. The nested report exists only once the table is
// built, which fixes the order of the steps. A printed column is spread over many rows, so
// widening one means changing its titles, rules, detail, footers, summary line and grand total
// together. QUANTIDADE_FATURADO, for instance, is right-aligned at 136.5 with width 14.0 and ends
// at 150.5, just before the rule near 151; its title, at 138.6 with width 11.9, ends at the same
// 150.5.
ReportLayout::TBuiltReport Build(TReport &ppRelatorio, TReportPipeline *ppBDERelatorio,
                                 TReportPipeline *ppBDEPipelineResumo)
{
    // Landscape A4 is 297 mm wide and 210 mm high, and the table's positions are absolute
    // millimetres, not shares of the page. In portrait, 197.3 mm would remain between the margins,
    // and the columns from 204.5 on would lie outside it. The height decides how much a page
    // holds: header (47.4) and footer (4.2) take 51.6 of the 197.3 mm left by the margins, so
    // 145.7 mm remain, enough for 39 detail rows of 3.7 mm when no group footer falls on the page.
    ppRelatorio.PageSetup().SetA4(QPageLayout::Landscape);
    // One value for the four sides. It gives the width the table is drawn for, 297 - 2 × 6.35 =
    // 284.3 mm, which is the length of the full-width rules and the width of the nested report.
    // Wider margins need a narrower table: at 10 mm only 277 mm remain, while the commission
    // figures end at 283.0 (267.7 + 15.3) and the closing rule stands at 284.0.
    ppRelatorio.PageSetup().SetMargins(6.35);
    // Names the document as a whole. The title readers see on the page is the text of ppLabel2,
    // which the workbook also puts in its first row; changing one leaves the other as it is.
    ppRelatorio.SetDocumentName(QStringLiteral("Report"));
    ppRelatorio.SetAllowPrintToFile(true);
    // The main detail band and both groups read this pipeline. Table rows name a field but no
    // pipeline, and the nested report uses the same field names, so the report a band belongs to
    // decides whose QUANTIDADE_FATURADO prints. Rows must arrive with a team's rows together and,
    // within them, an agent's: a group ends when its break field changes, so agents A, B, A would
    // make three groups, with A's sums split over two. Teams break on ID_EQUIPE_VENDA although
    // EQUIPE is what prints, which keeps two teams of the same name apart.
    ppRelatorio.SetDataPipeline(ppBDERelatorio);
    // Rows name their owner as text in the first argument, so a misspelt band or report name is
    // not caught by the compiler. The table puts an owner ahead of what it holds, the SubReport
    // row before the bands of ppChildReport1 and the outer group before the inner one; keep to
    // that when adding rows. Because the agent group lies inside the team group, a team's last
    // agent gets his subtotal before the team's total, and the workbook sorts its lines the same
    // way.
    ReportLayout::TBuiltReport built = ReportLayout::Build(ppRelatorio, kLayout);
    // The name comes from the SubReport row in ppSummaryBand1 and has to match it, because the
    // pointer is used at once below. The nested report has title, detail and summary bands of its
    // own, so it runs through its own rows inside the main report's summary, after the last detail
    // row and the last team total.
    TReport *child = built.Report(QStringLiteral("ppChildReport1"));
    // Has to follow the paper and margin calls above, since the nested report takes the settings
    // as they stand here. It starts at the left edge of its band, is 284.3 mm wide and repeats the
    // main detail's positions (VALOR_COMISSAO at 267.7 in both), so its figures line up under the
    // detail's columns as long as both reports share one page size and margins.
    child->PageSetup() = ppRelatorio.PageSetup();
    // The totals in ppSummaryBand2 belong to the nested report, so they add the summary rows and
    // not the detail rows. With detail values of 100.00 and 50.00 for one price table and 25.00
    // for another, this pipeline brings 150.00 and 25.00, and "Total Geral:" prints 175.00. It
    // agrees with the team totals only while both pipelines carry the same run. The general rate
    // beside them is not a sum: ppVariableAliquotaComissaoGeral is a variable with no text in the
    // table, filled from outside it.
    child->SetDataPipeline(ppBDEPipelineResumo);
    // Callers need the result to reach what was built by its table name. The variables for
    // company, agent, period, teams and user start with empty text and get it later, and whether
    // the agent footer shows is decided during the run. The workbook export finds its bands and
    // columns by these same names and throws when one is absent, so renaming a row of the table
    // means changing Ven111Workbook.cpp as well.
    return built;
}
}
