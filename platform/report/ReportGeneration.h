#pragma once
// One run of the layout over a report's rows.
#include <memory>

class TReport;
class TReportDocument;
class TReportLayout;

// One generation of a report's pages, laid out a slice at a time. Its document's page count
// grows as pages are laid out for good (a kept-together group may still move the last ones);
// dropping the generation stops the layout.
//
//   auto run = report.StartGeneration();
//   while (!run->Step(40)) { /* show run->Document()->PageCount() pages, handle events */ }
class TReportGeneration {
public:
    ~TReportGeneration();
    TReportGeneration(const TReportGeneration &) = delete;
    TReportGeneration &operator=(const TReportGeneration &) = delete;

    // Lays out rows for about `budgetMs` milliseconds (at least one row), or to the end when
    // negative; true when every page is laid out. Errors of the pipelines and the band
    // handlers propagate and end the generation.
    bool Step(int budgetMs);
    bool Finished() const;
    std::shared_ptr<TReportDocument> Document() const;

private:
    friend class TReport;
    explicit TReportGeneration(TReport &report);
    std::unique_ptr<TReportLayout> m_layout;
};
