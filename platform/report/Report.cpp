/*
 * Builds the object tree of a report: the report owns its bands and groups, a group its header and
 * footer bands, a band its elements, and a subreport element a whole report of its own. The
 * report's single bands are made when first asked for, while a group gets both of its bands at
 * once. The Add methods hand back raw pointers for further setup, and ownership stays with the
 * tree. No layout happens here.
 */
#include "Report.h"

#include "ReportDocument.h"

// The inner report is made together with the element, which is why adopt() can use Report()
// without a null test.
TRSubReport::TRSubReport(const QString &name) : TReportElement(name), m_report(std::make_unique<TReport>()) {}
TRSubReport::~TRSubReport() = default;

// ---------------------------------------------------------------- band

TReportBand::TReportBand(TReport *report, TBandKind kind, const QString &name)
    : m_report(report), m_kind(kind), m_name(name) {}
TReportBand::~TReportBand() = default;

// Elements enter the band through here, so their link back to it is set before they can be found.
void TReportBand::adopt(std::unique_ptr<TReportElement> e)
{
    e->m_band = this;
    if (auto *sub = dynamic_cast<TRSubReport *>(e.get())) {
        sub->Report()->m_parent = m_report;
        // The page setup is taken once, at this moment: later changes to the outer report's setup
        // do not reach the inner one.
        sub->Report()->m_page = m_report->PageSetup();
    }
    m_elements.push_back(std::move(e));
}

TReportElement *TReportBand::FindElement(const QString &name) const
{
    for (const auto &e : m_elements)
        if (e->Name() == name) return e.get();
    return nullptr;
}

TRLabel *TReportBand::AddLabel(const QString &name, const QString &caption, double left, double top,
                               double width, double height, const TRFont &font, TRAlignment align)
{
    auto *l = Add<TRLabel>(name);
    l->SetCaption(caption);
    l->SetBounds(left, top, width, height);
    l->SetFont(font);
    l->SetAlignment(align);
    // Without a width the label takes its text's width.
    if (width <= 0) l->SetAutoSize(true);
    return l;
}

TRDBText *TReportBand::AddDBText(const QString &name, const QString &field, double left, double top,
                                 double width, double height, const TRFont &font, TRAlignment align,
                                 const QString &format)
{
    auto *t = Add<TRDBText>(name);
    t->SetField(field);
    t->SetBounds(left, top, width, height);
    t->SetFont(font);
    t->SetAlignment(align);
    t->SetDisplayFormat(format);
    return t;
}

TRDBCalc *TReportBand::AddDBCalc(const QString &name, const QString &field, double left, double top,
                                 double width, double height, const TRFont &font, TRAlignment align,
                                 const QString &format, TReportGroup *resetGroup)
{
    auto *c = Add<TRDBCalc>(name);
    c->SetField(field);
    c->SetBounds(left, top, width, height);
    c->SetFont(font);
    c->SetAlignment(align);
    c->SetDisplayFormat(format);
    c->SetResetGroup(resetGroup);
    return c;
}

TRLine *TReportBand::AddHLine(double left, double top, double length, double weight)
{
    auto *l = Add<TRLine>(QString());
    l->SetHorizontal(left, top, length);
    l->SetWeight(weight);
    return l;
}

TRLine *TReportBand::AddVLine(double left, double top, double length, double weight)
{
    auto *l = Add<TRLine>(QString());
    l->SetVertical(left, top, length);
    l->SetWeight(weight);
    return l;
}

// ---------------------------------------------------------------- group

TReportGroup::TReportGroup(TReport *report, const QString &breakField, const QString &name)
    : m_name(name), m_field(breakField),
      m_header(std::make_unique<TReportBand>(report, TBandKind::GroupHeader, name + QStringLiteral("Header"))),
      m_footer(std::make_unique<TReportBand>(report, TBandKind::GroupFooter, name + QStringLiteral("Footer")))
{
}

// ---------------------------------------------------------------- page setup

QSizeF TPageSetup::PageSize() const
{
    // m_paper holds the size as for portrait, so 210 x 297 mm paper in landscape gives 297 x 210.
    return m_orientation == QPageLayout::Landscape ? QSizeF(m_paper.height(), m_paper.width()) : m_paper;
}

// ---------------------------------------------------------------- report

TReport::TReport() = default;
TReport::~TReport() = default;

// Creates the band in the given slot on the first call and returns that same band afterwards; name
// counts only at creation. Merely asking for a band therefore makes it part of the report.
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

// Only looks, where Header() and its siblings would create: null tells that the band was never
// asked for. Group bands give null too, since each group has its own pair and the kind alone
// cannot pick one.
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
    // The default name counts all groups, not just unnamed ones: after one group with its own
    // name, the next unnamed one is Group2.
    const QString n = name.isEmpty() ? QStringLiteral("Group%1").arg(m_groups.size() + 1) : name;
    // The vector holds pointers to groups, so the returned pointer stays valid when later groups
    // make it grow.
    m_groups.push_back(std::make_unique<TReportGroup>(this, breakField, n));
    return m_groups.back().get();
}
