// What each kind of element prints for one printing of its band.
#include "LayoutEngine.h"

#include "platform/core/FormatSettings.h"

#include <algorithm>

using namespace ReportLayout;

// Fills p in stages whose order matters. Elements append their items in list order and may raise
// p.height; stretching lines then need the height left by the last of them, and fitBand runs once
// the band holds everything.
void TReportLayout::prepare(TReportBand *band, TPreparedBand &p, bool repeatAll)
{
    p.height = band->Height();
    p.pipe = band->Report()->DataPipeline();
    p.inDetail = band->Kind() == TBandKind::Detail;
    p.repeatAll = repeatAll;
    for (const auto &e : band->Elements()) e->layOut(*this, p);
    resolveStretchingRules(p);
    fitBand(p);
}

// A band designed 5 mm high that a memo grows to 12 mm gives a stretching line at y = 1 an h of
// 11. Clearing autoSize marks the line as settled, so a second call would pass over it.
void TReportLayout::resolveStretchingRules(TPreparedBand &p)
{
    // Stretching vertical lines reach the band's final bottom.
    for (auto &it : p.items)
        if (it.kind == TDrawItem::Line && it.autoSize) {
            it.h = float(p.height - it.y);
            it.autoSize = false;
        }
}

void TRLabel::layOut(TReportLayout &layout, TPreparedBand &p)
{
    if (!Visible()) return;
    layout.emitText(p, this, Caption(), Top(), Height());
}

// Takes one of two routes: a plain number with a display format is stored as a value, while
// everything else, including a null or a value that does not convert, becomes text that is
// suppressed, wrapped or printed in its box.
void TRDBText::layOut(TReportLayout &layout, TPreparedBand &p)
{
    TReportPipeline *tp = Pipeline() ? Pipeline() : p.pipe;
    // Numbers with a display format are formatted when drawn: the layout keeps the value.
    if (!SuppressRepeatedValues() && !WordWrap() && !DisplayFormat().isEmpty() && tp && !tp->Eof()) {
        const int idx = layout.fieldIndex(this, tp, Field());
        bool ok = false;
        const double d = idx >= 0 && !tp->IsNull(idx) ? tp->Value(idx).toDouble(&ok) : 0;
        if (ok) {
            layout.textState(this).text.clear();
            if (!Visible()) return;
            p.items.push_back(layout.textItem(this, Top(), Height()));
            p.items.back().number = d;
            p.items.back().format = layout.formatIndex(this);
            layout.fitNumber(p, this);
            return;
        }
    }
    QString text = layout.fieldText(this, tp, Field());
    // The comparison runs on every row, printed or not.
    TTextState &ts = layout.textState(this);
    bool suppressed = false;
    if (SuppressRepeatedValues() && p.inDetail) {
        // Rows A, A, B print A, nothing, B; with repeatAll they print A, A, B. The previous text
        // is updated in each case, even for a hidden element, so the next row compares with this
        // one.
        suppressed = !p.repeatAll && ts.hasPrevious && ts.previous == text;
        ts.previous = text;
        ts.hasPrevious = true;
    }
    ts.text = text;
    if (!Visible()) return;
    if (suppressed) {
        p.heldBack = true;
        return;
    }
    if (WordWrap()) {
        const int font = layout.fontIndex(Font());
        const QStringList lines = layout.wrap(font, text, Width());
        const double ls = layout.lineSpacing(font);
        // Positions are remembered, not pointers, since emitText may enlarge the vector. The new
        // items go to flow so that they can continue on the next page.
        const size_t first = p.items.size();
        for (int i = 0; i < lines.size(); ++i)
            layout.emitText(p, this, lines.at(i), Top() + i * ls, ls);
        for (size_t k = first; k < p.items.size(); ++k) p.flow.push_back(k);
        // With Top 1, Height 4 and three lines of 3.5 mm the text ends at 11.5, which becomes the
        // band's height if that was less. A short text still claims its designed 4 mm.
        p.height = std::max(p.height, Top() + std::max(Height(), lines.size() * ls));
    } else {
        layout.emitText(p, this, text, Top(), Height(), !DisplayFormat().isEmpty());
    }
}

void TRDBCalc::layOut(TReportLayout &layout, TPreparedBand &p)
{
    if (!Visible()) return;
    const TCalcState &cs = layout.calcState(this);
    // Reads the running state as it stands and adds nothing to it; a calculation of type Count
    // prints the count in place of the value.
    const double v = CalcType() == Count ? double(cs.count) : cs.value.ToDouble();
    if (DisplayFormat().isEmpty()) {
        layout.emitText(p, this, FormatSettings::FloatToStr(v), Top(), Height(), true);
    } else {
        p.items.push_back(layout.textItem(this, Top(), Height()));
        p.items.back().number = v;
        p.items.back().format = layout.formatIndex(this);
        layout.fitNumber(p, this);
    }
}

