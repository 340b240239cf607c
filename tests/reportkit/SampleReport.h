#pragma once
// A sample report for the screens: A4 portrait, a header with a title and rules, a group
// per team with a total, rows of name and values, page n of m in the footer.
#include "platform/report/Report.h"

#include <QDate>
#include <QLocale>

struct ScreenSample {
    TMemoryPipeline pipe{{{"EQUIPE", TPipelineFieldType::String},
                          {"AGENTE", TPipelineFieldType::String},
                          {"VALOR", TPipelineFieldType::Float},
                          {"DATA", TPipelineFieldType::Date}}};
    TReport report;

    explicit ScreenSample(int rows = 150)
    {
        for (int i = 0; i < rows; ++i)
            pipe.AddRow({QString("Equipe %1").arg(i / 25 + 1), QString("%1 - Agente %1").arg(i / 5 + 100),
                         (i * 7919 % 10000) / 3.0, QDate(2024, 1, 1).addDays(i)});
        report.SetDataPipeline(&pipe);
        report.PageSetup().SetA4();
        report.PageSetup().SetMargins(6.35);
        const TRFont f8 = TRFont::Make(8), b8 = TRFont::Make(8, true);
        TReportBand *h = report.Header();
        h->SetHeight(22);
        h->AddLabel("title", QString::fromUtf8("Relatório de Amostra"), 80, 6, 117, 6, TRFont::Make(14, true),
                    TRAlignment::Right);
        h->AddHLine(0, 14, 197.3);
        h->AddLabel("c1", "Equipe", 1, 16, 40, 4, b8);
        h->AddLabel("c2", "Agente", 50, 16, 40, 4, b8);
        h->AddLabel("c3", "Data", 110, 16, 20, 4, b8);
        h->AddLabel("c4", "Valor", 160, 16, 30, 4, b8, TRAlignment::Right);
        h->AddHLine(0, 21, 197.3);
        // Teams and, under them, agents name the document's outline; neither prints a band.
        auto *g = report.AddGroup("EQUIPE");
        g->SetOutlineField("EQUIPE");
        report.AddGroup("AGENTE")->SetOutlineField("AGENTE");
        report.Detail()->SetHeight(4.5);
        report.Detail()->AddDBText("e", "EQUIPE", 1, 0.3, 45, 4, f8)->SetSuppressRepeatedValues(true);
        report.Detail()->AddDBText("a", "AGENTE", 50, 0.3, 55, 4, f8);
        report.Detail()->AddDBText("d", "DATA", 110, 0.3, 25, 4, f8);
        report.Detail()->AddDBText("v", "VALOR", 160, 0.3, 30, 4, f8, TRAlignment::Right, "#,0.00;-#,0.00");
        // A row stands for its date (one per row); the team totals stand for nothing.
        report.Detail()->Tag = [this] { return pipe.Value(3); };
        g->Footer()->SetHeight(6);
        g->Footer()->AddHLine(150, 0.5, 40);
        g->Footer()->AddDBCalc("t", "VALOR", 160, 1, 30, 4, b8, TRAlignment::Right, "#,0.00;-#,0.00", g);
        report.Footer()->SetHeight(5);
        report.Footer()->AddHLine(0, 0, 197.3);
        report.Footer()->AddLabel("f", "VELMORA - Software", 0, 0.8, 50, 4, f8);
        auto *pg = report.Footer()->Add<TRSystemVariable>("pg");
        pg->SetBounds(150, 0.8, 47.3, 4);
        pg->SetAlignment(TRAlignment::Right);
        pg->SetFont(f8);
    }
};
