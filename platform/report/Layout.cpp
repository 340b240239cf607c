// The layout pass: walks a report's pipeline once and fills the pages' display lists.
#include "LayoutEngine.h"

#include "platform/core/Dialogs.h"
#include "platform/core/FormatSettings.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cmath>

using namespace ReportLayout;

namespace {
// A running calculation's operand: false when the value is no number. Text is a figure only
// when it has nothing but a figure's characters; a long text of words is no number rather
// than past the parser's length budget, while a figure that long still fails the run.
bool calcOperand(const QVariant &value, TDecimal &out)
{
    // A value that is not text goes straight to TDecimal and counts as an operand; the checks
    // below are for text. "12.50" and "-3e2" have a figure's characters, "1,5" and "12 kg" do not,
    // since a comma, an inner blank or a letter other than e rules a text out.
    if (value.typeId() != QMetaType::QString && value.typeId() != QMetaType::QByteArray) {
        out = TDecimal::FromVariant(value);
        return true;
    }
    const QString text = value.toString().trimmed();
    const auto figureChar = [](QChar c) {
        return (c >= u'0' && c <= u'9') || c == u'.' || c == u'-' || c == u'+' || c == u'e' || c == u'E';
    };
    if (text.isEmpty() || !std::all_of(text.begin(), text.end(), figureChar)) return false;
    bool ok = false;
    // A text such as "1-2" passes the character test and still spells no figure, so the parser's
    // own answer decides.
    out = TDecimal::FromText(text, &ok);
    return ok;
}
}


// ---------------------------------------------------------------- bands

void TReportLayout::append(const TPreparedBand &p, double y)
{
    // The items come with positions relative to the band's top, so only y is shifted. They go to
    // the page m_page names at this moment: a caller that turns the page must append the earlier
    // part first.
    auto &items = m_doc->m_pages[size_t(m_page)].items;
    for (const TDrawItem &src : p.items) {
        items.push_back(src);
        items.back().y = float(src.y + y);
    }
}

// Prints one band at m_y and moves m_y below it, in the order prepare, makeRoom, append or
// flowBand, sub-reports. Page bands skip makeRoom because newPage itself places the header. Both
// makeRoom and a sub-report may throw TLayoutRollback, which leaves the band half done; restore
// then takes back what it drew.
void TReportLayout::placeBand(TReportBand *band, bool pageBand)
{
    if (!band) return;
    // The handler runs before Visible() is read, so it can still show or hide its band. A hidden
    // band ends here, without its AfterPrint.
    if (band->BeforePrint) band->BeforePrint();
    if (!band->Visible()) return;
    TPreparedBand p;
    prepare(band, p);
    if (!pageBand) makeRoom(band, p);
    if (band->Kind() == TBandKind::Detail) {
        // The first row of a page shows the values it repeats from the row before.
        const bool first = std::find(m_detailsOnPage.begin(), m_detailsOnPage.end(), band) == m_detailsOnPage.end();
        // The list is cleared by newPage, so a band counts as first again on every page. Printing
        // the held back values can make the band taller than it was when room was made for it,
        // hence the second makeRoom.
        if (first && p.heldBack) {
            p = TPreparedBand();
            prepare(band, p, true);
            makeRoom(band, p);
        }
        if (first) m_detailsOnPage.push_back(band);
    }
    // Position and page are noted after makeRoom, which may have turned the page, and before
    // flowBand and the sub-reports, which may turn it again.
    const double bandY = m_y;
    const int bandPage = m_page;
    const QVariant tag = band->Tag ? band->Tag() : QVariant();
    // After makeRoom a band that still does not fit stands at the top of the body. It is spread
    // over pages when it has items that may flow; without such items it is appended whole, past
    // the body's end.
    const bool split = !pageBand && !p.flow.empty() && bandY + p.height > m_bodyBottom + kEps;
    if (!pageBand && p.height > 0) {
        // Groups wait here until a band with some height is placed, so a group whose header is
        // hidden gets the place of the first band that does print. The page and y noted when the
        // group was queued may be out of date by now and are overwritten.
        for (TGroupStart &g : m_pendingStarts) {
            g.page = bandPage;
            g.y = bandY;
            m_doc->m_groupStarts.push_back(std::move(g));
        }
        m_pendingStarts.clear();
    }
    if (!pageBand && !band->OutlineTitle().isEmpty())
        m_doc->m_groupStarts.push_back({0, band->OutlineTitle(), bandPage, bandY});
    if (split) {
        flowBand(p, tag);
    } else {
        append(p, bandY);
        tagArea(tag, bandY, p.height);
        m_y = bandY + p.height;
    }
    for (TRSubReport *sub : p.subs) {
        const double saveX = m_xOffset;
        // Below a band that went on over pages, its sub-reports follow its last part.
        if (!split) m_y = bandY + sub->Top();
        m_xOffset += sub->Left();
        // The sub-report is a whole run of its own, with title, rows and summary, which starts at
        // m_y and leaves m_y below its last band. It may turn pages of the main report.
        runBody(sub->Report());
        m_xOffset = saveX;
        // A sub-report shorter than its band must not pull the next band up into it. With a band
        // at 100 of height 20 and a sub-report that ends at 115, m_y becomes 120. If the page was
        // turned, bandY belongs to an earlier page and m_y stays as the sub-report left it.
        if (m_page == bandPage) m_y = std::max(m_y, bandY + p.height);
    }
    if (band->AfterPrint) band->AfterPrint();
}

