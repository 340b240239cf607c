/*
 * Creates a report's bands and groups on demand and hands out plain pointers, while the report
 * keeps ownership. The five band accessors create through band(), whereas FindBand() only looks,
 * so a caller that must not add a band asks there and handles null.
 */
#include "BandReport.h"

TReport::TReport() = default;
TReport::~TReport() = default;

TReportBand *TReport::band(TBandKind kind, std::unique_ptr<TReportBand> &slot, const char *name)
{
    if (!slot) slot = std::make_unique<TReportBand>(this, kind, QString::fromLatin1(name));
    return slot.get();
}

TReportBand *TReport::Header() { return band(TBandKind::PageHeader, m_header, "HeaderBand"); }
TReportBand *TReport::Title() { return band(TBandKind::Title, m_title, "TitleBand"); }
TReportBand *TReport::Detail() { return band(TBandKind::Detail, m_detail, "DetailBand"); }
TReportBand *TReport::Summary() { return band(TBandKind::Summary, m_summary, "SummaryBand"); }
TReportBand *TReport::Footer() { return band(TBandKind::PageFooter, m_footer, "FooterBand"); }

TReportBand *TReport::FindBand(TBandKind kind) const
{
    switch (kind) {
    case TBandKind::PageHeader: return m_header.get();
    case TBandKind::Title: return m_title.get();
    case TBandKind::Detail: return m_detail.get();
    case TBandKind::Summary: return m_summary.get();
    case TBandKind::PageFooter: return m_footer.get();
    default: return nullptr;
    }
}

TReportGroup *TReport::AddGroup(const QString &breakField, const QString &name)
{
    // The default number counts named groups too: after two groups of any name comes "Group3".
    // Duplicate names are not checked.
    const QString n = name.isEmpty() ? QStringLiteral("Group%1").arg(m_groups.size() + 1) : name;
    m_groups.push_back(std::make_unique<TReportGroup>(this, breakField, n));
    return m_groups.back().get();
}
