/*
 * Prints small reports to PDF, to a printer object and to images, then judges the result mostly
 * through outside tools: pdfinfo, pdftotext, pdffonts, pdfimages, pdftoppm and qpdf. The helpers
 * at the top run such a tool, or read the PDF's bytes themselves, and turn the result into page
 * counts, words in millimetres or inflated streams. A typical test fills a sample report, prints
 * it into a temporary folder, and compares what the tools read back with the report's own
 * document, which holds the layout the screen shows. The rest cover failures: unwritable targets,
 * links, pipes, a size limit and damaged fonts, where an exception is expected.
 */
#include "TestFiles.h"
#include "FileSizeLimit.h"
#include "ReportFixture.h"

#include "platform/core/Exceptions.h"
#include "platform/report/PdfFont.h"
#include "platform/report/PdfOutput.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QPrinter>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Passes the arguments as a list, with no shell between, so paths with spaces or accents need no
// quoting. The exit code is not looked at: a program that cannot start gives empty text on both
// channels.
QString run(const QString &program, const QStringList &args, QString *errors = nullptr)
{
    QProcess p;
    p.start(program, args);
    // Waits at most 30 seconds; the destructor of QProcess kills a program that is still running
    // then.
    p.waitForFinished(30000);
    if (errors) *errors = QString::fromUtf8(p.readAllStandardError());
    return QString::fromUtf8(p.readAllStandardOutput());
}
// Gives 0 when pdfinfo prints no page line, as for a file it cannot read, so a comparison with a
// real page count fails instead of passing by accident.
int pdfPages(const QString &file)
{
    const QString info = run("pdfinfo", {file});
    static const QRegularExpression re("Pages:\\s+(\\d+)");
    return re.match(info).captured(1).toInt();
}

// The words of a PDF as a reader extracts them, page by page: start, top and end in mm.
struct PdfWord {
    QString text;
    double x, y, right;
};
struct PdfPage {
    double width;    // mm
    QList<PdfWord> words;
};
// Word texts stay as they stand in pdftotext's HTML, with entities such as &amp; not decoded.
// Whoever compares a word with report text must escape that text first.
QList<PdfPage> pdfWords(const QString &file)
{
    const QString html = run("pdftotext", {"-bbox", file, "-"});
    // The page body is matched lazily, so it ends at the first closing tag and pages do not run
    // together. The option lets the dot cross line ends, as a page's words are spread over many
    // lines.
    static const QRegularExpression pageRe("<page width=\"([\\d.]+)\" height=\"([\\d.]+)\">(.*?)</page>",
                                           QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression wordRe(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"[\\d.]+\">([^<]*)</word>");
    // pdftotext gives points, 72 to the inch, measured from the top left corner. A width of 595
    // points becomes 595 * 25.4 / 72 = 209.9 mm.
    constexpr double mm = 25.4 / 72;
    QList<PdfPage> pages;
    auto pm = pageRe.globalMatch(html);
    while (pm.hasNext()) {
        const auto page = pm.next();
        PdfPage out{page.captured(1).toDouble() * mm, {}};
        auto it = wordRe.globalMatch(page.captured(3));
        while (it.hasNext()) {
            const auto w = it.next();
            out.words << PdfWord{w.captured(4), w.captured(1).toDouble() * mm, w.captured(2).toDouble() * mm,
                                 w.captured(3).toDouble() * mm};
        }
        pages << out;
    }
    return pages;
}

// The streams of a PDF, inflated (zlib checks each one's sum), in file order; the Length1 of a
// font program beside it. Empty when a stream does not inflate.
struct PdfStream {
    QByteArray dictionary, data;
};
// Sets allInflate to whether the file opened, then clears it for a stream that fails. A failed
// stream stays in the list with empty data, so positions still follow the file.
QList<PdfStream> pdfStreams(const QString &file, bool *allInflate)
{
    QFile f(file);
    *allInflate = f.open(QIODevice::ReadOnly);
    const QByteArray pdf = f.readAll();
    // Needs a dictionary with its length as a direct number and no '>' inside. The blank after
    // /Length keeps /Length1 from being taken for the stream's length.
    static const QRegularExpression head("<<([^>]*?/Length (\\d+)[^>]*?)>>\nstream\n");
    QList<PdfStream> out;
    // Latin-1 turns each byte into one character, so a match position in the string is also a byte
    // offset into the PDF. UTF-8 decoding would shift the offsets at the first binary byte.
    for (auto it = head.globalMatch(QString::fromLatin1(pdf)); it.hasNext();) {
        const auto m = it.next();
        // Cuts by the stated length and does not search for the end keyword, since deflated bytes
        // may contain any sequence.
        const QByteArray deflated = pdf.mid(m.capturedEnd(), m.captured(2).toInt());
        // qUncompress takes the size first; it grows the buffer past a short guess.
        QByteArray sized(4, '\0');
        const quint32 guess = quint32(deflated.size()) * 8 + 64;
        // Writes the guess with its highest byte first, as qUncompress reads it. For 100 deflated
        // bytes the guess is 864, hex 360, stored as 00 00 03 60.
        for (int i = 0; i < 4; ++i) sized[i] = char(guess >> (24 - 8 * i));
        const QByteArray data = qUncompress(sized + deflated);
        // qUncompress answers a failure with an empty array, so a stream that has bytes but
        // inflates to nothing counts as failed.
        if (data.isEmpty() && !deflated.isEmpty()) *allInflate = false;
        out << PdfStream{m.captured(1).toLatin1(), data};
    }
    return out;
}

// Whether a TrueType program's tables lie inside it and sum as its directory says.
bool sfntHoldsTogether(const QByteArray &font)
{
    // A read that would pass the end gives 0, so a short directory or a last table without its
    // padding cannot read outside the array.
    auto u32 = [&](int at) { return at + 4 <= font.size() ? qFromBigEndian<quint32>(font.constData() + at) : 0u; };
    if (font.size() < 12) return false;
    const int tables = qFromBigEndian<quint16>(font.constData() + 4);
    for (int i = 0; i < tables; ++i) {
        // Directory entries start at byte 12 and take 16 bytes: tag, sum, offset, length. For
        // table 2 the sum is at 12 + 32 + 4 = 48.
        const quint32 sum = u32(12 + 16 * i + 4), offset = u32(12 + 16 * i + 8), length = u32(12 + 16 * i + 12);
        if (offset + length > quint32(font.size())) return false;
        quint32 actual = 0;
        // Sums big-endian 32-bit words over the length rounded up to a multiple of four, letting
        // the sum wrap. A table of 54 bytes is read as 56, or 14 words.
        for (quint32 at = offset; at < offset + ((length + 3) & ~3u); at += 4) actual += u32(int(at));
        // The head table is left out of the comparison because it holds the adjustment for the
        // whole font's sum, which is taken as zero when the table's own sum is made.
        if (font.mid(12 + 16 * i, 4) != "head" && actual != sum) return false;
    }
    return true;
}
}