void TRMemo::layOut(TReportLayout &layout, TPreparedBand &p)
{
    if (!Visible()) return;
    TReportPipeline *mp = Pipeline() ? Pipeline() : p.pipe;
    const QString text = Field().isEmpty() ? Lines() : layout.fieldText(this, mp, Field());
    const int font = layout.fontIndex(Font());
    const double ls = layout.lineSpacing(font);
    QStringList lines;
    if (WordWrap()) {
        lines = layout.wrap(font, text, Width());
    } else {
        QString t = text;
        t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        lines = t.split(QLatin1Char('\n'));
    }
    // A fixed memo shows the lines that fit whole: Height 12 at 3.5 mm a line gives 3. Height 2
    // gives 0, raised to 1, so a low box still prints its first line. kEps keeps rounding from
    // costing a box its last line.
    const int shown = Stretch() ? int(lines.size())
                                : std::min<int>(int(lines.size()), std::max(1, int((Height() + kEps) / ls)));
    const size_t first = p.items.size();
    for (int i = 0; i < shown; ++i)
        layout.emitText(p, this, lines.at(i), Top() + i * ls, ls);
    if (Stretch()) {
        for (size_t k = first; k < p.items.size(); ++k) p.flow.push_back(k);
        p.height = std::max(p.height, Top() + std::max(Height(), shown * ls));
    }
}

void TRSystemVariable::layOut(TReportLayout &layout, TPreparedBand &p)
{
    if (!Visible()) return;
    p.items.push_back(layout.textItem(this, Top(), Height()));
    // Stored one above the type, so code reading the item has to subtract 1 to get the type back.
    p.items.back().sysvar = quint8(Type() + 1);
    // A page description may carry its own pattern ("%1/%2"); resolved with the pages.
    if (!DisplayFormat().isEmpty()) p.items.back().format = layout.formatIndex(this);
}

void TRLine::layOut(TReportLayout &layout, TPreparedBand &p)
{
    if (!Visible()) return;
    TDrawItem it;
    it.kind = TDrawItem::Line;
    it.x = float(layout.originX() + Left());
    it.y = float(Top());
    it.pen = float(Weight());
    it.color = Color().rgba();
    if (LineOrientation() == Horizontal) {
        it.w = float(Width());
    } else {
        it.h = float(Height());
        it.autoSize = StretchWithParent();    // reaches the band's final bottom
    }
    p.items.push_back(it);
}

void TRShape::layOut(TReportLayout &layout, TPreparedBand &p)
{
    if (!Visible()) return;
    TDrawItem it;
    it.kind = TDrawItem::Rect;
    it.x = float(layout.originX() + Left());
    it.y = float(Top());
    it.w = float(Width());
    it.h = float(Height());
    it.fill = BrushColor().rgba();
    it.pen = Outline() ? float(PenWeight()) : 0.f;
    it.color = PenColor().rgba();
    p.items.push_back(it);
}

void TRImage::layOut(TReportLayout &layout, TPreparedBand &p)
{
    if (!Visible()) return;
    const QImage &img = Picture();
    if (img.isNull()) return;
    const int idx = layout.imageIndex(img);
    QRectF box(layout.originX() + Left(), Top(), Width(), Height());
    QSizeF size = box.size();
    if (!Stretch()) {
        // A picture without a resolution is taken at 3780 dots per metre, about 96 per inch, so
        // 378 pixels become 100 mm.
        const double dpmX = img.dotsPerMeterX() > 0 ? img.dotsPerMeterX() : 3780;
        const double dpmY = img.dotsPerMeterY() > 0 ? img.dotsPerMeterY() : 3780;
        size = QSizeF(img.width() * 1000.0 / dpmX, img.height() * 1000.0 / dpmY);
        // Shrinks only: 100 x 40 mm in a 50 x 30 box becomes 50 x 20, while a smaller picture
        // keeps its own size.
        if (size.width() > box.width() || size.height() > box.height())
            size.scale(box.size(), Qt::KeepAspectRatio);
    } else if (MaintainAspectRatio()) {
        // Here the picture is scaled up as well as down; without MaintainAspectRatio it takes the
        // box's exact size.
        size = QSizeF(img.size()).scaled(box.size(), Qt::KeepAspectRatio);
    }
    QRectF r(box.topLeft(), size);
    if (Center()) r.moveCenter(box.center());
    TDrawItem it;
    it.kind = TDrawItem::Image;
    it.image = idx;
    it.x = float(r.x());
    it.y = float(r.y());
    it.w = float(r.width());
    it.h = float(r.height());
    p.items.push_back(it);
}

// Only the pointer is recorded, in element order; the band's height is not changed for it here.
void TRSubReport::layOut(TReportLayout &, TPreparedBand &p)
{
    // Laid out in line after its band is placed.
    if (Visible()) p.subs.push_back(this);
}
