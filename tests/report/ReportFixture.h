#pragma once
// Small banded reports over in-memory pipelines: 100 x 100 mm paper, 10 mm margins, a 10 mm
// page header and a 5 mm page footer, so the body runs from 20 to 85 mm.
#include "platform/report/Report.h"
#include "platform/report/ReportDocument.h"

#include <QList>

// The text items that print `text`, with the page they are on.
struct ItemHit {
    int page;
    TDrawItem item;
};
inline QList<ItemHit> findItems(const TReportDocument &doc, const QString &text)
{
    QList<ItemHit> hits;
    for (int p = 0; p < doc.PageCount(); ++p)
        for (const TDrawItem &it : doc.Page(p).items)
            if (it.kind == TDrawItem::Text && doc.ItemText(it) == text) hits << ItemHit{p, it};
    return hits;
}

// Where `text` is printed: page, start and top of its box (mm).
struct Hit {
    int page;
    double x, y;
};
inline QList<Hit> findText(const TReportDocument &doc, const QString &text)
{
    QList<Hit> hits;
    for (const ItemHit &h : findItems(doc, text)) hits << Hit{h.page, doc.ItemTextX(h.item, text), h.item.y};
    return hits;
}

// The page of the small reports below: 100 x 100 mm paper, 10 mm margins, "HDR" in a 10 mm
// page header, the page number in a 5 mm page footer.
inline void setUpSmallPage(TReport &report, TReportPipeline *pipe)
{
    report.SetDataPipeline(pipe);
    report.PageSetup().SetPaper(100, 100);
    report.PageSetup().SetMargins(10);
    report.Header()->SetHeight(10);
    report.Header()->AddLabel("hdr", "HDR", 0, 1, 40, 4, TRFont::Make(8));
    report.Footer()->SetHeight(5);
    auto *pg = report.Footer()->Add<TRSystemVariable>("page");
    pg->SetType(TRSystemVariable::PageNoDesc);
    pg->SetBounds(50, 0.5, 30, 4);
    pg->SetAlignment(TRAlignment::Right);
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
        setUpSmallPage(report, &pipe);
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
    }

    // Rows "<group><i>" with values 1, 2, 3... in each group.
    void addGroup(const QString &g, int rows, const QString &note = {})
    {
        for (int i = 1; i <= rows; ++i)
            pipe.AddRow({g, QStringLiteral("%1%2").arg(g).arg(i), double(i), note});
    }
};


// Teams and their agents, as the commission report groups them, on the same small page
// (body 20..85 mm): 5 mm rows, so 13 rows fill a page. The team and agent names print
// only where they change; an agent's rows end in "Subtotal" (5 mm), a team's in "Total" (5 mm).
// Each row's value is its number in its agent's block.
struct TeamReport {
    TMemoryPipeline pipe{{{"TEAM_ID", TPipelineFieldType::Integer},
                          {"TEAM", TPipelineFieldType::String},
                          {"AGENT", TPipelineFieldType::String},
                          {"VAL", TPipelineFieldType::Float}}};
    TReport report;
    TReportGroup *team = nullptr;
    TReportGroup *agent = nullptr;

    TeamReport()
    {
        const TRFont f = TRFont::Make(8), b = TRFont::Make(8, true);
        setUpSmallPage(report, &pipe);
        team = report.AddGroup("TEAM_ID", "team");
        agent = report.AddGroup("AGENT", "agent");
        report.Detail()->SetHeight(5);
        auto *t = report.Detail()->AddDBText("team", "TEAM", 0, 0, 25, 4, f);
        t->SetSuppressRepeatedValues(true);
        t->SetReprintGroup(team);
        auto *a = report.Detail()->AddDBText("agent", "AGENT", 26, 0, 25, 4, f);
        a->SetSuppressRepeatedValues(true);
        a->SetReprintGroup(agent);
        report.Detail()->AddDBText("val", "VAL", 52, 0, 18, 4, f, TRAlignment::Right, "#,0.00;-#,0.00");
        agent->Footer()->SetHeight(5);
        agent->Footer()->AddLabel("sub", "Subtotal", 26, 0.5, 25, 4, b);
        agent->Footer()->AddDBCalc("asum", "VAL", 52, 0.5, 18, 4, b, TRAlignment::Right, "#,0.00;-#,0.00", agent);
        team->Footer()->SetHeight(5);
        team->Footer()->AddLabel("tot", "Total", 0, 0.5, 25, 4, b);
        team->Footer()->AddDBCalc("tsum", "VAL", 52, 0.5, 18, 4, b, TRAlignment::Right, "#,0.00;-#,0.00", team);
    }

    // Blocks of rows "team id|team|agent|rows".
    void add(const QStringList &blocks)
    {
        for (const QString &b : blocks) {
            const QStringList f = b.split(QLatin1Char('|'));
            for (int i = 1; i <= f.at(3).toInt(); ++i) pipe.AddRow({f.at(0).toInt(), f.at(1), f.at(2), double(i)});
        }
    }
};