// Qt Test runs the private slots in the order they are declared, and runs a slot once per row when
// a slot of the same name with _data exists. The tests build their own reports; what they share is
// the process: the default locale and the print dialog hook, which a test that sets it must clear.
class TestReportOutput : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }

    // Goes through the device type, the file name and Print(), while most PDF tests call
    // PrintToPdf directly. The accent in the file name is part of the test.
    void pdfFile()
    {
        QTemporaryDir dir;
        SampleReport s;
        s.addGroup("A", 20);
        s.addGroup("B", 20);
        const QString path = dir.filePath("relatório.pdf");
        s.report.SetDeviceType("PDFFile");
        s.report.SetTextFileName(path);
        QVERIFY(s.report.Print());
        const int pages = s.report.Document()->PageCount();
        QCOMPARE(pdfPages(path), pages);
        const QString text = run("pdftotext", {"-layout", path, "-"});
        QVERIFY2(text.contains("A17"), qPrintable(text));
        QVERIFY(text.contains("210,00"));
        // The last page's footer must name the total, so the page count has to be known before
        // that text is written.
        QVERIFY(text.contains(QString::fromUtf8("Página %1 de %1").arg(pages)));
        // Fonts embedded, as subsets, with a map back to the characters.
        const QString fonts = run("pdffonts", {path});
        // Six capitals and a plus sign are the name prefix of a subset font. The three yes columns
        // of pdffonts stand for embedded, subset and Unicode map.
        static const QRegularExpression embedded("[A-Z]{6}\\+LiberationSans\\S*\\s+.*TrueType.*\\s+yes\\s+yes\\s+yes");
        QVERIFY2(embedded.match(fonts).hasMatch(), qPrintable(fonts));
        QVERIFY2(fonts.contains("LiberationSans-Bold"), qPrintable(fonts));
    }

    void pdfTextWhereTheScreenShowsIt()
    {
        // Every text run of the display list is in the PDF, on its page, where the screen
        // draws it: start and top of its first word within a quarter of a millimetre.
        QTemporaryDir dir;
        SampleReport s;
        s.addGroup("A", 15);
        s.addGroup(QString::fromUtf8("Ação"), 15);
        s.report.Summary()->AddLabel("acc", QString::fromUtf8("São João çÇ ãõ éÉ nº 1ª €5"), 0, 1, 60, 4,
                                     TRFont::Make(8));
        const QString path = dir.filePath("pos.pdf");
        s.report.PrintToPdf(path);
        const TReportDocument &doc = *s.report.Document();
        QCOMPARE(pdfPages(path), doc.PageCount());
        int page = 0, checked = 0;
        const QList<PdfPage> pages = pdfWords(path);
        // Walks the PDF's pages and the document's pages in step: page counts the PDF pages seen
        // and is the index of the runs to look for.
        for (const PdfPage &pm : pages) {
            QVERIFY(qAbs(pm.width - doc.PageSize().width()) < 0.01);
            for (const auto &r : doc.PageTextRuns(page)) {
                // pdftotext splits text at blanks, so a run is looked up by its first word. It is
                // escaped because the words in the extracted HTML are.
                const QString first = r.text.section(' ', 0, 0, QString::SectionSkipEmpty).toHtmlEscaped();
                bool found = false;
                for (const PdfWord &w : pm.words)
                    found = found || (w.text == first && qAbs(w.x - r.x) < 0.25 && qAbs(w.y - r.y) < 0.25);
                QVERIFY2(found, qPrintable(QString("page %1: \"%2\" at %3, %4 mm").arg(page + 1).arg(r.text).arg(r.x).arg(r.y)));
                ++checked;
            }
            ++page;
        }
        QCOMPARE(page, doc.PageCount());
        // Guards against a pass with almost nothing compared, as would happen if the document gave
        // no text runs.
        QVERIFY(checked > 60);
        const QString text = run("pdftotext", {path, "-"});
        QVERIFY2(text.contains(QString::fromUtf8("São João çÇ ãõ éÉ nº 1ª €5")), qPrintable(text));
        QVERIFY(text.contains(QString::fromUtf8("Ação15")));
    }

    // Characters the report's face lacks are drawn, on the screen and in the PDF alike, in the
    // face the screen falls back to, and come back from the PDF's text. A character that no face
    // has is the reference: drawn at whole millimetres, its missing-glyph box is the same picture
    // wherever it stands, and a character drawn from a fallback face is not that picture.
    void fallbackFace_data()
    {
        // The same checks run on two pictures: the page as the screen draws it, and the PDF as
        // pdftoppm renders it.
        QTest::addColumn<bool>("pdf");
        QTest::newRow("screen") << false;
        QTest::newRow("PDF") << true;
    }
    void fallbackFace()
    {
        QFETCH(bool, pdf);
        const QString label = QString::fromUtf8("Açougue 牛肉 ✓");
        const QChar none(0x0378);    // unassigned: no face has it
        SampleReport s;
        const TRFont f = TRFont::Make(12);
        s.report.Header()->AddLabel("mixed", label, 40, 0, 40, 5, f);
        // The order matters below: cells 0 and 1 are the same unassigned character and give the
        // reference, 2 and 3 are the characters that need a fallback face.
        const QStringList cells = {none, none, QString::fromUtf8("✓"), QString::fromUtf8("牛")};
        s.report.Summary()->SetHeight(10);
        for (int i = 0; i < cells.size(); ++i)
            s.report.Summary()->AddLabel(QString("c%1").arg(i), cells.at(i), 10 * i, 2, 8, 6, f);
        s.addGroup("A", 1);
        QTemporaryDir dir;
        const QString path = dir.filePath("fallback.pdf");
        s.report.PrintToPdf(path);
        const TReportDocument &doc = *s.report.Document();
        QCOMPARE(doc.PageCount(), 1);
        // 254 / 25.4 = 10, so the cells placed at 0, 10, 20 and 30 mm start on whole pixels. At
        // another resolution the same glyph could be smoothed differently from cell to cell, and
        // the pictures would differ.
        constexpr int dpi = 254;    // ten pixels a millimetre
        QImage page;
        if (pdf) {
            const QString text = run("pdftotext", {path, "-"});
            QVERIFY2(text.contains(label), qPrintable(text));
            QString errors;
            // With -singlefile the tool writes page.png without a page number, which is the name
            // loaded next.
            run("pdftoppm", {"-r", QString::number(dpi), "-png", "-singlefile", path, dir.filePath("page")}, &errors);
            QVERIFY2(errors.isEmpty(), qPrintable(errors));
            page = QImage(dir.filePath("page.png"));
        } else {
            page = doc.PageImage(0, dpi);
        }
        QVERIFY(!page.isNull());
        page = page.convertToFormat(QImage::Format_Grayscale8);
        QList<QImage> drawn;
        // Cuts 80 x 60 pixels, the 8 x 6 mm of a cell, from the run's position. Both unassigned
        // cells match, and the pictures are used by index, so the runs must come in the order the
        // labels were added.
        for (const auto &r : doc.PageTextRuns(0))
            if (cells.contains(r.text)) drawn << page.copy(qRound(r.x * 10), qRound(r.y * 10), 80, 60);
        QCOMPARE(drawn.size(), cells.size());
        // The reference is drawn, and is the same picture in both places.
        int ink = 0;
        for (int y = 0; y < drawn[0].height(); ++y)
            for (int x = 0; x < drawn[0].width(); ++x) ink += qGray(drawn[0].pixel(x, y)) < 128;
        // Two blank cut-outs would also be equal, so the reference must show more than 20 dark
        // pixels before it is compared.
        QVERIFY(ink > 20);
        QCOMPARE(drawn[1], drawn[0]);
        QVERIFY2(drawn[2] != drawn[0], "the check mark is the missing-glyph box");
        QVERIFY2(drawn[3] != drawn[0], "the ideograph is the missing-glyph box");
    }

    // A character no installed face has prints as the face's missing-glyph box, visible, and
    // keeps its code point in the PDF's text: a reader copies the character, not a gap.
    void missingCharacterKeepsItsCodePoint_data()
    {
        // The two lower rows use characters beyond 16 bits, which take two QChars apiece in a
        // QString, so they also show whether pairs are kept together.
        QTest::addColumn<QString>("text");
        QTest::newRow("unassigned") << QString("Sim ") + QChar(0x0378) + " ok";
        QTest::newRow("thumbs up with skin tone") << QString::fromUtf8("Sim \xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd ok");
        QTest::newRow("flag") << QString::fromUtf8("Brasil \xf0\x9f\x87\xa7\xf0\x9f\x87\xb7 ok");
    }
    void missingCharacterKeepsItsCodePoint()
    {
        QFETCH(QString, text);
        // Only characters no face here has make the case.
        for (const uint cp : text.toUcs4())
            if (cp > 0x7f)
                if (!run("fc-list", {QString(":charset=%1").arg(cp, 0, 16)}).trimmed().isEmpty())
                    QSKIP(qPrintable(QString("U+%1 has a face on this machine").arg(cp, 4, 16, QChar('0'))));
        SampleReport s;
        s.report.Summary()->SetHeight(10);
        s.report.Summary()->AddLabel("missing", text, 0, 2, 60, 6, TRFont::Make(12));
        s.addGroup("A", 1);
        QTemporaryDir dir;
        const QString path = dir.filePath("missing.pdf");
        s.report.PrintToPdf(path);
        const QString extracted = run("pdftotext", {path, "-"});
        QVERIFY2(extracted.contains(text), qPrintable(extracted));
        // qpdf is optional in this test: where it is not installed, this check is left out and the
        // rest still runs.
        if (!QStandardPaths::findExecutable("qpdf").isEmpty()) {
            QString errors;
            const QString check = run("qpdf", {"--check", path}, &errors);
            QVERIFY2(check.contains("No syntax or stream encoding errors") && errors.isEmpty(), qPrintable(check + errors));
        }
        // Drawn: ink between "Sim" and "ok" where the layout puts the missing character.
        const TReportDocument &doc = *s.report.Document();
        const auto runs = doc.PageTextRuns(0);
        // The run gives the position of the text and the display item gives its font; both are
        // needed to work out where the missing character stands.
        const auto at = std::find_if(runs.begin(), runs.end(), [&](const auto &r) { return r.text == text; });
        QVERIFY(at != runs.end());
        const TDrawItem *item = nullptr;
        for (const TDrawItem &it : doc.Page(0).items)
            if (it.kind == TDrawItem::Text && it.text == text) item = &it;
        QVERIFY(item);
        // In "Sim ? ok", with one character for the question mark, from is 4 and to is 5. The left
        // edge is then the width of "Sim " and the right edge the width of "Sim ?", both counted
        // from the start of the run.
        const qsizetype from = text.indexOf(' ') + 1, to = text.lastIndexOf(' ');
        const double left = at->x + doc.TextWidth(item->font, text.left(from));
        const double right = at->x + doc.TextWidth(item->font, text.left(to));
        QString errors;
        run("pdftoppm", {"-r", "254", "-png", "-singlefile", path, dir.filePath("page")}, &errors);
        QVERIFY2(errors.isEmpty(), qPrintable(errors));
        // The same area is checked in the rendered PDF and in the screen's picture. Both are at
        // 254 dpi, ten pixels to the millimetre, and 6 mm is the height given to the label.
        for (const QImage &page : {QImage(dir.filePath("page.png")), doc.PageImage(0, 254)}) {
            int ink = 0;
            for (int y = qRound(at->y * 10); y < qRound((at->y + 6) * 10); ++y)
                for (int x = qRound(left * 10); x < qRound(right * 10); ++x) ink += qGray(page.pixel(x, y)) < 128;
            QVERIFY2(ink > 20, qPrintable(QString("%1 dark pixels").arg(ink)));
        }
    }

    // Figures wider than their boxes reach the PDF whole, where the screen draws them and
    // inside the boxes they are drawn in: a reader extracts every digit and sees every one.
    void pdfKeepsEveryDigit()
    {
        QTemporaryDir dir;
        SampleReport s;
        // Adds rows straight to the pipe to choose the values. They sum to 1e9 + 2.5e9 - 1e15 =
        // -999,996,500,000,000, which is wider than either of the positive rows.
        for (double v : {1e9, 2.5e9, -1e15}) s.pipe.AddRow({"A", "A1", v, QString()});
        const QString path = dir.filePath("wide.pdf");
        s.report.PrintToPdf(path);
        const TReportDocument &doc = *s.report.Document();
        const QList<PdfPage> pages = pdfWords(path);
        QCOMPARE(pages.size(), 1);
        // The picture goes into a fixed folder, not the temporary one, so it can still be looked
        // at after the test has ended.
        QDir().mkpath("/tmp/shots-report");
        const QString png = "/tmp/shots-report/wide_figures";
        run("pdftoppm", {"-r", "300", "-png", "-singlefile", path, png});
        const QImage seen(png + ".png");
        QVERIFY(!seen.isNull());
        // Rows, the group's sum and the total.
        const QStringList figures{"1.000.000.000,00", "2.500.000.000,00", "-1.000.000.000.000.000,00",
                                  "-999.996.500.000.000,00"};
        for (const QString &f : figures) {
            // A figure may be printed in more than one place, as the sum is for the group and for
            // the total. Each place found must pass.
            const auto hits = findItems(doc, f);
            QVERIFY2(!hits.isEmpty(), qPrintable(f));
            for (const ItemHit &h : hits) {
                const TDrawItem &it = h.item;
                // The text does not have to start at the left edge of its box, so the expected
                // start is asked of the document and not taken from the item.
                const double x = doc.ItemTextX(it, f);
                bool found = false;
                // A word counts when its text is whole, its start and top are where the layout
                // puts them, and both its ends lie in the box, with a quarter of a millimetre of
                // slack at the sides.
                for (const PdfWord &w : pages.at(0).words)
                    found = found
                        || (w.text == f && qAbs(w.x - x) < 0.25 && qAbs(w.y - it.y) < 0.5 && w.x >= it.x - 0.25
                            && w.right <= it.x + it.w + 0.25);
                QVERIFY2(found, qPrintable(QString("\"%1\" at %2 mm in %3 + %4").arg(f).arg(x).arg(it.x).arg(it.w)));
                // The reader draws its first character.
                const double firstW = doc.TextWidth(it.font, f.left(1));
                // Starts at white and keeps the darkest value met. The steps of 0.05 mm are finer
                // than a pixel at 300 dpi, which is about 0.085 mm, so no pixel in the area is
                // stepped over.
                int ink = 255;
                for (double mx = x; mx < x + firstW; mx += 0.05)
                    for (double my = it.y; my < it.y + it.h; my += 0.05)
                        ink = std::min(ink, qGray(seen.pixel(int(mx / 25.4 * 300), int(my / 25.4 * 300))));
                QVERIFY2(ink < 128, qPrintable(QString("\"%1\": no ink at %2 mm").arg(f).arg(x)));
            }
        }
    }

    // TrueType faces go in as subsets, PostScript-outline ones whole; either way the text
    // comes back with its accents and readers draw it without complaint.
    void pdfFontKinds_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("listed");
        // Arial is asked for and Liberation Sans is expected, so this row relies on the machine's
        // font substitution.
        QTest::newRow("TrueType") << "Arial" << "[A-Z]{6}\\+LiberationSans-Italic\\s+CID TrueType\\s+Identity-H\\s+yes yes yes";
        // The middle column is no: the font is embedded and has its Unicode map, but is not a
        // subset, and so its name has no prefix either.
        QTest::newRow("PostScript outlines") << "URW Bookman" << "URWBookman-LightItalic\\s+CID Type 0C \\(OT\\)\\s+Identity-H\\s+yes no  yes";
    }
    void pdfFontKinds()
    {
        QFETCH(QString, family);
        QFETCH(QString, listed);
        QTemporaryDir dir;
        SampleReport s;
        TRFont f = TRFont::Make(9, false, true);
        f.family = family;
        s.report.Header()->AddLabel("face", QString::fromUtf8("Ação nº 7 – Índio"), 0, 5, 60, 4, f);
        s.addGroup("A", 2);
        const QString path = dir.filePath("fonts.pdf");
        s.report.PrintToPdf(path);
        const QString fonts = run("pdffonts", {path});
        QVERIFY2(QRegularExpression(listed).match(fonts).hasMatch(), qPrintable(fonts));
        QVERIFY(run("pdftotext", {path, "-"}).contains(QString::fromUtf8("Ação nº 7 – Índio")));
        // Renders at a low resolution because only the complaints on the error channel matter
        // here, not the picture.
        QString errors;
        run("pdftoppm", {"-r", "50", "-png", path, dir.filePath("p")}, &errors);
        QVERIFY2(errors.isEmpty(), qPrintable(errors));
    }

    // A font file is outside input: offsets past its tables are refused with a message, and a
    // composite glyph made of itself does not loop.
    void pdfDamagedFont_data()
    {
        QTest::addColumn<bool>("loop");
        QTest::newRow("glyph past the outlines") << false;
        QTest::newRow("glyph made of itself") << true;
    }
    // Damages a real font in memory and hands it to TPdfFont without a report. The letter A is the
    // glyph harmed in both rows.
    void pdfDamagedFont()
    {
        QFETCH(bool, loop);
        QByteArray data = readFile("/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf");
        QVERIFY(data.size() > 1000);
        // Font numbers are stored with the high byte first. The casts are needed because char may
        // be signed, and a byte above 127 would otherwise spoil the result.
        auto u16 = [&](int at) { return (uchar(data[at]) << 8) | uchar(data[at + 1]); };
        // Searches the font's directory for a tag and joins the two halves of the 32-bit offset at
        // byte 8 of its entry. Gives -1 when the table is absent.
        auto tableAt = [&](const char *tag) {
            for (int i = 0; i < u16(4); ++i)
                if (data.mid(12 + 16 * i, 4) == tag) return (u16(12 + 16 * i + 8) << 16) | u16(12 + 16 * i + 10);
            return -1;
        };
        const int head = tableAt("head"), loca = tableAt("loca"), glyf = tableAt("glyf");
        QVERIFY(head > 0 && loca > 0 && glyf > 0);
        // The edits below assume this format: entries of two bytes that hold half of the real
        // offset. With long offsets they would hit the wrong bytes.
        QCOMPARE(u16(head + 50), 0);    // short offsets
        // Read before the damage is done. Glyph 0 is the missing glyph, so the result must be
        // above it.
        const quint32 a = QRawFont(data, 12).glyphIndexesForString("A").value(0);
        QVERIFY(a > 0);
        if (loop) {
            // numberOfContours -1, a box, then one part: flags 0 (byte offsets), glyph a.
            const int at = glyf + u16(loca + int(a) * 2) * 2;
            const char composite[] = {'\xff', '\xff', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, char(a >> 8), char(a & 0xff), 0, 0};
            // Overwrites bytes in place without changing the font's size, so the offsets in its
            // directory still hold.
            data.replace(at, sizeof composite, composite, sizeof composite);
        } else {
            // Entry a + 1 marks where glyph a ends. Set to the highest value, it puts that end at
            // 65535 * 2 = 131070 bytes into the outlines.
            data[loca + int(a) * 2 + 2] = '\xff';
            data[loca + int(a) * 2 + 3] = '\xff';
        }
        // Qt has to accept the altered font, or the test would end before reaching the code it is
        // about.
        const QRawFont raw(data, 12);
        QVERIFY(raw.isValid());
        TPdfFont font(raw, "Damaged");
        // The glyph asked for must be the one whose bytes were changed; with another one the
        // damage could go unnoticed.
        QCOMPARE(font.Glyph(U'A'), quint16(a));
        if (loop) QVERIFY(font.Program().size() > 1000);
        else QVERIFY_THROWS_EXCEPTION(Exception, font.Program());
    }

    // A picture shown on every page is stored once and drawn upright where the screen has it;
    // one with transparency keeps it.
    void pdfPicturesStoredOnce()
    {
        QTemporaryDir dir;
        SampleReport s;
        // Twelve groups give enough pages, more than three, to tell a picture stored once from one
        // stored again for each page.
        for (int i = 0; i < 12; ++i) s.addGroup(QString::number(i), 5);
        QImage logo(40, 20, QImage::Format_RGB32);
        logo.fill(Qt::blue);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 40; ++x) logo.setPixel(x, y, qRgb(255, 0, 0));    // red on top
        auto *shown = s.report.Header()->Add<TRImage>("logo");
        shown->SetPicture(logo);
        shown->SetBounds(40, 0, 20, 9);
        // Needs a format with an alpha channel: its full transparency is what must come out as a
        // mask in the PDF.
        QImage stamp(10, 10, QImage::Format_ARGB32);
        stamp.fill(qRgba(0, 0, 0, 0));
        auto *faint = s.report.Summary()->Add<TRImage>("stamp");
        faint->SetPicture(stamp);
        faint->SetBounds(0, 0, 5, 5);
        const QString path = dir.filePath("pictures.pdf");
        s.report.PrintToPdf(path);
        const int pages = s.report.Document()->PageCount();
        QVERIFY(pages > 3);

        // pdfimages prints two heading lines before its rows, and mid(2) drops them.
        const QStringList rows = run("pdfimages", {"-list", path}).split('\n', Qt::SkipEmptyParts).mid(2);
        QSet<QString> objects;
        int drawn = 0, masks = 0;
        for (const QString &row : rows) {
            const QStringList f = row.simplified().split(' ');
            if (f.size() < 12) continue;
            // Column 2 is the kind of picture and column 10 its object number. A picture drawn on
            // five pages gives five rows with the same object number, hence the set.
            if (f[2] == "image") {
                ++drawn;
                objects << f[10];
            } else if (f[2] == "smask") {
                ++masks;
            }
        }
        // The logo is drawn once on each page and the stamp once in the summary. That makes pages
        // + 1 drawings of two stored pictures, with a mask for the stamp alone.
        QCOMPARE(drawn, pages + 1);
        QCOMPARE(objects.size(), 2);
        QCOMPARE(masks, 1);

        // Page 2 at 72 dpi: red above, blue below, in the logo's box (10 mm margin).
        QVERIFY(run("pdftoppm", {"-png", "-r", "72", "-f", "2", "-l", "2", "-singlefile", path, dir.filePath("p2")})
                    .isEmpty());
        const QImage page(dir.filePath("p2.png"));
        QVERIFY(!page.isNull());
        // Turns millimetres on the page into a pixel at 72 dpi. With the margin the logo spans 50
        // to 70 mm across and 10 to 19 mm down, so its colours meet at 14.5 mm, between the two
        // heights read below.
        auto at = [&](double xmm, double ymm) { return page.pixel(int(xmm / 25.4 * 72), int(ymm / 25.4 * 72)); };
        QCOMPARE(at(60, 12), qRgb(255, 0, 0));
        QCOMPARE(at(60, 17), qRgb(0, 0, 255));
    }

    // The writer on its own: a document without pages (one blank page: readers refuse none)
    // and texts that print nothing still make a PDF that readers open.
    // Documents written one after another by one process share the deflated form of what they
    // repeat (a face's own tables, a logo): every stream still inflates to what it holds, the
    // same document twice gives the same bytes, and another's subset of the same face holds
    // together and prints.
    void pdfStreamsAcrossDocuments()
    {
        QTemporaryDir dir;
        // Noise: its deflated form outgrows the writer's output block.
        QImage logo(300, 200, QImage::Format_RGB32);
        // A fixed seed gives the same noise on each run, so a failure can be repeated.
        QRandomGenerator noise(7);
        for (int y = 0; y < logo.height(); ++y)
            for (int x = 0; x < logo.width(); ++x) logo.setPixel(x, y, noise.generate() | 0xff000000u);
        // Builds a new report on each call, with the same logo and rows. Only the words differ,
        // and with them the characters the face's subset needs.
        auto write = [&](const QString &name, const QString &words) {
            SampleReport s;
            s.report.Header()->AddLabel("words", words, 0, 5, 60, 4, TRFont::Make(9));
            auto *shown = s.report.Header()->Add<TRImage>("logo");
            shown->SetPicture(logo);
            shown->SetBounds(40, 0, 20, 9);
            s.addGroup("A", 3);
            const QString path = dir.filePath(name);
            s.report.PrintToPdf(path);
            return path;
        };
        // The three are written in this order, as declarators are initialised from left to right,
        // so the later ones meet whatever the earlier ones left behind in the process.
        const QString first = write("first.pdf", QString::fromUtf8("Ação nº 7")), again = write("again.pdf", QString::fromUtf8("Ação nº 7")),
                      other = write("other.pdf", QString::fromUtf8("Índio Ülker wxyz QJ"));
        QList<QList<PdfStream>> streams;
        for (const QString &path : {first, again, other}) {
            bool inflate = false;
            streams << pdfStreams(path, &inflate);
            QVERIFY2(inflate, qPrintable(path));
            QString errors;
            run("pdftoppm", {"-r", "40", "-png", path, dir.filePath("p")}, &errors);
            QVERIFY2(errors.isEmpty(), qPrintable(errors));
        }
        QCOMPARE(streams[1].size(), streams[0].size());
        // Compares what the streams hold once inflated, in file order, which is why the counts are
        // checked first.
        for (int i = 0; i < streams[0].size(); ++i) QCOMPARE(streams[1][i].data, streams[0][i].data);
        int programs = 0;
        // The key /Length1 marks the font programs. They are counted so that the check cannot pass
        // by finding none.
        for (const PdfStream &st : streams[2])
            if (st.dictionary.contains("/Length1")) {
                ++programs;
                QVERIFY(sfntHoldsTogether(st.data));
            }
        QVERIFY(programs > 0);
        QVERIFY(run("pdftotext", {other, "-"}).contains(QString::fromUtf8("Índio Ülker wxyz QJ")));
    }

    // The first half calls the writer directly on a buffer with an empty document. The second goes
    // through a report whose extra labels hold nothing or blanks, the blank one in a font of its
    // own.
    void pdfWithoutPagesOrText()
    {
        QBuffer empty;
        empty.open(QIODevice::WriteOnly);
        TPdfOutput::Write(TReportDocument(), empty, QString(), QStringLiteral("Velmora"));
        QTemporaryDir dir;
        // The tools read from a path, so the bytes from the buffer are put into a file first.
        QVERIFY(writeFile(dir.filePath("empty.pdf"), empty.data()));
        QCOMPARE(pdfPages(dir.filePath("empty.pdf")), 1);
        QVERIFY(run("pdftotext", {dir.filePath("empty.pdf"), "-"}).trimmed().isEmpty());

        SampleReport s;
        s.report.Header()->AddLabel("blank", QString(), 0, 5, 20, 4, TRFont::Make(8));
        s.report.Header()->AddLabel("spaces", "   ", 20, 5, 20, 4, TRFont::Make(8, false, true));
        s.addGroup("A", 0);
        const QString path = dir.filePath("blank.pdf");
        s.report.PrintToPdf(path);
        QCOMPARE(pdfPages(path), s.report.Document()->PageCount());
        // The header's other text must still print beside the labels that show nothing.
        QVERIFY(run("pdftotext", {path, "-"}).contains("HDR"));
    }

    void pdfReplacesExistingFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("r.pdf");
        // The file starts out as something that is not a PDF, so a page count of 1 afterwards
        // shows that the report took its place.
        QVERIFY(writeFile(path));
        SampleReport s;
        s.addGroup("A", 2);
        s.report.PrintToPdf(path);
        QCOMPARE(pdfPages(path), 1);
    }

    void pdfUnwritable_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::newRow("missing folder") << "nofolder/r.pdf";
        QTest::newRow("read-only folder") << "ro/r.pdf";
    }
    void pdfUnwritable()
    {
        QFETCH(QString, relative);
        // Root is not bound by folder permissions, so the write would succeed and the case would
        // prove nothing.
        if (relative.startsWith("ro/") && ::geteuid() == 0)
            QSKIP("root writes into read-only folders");
        QTemporaryDir dir;
        QDir(dir.path()).mkdir("ro");
        // Without the write permission no file can be created in the folder, though it can still
        // be entered and listed.
        QFile::setPermissions(dir.filePath("ro"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        SampleReport s;
        s.addGroup("A", 2);
        QVERIFY_THROWS_EXCEPTION(Exception, s.report.PrintToPdf(dir.filePath(relative)));
        // Besides throwing, a failed print must leave nothing at the path.
        QVERIFY(!QFile::exists(dir.filePath(relative)));
        // Gives the write permission back before QTemporaryDir clears up.
        QFile::setPermissions(dir.filePath("ro"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    void pdfExistingReadOnlyFileIsKept()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("locked.pdf");
        QVERIFY(writeFile(path));
        // The folder stays writable, so the refusal has to come from the file's own permission. An
        // output put in place by renaming would otherwise replace the file without an error.
        QFile::setPermissions(path, QFileDevice::ReadOwner);
        if (::geteuid() == 0)
            QSKIP("root writes read-only files");
        SampleReport s;
        s.addGroup("A", 2);
        QVERIFY_THROWS_EXCEPTION(Exception, s.report.PrintToPdf(path));
        QCOMPARE(readFile(path), QByteArray("old"));
    }

    void pdfFullDisk()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("big.pdf");
        SampleReport s;
        s.addGroup("A", 200);
        {
            // The limit covers just this block, so the checks after it run without it. The 200
            // rows are there to make the PDF outgrow 8192.
            FileSizeLimit limit(8192);
            QVERIFY_THROWS_EXCEPTION(Exception, s.report.PrintToPdf(path));
        }
        QVERIFY(!QFile::exists(path));
        // The folder must be empty: a partial file left under another name would also fail the
        // test.
        QCOMPARE(filesIn(dir.path()), 0);
    }

    // The named path is the output: a link there is refused, and neither it nor what it points
    // to is touched.
    void pdfSymbolicLinkIsRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("to a file") << "file";
        QTest::newRow("dangling") << "dangling";
        QTest::newRow("to a folder") << "folder";
    }
    void pdfSymbolicLinkIsRefused()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const LinkAtOutput at(QDir(dir.path()), "report.pdf", kind);
        SampleReport s;
        s.addGroup("A", 1);
        // Written out as a try block because the message is checked too: it must say that the path
        // is a symbolic link, so another failure does not count.
        try {
            s.report.PrintToPdf(at.link);
            QFAIL("a link was written through");
        } catch (const Exception &e) {
            QVERIFY2(e.Message().contains(QString::fromUtf8("link simbólico")), qPrintable(e.Message()));
        }
        QVERIFY2(at.Changed().isEmpty(), qPrintable(at.Changed()));
        // Expects the link and its target, or the link alone when it dangles; one more entry would
        // be a leftover. QDir::System is needed for a dangling link to be listed at all.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size(), kind == "dangling" ? 1 : 2);
    }

    // Opening a pipe for writing waits until someone reads from it, so the refusal must come
    // without such an open, or the test would hang.
    void pdfSpecialFileIsRefused()
    {
        QTemporaryDir dir;
        const QString fifo = dir.filePath("pipe.pdf");
        QVERIFY(makeFifo(fifo));
        SampleReport s;
        s.addGroup("A", 1);
        QVERIFY_THROWS_EXCEPTION(Exception, s.report.PrintToPdf(fifo));
        // The path must not have been replaced by a regular file either.
        QVERIFY(!QFileInfo(fifo).isFile());
    }

    void printerCancelPrintsNothing()
    {
        SampleReport s;
        s.addGroup("A", 2);
        s.report.SetDeviceType("Printer");
        int asked = 0;
        // Takes the place of the print dialog; returning false is the user's cancel. Print() must
        // then answer false after asking exactly once.
        TReport::SetPrintDialogHook([&](QPrinter &) { ++asked; return false; });
        QVERIFY(!s.report.Print());
        QCOMPARE(asked, 1);
        // The hook is static and holds a reference to a local variable, so it must be cleared
        // before this function ends.
        TReport::SetPrintDialogHook(nullptr);
    }

    void printerPageRange()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("printed.pdf");
        SampleReport s;
        s.addGroup("A", 40);
        s.report.SetDeviceType("Printer");
        // Turns the printer into a PDF file, so no real printer is needed, and picks pages 2 to 3
        // as a user would in the dialog.
        TReport::SetPrintDialogHook([&](QPrinter &p) {
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(path);
            p.setPrintRange(QPrinter::PageRange);
            p.setFromTo(2, 3);
            return true;
        });
        QVERIFY(s.report.Print());
        TReport::SetPrintDialogHook(nullptr);
        QCOMPARE(pdfPages(path), 2);
        const QString text = run("pdftotext", {path, "-"});
        // The pages keep the numbers they have in the whole report: the first page written still
        // says 2, not 1.
        QVERIFY(text.contains(QString::fromUtf8("Página 2 de")));
        QVERIFY(!text.contains(QString::fromUtf8("Página 1 de")));
    }

    // The outline read back: teams, their agents under them and the summary, each pointing at
    // the page and height where it starts; names and document information as written. A
    // printed page range keeps the entries on its pages.
    void outlineAndInformation_data()
    {
        QTest::addColumn<int>("from");     // printer page range; 0: the whole report to PDF
        QTest::addColumn<int>("to");
        QTest::newRow("whole") << 0 << 0;
        QTest::newRow("pages 2 to 3") << 2 << 3;
    }
    void outlineAndInformation()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QTemporaryDir dir;
        const QString path = dir.filePath("outline.pdf");
        TeamReport r;
        r.team->SetOutlineField("TEAM");
        r.agent->SetOutlineField("AGENT");
        r.agent->SetKeepTogether(true);
        r.report.Summary()->SetHeight(6);
        r.report.Summary()->SetOutlineTitle("Resumo");
        r.report.SetDocumentInfo({QString::fromUtf8("VEN111 - Relatório Análise"), QString::fromUtf8("JOÃO"),
                                  QString::fromUtf8("( 01) Frigorífico Ñandú - 01/03/2026 a 31/03/2026")});
        r.add({QString::fromUtf8("1|Equipe Açores|Zoë Antônio|8"), "1|Equipe Açores|Bia|9",
               QString::fromUtf8("2|Equipe 中文 Ελλάδα|Caio|20")});
        // The whole report goes through the PDF writer, and a range through QPrinter, so both ways
        // of making an outline are covered.
        if (from) {
            r.report.SetDeviceType("Printer");
            TReport::SetPrintDialogHook([&](QPrinter &p) {
                p.setOutputFormat(QPrinter::PdfFormat);
                p.setOutputFileName(path);
                p.setPrintRange(QPrinter::PageRange);
                p.setFromTo(from, to);
                return true;
            });
            QVERIFY(r.report.Print());
            TReport::SetPrintDialogHook(nullptr);
        } else {
            r.report.PrintToPdf(path);
        }
        const auto doc = r.report.Document();
        // Turns the range, counted from 1, into indexes counted from 0: pages 2 to 3 become 1 and
        // 2. Without a range all the pages are taken.
        const int first = from ? from - 1 : 0, last = from ? to - 1 : doc->PageCount() - 1;
        QString errors;
        run("qpdf", {"--check", path}, &errors);
        QCOMPARE(errors, QString());

        // Expected: the record, nested by level, on the written pages.
        QStringList expected;
        // Repeats the rounding on the way through the PDF, which stores heights in points from the
        // bottom with two decimals. On a page 100 mm high, 10 mm from the top becomes 255.12
        // points from the bottom and comes back as 10 mm after rounding. Comparing with the
        // unrounded height could fail in the last digit.
        for (const TGroupStart &g : doc->GroupStarts())
            if (g.page >= first && g.page <= last)
                expected << QString("%1%2 p%3 y%4").arg(QString(g.level * 2, ' '), g.title).arg(g.page - first + 1)
                                .arg(qRound(100 * 25.4 / 72 * (100 * 72 / 25.4 - std::round(100 * (100 - g.y) * 72 / 25.4) / 100)) / 100.0);
        // Two empty lists would be equal as well, so there must be something to compare.
        QVERIFY(expected.size() >= 3);
        const QJsonObject json = QJsonDocument::fromJson(run("qpdf", {"--json", "--json-key=outlines", path}).toUtf8()).object();
        QStringList seen;
        // A std::function because the walk calls itself for the entries below an entry; a lambda
        // held in auto could not name itself.
        std::function<void(const QJsonArray &, int)> walk = [&](const QJsonArray &items, int depth) {
            for (const QJsonValue &v : items) {
                const QJsonObject o = v.toObject();
                // The destination is an array of page, kind, left, top and zoom, so index 3 is the
                // height, in points from the bottom.
                const double top = o.value("dest").toArray().at(3).toDouble();
                seen << QString("%1%2 p%3 y%4").arg(QString(depth * 2, ' '), o.value("title").toString())
                            .arg(o.value("destpageposfrom1").toInt())
                            .arg(qRound(100 * 25.4 / 72 * (100 * 72 / 25.4 - top)) / 100.0);
                walk(o.value("kids").toArray(), depth + 1);
            }
        };
        walk(json.value("outlines").toArray(), 0);
        // An entry whose team starts before the range stands on its own.
        if (from)
            for (QStringList *l : {&seen, &expected})
                for (QString &e : *l) e = e.trimmed();
        QCOMPARE(seen, expected);
        if (!from) {
            // The summary is the last entry and stands on the last page. This checks its title and
            // place against fixed text as well as against the list built above.
            QCOMPARE(seen.last(), QString("Resumo p%1 y%2").arg(doc->PageCount()).arg(doc->GroupStarts().back().y));
            const QString info = run("pdfinfo", {path});
            // The blanks after the labels are pdfinfo's own column padding and are part of the
            // text looked for.
            for (const char *line : {"Title:           VEN111 - Relatório Análise", "Author:          JOÃO",
                                     "Subject:         ( 01) Frigorífico Ñandú - 01/03/2026 a 31/03/2026"})
                QVERIFY2(info.contains(QString::fromUtf8(line)), qPrintable(info));
        }
        // Text stays searchable.
        QVERIFY(run("pdftotext", {path, "-"}).contains(from ? "Caio" : "Bia"));
    }

    // Draws a page without any file or printer, from the document that Generate returns.
    void pageImage()
    {
        SampleReport s;
        s.addGroup("A", 3);
        auto doc = s.report.Generate();
        const QImage img = doc->PageImage(0, 96);
        // The page is 100 mm wide: 100 / 25.4 * 96 = 377.95, which rounds to 378 pixels.
        QCOMPARE(img.width(), qRound(100 / 25.4 * 96));
        // Something dark was drawn where the header rule is (9.5 mm below the top margin).
        const int y = int((10 + 9.5) / 25.4 * 96);
        int darkest = 255;
        // The rule is thin and may fall on a neighbouring row after rounding. With y at 73, rows
        // 72 to 74 are read in the middle of the page and the darkest one counts.
        for (int dy = -1; dy <= 1; ++dy) darkest = std::min(darkest, qGray(img.pixel(img.width() / 2, y + dy)));
        QVERIFY2(darkest < 160, qPrintable(QString::number(darkest)));
        const QPicture pic = doc->PagePicture(0);
        // A QPicture with a size above zero has recorded drawing commands.
        QVERIFY(pic.size() > 0);
    }
};

// The class with Q_OBJECT is declared in a source file, so the output of moc has to be included
// after it; without that include the program does not link.
QTEST_MAIN(TestReportOutput)
#include "tst_report_output.moc"