void TReportLayout::tagArea(const QVariant &tag, double top, double height)
{
    // An invalid QVariant means the band has no tag. The area runs to the right margin whatever
    // the band prints, and belongs to the current page, so flowBand calls this once for each part.
    if (!tag.isValid() || height <= 0) return;
    const double right = m_pageSize.width() - m_main.PageSetup().MarginRight();
    m_doc->m_pages[size_t(m_page)].tagged.push_back({QRectF(originX(), top, right - originX(), height), tag});
}

// Splits by items, not inside one. Take a band of height 100 with 60 left on the page: flowing
// items that end by 60 stay, the others wait. If the first waiting item stands at 55, the next
// part is drawn 55 higher and the band ends 45 below that part's top.
void TReportLayout::flowBand(const TPreparedBand &p, const QVariant &tag)
{
    // A band taller than the rest of the page: its growing texts go on below the page's body
    // on as many pages as they need, each part at the band's top; nothing is cut or lost.
    const double room = m_bodyBottom - m_y;
    std::vector<bool> flows(p.items.size(), false);
    for (size_t i : p.flow) flows[i] = true;
    std::vector<TDrawItem> rest;
    TPreparedBand part;
    for (size_t i = 0; i < p.items.size(); ++i) {
        const TDrawItem &it = p.items[i];
        // An item that does not flow stays in the first part even when it reaches below the body.
        if (flows[i] && it.y + it.h > room + kEps) {
            rest.push_back(it);
            continue;
        }
        part.items.push_back(it);
        // Rules that reach the band's bottom end at the page's body.
        TDrawItem &kept = part.items.back();
        // A vertical rule drawn down to the band's bottom would otherwise run on through the page
        // footer, as its height was worked out for the unsplit band.
        if (kept.kind == TDrawItem::Line && kept.w == 0 && std::abs(kept.y + kept.h - p.height) < 1e-3)
            kept.h = float(std::max(0.0, room - kept.y));
    }
    append(part, m_y);
    tagArea(tag, m_y, std::min(p.height, room));
    double bottom = p.height;    // of the band, from the top of its last part
    while (!rest.empty()) {
        newPage();
        // The highest waiting item becomes the top of this part. Its own y is then 0, which the
        // test below lets through, so each round places at least one item and the loop ends.
        const double top = std::min_element(rest.begin(), rest.end(), [](const TDrawItem &a, const TDrawItem &b) {
                               return a.y < b.y;
                           })->y;
        const double space = std::max(m_bodyBottom - m_y, 0.0);
        part.items.clear();
        std::vector<TDrawItem> later;
        for (const TDrawItem &it : rest) {
            const double y = it.y - top;
            // The first line goes on whatever the page's room, so that every part moves on.
            if (y + it.h <= space + kEps || y < kEps) {
                part.items.push_back(it);
                part.items.back().y = float(y);
            } else {
                later.push_back(it);
            }
        }
        append(part, m_y);
        tagArea(tag, m_y, std::min(p.height - top, space));
        // Overwritten on each page, so the value that remains is the one for the last part.
        // newPage has reset m_y by then, and the sum below gives the band's end on the last page.
        bottom = p.height - top;
        rest.swap(later);
    }
    m_y += bottom;
}

void TReportLayout::makeRoom(TReportBand *band, const TPreparedBand &p)
{
    // A band at the top of the body is not moved: the next page would give it no more room, and
    // this one would stay empty.
    if (m_y + p.height <= m_bodyBottom + kEps || m_y <= m_bodyTop + kEps) return;
    // The order matters. A kept-together group that can still move takes precedence over the
    // footer's widow rule, and both throw before newPage; the page is turned here just when
    // neither applies.
    requestBreak();
    if (band->Kind() == TBandKind::GroupFooter) keepFooterWithRows(band);
    newPage();
}

