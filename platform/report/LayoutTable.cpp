/*
 * Turns the rows of a design table into the bands, groups and elements of a report, in one pass
 * from the first row to the last. Each row looks up its owner among the objects earlier rows
 * registered, so an owner has to come before what it owns. Band and group rows set up the
 * structure and end there; other rows add an element to a band, with placeText shared by those
 * that carry text. The maps filled on the way become the result, through which callers find
 * objects by name. A row that cannot be resolved raises an exception.
 */
#include "LayoutTable.h"

#include "Report.h"

#include "platform/core/Exceptions.h"

#include <QColor>

namespace ReportLayout {
namespace {

QString rowName(const Row &r) { return QString::fromUtf8(r.name ? r.name : ""); }
QString text(const char *s) { return QString::fromUtf8(s ? s : ""); }

// Never returns, so the code after a failed lookup may use the pointer without another check.
[[noreturn]] void fail(const Row &r, const QString &why)
{
    throw Exception(QStringLiteral("Report design, row '%1': %2").arg(rowName(r), why));
}

TRFont fontOf(const Row &r)
{
    // Rows that give no font size get 10 points.
    return TRFont::Make(r.font.size > 0 ? r.font.size : 10, r.font.style & Bold, r.font.style & Italic);
}

// Turns auto size on for a width of 0 unless Fixed is set, and leaves it alone otherwise. Callers
// with a rule of their own must set it after this call, as the SysVar and Memo rows do.
void placeText(TRTextElement *e, const Row &r)
{
    e->SetBounds(r.left, r.top, r.width, r.height);
    e->SetFont(fontOf(r));
    e->SetAlignment(r.align);
    if (r.format) e->SetDisplayFormat(text(r.format));
    // A text without a width grows with its text.
    if (r.width <= 0 && !(r.options & Fixed)) e->SetAutoSize(true);
}

TRSystemVariable::VarType sysVar(const Row &r)
{
    static const QHash<QString, TRSystemVariable::VarType> types = {
        {QStringLiteral("PageNo"), TRSystemVariable::PageNo},
        {QStringLiteral("PageCount"), TRSystemVariable::PageCount},
        {QStringLiteral("PageNoDesc"), TRSystemVariable::PageNoDesc},
        {QStringLiteral("PrintDate"), TRSystemVariable::PrintDate},
        {QStringLiteral("PrintTime"), TRSystemVariable::PrintTime},
        {QStringLiteral("PrintDateTime"), TRSystemVariable::PrintDateTime},
        {QStringLiteral("DocumentName"), TRSystemVariable::DocumentName},
    };
    // The match is exact, including case, and an unknown name stops the build.
    auto it = types.constFind(text(r.text));
    if (it == types.constEnd()) fail(r, QStringLiteral("unknown system variable '%1'").arg(text(r.text)));
    return *it;
}
}

TBuiltReport Build(TReport &report, const Row *rows, size_t count)
{
    TBuiltReport b;
    // The main report is found under the empty name, which is also what a null owner turns into.
    b.m_reports.insert(QString(), &report);
    // Which group a group-footer band resets its sums on.
    QHash<TReportBand *, TReportGroup *> groupOfBand;

    // Elements, bands and groups share one set of names, while report names are kept apart.
    // Unnamed rows pass any number of times.
    auto claim = [&](const Row &r) {
        const QString name = rowName(r);
        if (!name.isEmpty()
            && (b.m_elements.contains(name) || b.m_bands.contains(name) || b.m_groups.contains(name)))
            fail(r, QStringLiteral("name used twice"));
        return name;
    };

    for (size_t i = 0; i < count; ++i) {
        const Row &r = rows[i];
        const QString owner = text(r.owner);
        const QString name = claim(r);
        switch (r.kind) {
        case Kind::Band: {
            TReportBand *band = nullptr;
            if (r.band == TBandKind::GroupHeader || r.band == TBandKind::GroupFooter) {
                TReportGroup *g = b.m_groups.value(owner);
                if (!g) fail(r, QStringLiteral("unknown group '%1'").arg(owner));
                band = r.band == TBandKind::GroupHeader ? g->Header() : g->Footer();
                // Recorded for headers and footers alike; DBCalc rows read it below to find the
                // group that resets them.
                groupOfBand.insert(band, g);
            } else {
                TReport *rep = b.m_reports.value(owner);
                if (!rep) fail(r, QStringLiteral("unknown report '%1'").arg(owner));
                switch (r.band) {
                case TBandKind::PageHeader: band = rep->Header(); break;
                case TBandKind::Title: band = rep->Title(); break;
                case TBandKind::Detail: band = rep->Detail(); break;
                case TBandKind::Summary: band = rep->Summary(); break;
                case TBandKind::PageFooter: band = rep->Footer(); break;
                default: fail(r, QStringLiteral("band kind"));
                }
            }
            band->SetName(name);
            band->SetHeight(r.height);
            band->SetOutlineTitle(text(r.outline));
            b.m_bands.insert(name, band);
            continue;
        }
        case Kind::Group: {
            TReport *rep = b.m_reports.value(owner);
            if (!rep) fail(r, QStringLiteral("unknown report '%1'").arg(owner));
            TReportGroup *g = rep->AddGroup(text(r.text), name);
            g->SetKeepTogether(r.options & KeepTogether);
            g->SetPreventOrphans(r.options & PreventOrphans);
            g->SetPreventWidows(r.options & PreventWidows);
            g->SetOutlineField(text(r.outline));
            b.m_groups.insert(name, g);
            continue;
        }
        // What is left is an element, whose owner must be a band.
        default:
            break;
        }

        TReportBand *band = b.m_bands.value(owner);
        if (!band) fail(r, QStringLiteral("unknown band '%1'").arg(owner));
        TReportElement *e = nullptr;
        switch (r.kind) {
        case Kind::Label:
        // Both kinds build the same label; a Variable's text is only what it starts with.
        case Kind::Variable: {
            auto *l = band->Add<TRLabel>(name);
            l->SetCaption(text(r.text));
            placeText(l, r);
            e = l;
            break;
        }
        case Kind::DBText: {
            auto *t = band->Add<TRDBText>(name);
            t->SetField(text(r.text));
            placeText(t, r);
            t->SetSuppressRepeatedValues(r.options & SuppressRepeated);
            if (r.group) {
                TReportGroup *g = b.m_groups.value(text(r.group));
                if (!g) fail(r, QStringLiteral("unknown group '%1'").arg(text(r.group)));
                t->SetReprintGroup(g);
            }
            t->SetWordWrap(r.options & Grow);
            e = t;
            break;
        }
        case Kind::DBCalc: {
            auto *c = band->Add<TRDBCalc>(name);
            c->SetField(text(r.text));
            placeText(c, r);
            // In a group band this is that band's group; in other bands, such as the summary, the
            // lookup gives null.
            c->SetResetGroup(groupOfBand.value(band));
            e = c;
            break;
        }
        case Kind::SysVar: {
            auto *v = band->Add<TRSystemVariable>(name);
            v->SetType(sysVar(r));
            placeText(v, r);
            // Overrides placeText: a variable with a width of 30 still gets auto size unless Fixed
            // is set.
            v->SetAutoSize(!(r.options & Fixed));
            e = v;
            break;
        }
        case Kind::Memo: {
            auto *m = band->Add<TRMemo>(name);
            m->SetField(text(r.text));
            placeText(m, r);
            // Undoes what placeText may have turned on, since the memo wraps at its box's width.
            m->SetAutoSize(false);
            m->SetStretch(r.options & Grow);
            m->SetWordWrap(true);
            e = m;
            break;
        }
        case Kind::HLine:
            // The row's name is not handed to the band; it serves only the lookup filled below.
            e = band->AddHLine(r.left, r.top, r.width);
            break;
        case Kind::VLine: {
            TRLine *l = band->AddVLine(r.left, r.top, r.height);
            l->SetStretchWithParent(r.options & FullHeight);
            e = l;
            break;
        }
        case Kind::Shape: {
            auto *s = band->Add<TRShape>(name);
            s->SetBounds(r.left, r.top, r.width, r.height);
            s->SetBrushColor(QColor(text(r.text)));
            s->SetOutline(!(r.options & NoOutline));
            e = s;
            break;
        }
        case Kind::Image: {
            auto *im = band->Add<TRImage>(name);
            im->SetBounds(r.left, r.top, r.width, r.height);
            // The picture scales to its box in either case; with KeepAspect the centring splits
            // the spare room evenly.
            im->SetStretch(true);
            im->SetMaintainAspectRatio(r.options & KeepAspect);
            im->SetCenter(true);
            e = im;
            break;
        }
        case Kind::SubReport: {
            auto *sub = band->Add<TRSubReport>(name);
            sub->SetBounds(r.left, r.top, r.width, r.height);
            const QString child = text(r.text);
            // Checked before the insert, which would replace the earlier report of that name. The
            // main report holds the empty name, so a sub-report needs one of its own, and later
            // band and group rows name it as their owner.
            if (b.m_reports.contains(child)) fail(r, QStringLiteral("report name used twice"));
            b.m_reports.insert(child, sub->Report());
            e = sub;
            break;
        }
        default:
            fail(r, QStringLiteral("kind"));
        }
        // Unnamed rules are many; only named objects can be looked up.
        if (!name.isEmpty()) b.m_elements.insert(name, e);
    }
    return b;
}
}
