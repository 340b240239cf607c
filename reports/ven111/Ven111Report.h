#pragma once
// The printed form of report VEN111, ppRelatorio: its design table and the builder call.
#include "platform/report/LayoutTable.h"

class TReport;
class TReportPipeline;

namespace Ven111Report {
// Lays ppRelatorio out on A4 landscape over the detail rows and the summary per price table.
ReportLayout::TBuiltReport Build(TReport &ppRelatorio, TReportPipeline *ppBDERelatorio,
                                 TReportPipeline *ppBDEPipelineResumo);
}