void TReportLayout::keepFooterWithRows(TReportBand *footer)
{
    // The search goes from the innermost running body outwards to the report that owns the footer.
    // Level -1 tells stepBody to go back to the widow snapshot, the start of the last row, so that
    // the row moves along with the footer. A row already at a page top stays, as moving it would
    // gain nothing.
    for (auto it = m_bodies.rbegin(); it != m_bodies.rend(); ++it) {
        Body *b = *it;
        if (b->report != footer->Report()) continue;
        for (const auto &g : b->report->Groups())
            if (g->Footer() == footer && g->PreventWidows() && b->widow.active && !b->widow.atTop)
                throw TLayoutRollback{b, -1};
        return;
    }
}

void TReportLayout::markRowStart(BodyRun &b, int level)
{
    // A row inside a kept-together group that has not moved yet takes the whole group along.
    Body &body = b.body;
    // Groups below `level` go on from the row before and have their snapshots; those from `level`
    // on start with this row and have none yet. A snapshot copies all calculations and texts, so
    // it is not copied again for each row while the widow already holds this group's start.
    for (int i = 0; i < level && i < int(body.snaps.size()); ++i) {
        const Snapshot &s = body.snaps[size_t(i)];
        if (s.active && !s.atTop && !s.retried) {
            if (!body.widow.active || body.widow.level != i || body.widow.rec != s.rec) {
                body.widow = s;
                body.widow.level = i;
            }
            return;
        }
    }
    // stepBody calls this after the footers of the ended groups and before the new headers. The
    // stored level lets a rollback start the same groups again without printing those footers
    // twice.
    takeSnapshot(body.widow, b.rec, b.prevKeys, b.havePrev);
    body.widow.level = level;
}

// ---------------------------------------------------------------- pages

void TReportLayout::finishPage()
{
    TReportBand *footer = m_main.FindBand(TBandKind::PageFooter);
    if (!footer) return;
    if (footer->BeforePrint) footer->BeforePrint();
    if (!footer->Visible()) return;
    TPreparedBand p;
    prepare(footer, p);
    // The footer has a fixed place, counted from the page's lower edge: with a page of 297, a
    // margin of 10 and a footer of 15 it stands at 272. It does not go through placeBand, so m_y
    // is left alone.
    append(p, m_pageSize.height() - m_bottom - footer->Height());
    if (footer->AfterPrint) footer->AfterPrint();
}

void TReportLayout::newPage()
{
    // The old page gets its footer while m_page still points to it; before the first page there is
    // nothing to finish.
    if (m_page >= 0) finishPage();
    m_detailsOnPage.clear();
    m_doc->m_pages.emplace_back();
    m_page = int(m_doc->m_pages.size()) - 1;
    m_y = m_top;
    const double saveX = m_xOffset;
    // A page turned inside a sub-report still belongs to the main report, so its header is printed
    // without the sub-report's indent, which is put back for the bands that follow.
    m_xOffset = 0;
    placeBand(m_main.FindBand(TBandKind::PageHeader), true);
    m_xOffset = saveX;
    // The body starts where the header ended, so this must come after placeBand. Every test for
    // "at the page top" compares with this value.
    m_bodyTop = m_y;
    TReportBand *footer = m_main.FindBand(TBandKind::PageFooter);
    m_bodyBottom = m_pageSize.height() - m_bottom - (footer ? footer->Height() : 0);
}

void TReportLayout::requestBreak()
{
    // The outermost kept-together group that did not start at a page top goes to the next page.
    for (Body *b : m_bodies)
        for (size_t level = 0; level < b->snaps.size(); ++level) {
            const Snapshot &s = b->snaps[level];
            // Bodies are visited from the outermost in and groups from level 0 up, so the first
            // match is the largest block that can move. The throw unwinds to the stepBody that
            // owns it; if no group matches, the caller turns the page itself.
            if (s.active && !s.atTop && !s.retried)
                throw TLayoutRollback{b, int(level)};
        }
}

// Pages, items and tags are only counted, since layout adds to their ends and restore can cut them
// back. Values that change in place, such as calculations and texts, are copied. `retried` is not
// set here; the caller carries it over.
void TReportLayout::takeSnapshot(Snapshot &s, int rec, const QStringList &prevKeys, bool havePrev)
{
    s.active = true;
    s.atTop = m_y <= m_bodyTop + kEps;
    s.pages = m_doc->m_pages.size();
    s.items = m_doc->m_pages.back().items.size();
    s.tagged = m_doc->m_pages.back().tagged.size();
    s.groupStarts = m_doc->m_groupStarts.size();
    // An outer group that starts at the same row is still waiting for its first band.
    s.pendingStarts = m_pendingStarts;
    s.y = m_y;
    s.bodyTop = m_bodyTop;
    s.xOffset = m_xOffset;
    s.rec = rec;
    s.prevKeys = prevKeys;
    s.havePrev = havePrev;
    s.calcs = m_state->calcs;
    s.texts = m_state->texts;
}

