#pragma once
// The band report engine, whole.
//
// A report is a page setup (millimetres) and bands; bands hold elements placed in millimetres
// from the band's top-left corner (x from the left margin). One layout pass walks the data
// pipeline and produces the pages as display lists (ReportDocument.h); the same pages go to
// the screen viewer, to a printer and to a PDF file, so "page n of m" is exact everywhere.
//
//   TReport r;
//   r.SetDataPipeline(&pipeline);
//   r.PageSetup().SetA4(QPageLayout::Landscape); r.PageSetup().SetMargins(6.35);
//   auto *g = r.AddGroup("ID_EQUIPE_VENDA");
//   auto *t = r.Detail()->Add<TRDBText>("ppDBText1");
//   t->SetField("VALOR"); t->SetBounds(136.5, 0, 14.0, 3.4); t->SetDisplayFormat("#,0.00;-#,0.00");
//   r.SetDeviceType("PDFFile"); r.SetTextFileName(path); r.Print();
//
// One concept a header; include the one you use:
//   BandReport.h          TReport: bands, groups, page setup, output (ReportBand.h, ReportGroup.h,
//                         ReportPageSetup.h, ReportGeneration.h)
//   ReportElement.h       TReportElement, the base of what a band holds
//   ReportTextElements.h  labels, data texts, calculations, system variables, memos
//   ReportGraphics.h      lines, shapes, images
//   ReportSubReport.h     a report printed inside a band
//   ReportTextStyle.h     TRFont, TRAlignment
#include "BandReport.h"
#include "Pipeline.h"
#include "ReportGraphics.h"
#include "ReportSubReport.h"
#include "ReportTextElements.h"
