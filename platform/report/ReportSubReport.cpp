/*
 * Creates and destroys the owned report where its type is complete.
 */
#include "ReportSubReport.h"

#include "BandReport.h"

TRSubReport::TRSubReport(const QString &name) : TReportElement(name), m_report(std::make_unique<TReport>()) {}
TRSubReport::~TRSubReport() = default;