void TReportLayout::restore(const Snapshot &s)
{
    // The counts fit only while the snapshot's page has not been through finalizePage, which can
    // drop items; publishReadyPages sees to that. m_detailsOnPage is not put back, so newPage has
    // to follow, as it does in stepBody.
    m_doc->m_pages.resize(s.pages);
    m_page = int(s.pages) - 1;
    m_doc->m_pages.back().items.resize(s.items);
    m_doc->m_pages.back().tagged.resize(s.tagged);
    m_doc->m_groupStarts.resize(s.groupStarts);
    m_pendingStarts = s.pendingStarts;
    m_y = s.y;
    m_bodyTop = s.bodyTop;
    m_xOffset = s.xOffset;
    m_state->calcs = s.calcs;
    m_state->texts = s.texts;
}

// ---------------------------------------------------------------- body

void TReportLayout::collect(TReport *r)
{
    // Gives each calculation and text its slot in the run state. Sub-reports are walked too and
    // share one numbering with the main report, so start must call this before it sizes the
    // state's vectors.
    auto visit = [&](TReportBand *b) {
        if (!b) return;
        for (const auto &e : b->Elements()) {
            if (auto *c = dynamic_cast<TRDBCalc *>(e.get())) {
                m_state->slot[c] = int(m_calcs.size());
                m_calcs.push_back(c);
            } else if (auto *t = dynamic_cast<TRDBText *>(e.get())) {
                m_state->slot[t] = int(m_texts.size());
                m_texts.push_back(t);
            }
            else if (auto *s = dynamic_cast<TRSubReport *>(e.get())) collect(s->Report());
        }
    };
    for (auto k : {TBandKind::PageHeader, TBandKind::Title, TBandKind::Detail, TBandKind::Summary, TBandKind::PageFooter})
        visit(r->FindBand(k));
    for (const auto &g : r->Groups()) {
        visit(g->Header());
        visit(g->Footer());
    }
}

void TReportLayout::runBody(TReport *r)
{
    BodyRun b;
    m_bodies.push_back(&b.body);
    // A rollback aimed at an outer body passes through here as an exception. The destructor takes
    // this body off the list in that case too, so that m_bodies never points to a BodyRun that is
    // gone.
    struct Pop {
        std::vector<Body *> &v;
        ~Pop() { v.pop_back(); }
    } pop{m_bodies};
    beginBody(b, r);
    while (stepBody(b)) {}
    endBody(b);
}

void TReportLayout::beginBody(BodyRun &b, TReport *r)
{
    TReportPipeline *pipe = r->DataPipeline();
    b.body = Body{r, pipe, std::vector<Snapshot>(r->Groups().size()), Snapshot(), false};

    // Calculations and repeated-value memory of this report start afresh on every run.
    for (auto *c : m_calcs)
        if (c->Band()->Report() == r) {
            TCalcState &cs = calcState(c);
            cs = TCalcState();
            b.calcs.push_back(&cs);
            b.calcDesign.push_back(c);
            // An index of -1, for no pipeline or an unknown field, leaves a calculation that
            // counts rows but reads no values.
            b.calcField.push_back(pipe ? pipe->FieldIndex(c->Field()) : -1);
        }
    const auto &groups = r->Groups();
    for (auto *t : m_texts)
        if (t->Band()->Report() == r) {
            textState(t).hasPrevious = false;
            if (!t->SuppressRepeatedValues()) continue;
            // Without a group of its own it prints again whenever any group starts.
            int level = int(groups.size()) - 1;
            for (size_t i = 0; i < groups.size(); ++i)
                if (groups[i].get() == t->ReprintGroup()) level = int(i);
            // stepBody clears the memory when a group at this level or further out starts. With
            // three groups and no reprint group the level is 2 and any group start clears it; with
            // the outermost as reprint group it is 0 and the inner groups do not.
            b.repeats.emplace_back(&textState(t), level);
        }
    // A snapshot for each row is costly, so stepBody takes them only when some group of this
    // report asks for widow control.
    for (const auto &g : groups) b.body.widows = b.body.widows || g->PreventWidows();

    placeBand(r->FindBand(TBandKind::Title));

    if (pipe) {
        b.detail = r->FindBand(TBandKind::Detail);
        pipe->First();
        pipe->MoveTo(0);
    }
}

