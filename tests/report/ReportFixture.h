#pragma once
// A small banded report over an in-memory pipeline: 100 x 100 mm paper, 10 mm margins,
// a 10 mm page header and a 5 mm page footer, so the body runs from 20 to 85 mm.
#include "platform/report/Report.h"
#include "platform/report/ReportDocument.h"

#include <QList>

struct Hit {
    int page;
    double x, y;
};

inline QList<Hit> findText(const TReportDocument &doc, const QString &text)
{
    QList<Hit> hits;
    for (int p = 0; p < doc.PageCount(); ++p)
        for (const auto &run : doc.PageTextRuns(p))
            if (run.text == text) hits << Hit{p, run.x, run.y};
    return hits;
}

struct SampleReport {
    TMemoryPipeline pipe{{{"G", TPipelineFieldType::String},
                          {"NAME", TPipelineFieldType::String},
                          {"VAL", TPipelineFieldType::Float},
                          {"NOTE", TPipelineFieldType::String}}};
    TReport report;
    TReportGroup *group = nullptr;
    TRDBCalc *groupSum = nullptr;
    TRDBCalc *total = nullptr;
    TRDBText *groupText = nullptr;

    SampleReport()
    {
        const TRFont f = TRFont::Make(8);
        report.SetDataPipeline(&pipe);
        report.PageSetup().SetPaper(100, 100);
        report.PageSetup().SetMargins(10);
        report.Header()->SetHeight(10);
        report.Header()->AddLabel("hdr", "HDR", 0, 1, 40, 4, f);
        report.Header()->AddHLine(0, 9.5, 80);
        group = report.AddGroup("G", "grp");
        group->Header()->SetHeight(4);
        auto *gh = group->Header()->AddDBText("gh", "G", 0, 0, 30, 4, TRFont::Make(8, true));
        Q_UNUSED(gh);
        report.Detail()->SetHeight(5);
        report.Detail()->AddDBText("name", "NAME", 0, 0, 30, 4, f);
        report.Detail()->AddDBText("val", "VAL", 40, 0, 20, 4, f, TRAlignment::Right, "#,0.00;-#,0.00");
        groupText = report.Detail()->AddDBText("g", "G", 62, 0, 10, 4, f);
        report.Detail()->AddVLine(0, 0, 5)->SetStretchWithParent(true);
        group->Footer()->SetHeight(5);
        groupSum = group->Footer()->AddDBCalc("gsum", "VAL", 40, 0.5, 20, 4, TRFont::Make(8, true),
                                              TRAlignment::Right, "#,0.00;-#,0.00", group);
        report.Summary()->SetHeight(6);
        total = report.Summary()->AddDBCalc("total", "VAL", 40, 1, 20, 4, TRFont::Make(8, true),
                                            TRAlignment::Right, "#,0.00;-#,0.00");
        report.Footer()->SetHeight(5);
        auto *pg = report.Footer()->Add<TRSystemVariable>("page");
        pg->SetType(TRSystemVariable::PageNoDesc);
        pg->SetBounds(50, 0.5, 30, 4);
        pg->SetAlignment(TRAlignment::Right);
    }

    // Rows "<group><i>" with values 1, 2, 3... in each group.
    void addGroup(const QString &g, int rows, const QString &note = {})
    {
        for (int i = 1; i <= rows; ++i)
            pipe.AddRow({g, QStringLiteral("%1%2").arg(g).arg(i), double(i), note});
    }
};
