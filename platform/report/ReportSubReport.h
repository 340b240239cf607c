#pragma once
// A report inside a band.
#include "ReportElement.h"

#include <memory>

class TReport;

// A report printed in line with its parent band, over its own pipeline: its title, groups,
// detail rows and summary flow from the sub-report's top, across pages when needed.
class TRSubReport : public TReportElement {
public:
    explicit TRSubReport(const QString &name);
    ~TRSubReport() override;
    TReport *Report() const { return m_report.get(); }

private:
    void layOut(TReportLayout &layout, TPreparedBand &band) override;
    std::unique_ptr<TReport> m_report;
};