// Lays out one row: footers of the groups that ended, headers of those that start, calculations,
// detail. Returns false once the data is finished, and true otherwise, also after a rollback, when
// the next call goes on from the snapshot's row.
bool TReportLayout::stepBody(BodyRun &b)
{
    TReportPipeline *pipe = b.body.pipe;
    if (!pipe) return false;
    const auto &groups = b.body.report->Groups();
    const int n = int(groups.size());
    try {
        const bool eof = pipe->Eof();
        // Without a single row there are no group headers and no footers.
        if (eof && !b.havePrev) return false;
        QStringList keys;
        // The level is the outermost group that starts with this row. With keys (A, 1) after (A,
        // 2) it is 1; equal keys leave it at n, no group starts. At the end of the data 0 closes
        // all groups.
        int level = n;
        if (eof) {
            level = 0;
        } else {
            for (const auto &g : groups) keys << breakKey(pipe, g.get());
            if (b.resumeLevel >= 0) level = b.resumeLevel;
            else if (!b.havePrev) level = 0;
            else
                for (int i = 0; i < n; ++i)
                    if (keys.at(i) != b.prevKeys.at(i)) { level = i; break; }
        }
        // After a rollback these footers already stand in front of the snapshot and must not be
        // printed again, hence the test of resumeLevel.
        if (b.havePrev && level < n && b.resumeLevel < 0) {
            // Footers of the groups that end read the group's last row.
            pipe->MoveTo(b.rec - 1);
            for (int i = n - 1; i >= level; --i) {
                placeBand(groups[size_t(i)]->Footer());
                // Cleared after the footer is placed, innermost group first: a footer that finds
                // no room can still move its whole kept-together group.
                b.body.snaps[size_t(i)] = Snapshot();
            }
            pipe->MoveTo(b.rec);
        }
        b.resumeLevel = -1;
        if (eof) return false;
        if (b.body.widows) markRowStart(b, level);
        for (auto &[state, at] : b.repeats)
            if (level <= at) state->hasPrevious = false;
        if (level < n) {
            // A new group starts on a new page, or moves there rather than leaving
            // its header alone at the foot of this one.
            bool needNew = false;
            // The first group of a report does not ask for a page of its own, which would leave
            // the title alone.
            for (int i = level; i < n; ++i)
                if (groups[size_t(i)]->NewPage() && b.havePrev) needNew = true;
            // The space needed is an estimate from the design heights: with visible headers of 8
            // and 6 and a detail of 5 it is 19. Bands that grow are dealt with later by makeRoom.
            double need = b.detail ? b.detail->Height() : 0;
            bool orphanCheck = false;
            for (int i = level; i < n; ++i) {
                if (groups[size_t(i)]->Header()->Visible()) need += groups[size_t(i)]->Header()->Height();
                orphanCheck = orphanCheck || groups[size_t(i)]->PreventOrphans();
            }
            if (orphanCheck && m_y + need > m_bodyBottom + kEps) needNew = true;
            // At a page top there is nothing to gain. This also keeps a group that has just been
            // moved by a rollback from turning a second page.
            if (needNew && m_y > m_bodyTop + kEps) {
                requestBreak();
                newPage();
            }
            for (int i = level; i < n; ++i) {
                TReportGroup *g = groups[size_t(i)].get();
                // The totals are cleared before the header is placed, so the header does not show
                // those of the group before.
                for (size_t k = 0; k < b.calcs.size(); ++k)
                    if (b.calcDesign[k]->ResetGroup() == g) *b.calcs[k] = TCalcState();
                Snapshot &s = b.body.snaps[size_t(i)];
                // The mark survives for the same row only. A kept-together group that does not fit
                // even from a page top is then split over pages instead of being moved again and
                // again.
                const bool retried = s.retried && s.rec == b.rec;
                s = Snapshot();
                if (g->KeepTogether()) {
                    takeSnapshot(s, b.rec, b.prevKeys, b.havePrev);
                    s.retried = retried;
                }
                if (b.body.report == &m_main && !g->OutlineField().isEmpty()) {
                    const int f = pipe->FieldIndex(g->OutlineField());
                    m_pendingStarts.push_back({i, f >= 0 ? pipe->DisplayText(f) : QString(), m_page, m_y});
                }
                placeBand(g->Header());
            }
        }
        for (size_t i = 0; i < b.calcs.size(); ++i) {
            TCalcState &c = *b.calcs[i];
            // Rows are counted before the value is looked at, so a count includes rows whose field
            // is NULL. All this happens before the detail band, whose running totals therefore
            // include its own row.
            ++c.count;
            const TRDBCalc::Function function = b.calcDesign[i]->CalcType();
            const int f = b.calcField[i];
            // A count reads no value; NULL and text that spells no number are not operands.
            if (function == TRDBCalc::Count || f < 0 || pipe->IsNull(f)) continue;
            TDecimal v;
            if (!calcOperand(pipe->Value(f), v)) continue;
            const bool first = !c.hasValue;
            c.hasValue = true;
            switch (function) {
            case TRDBCalc::Sum: c.value += v; break;
            // The first operand is taken as it is. Compared with the starting value, which comes
            // from no row, a minimum of 5 and 7 could end up as a figure that is not in the data.
            case TRDBCalc::Min: c.value = first || v < c.value ? v : c.value; break;
            case TRDBCalc::Max: c.value = first || c.value < v ? v : c.value; break;
            case TRDBCalc::Count: break;
            }
        }
        placeBand(b.detail);
        // The row counts as done only when its detail band is placed; a rollback thrown before
        // this point finds rec and prevKeys unchanged.
        b.prevKeys = keys;
        b.havePrev = true;
        ++b.rec;
        pipe->MoveTo(b.rec);
    } catch (const TLayoutRollback &rb) {
        // A rollback for an outer report goes on to that report's stepBody, which runs this whole
        // sub-report again.
        if (rb.body != &b.body) throw;
        // A copy, because the snapshots it may come from are cleared below.
        const Snapshot s = rb.level >= 0 ? b.body.snaps[size_t(rb.level)] : b.body.widow;
        const int level = rb.level >= 0 ? rb.level : s.level;
        restore(s);    // the groups that start again are recorded again
        for (size_t i = size_t(level); i < b.body.snaps.size(); ++i) b.body.snaps[i] = Snapshot();
        // A level of n means that a plain row moves, with no group to mark as retried.
        if (level < n) {
            b.body.snaps[size_t(level)].retried = true;
            b.body.snaps[size_t(level)].rec = s.rec;
        }
        b.body.widow = Snapshot();
        // Must follow restore, so that the page the block leaves gets its footer again after being
        // cut back. The block then starts at the top of the new page.
        newPage();
        b.rec = s.rec;
        b.prevKeys = s.prevKeys;
        b.havePrev = s.havePrev;
        b.resumeLevel = level;
        pipe->MoveTo(b.rec);
    }
    return true;
}

