/*
 * Builds a group with its own two bands, named after it: "Region" gives "RegionHeader" and
 * "RegionFooter".
 */
#include "ReportGroup.h"

TReportGroup::TReportGroup(TReport *report, const QString &breakField, const QString &name)
    : m_name(name), m_field(breakField),
      m_header(std::make_unique<TReportBand>(report, TBandKind::GroupHeader, name + QStringLiteral("Header"))),
      m_footer(std::make_unique<TReportBand>(report, TBandKind::GroupFooter, name + QStringLiteral("Footer")))
{
}
