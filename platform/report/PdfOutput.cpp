#include "PdfOutput.h"

#include "ReportDocument.h"

#include "platform/core/Exceptions.h"

#include <QFontMetricsF>
#include <QIODevice>
#include <QImage>

#include <cairo-pdf.h>
#include <cairo.h>

#include <memory>
#include <vector>

namespace {
constexpr double kPtPerMm = 72.0 / 25.4;
// Characters whose glyphs are looked up once per font; the rest go through cairo's own
// text path.
constexpr int kCachedChars = 0x3000;
constexpr unsigned long kUnknownGlyph = ~0ul;
// A zero-width pen is the thinnest line the device draws: one dot at 600 dpi.
constexpr double kHairlineMm = 25.4 / 600;

cairo_status_t writeTo(void *closure, const unsigned char *data, unsigned int length)
{
    auto *out = static_cast<QIODevice *>(closure);
    return out->write(reinterpret_cast<const char *>(data), length) == qint64(length) ? CAIRO_STATUS_SUCCESS
                                                                                      : CAIRO_STATUS_WRITE_ERROR;
}

void setColor(cairo_t *cr, QRgb c)
{
    cairo_set_source_rgba(cr, qRed(c) / 255.0, qGreen(c) / 255.0, qBlue(c) / 255.0, qAlpha(c) / 255.0);
}

struct SurfaceDeleter {
    void operator()(cairo_surface_t *s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
    void operator()(cairo_t *c) const { cairo_destroy(c); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using Context = std::unique_ptr<cairo_t, ContextDeleter>;
}

class TPdfWriterState {
public:
    TPdfWriterState(const TReportDocument &doc, cairo_t *cr) : m_doc(doc), m_cr(cr) {}
    ~TPdfWriterState()
    {
        for (Font &f : m_fonts)
            if (f.scaled) cairo_scaled_font_destroy(f.scaled);
    }

    void Page(int index);

private:
    struct Font {
        cairo_scaled_font_t *scaled = nullptr;
        std::vector<unsigned long> glyphs;
        double underlinePos = 0;    // mm below the baseline
        double underlineWidth = 0;  // mm
    };
    Font &font(int index);
    unsigned long glyph(Font &f, QChar c);
    void text(const TDrawItem &it);
    void image(const TDrawItem &it);

    const TReportDocument &m_doc;
    cairo_t *m_cr;
    std::vector<Font> m_fonts;
    std::vector<cairo_glyph_t> m_run;
    std::vector<QImage> m_pixels;       // kept alive for the surfaces that draw from them
    std::vector<Surface> m_images;
};

TPdfWriterState::Font &TPdfWriterState::font(int index)
{
    if (size_t(index) >= m_fonts.size()) m_fonts.resize(size_t(index) + 1);
    Font &f = m_fonts[size_t(index)];
    if (f.scaled) return f;
    const TReportDocument::FontEntry &fe = m_doc.m_fonts.at(size_t(index));
    // The same family fontconfig hands Qt for the screen, so the same font file and widths.
    const QByteArray family = TReportDocument::FontFamily(fe.spec.family).toUtf8();
    cairo_font_face_t *face = cairo_toy_font_face_create(
        family.constData(), fe.spec.italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
        fe.spec.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_matrix_t size, ctm;
    cairo_matrix_init_scale(&size, fe.spec.size / kPtPerMm, fe.spec.size / kPtPerMm);
    cairo_get_matrix(m_cr, &ctm);
    cairo_font_options_t *options = cairo_font_options_create();
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    f.scaled = cairo_scaled_font_create(face, &size, &ctm, options);
    cairo_font_options_destroy(options);
    cairo_font_face_destroy(face);
    if (cairo_scaled_font_status(f.scaled) != CAIRO_STATUS_SUCCESS)
        throw Exception(QStringLiteral("A fonte \"%1\" não pôde ser usada no PDF.").arg(fe.spec.family));
    f.glyphs.assign(kCachedChars, kUnknownGlyph);
    if (fe.spec.underline) {
        QImage ref(1, 1, QImage::Format_RGB32);
        ref.setDotsPerMeterX(int(1200 / 0.0254 + 0.5));
        ref.setDotsPerMeterY(int(1200 / 0.0254 + 0.5));
        const QFontMetricsF fm(fe.font, &ref);
        f.underlinePos = fm.underlinePos() * 25.4 / 1200;
        f.underlineWidth = fm.lineWidth() * 25.4 / 1200;
    }
    return f;
}

unsigned long TPdfWriterState::glyph(Font &f, QChar c)
{
    unsigned long &g = f.glyphs[c.unicode()];
    if (g != kUnknownGlyph) return g;
    const QByteArray utf8 = QString(c).toUtf8();
    cairo_glyph_t *glyphs = nullptr;
    int count = 0;
    g = 0;
    if (cairo_scaled_font_text_to_glyphs(f.scaled, 0, 0, utf8.constData(), int(utf8.size()), &glyphs, &count, nullptr,
                                         nullptr, nullptr)
            == CAIRO_STATUS_SUCCESS
        && count > 0)
        g = glyphs[0].index;
    cairo_glyph_free(glyphs);
    return g;
}

void TPdfWriterState::text(const TDrawItem &it)
{
    const QString text = m_doc.ItemText(it);
    if (text.isEmpty()) return;
    const TReportDocument::FontEntry &fe = m_doc.m_fonts.at(it.font);
    Font &f = font(it.font);
    // Measuring first also fills the font's per-character advances used below.
    const double w = m_doc.TextWidth(it.font, text);
    const double x = m_doc.ItemTextX(it, text);
    const double baseline = it.y + fe.ascent;
    const bool clip = !it.autoSize && w > it.w + 0.05;
    if (clip) {
        cairo_save(m_cr);
        cairo_rectangle(m_cr, it.x, it.y, it.w, it.h);
        cairo_clip(m_cr);
    }
    setColor(m_cr, it.color);
    cairo_set_scaled_font(m_cr, f.scaled);
    bool cached = true;
    m_run.resize(size_t(text.size()));
    double pen = x;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.unicode() >= kCachedChars || c.isSurrogate() || fe.advances[c.unicode()] < 0) {
            cached = false;
            break;
        }
        m_run[size_t(i)] = {glyph(f, c), pen, baseline};
        pen += fe.advances[c.unicode()];
    }
    if (cached) {
        cairo_show_glyphs(m_cr, m_run.data(), int(text.size()));
    } else {
        const QByteArray utf8 = text.toUtf8();
        cairo_move_to(m_cr, x, baseline);
        cairo_show_text(m_cr, utf8.constData());
    }
    if (fe.spec.underline) {
        cairo_set_line_width(m_cr, f.underlineWidth);
        cairo_move_to(m_cr, x, baseline + f.underlinePos);
        cairo_line_to(m_cr, x + w, baseline + f.underlinePos);
        cairo_stroke(m_cr);
    }
    if (clip) cairo_restore(m_cr);
}

void TPdfWriterState::image(const TDrawItem &it)
{
    if (it.image < 0 || size_t(it.image) >= m_doc.m_images.size() || it.w <= 0 || it.h <= 0) return;
    if (m_images.size() < m_doc.m_images.size()) {
        m_images.resize(m_doc.m_images.size());
        m_pixels.resize(m_doc.m_images.size());
    }
    Surface &s = m_images[size_t(it.image)];
    QImage &pixels = m_pixels[size_t(it.image)];
    if (!s) {
        // One surface per picture: cairo stores it once however many pages show it.
        pixels = m_doc.m_images[size_t(it.image)].convertToFormat(QImage::Format_ARGB32_Premultiplied);
        s.reset(cairo_image_surface_create_for_data(pixels.bits(), CAIRO_FORMAT_ARGB32, pixels.width(),
                                                    pixels.height(), int(pixels.bytesPerLine())));
    }
    if (pixels.isNull()) return;
    cairo_save(m_cr);
    cairo_translate(m_cr, it.x, it.y);
    cairo_scale(m_cr, it.w / pixels.width(), it.h / pixels.height());
    cairo_set_source_surface(m_cr, s.get(), 0, 0);
    cairo_paint(m_cr);
    cairo_restore(m_cr);
}

void TPdfWriterState::Page(int index)
{
    cairo_t *cr = m_cr;
    const std::vector<TDrawItem> &items = m_doc.Page(index).items;
    // Rules, boxes and pictures first, then the text over them: cairo's page analysis costs
    // far more when text and paths alternate, and the layout never covers text.
    for (const TDrawItem &it : items) {
        switch (it.kind) {
        case TDrawItem::Text:
            break;
        case TDrawItem::Line:
            setColor(cr, it.color);
            cairo_set_line_width(cr, it.pen > 0 ? it.pen / kPtPerMm : kHairlineMm);
            cairo_move_to(cr, it.x, it.y);
            cairo_line_to(cr, it.x + it.w, it.y + it.h);
            cairo_stroke(cr);
            break;
        case TDrawItem::Rect:
            cairo_rectangle(cr, it.x, it.y, it.w, it.h);
            if (qAlpha(it.fill)) {
                setColor(cr, it.fill);
                cairo_fill_preserve(cr);
            }
            if (it.pen > 0) {
                setColor(cr, it.color);
                cairo_set_line_width(cr, it.pen / kPtPerMm);
                cairo_stroke(cr);
            }
            cairo_new_path(cr);
            break;
        case TDrawItem::Image:
            image(it);
            break;
        }
    }
    for (const TDrawItem &it : items)
        if (it.kind == TDrawItem::Text) text(it);
    cairo_show_page(cr);
}

void TPdfOutput::Write(const TReportDocument &doc, QIODevice &out, const QString &title, const QString &creator)
{
    const QSizeF paper = doc.PageSize();    // as the page stands (landscape is wider)
    Surface surface(cairo_pdf_surface_create_for_stream(writeTo, &out, paper.width() * kPtPerMm,
                                                        paper.height() * kPtPerMm));
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_TITLE, title.toUtf8().constData());
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR, creator.toUtf8().constData());
    {
        Context cr(cairo_create(surface.get()));
        // Drawing in millimetres from the page's top-left corner, as the pages are laid out.
        cairo_scale(cr.get(), kPtPerMm, kPtPerMm);
        cairo_set_line_cap(cr.get(), CAIRO_LINE_CAP_BUTT);
        TPdfWriterState state(doc, cr.get());
        for (int p = 0; p < doc.PageCount(); ++p) {
            state.Page(p);
            if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) break;
        }
        if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS)
            throw Exception(QStringLiteral("Erro ao gerar o PDF: %1")
                                .arg(QString::fromUtf8(cairo_status_to_string(cairo_status(cr.get())))));
    }
    cairo_surface_finish(surface.get());
    const cairo_status_t status = cairo_surface_status(surface.get());
    if (status != CAIRO_STATUS_SUCCESS)
        throw Exception(QStringLiteral("Erro ao gravar o PDF: %1").arg(QString::fromUtf8(cairo_status_to_string(status))));
}