void TReportLayout::endBody(BodyRun &b)
{
    if (b.body.pipe && b.havePrev) b.body.pipe->MoveTo(b.rec - 1);    // the summary reads the last row
    placeBand(b.body.report->FindBand(TBandKind::Summary));
}

// ---------------------------------------------------------------- run

void TReportLayout::start()
{
    m_started = true;
    m_pageSize = m_main.PageSetup().PageSize();
    m_doc->m_pageSize = m_pageSize;
    m_doc->m_orientation = m_main.PageSetup().Orientation();
    m_doc->m_docName = m_main.DocumentName();
    m_left = m_main.PageSetup().MarginLeft();
    m_top = m_main.PageSetup().MarginTop();
    m_bottom = m_main.PageSetup().MarginBottom();
    m_printTime = QDateTime::currentDateTime();
    m_state = std::make_shared<TReportRunState>();
    // Set before any handler or band runs, since calculations and texts find their values through
    // the main report.
    m_main.m_runState = m_state;
    m_main.m_document.reset();
    collect(&m_main);
    m_state->calcs.resize(m_calcs.size());
    m_state->texts.resize(m_texts.size());

    // The handler may still change the document info, which is read after it. Page size, margins
    // and document name have been read above, so changes to them come too late for this run.
    if (m_main.BeforePrint) m_main.BeforePrint();
    m_doc->m_info = m_main.DocumentInfo();
    newPage();
    // Held by the layout rather than on the stack as in runBody, because the main run lives on
    // between calls of Step.
    m_mainRun = std::make_unique<BodyRun>();
    m_bodies.push_back(&m_mainRun->body);
    beginBody(*m_mainRun, &m_main);
}

// Returns true when the report is finished. A negative budget runs to the end; with any other at
// least one row is laid out, so even a budget of 0 makes progress.
bool TReportLayout::Step(int budgetMs)
{
    if (m_finished) return true;
    try {
        if (!m_started) {
            start();
        } else {
            // Between two steps the report is the window's: its values are this run's again,
            // and the pipeline stands where this run left it.
            m_main.m_runState = m_state;
            if (m_mainRun->body.pipe) m_mainRun->body.pipe->MoveTo(m_mainRun->rec);
        }
        QElapsedTimer clock;
        clock.start();
        do {
            if (!stepBody(*m_mainRun)) {
                finish();
                return true;
            }
        } while (budgetMs < 0 || clock.elapsed() < budgetMs);
        publishReadyPages();
    } catch (...) {
        // A failed run ends here; the pages laid out for good stay readable.
        m_finished = true;
        m_bodies.clear();
        m_mainRun.reset();
        throw;
    }
    return false;
}

