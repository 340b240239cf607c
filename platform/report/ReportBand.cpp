/*
 * Fills a band with elements. The typed helpers create an element through the Add template, which
 * passes it to adopt() for ownership and links, and then set its properties through the raw
 * pointer that Add returned. That pointer stays usable as long as the band lives, because elements
 * are only appended.
 */
#include "ReportBand.h"

#include "BandReport.h"
#include "ReportGraphics.h"
#include "ReportSubReport.h"
#include "ReportTextElements.h"

TReportBand::TReportBand(TReport *report, TBandKind kind, const QString &name)
    : m_report(report), m_kind(kind), m_name(name) {}
TReportBand::~TReportBand() = default;

void TReportBand::adopt(std::unique_ptr<TReportElement> e)
{
    e->m_band = this;
    if (auto *sub = dynamic_cast<TRSubReport *>(e.get())) {
        // Ties the inner report to the one that owns this band and gives it the same page setup,
        // so m_report must not be null when a subreport is added.
        sub->Report()->m_parent = m_report;
        sub->Report()->m_page = m_report->PageSetup();
    }
    // This comes last because the move leaves e empty. The order of adding is the order of
    // Elements().
    m_elements.push_back(std::move(e));
}

// Adding does not check names for duplicates: the earliest added match wins, and null means there
// is none.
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
    // A null group, which is the default, is passed on as it is.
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