void TReportLayout::finish()
{
    // The summary may still turn pages, so the body has to end before the last page gets its
    // footer and the pages are counted.
    endBody(*m_mainRun);
    m_bodies.clear();
    m_mainRun.reset();
    finishPage();
    const int count = int(m_doc->m_pages.size());
    for (int p = m_doc->m_ready; p < count; ++p) finalizePage(p);
    const QString total = QString::number(count);
    for (const PendingCount &c : m_pendingCounts) {
        TDrawItem &it = m_doc->m_pages[size_t(c.page)].items[c.item];
        // The item goes back to its state before fitText, because it was fitted to "…" and the
        // real count has another width.
        it = c.design;
        it.text = systemText(c.type, c.pattern, c.page, total);
        fitText(it, it.text);
    }
    m_pendingCounts.clear();
    m_doc->m_ready = count;
    m_doc->m_complete = true;
    m_finished = true;
    m_main.m_document = m_doc;
}

void TReportLayout::publishReadyPages()
{
    // The page being filled may still grow, and a kept-together group that may yet move to
    // the next page takes the pages from its start with it.
    size_t ready = m_doc->m_pages.size() - 1;
    // s.pages - 1 is the index of the page a group starts on. With seven pages and a movable group
    // that starts on the fifth, ready is min(6, 4) = 4: the pages with index 0 to 3 are final and
    // the rest may still change.
    for (const Snapshot &s : m_mainRun->body.snaps)
        if (s.active && !s.atTop && !s.retried) ready = std::min(ready, s.pages - 1);
    const Snapshot &w = m_mainRun->body.widow;
    if (w.active && !w.atTop) ready = std::min(ready, w.pages - 1);
    for (int p = m_doc->m_ready; p < int(ready); ++p) finalizePage(p);
    // Pages once handed out are not taken back, even if the limit found now is lower.
    m_doc->m_ready = std::max(m_doc->m_ready, int(ready));
}

void TReportLayout::finalizePage(int index)
{
    TReportPage &page = m_doc->m_pages[size_t(index)];
    // Merging drops items, so it comes before the loop, whose indexes are kept in m_pendingCounts
    // until the end of the run.
    mergeRules(page);
    // The page count is known at the end only: until then it reads "…".
    for (size_t i = 0; i < page.items.size(); ++i) {
        TDrawItem &it = page.items[i];
        if (!it.sysvar) continue;
        // sysvar holds the variable's type plus one, with 0 for an ordinary item. It is cleared
        // once the text is set, and format goes back to -1, which stands for none.
        const auto type = TRSystemVariable::VarType(it.sysvar - 1);
        const QString pattern = it.format >= 0 ? m_doc->m_formats.at(size_t(it.format)) : QString();
        it.sysvar = 0;
        it.format = -1;
        // The copy is taken before fitText touches the item, so finish can fit it afresh with the
        // real count.
        if (type == TRSystemVariable::PageCount || type == TRSystemVariable::PageNoDesc)
            m_pendingCounts.push_back({index, i, type, pattern, it});
        it.text = systemText(type, pattern, index, QStringLiteral("…"));
        fitText(it, it.text);
    }
}

QString TReportLayout::systemText(TRSystemVariable::VarType type, const QString &pattern, int page,
                                  const QString &count) const
{
    // The time was taken at the start of the run, so all pages show the same one however long the
    // layout takes.
    const QString date = FormatSettings::DateToStr(m_printTime.date());
    const QString time = m_printTime.time().toString(QStringLiteral("HH:mm:ss"));
    // The page index starts at 0. With the pattern "%1/%2", index 2 and a count of 12 the text is
    // "3/12". The other types do not use the pattern.
    if (type == TRSystemVariable::PageNoDesc && !pattern.isEmpty()) return QString(pattern).arg(page + 1).arg(count);
    switch (type) {
    case TRSystemVariable::PageNo: return QString::number(page + 1);
    case TRSystemVariable::PageCount: return count;
    case TRSystemVariable::PageNoDesc: return QStringLiteral("Página %1 de %2").arg(page + 1).arg(count);
    case TRSystemVariable::PrintDate: return date;
    case TRSystemVariable::PrintTime: return time;
    case TRSystemVariable::PrintDateTime: return date + QLatin1Char(' ') + time;
    case TRSystemVariable::DocumentName: return m_doc->m_docName;
    }
    return {};
}

void TReportLayout::mergeRules(TReportPage &page)
{
    // The column rules of consecutive rows become one line each: fewer items to draw and a
    // smaller PDF, the same picture.
    std::vector<size_t> rules;
    for (size_t i = 0; i < page.items.size(); ++i) {
        const TDrawItem &it = page.items[i];
        if (it.kind == TDrawItem::Line && it.w == 0 && it.h > 0) rules.push_back(i);
    }
    if (rules.size() < 2) return;
    // Sorting puts rules of equal x, pen and colour next to each other from top to bottom, so one
    // pass can join neighbours.
    std::stable_sort(rules.begin(), rules.end(), [&](size_t a, size_t b) {
        const TDrawItem &x = page.items[a], &y = page.items[b];
        if (x.x != y.x) return x.x < y.x;
        if (x.pen != y.pen) return x.pen < y.pen;
        if (x.color != y.color) return x.color < y.color;
        return x.y < y.y;
    });
    std::vector<bool> dropped(page.items.size(), false);
    size_t keep = rules[0];
    for (size_t k = 1; k < rules.size(); ++k) {
        TDrawItem &a = page.items[keep];
        const TDrawItem &b = page.items[rules[k]];
        // Rules join when they touch or overlap: one at y 10 of height 5 and one at 15 of height 5
        // become one of height 10. The small tolerance absorbs rounding of the float positions.
        if (a.x == b.x && a.pen == b.pen && a.color == b.color && b.y <= a.y + a.h + 1e-4f && b.y >= a.y) {
            // The maximum keeps the longer end when the second rule lies wholly inside the first.
            a.h = std::max(a.h, b.y + b.h - a.y);
            dropped[rules[k]] = true;
        } else {
            keep = rules[k];
        }
    }
    std::vector<TDrawItem> out;
    out.reserve(page.items.size());
    // The items that remain keep their order, and so what is drawn over what; the joined rule
    // stays where its topmost piece was.
    for (size_t i = 0; i < page.items.size(); ++i)
        if (!dropped[i]) out.push_back(std::move(page.items[i]));
    page.items.swap(out);
}

std::shared_ptr<TReportDocument> TReport::Generate()
{
    if (m_parent)
        return m_parent->Generate();
    TWaitCursor wait;
    // The generation object is gone after this line. The document outlives it because finish
    // stores it in the report.
    StartGeneration()->Step(-1);
    return m_document;
}

std::unique_ptr<TReportGeneration> TReport::StartGeneration()
{
    if (m_parent) return m_parent->StartGeneration();
    return std::unique_ptr<TReportGeneration>(new TReportGeneration(*this));
}

TReportGeneration::TReportGeneration(TReport &report) : m_layout(std::make_unique<TReportLayout>(report)) {}
TReportGeneration::~TReportGeneration() = default;
bool TReportGeneration::Step(int budgetMs) { return m_layout->Step(budgetMs); }
bool TReportGeneration::Finished() const { return m_layout->Finished(); }
std::shared_ptr<TReportDocument> TReportGeneration::Document() const { return m_layout->Document(); }

// ---------------------------------------------------------------- run state readers

namespace {
const TReportRunState *stateOf(const TReportElement *e, int *slot)
{
    // An element without a band, before any run, or not known to the run gives null and leaves the
    // slot unset, so the callers must test the result before they use the slot.
    if (!e->Band()) return nullptr;
    const TReportRunState *st = e->Band()->Report()->RunState();
    if (!st) return nullptr;
    auto it = st->slot.find(e);
    if (it == st->slot.end()) return nullptr;
    *slot = it->second;
    return st;
}
}

const TReportRunState *TReport::RunState() const
{
    // The state hangs on the outermost report, as one run numbers the elements of all its
    // sub-reports together. It stays after the run, so the last values can still be read.
    const TReport *root = this;
    while (root->m_parent) root = root->m_parent;
    return root->m_runState.get();
}

TDecimal TRDBCalc::DecimalValue() const
{
    int slot = 0;
    const TReportRunState *st = stateOf(this, &slot);
    if (!st) return {};
    const TCalcState &c = st->calcs[size_t(slot)];
    // Read while bands are laid out, this is the running value up to the current row. With no
    // operand so far it is the starting value, while a count still gives the rows seen.
    return m_function == Count ? TDecimal::FromInt(c.count) : c.value;
}

QString TRDBText::Text() const
{
    int slot = 0;
    const TReportRunState *st = stateOf(this, &slot);
    return st ? st->texts[size_t(slot)].text : QString();
}
