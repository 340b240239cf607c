#include "ReportFixture.h"

#include "platform/core/Exceptions.h"
#include "platform/report/DisplayFormat.h"
#include "platform/report/LayoutTable.h"

#include <QFontDatabase>
#include <QLocale>
#include <QTextBoundaryFinder>
#include <QtTest>

#include <cstring>
#include <map>
#include <set>
#include <type_traits>

namespace {
// A design row's size says which number is the width and which the height: they cannot trade
// places, and a bare number is neither.
static_assert(!std::is_constructible_v<ReportLayout::Size, ReportLayout::Height, ReportLayout::Width>);
static_assert(!std::is_convertible_v<double, ReportLayout::Width>);
static_assert(!std::is_convertible_v<double, ReportLayout::Size>);

// The family's narrow face, where one is installed.
QString narrowFamilyInstalled()
{
    for (const char *name : {"Liberation Sans Narrow", "Arial Narrow"})
        if (QFontDatabase::families().contains(QLatin1String(name))) return QLatin1String(name);
    return {};
}

// The first text drawn over a column rule or another text on a page (empty: none), from the
// page's display list: each text's ink runs from its start for its width, on its box's height.
QString firstCrossing(const TReportDocument &doc, int page)
{
    struct Ink {
        QString text;
        double left, right, top, bottom;
    };
    std::vector<Ink> inks;
    std::vector<const TDrawItem *> rules;
    for (const TDrawItem &it : doc.Page(page).items) {
        if (it.kind == TDrawItem::Line && it.w == 0) rules.push_back(&it);
        if (it.kind != TDrawItem::Text) continue;
        const QString text = doc.ItemText(it);
        if (text.isEmpty()) continue;
        const double x = doc.ItemTextX(it, text);
        inks.push_back({text, x, x + doc.TextWidth(it.font, text), it.y, it.y + it.h});
    }
    const double eps = 1e-3;
    for (size_t i = 0; i < inks.size(); ++i) {
        const Ink &a = inks[i];
        for (const TDrawItem *r : rules)
            if (r->x > a.left + eps && r->x < a.right - eps && r->y < a.bottom - eps && r->y + r->h > a.top + eps)
                return QString("\"%1\" over the rule at %2 mm").arg(a.text).arg(r->x);
        for (size_t k = i + 1; k < inks.size(); ++k) {
            const Ink &b = inks[k];
            if (a.left < b.right - eps && b.left < a.right - eps && a.top < b.bottom - eps && b.top < a.bottom - eps)
                return QString("\"%1\" over \"%2\"").arg(a.text, b.text);
        }
    }
    return {};
}

// Collects what one logging category says while it lives.
class LogCapture {
public:
    LogCapture(const char *category, QStringList &into)
    {
        s_category = category;
        s_into = &into;
        s_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(s_previous);
        s_into = nullptr;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (s_into && context.category && std::strcmp(context.category, s_category) == 0) *s_into << message;
        else if (s_previous) s_previous(type, context, message);
    }
    static inline const char *s_category = nullptr;
    static inline QStringList *s_into = nullptr;
    static inline QtMessageHandler s_previous = nullptr;
};

// A total line as the commission report prints it: a name and four figure columns of 18 mm,
// each between column rules, on a 130 x 100 mm page; the summary's "Total Geral:" sums them.
struct ColumnsReport {
    TMemoryPipeline pipe{{{"NAME", TPipelineFieldType::String},
                          {"A", TPipelineFieldType::Float},
                          {"B", TPipelineFieldType::Float},
                          {"C", TPipelineFieldType::Float},
                          {"D", TPipelineFieldType::Float}}};
    TReport report;

    ColumnsReport()
    {
        const TRFont f = TRFont::Make(7), b = TRFont::Make(7, true);
        const QString format = QStringLiteral("#,0.00;-#,0.00");
        report.SetDataPipeline(&pipe);
        report.PageSetup().SetPaper(130, 100);
        report.PageSetup().SetMargins(10);
        report.Detail()->SetHeight(4);
        report.Detail()->AddDBText("name", "NAME", 0.5, 0.2, 20, 3.5, f);
        report.Summary()->SetHeight(5);
        report.Summary()->AddLabel("label", "Total Geral:", 0.5, 0.7, 20, 3.5, b);
        const char *fields[] = {"A", "B", "C", "D"};
        for (int k = 0; k < 4; ++k) {
            const double left = 22 + k * 20;
            report.Detail()->AddDBText(QString("v%1").arg(k), fields[k], left + 1, 0.2, 18, 3.5, f, TRAlignment::Right, format);
            report.Summary()->AddDBCalc(QString("t%1").arg(k), fields[k], left + 1, 0.7, 18, 3.5, b, TRAlignment::Right, format);
        }
        for (int k = 0; k <= 4; ++k) {
            report.Detail()->AddVLine(22 + k * 20, 0, 4)->SetStretchWithParent(true);
            report.Summary()->AddVLine(22 + k * 20, 0, 5);
        }
    }
};

// "text page:y page:y ...": where a text is printed.
QString placesOf(const TReportDocument &doc, const QString &text)
{
    QStringList out{text};
    for (const Hit &h : findText(doc, text)) out << QString("%1:%2").arg(h.page).arg(h.y);
    return out.join(' ');
}
}

class TestReportLayout : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }

    void bandPositions()
    {
        SampleReport s;
        s.addGroup("A", 3);
        auto doc = s.report.Generate();
        QCOMPARE(doc->PageCount(), 1);
        QCOMPARE(findText(*doc, "HDR").at(0).y, 11.0);
        QCOMPARE(findText(*doc, "A").at(0).y, 20.0);           // group header
        QCOMPARE(findText(*doc, "A1").at(0).y, 24.0);
        QCOMPARE(findText(*doc, "A2").at(0).y, 29.0);
        QCOMPARE(findText(*doc, "A3").at(0).y, 34.0);
        QCOMPARE(findText(*doc, "A1").at(0).x, 10.0);          // left margin
        QCOMPARE(findText(*doc, "6,00").size(), 2);            // group sum and total
        QCOMPARE(findText(*doc, "6,00").at(0).y, 39.5);
        QCOMPARE(findText(*doc, "6,00").at(1).y, 45.0);
        QCOMPARE(findText(*doc, QString::fromUtf8("Página 1 de 1")).at(0).y, 85.5);
        // Right-aligned values end at the element's right edge.
        const auto v = findText(*doc, "1,00").at(0);
        QVERIFY(v.x > 50 && v.x < 70);
    }

    void groupBreaksAndSums()
    {
        SampleReport s;
        s.addGroup("A", 2);
        s.addGroup("B", 3);
        auto doc = s.report.Generate();
        QCOMPARE(findText(*doc, "3,00").size(), 2);     // A: 1 + 2, and row B3
        QCOMPARE(findText(*doc, "6,00").size(), 1);     // B: 1 + 2 + 3, not 9
        QCOMPARE(findText(*doc, "9,00").size(), 1);     // report total
        // B's header follows A's footer.
        QCOMPARE(findText(*doc, "B").at(0).y, 20.0 + 4 + 2 * 5 + 5);
        QCOMPARE(s.groupSum->Value(), 6.0);
        QCOMPARE(s.total->Value(), 9.0);
    }

    void keepTogether_data()
    {
        QTest::addColumn<bool>("keep");
        QTest::addColumn<int>("pageOfB");
        QTest::addColumn<double>("yOfB");
        QTest::newRow("off: B starts under A") << false << 0 << 69.0;
        QTest::newRow("on: B moves to the next page") << true << 1 << 20.0;
    }
    void keepTogether()
    {
        QFETCH(bool, keep);
        QFETCH(int, pageOfB);
        QFETCH(double, yOfB);
        SampleReport s;
        s.group->SetKeepTogether(keep);
        s.addGroup("A", 8);    // 4 + 40 + 5 = 49 mm: 20..69
        s.addGroup("B", 8);    // does not fit in the 16 mm left
        auto doc = s.report.Generate();
        const Hit b = findText(*doc, "B").at(0);
        QCOMPARE(b.page, pageOfB);
        QCOMPARE(b.y, yOfB);
        QCOMPARE(findText(*doc, "36,00").size(), 2);    // each group's sum, not doubled by the replay
        QCOMPARE(findText(*doc, "72,00").size(), 1);
        QCOMPARE(doc->PageCount(), 2);
        // Every row once.
        for (int i = 1; i <= 8; ++i) QCOMPARE(findText(*doc, QString("B%1").arg(i)).size(), 1);
    }

    void keepTogetherTallerThanPage()
    {
        // A group that cannot fit on any page starts on a fresh one and flows on from there.
        SampleReport s;
        s.group->SetKeepTogether(true);
        s.addGroup("A", 2);
        s.addGroup("B", 30);
        auto doc = s.report.Generate();
        QCOMPARE(findText(*doc, "B").at(0).page, 1);
        QCOMPARE(findText(*doc, "B").at(0).y, 20.0);
        QCOMPARE(doc->PageCount(), 4);
        QCOMPARE(findText(*doc, "B30").size(), 1);
        QCOMPARE(findText(*doc, "465,00").size(), 1);
    }

    void noOrphanHeader_data()
    {
        QTest::addColumn<bool>("prevent");
        QTest::addColumn<int>("pageOfB");
        QTest::newRow("off: header alone at the foot") << false << 0;
        QTest::newRow("on: header moves with its first row") << true << 1;
    }
    void noOrphanHeader()
    {
        QFETCH(bool, prevent);
        QFETCH(int, pageOfB);
        SampleReport s;
        s.group->SetPreventOrphans(prevent);
        s.addGroup("A", 10);   // ends at 20 + 4 + 50 + 5 = 79; 6 mm left
        s.addGroup("B", 2);
        auto doc = s.report.Generate();
        QCOMPARE(findText(*doc, "B").at(0).page, pageOfB);
        QCOMPARE(findText(*doc, "B1").at(0).page, 1);
        QCOMPARE(findText(*doc, "B1").at(0).y, pageOfB == 1 ? 24.0 : 20.0);
    }

    // A figure wider than its box keeps every digit and stays inside the box it is drawn in:
    // a smaller face (the narrow face below 6 pt where one is installed), then past the 5 pt
    // floor a wider box on the side away from its alignment, as far as the free space goes.
    // Detail text, group sum and total alike; their boxes run from 50 to 70 mm on the page.
    void wideFiguresKeepEveryDigit_data()
    {
        QTest::addColumn<int>("align");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("smaller");
        QTest::addColumn<bool>("wider");
        const int right = int(TRAlignment::Right), left = int(TRAlignment::Left), centre = int(TRAlignment::Center);
        QTest::newRow("fits: as designed") << right << 1234.5 << "1.234,50" << false << false;
        QTest::newRow("10^9: smaller face") << right << 1e9 << "1.000.000.000,00" << true << false;
        QTest::newRow("10^18: box widens leftwards") << right << -1e18 << "-1.000.000.000.000.000.000,00" << true << true;
        QTest::newRow("left-aligned 10^18: rightwards") << left << -1e18 << "-1.000.000.000.000.000.000,00" << true << true;
        QTest::newRow("centred 10^9: smaller face") << centre << 1e9 << "1.000.000.000,00" << true << false;
        QTest::newRow("centred 10^18: both ways") << centre << -1e18 << "-1.000.000.000.000.000.000,00" << true << true;
    }
    void wideFiguresKeepEveryDigit()
    {
        QFETCH(int, align);
        QFETCH(double, value);
        QFETCH(QString, text);
        QFETCH(bool, smaller);
        QFETCH(bool, wider);
        SampleReport s;
        for (auto *e : {static_cast<TRTextElement *>(s.report.Detail()->FindElement("val")),
                        static_cast<TRTextElement *>(s.groupSum), static_cast<TRTextElement *>(s.total)})
            e->SetAlignment(TRAlignment(align));
        // Free space on both sides of the figures.
        s.groupText->SetVisible(false);
        s.pipe.AddRow({"A", "A1", value, QString()});
        auto doc = s.report.Generate();
        const auto hits = findItems(*doc, text);
        QCOMPARE(hits.size(), 3);
        const QImage page = doc->PageImage(0, 300);
        for (const ItemHit &h : hits) {
            const TDrawItem &it = h.item;
            const double size = doc->ItemFont(it).size, designSize = 8;
            QCOMPARE(size < designSize, smaller);
            QVERIFY2(size >= 5 - 1e-9, qPrintable(QString::number(size)));
            // Nothing for a device to clip: the text lies inside the box it is drawn in.
            const double w = doc->TextWidth(it.font, text), x = doc->ItemTextX(it, text);
            QVERIFY2(x >= it.x - 0.01 && x + w <= it.x + it.w + 0.05, qPrintable(QString("%1 + %2 in %3 + %4").arg(x).arg(w).arg(it.x).arg(it.w)));
            QCOMPARE(it.w > 20.01f, wider);
            // The box keeps the side its text is aligned to.
            if (align == int(TRAlignment::Right)) QVERIFY(qAbs(it.x + it.w - 70) < 1e-4);
            if (align == int(TRAlignment::Left)) QVERIFY(qAbs(it.x - 50) < 1e-4);
            if (align == int(TRAlignment::Center)) QVERIFY(qAbs(it.x + it.w / 2 - 60) < 1e-4);
            // The screen draws the first digit where the layout puts it.
            const QString first = text.startsWith('-') ? text.left(2) : text.left(1);
            const double firstW = doc->TextWidth(it.font, first);
            int ink = 255;
            for (double mx = x; mx < x + firstW; mx += 0.05)
                for (double my = it.y; my < it.y + it.h; my += 0.05)
                    ink = std::min(ink, qGray(page.pixel(int(mx / 25.4 * 300), int(my / 25.4 * 300))));
            QVERIFY2(ink < 128, qPrintable(QString("no ink at %1 mm on page %2").arg(x).arg(h.page)));
        }
    }

    // The figures of one printed line share one face and size, whatever each needs alone; the
    // regular face down to 6 pt, then the narrow face where one is installed, down to 5 pt;
    // past that a figure takes free space only and, with none left, prints smaller still and
    // the log names it. No text is ever drawn over a rule or another text.
    void figuresOfALineShareOneSize_data()
    {
        QTest::addColumn<QList<double>>("values");     // the four columns of each row
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("face");     // "regular": 6 pt or more; "narrow": the narrow face
        QTest::addColumn<bool>("logged");      // smaller than the floor, and the log says so
        QTest::newRow("scale 1: as designed") << QList<double>{1234.5, 88.2, 9.75, 100} << 3 << "regular" << false;
        QTest::newRow("scale 100: one smaller size") << QList<double>{3370086.92, 45811.5, 1290000.25, 99.5} << 30 << "regular" << false;
        QTest::newRow("10^12: the narrow face") << QList<double>{1e12, 2.5, 3370086.92, 1e10} << 2 << "narrow" << false;
        QTest::newRow("10^18 between column rules: smaller than the floor") << QList<double>{7.0, 1e18, 1.0, 2.0} << 1 << "narrow" << true;
        QTest::newRow("10^22 everywhere: smaller than the floor") << QList<double>{1e22, 1e22, 1e22, 1e22} << 1 << "narrow" << true;
    }
    void figuresOfALineShareOneSize()
    {
        QFETCH(QList<double>, values);
        QFETCH(int, rows);
        QFETCH(QString, face);
        QFETCH(bool, logged);
        ColumnsReport c;
        for (int r = 0; r < rows; ++r) c.pipe.AddRow({QString("Agente %1").arg(r), values[0], values[1], values[2], values[3]});
        QStringList log;
        {
            const LogCapture capture("velmora.report.fit", log);
            auto doc = c.report.Generate();
            const QString narrow = narrowFamilyInstalled();
            bool narrowUsed = false;
            for (int p = 0; p < doc->PageCount(); ++p) {
                const auto &items = doc->Page(p).items;
                double lowest = 100;
                for (const TDrawItem &it : items) {
                    if (it.kind != TDrawItem::Text || it.format < 0) continue;
                    const TRFont &f = doc->ItemFont(it);
                    lowest = std::min(lowest, f.size);
                    narrowUsed = narrowUsed || f.family == narrow;
                    // Regular down to 6 pt, narrow below it.
                    QVERIFY2(f.size >= 6 || narrow.isEmpty() || f.family == narrow, qPrintable(f.family));
                }
                // One face and size for the figures of each printed line, but where the log
                // names one that had no room.
                for (const TDrawItem &it : items) {
                    if (it.kind != TDrawItem::Text || it.format < 0) continue;
                    std::set<std::pair<QString, double>> line;
                    for (const TDrawItem &o : items)
                        if (o.kind == TDrawItem::Text && o.format >= 0 && std::abs(o.y + o.h - it.y - it.h) < 0.3)
                            line.insert({doc->ItemFont(o).family, doc->ItemFont(o).size});
                    QVERIFY2(line.size() == 1 || logged, qPrintable(QString("%1 faces on a line of page %2").arg(line.size()).arg(p + 1)));
                }
                if (face == "regular") QVERIFY2(lowest >= 6 && !narrowUsed, qPrintable(QString::number(lowest)));
                QVERIFY2(logged || lowest >= 5, qPrintable(QString::number(lowest)));
                const QString crossing = firstCrossing(*doc, p);
                QVERIFY2(crossing.isEmpty(), qPrintable(crossing));
            }
            if (face == "narrow" && !narrow.isEmpty()) QVERIFY(narrowUsed);
            // Every digit printed, every row and total.
            for (int k = 0; k < 4; ++k) {
                const QString figure = DisplayFormat::FormatFloat("#,0.00;-#,0.00", values[k]);
                QVERIFY2(findItems(*doc, figure).size() >= rows, qPrintable(figure));
            }
        }
        QCOMPARE(!log.filter(QString::fromUtf8("abaixo do mínimo")).isEmpty(), logged);
    }

    // Team and agent names are printed where the reader needs them: at the start of their own
    // group or of an outer one, and on the first row of a page; nowhere else.
    void groupValuesWhereTheReaderNeedsThem_data()
    {
        QTest::addColumn<QStringList>("blocks");     // team id|team|agent|rows
        QTest::addColumn<QStringList>("expected");   // text page:y ...
        QTest::newRow("a team starts with the agent who ended the last one")
            << QStringList{"1|T1|Bia|2", "1|T1|Ana|2", "2|T2|Ana|2", "2|T2|Caio|1"}
            << QStringList{"T1 0:20", "T2 0:55", "Bia 0:20", "Ana 0:35 0:55", "Caio 0:70"};
        QTest::newRow("an agent's rows run on to the next page")
            << QStringList{"1|T1|Ana|16"} << QStringList{"T1 0:20 1:20", "Ana 0:20 1:20"};
        QTest::newRow("a new agent of the same team: the team once")
            << QStringList{"1|T1|Ana|1", "1|T1|Bia|1"} << QStringList{"T1 0:20", "Ana 0:20", "Bia 0:30"};
    }
    void groupValuesWhereTheReaderNeedsThem()
    {
        QFETCH(QStringList, blocks);
        QFETCH(QStringList, expected);
        TeamReport r;
        r.add(blocks);
        auto doc = r.report.Generate();
        for (const QString &e : expected) QCOMPARE(placesOf(*doc, e.section(' ', 0, 0)), e);
    }

    // A group's total never starts a page alone: the group's last row, or the kept-together
    // group that row belongs to, moves to the next page with it, and the sums stay right.
    void footerNeverStartsAPageAlone_data()
    {
        QTest::addColumn<bool>("keepAgent");
        QTest::addColumn<bool>("widows");
        QTest::addColumn<QStringList>("blocks");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("team total takes the last row along")
            << false << true << QStringList{"1|T1|Ana|12"}
            << QStringList{"11,00 0:70", "12,00 1:20", "T1 0:20 1:20", "Ana 0:20 1:20", "Subtotal 1:25.5",
                           "Total 1:30.5", "78,00 1:25.5 1:30.5"};
        QTest::newRow("a kept-together agent moves whole with the team total")
            << true << true << QStringList{"1|T1|Bia|3", "1|T1|Ana|8"}
            << QStringList{"Bia 0:20", "Ana 1:20", "T1 0:20 1:20", "Subtotal 0:35.5 1:60.5", "Total 1:65.5",
                           "36,00 1:60.5", "42,00 1:65.5"};
        QTest::newRow("agent subtotal takes the last row along")
            << false << true << QStringList{"1|T1|Ana|13"}
            << QStringList{"12,00 0:75", "13,00 1:20", "Ana 0:20 1:20", "Subtotal 1:25.5", "Total 1:30.5",
                           "91,00 1:25.5 1:30.5"};
        QTest::newRow("off: the total starts the page")
            << false << false << QStringList{"1|T1|Ana|12"}
            << QStringList{"12,00 0:75", "Ana 0:20", "Subtotal 0:80.5", "Total 1:20.5", "78,00 0:80.5 1:20.5"};
    }
    void footerNeverStartsAPageAlone()
    {
        QFETCH(bool, keepAgent);
        QFETCH(bool, widows);
        QFETCH(QStringList, blocks);
        QFETCH(QStringList, expected);
        TeamReport r;
        r.agent->SetKeepTogether(keepAgent);
        r.agent->SetPreventWidows(widows);
        r.team->SetPreventWidows(widows);
        r.add(blocks);
        auto doc = r.report.Generate();
        QCOMPARE(doc->PageCount(), 2);
        for (const QString &e : expected) QCOMPARE(placesOf(*doc, e.section(' ', 0, 0)), e);
    }

    void hiddenBand()
    {
        SampleReport s;
        s.addGroup("A", 1);
        s.addGroup("B", 2);
        // The footer shows only for groups of more than one row (decided on each row).
        s.report.Detail()->BeforePrint = [&] {
            const QString name = s.pipe.Value(1).toString();
            s.group->Footer()->SetVisible(!name.startsWith('A'));
        };
        auto doc = s.report.Generate();
        QCOMPARE(findText(*doc, "1,00").size(), 2);      // A1 and B1 rows only: no footer for A
        QCOMPARE(findText(*doc, "3,00").size(), 1);      // B's footer
        QCOMPARE(findText(*doc, "B").at(0).y, 20.0 + 4 + 5);
    }

    void elementTextFromHandler()
    {
        SampleReport s;
        s.addGroup("A", 1);
        auto *lbl = static_cast<TRLabel *>(s.report.Header()->FindElement("hdr"));
        int calls = 0;
        s.report.Header()->BeforePrint = [&] { lbl->SetCaption(QString("Header %1").arg(++calls)); };
        auto doc = s.report.Generate();
        QCOMPARE(findText(*doc, "Header 1").size(), 1);
    }

    void memoGrowsBand()
    {
        SampleReport s;
        auto *memo = s.report.Detail()->Add<TRMemo>("note");
        memo->SetField("NOTE");
        memo->SetBounds(20, 0, 18, 4);
        memo->SetFont(TRFont::Make(8));
        const QString text = "uma descricao longa que nao cabe\n\nem uma linha so";
        s.pipe.AddRow({"A", "A1", 1.0, text});
        s.pipe.AddRow({"A", "A2", 2.0, QString()});
        auto doc = s.report.Generate();
        const double lineSpacing = 8 / 72.0 * 25.4 * 1.15;    // about 3.2 mm for Liberation Sans 8
        const QStringList texts = doc->PageTexts(0);
        // The empty line is kept: "em uma linha so" starts two lines below the last wrapped line.
        const Hit last = findText(*doc, "so").isEmpty() ? findText(*doc, "em uma linha so").value(0)
                                                        : findText(*doc, "so").at(0);
        QVERIFY2(last.y > 24 + 3 * 3, qPrintable(texts.join('|')));
        const Hit a2 = findText(*doc, "A2").at(0);
        QVERIFY2(a2.y >= last.y + lineSpacing * 0.9, qPrintable(QString::number(a2.y)));
        // The stretching rule reaches the band's new bottom: with the next row's rule it makes
        // one unbroken line down to the end of the second row.
        double lineBottom = 0;
        for (const TDrawItem &it : doc->Page(0).items)
            if (it.kind == TDrawItem::Line && it.x == 10.f && it.y == 24.f) lineBottom = it.y + it.h;
        QCOMPARE(lineBottom, double(a2.y) + 5);
    }

    // A memo taller than a page goes on over the next pages, each part at the band's top, with
    // the page header and footer on every page; the rest of its band prints once, sums count
    // its row once, and the preview's layout in steps makes the same pages.
    void tallMemoContinuesOverPages_data()
    {
        QTest::addColumn<int>("characters");
        QTest::newRow("8,000 characters") << 8000;
        QTest::newRow("100,000 characters") << 100000;
    }
    void tallMemoContinuesOverPages()
    {
        QFETCH(int, characters);
        QStringList words;
        for (int i = 0, length = 0; length < characters; ++i) {
            words << QStringLiteral("dianteiro%1").arg(i) << QStringLiteral("sem") << QStringLiteral("osso");
            length += words.last().size() + words.at(words.size() - 2).size() + words.at(words.size() - 3).size() + 3;
        }
        const QString text = words.join(' ').left(characters).trimmed();
        TMemoryPipeline pipe{{{"NOTE", TPipelineFieldType::String}, {"VAL", TPipelineFieldType::Float}}};
        pipe.AddRow({QStringLiteral("curta"), 1.0});
        pipe.AddRow({text, 2.0});
        pipe.AddRow({QStringLiteral("fim"), 3.0});
        TReport report;
        setUpSmallPage(report, &pipe);
        report.Detail()->SetHeight(5);
        report.Detail()->AddLabel("lbl", "ROW", 0, 0, 15, 4, TRFont::Make(8));
        auto *memo = report.Detail()->Add<TRMemo>("note");
        memo->SetField("NOTE");
        memo->SetBounds(20, 0, 50, 4);
        memo->SetFont(TRFont::Make(8));
        report.Summary()->SetHeight(5);
        report.Summary()->AddDBCalc("total", "VAL", 0, 0, 20, 4, TRFont::Make(8), TRAlignment::Left, "0.00");
        auto count = report.Summary()->AddDBCalc("count", "VAL", 40, 0, 20, 4, TRFont::Make(8), TRAlignment::Left);
        count->SetCalcType(TRDBCalc::Count);

        const auto doc = report.Generate();
        const int pages = doc->PageCount();
        const double memoX = 10 + 20;
        QStringList lines;    // of the long memo, in page order
        double lineSpacing = 0;
        for (int p = 0; p < pages; ++p) {
            QCOMPARE(doc->PageTexts(p).count("HDR"), 1);
            QCOMPARE(findText(*doc, QString::fromUtf8("Página %1 de %2").arg(p + 1).arg(pages)).size() > 0, true);
            for (const TDrawItem &it : doc->Page(p).items) {
                if (it.kind != TDrawItem::Text || it.x != float(memoX) || p == 0) continue;
                const QString line = doc->ItemText(it);
                if (line == "fim") continue;
                // Within the page's body: below the header, above the footer.
                QVERIFY2(it.y >= 20 - 1e-4 && it.y + it.h <= 85 + 1e-4,
                         qPrintable(QString("page %1: %2 at %3").arg(p + 1).arg(line).arg(it.y)));
                lines << line;
                lineSpacing = it.h;
            }
        }
        QCOMPARE(lines.join(' ').split(' ', Qt::SkipEmptyParts), text.split(' ', Qt::SkipEmptyParts));
        // The short first row, then the long one from the top of the next page, its lines as
        // many as a page's body holds, then the last row and the sums below its last line.
        const int perPage = int((65 + 1e-6) / lineSpacing);
        const int memoPages = (int(lines.size()) + perPage - 1) / perPage;
        const double lastBottom = 20 + (lines.size() - (memoPages - 1) * perPage) * lineSpacing;
        QCOMPARE(pages, 1 + memoPages + (lastBottom + 5 + 5 > 85 + 1e-6 ? 1 : 0));
        QCOMPARE(findText(*doc, "ROW").size(), 3);
        QCOMPARE(findText(*doc, "ROW").at(1).page, 1);
        QCOMPARE(findText(*doc, "ROW").at(1).y, 20.0);
        QCOMPARE(findText(*doc, "6.00").size() + findText(*doc, "6,00").size(), 1);
        QCOMPARE(findText(*doc, "3").size(), 1);

        auto run = report.StartGeneration();
        while (!run->Step(0)) {}
        const auto stepped = run->Document();
        QCOMPARE(stepped->PageCount(), pages);
        for (int p = 0; p < pages; ++p) QCOMPARE(stepped->PageTexts(p), doc->PageTexts(p));
    }

    // Text wraps where a line may break (spaces, after a hyphen, between ideographs); a piece
    // between two such places wider than the memo is cut into lines that each fit and, but for
    // the last, would not fit with one more character. No cut falls inside a character as the
    // reader sees it (`whole` never split), and nothing but the spaces at a break is lost.
    void longWordWraps_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("width");
        QTest::addColumn<QString>("whole");    // a sequence no cut may split
        QTest::newRow("letters") << QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789").repeated(30) << 30.0 << QString();
        QTest::newRow("narrow and wide") << QStringLiteral("iiiWWWWlMm.j%").repeated(80) << 30.0 << QString();
        QTest::newRow("marks and pairs")
            << QString::fromUtf8("Açouguee\xcc\x81\xf0\x9f\x98\x80\xf0\x9d\x90\x80\xf0\x9d\x90\x81x\xcc\xa3\xcc\x87").repeated(50)
            << 30.0 << QString::fromUtf8("x\xcc\xa3\xcc\x87");
        QTest::newRow("pairs only") << QString::fromUtf8("\xf0\x9d\x90\x80\xf0\x9d\x90\x81").repeated(200) << 30.0 << QString();
        QTest::newRow("characters wider than the box") << QString::fromUtf8("WWe\xcc\x81\xcc\x81W") << 1.0 << QString();
        // Thumbs up, medium skin tone: the tone is a modifier, not a mark.
        QTest::newRow("emoji with skin tone")
            << QString::fromUtf8("ok\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd").repeated(60) << 20.0
            << QString::fromUtf8("\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd");
        QTest::newRow("emoji joined into one")
            << QString::fromUtf8("\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7" "a").repeated(40) << 20.0
            << QString::fromUtf8("\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7");
        // Brazil, Portugal: two regional indicators make one flag.
        QTest::newRow("flag pairs")
            << QString::fromUtf8("\xf0\x9f\x87\xa7\xf0\x9f\x87\xb7\xf0\x9f\x87\xb5\xf0\x9f\x87\xb9").repeated(60) << 20.0
            << QString::fromUtf8("\xf0\x9f\x87\xa7\xf0\x9f\x87\xb7");
        // "Hangul" spelled in conjoining jamo: each syllable is three code points.
        QTest::newRow("Hangul syllables of jamo")
            << QString::fromUtf8("\xe1\x84\x92\xe1\x85\xa1\xe1\x86\xab\xe1\x84\x80\xe1\x85\xb3\xe1\x86\xaf").repeated(60) << 20.0
            << QString::fromUtf8("\xe1\x84\x92\xe1\x85\xa1\xe1\x86\xab");
        QTest::newRow("Hangul words") << QString::fromUtf8("\xed\x95\x9c\xea\xb5\xad\xec\x96\xb4 \xeb\xb3\xb4\xea\xb3\xa0\xec\x84\x9c ").repeated(30).trimmed()
                                      << 20.0 << QString();
        QTest::newRow("combining marks")
            << QString::fromUtf8("Sa\xcc\x83o Jose\xcc\x81 a\xcc\x83\xcc\x81\xcc\x80") .repeated(30) << 15.0
            << QString::fromUtf8("a\xcc\x83\xcc\x81\xcc\x80");
        QTest::newRow("words and a long word")
            << (QStringLiteral("Frigorífico Norda ") + QStringLiteral("X").repeated(120) + QStringLiteral(" fim, dez-doze"))
            << 30.0 << QString();
        QTest::newRow("ideographs") << QString::fromUtf8("\xe8\x82\x89\xe7\xb1\xbb\xe5\x8a\xa0\xe5\xb7\xa5").repeated(40) << 20.0 << QString();
    }
    void longWordWraps()
    {
        QFETCH(QString, text);
        QFETCH(double, width);
        QFETCH(QString, whole);
        TMemoryPipeline pipe{{{"NOTE", TPipelineFieldType::String}}};
        pipe.AddRow({text});
        TReport report;
        report.SetDataPipeline(&pipe);
        report.PageSetup().SetPaper(60, 4000);
        report.PageSetup().SetMargins(5);
        report.Detail()->SetHeight(4);
        auto *memo = report.Detail()->Add<TRMemo>("note");
        memo->SetField("NOTE");
        memo->SetBounds(0, 0, width, 4);
        memo->SetFont(TRFont::Make(8));
        auto doc = report.Generate();
        QCOMPARE(doc->PageCount(), 1);
        QStringList lines;
        int font = -1;
        for (const TDrawItem &it : doc->Page(0).items)
            if (it.kind == TDrawItem::Text) {
                lines << it.text;
                font = it.font;
            }
        QCOMPARE(lines.join(QString()).remove(' '), QString(text).remove(' '));
        QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
        QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
        qsizetype at = 0;
        for (int i = 0; i < lines.size(); ++i) {
            const QString &line = lines.at(i);
            const QString where = QString("line %1 of %2: %3").arg(i + 1).arg(lines.size()).arg(line);
            QVERIFY2(!line.isEmpty(), qPrintable(where));
            QCOMPARE(text.mid(at, line.size()), line);
            characters.setPosition(at);
            const bool alone = characters.toNextBoundary() == at + line.size();
            // A single character wider than the box stands alone on its line.
            QVERIFY2(doc->TextWidth(font, line) <= width + 1e-6 || alone, qPrintable(where));
            at += line.size();
            if (i + 1 == lines.size()) break;
            for (qsizetype from = text.indexOf(whole, 0); !whole.isEmpty() && from >= 0; from = text.indexOf(whole, from + 1))
                QVERIFY2(at <= from || at >= from + whole.size(), qPrintable(where));
            characters.setPosition(at);
            QVERIFY2(characters.isAtBoundary(), qPrintable(where));
            qsizetype spaces = 0;
            while (text.at(at + spaces) == ' ') ++spaces;
            // Cut where a line may break: the next piece did not fit; inside a piece: the next
            // character did not.
            breaks.setPosition(at + spaces);
            const qsizetype next = breaks.isAtBoundary() ? breaks.toNextBoundary() : characters.toNextBoundary();
            const QString more = text.mid(at, next - at).trimmed();
            QVERIFY2(doc->TextWidth(font, line + text.mid(at, spaces) + more) > width, qPrintable(where));
            at += spaces;
        }
        QCOMPARE(at, text.size());
    }

    void pageNofM()
    {
        SampleReport s;
        s.addGroup("A", 40);
        s.addGroup("B", 10);
        auto doc = s.report.Generate();
        const int n = doc->PageCount();
        QVERIFY(n >= 4);
        for (int p = 0; p < n; ++p) {
            const auto hits = findText(*doc, QString::fromUtf8("Página %1 de %2").arg(p + 1).arg(n));
            QCOMPARE(hits.size(), 1);
            QCOMPARE(hits.at(0).page, p);
        }
        // Every row printed exactly once, none below the body.
        for (int p = 0; p < n; ++p)
            for (const auto &run : doc->PageTextRuns(p))
                if (run.text.startsWith('A') && run.text.size() > 1)
                    QVERIFY(run.y + 5 <= 85.0 + 1e-4);
    }

    void emptyReport()
    {
        SampleReport s;
        auto doc = s.report.Generate();
        QCOMPARE(doc->PageCount(), 1);
        QCOMPARE(findText(*doc, "HDR").size(), 1);
        QCOMPARE(findText(*doc, "0,00").size(), 1);       // the total, zero
        QCOMPARE(findText(*doc, QString::fromUtf8("Página 1 de 1")).size(), 1);
    }

    void suppressRepeatedValues()
    {
        SampleReport s;
        s.groupText->SetSuppressRepeatedValues(true);
        s.addGroup("A", 3);
        s.addGroup("B", 2);
        auto doc = s.report.Generate();
        // Once in the group header and once in the first detail row of each group.
        QCOMPARE(findText(*doc, "A").size(), 2);
        QCOMPARE(findText(*doc, "B").size(), 2);
    }

    // A tagged band marks where each printing of it lies: a point on a row gives that row's
    // tag, a point on an untagged band (group footer, header) none. A kept-together group moved
    // to the next page leaves no marks behind; sub-report rows carry their own.
    void taggedBandsMarkTheirPlace_data()
    {
        QTest::addColumn<bool>("keep");
        QTest::addColumn<int>("rowsOfB");
        QTest::newRow("rows where they fall") << false << 8;
        QTest::newRow("kept together, moved on") << true << 8;
        QTest::newRow("kept together, taller than a page") << true << 30;
    }
    void taggedBandsMarkTheirPlace()
    {
        QFETCH(bool, keep);
        QFETCH(int, rowsOfB);
        SampleReport s;
        s.group->SetKeepTogether(keep);
        s.addGroup("A", 8);
        s.addGroup("B", rowsOfB);
        const int name = s.pipe.FieldIndex("NAME");
        s.report.Detail()->Tag = [&] { return s.pipe.Value(name); };
        TMemoryPipeline second({{"T", TPipelineFieldType::String}});
        second.AddRow({"t1"});
        second.AddRow({"t2"});
        auto *sub = s.report.Summary()->Add<TRSubReport>("sub");
        sub->SetBounds(0, 7, 80, 0);
        sub->Report()->SetDataPipeline(&second);
        sub->Report()->Detail()->SetHeight(4);
        sub->Report()->Detail()->AddDBText("t", "T", 0, 0, 20, 4, TRFont::Make(7));
        sub->Report()->Detail()->Tag = [&] { return second.Value(0); };
        s.report.Summary()->Tag = [] { return QVariant(QStringLiteral("summary")); };
        auto doc = s.report.Generate();

        QStringList expected;
        for (int i = 1; i <= 8; ++i) expected << QString("A%1").arg(i);
        for (int i = 1; i <= rowsOfB; ++i) expected << QString("B%1").arg(i);
        expected << "t1" << "t2";
        int marks = 0;
        for (int p = 0; p < doc->PageCount(); ++p) marks += int(doc->Page(p).tagged.size());
        QCOMPARE(marks, expected.size() + 1);     // every row once, and the summary band
        for (const QString &text : expected) {
            const Hit h = findText(*doc, text).at(0);
            QCOMPARE(doc->TagAt(h.page, QPointF(h.x + 0.5, h.y + 1)).toString(), text);
            // Anywhere across the row, not only on its text.
            QCOMPARE(doc->TagAt(h.page, QPointF(85, h.y + 1)).toString(), text);
        }
        // Group footers and the page header stand for nothing; the summary band around its rows does.
        const Hit sum = findText(*doc, "36,00").at(0);
        QVERIFY(!doc->TagAt(sum.page, QPointF(sum.x + 0.5, sum.y + 1)).isValid());
        QVERIFY(!doc->TagAt(0, QPointF(12, 12)).isValid());
        const Hit total = findText(*doc, QString("%1,00").arg(36 + rowsOfB * (rowsOfB + 1) / 2)).at(0);
        QCOMPARE(doc->TagAt(total.page, QPointF(total.x + 0.5, total.y + 1)).toString(), QStringLiteral("summary"));
        QVERIFY(!doc->TagAt(doc->PageCount(), QPointF(15, 30)).isValid());
    }

    void subReportInSummary()
    {
        SampleReport s;
        s.addGroup("A", 2);
        TMemoryPipeline second({{"T", TPipelineFieldType::String}, {"V", TPipelineFieldType::Float}});
        second.AddRow({"t1", 10.0});
        second.AddRow({"t2", 20.5});
        auto *sub = s.report.Summary()->Add<TRSubReport>("sub");
        sub->SetBounds(0, 7, 80, 0);
        TReport *child = sub->Report();
        child->SetDataPipeline(&second);
        child->Title()->SetHeight(5);
        child->Title()->AddLabel("t", "Resumo", 0, 0, 20, 4, TRFont::Make(8, true));
        child->Detail()->SetHeight(4);
        child->Detail()->AddDBText("tt", "T", 0, 0, 20, 4, TRFont::Make(7));
        child->Detail()->AddDBText("tv", "V", 40, 0, 20, 4, TRFont::Make(7), TRAlignment::Right, "#,0.00;-#,0.00");
        child->Summary()->SetHeight(5);
        auto *ct = child->Summary()->AddDBCalc("ct", "V", 40, 0, 20, 4, TRFont::Make(7, true), TRAlignment::Right,
                                               "#,0.00;-#,0.00");
        double seen = -1;
        child->Summary()->BeforePrint = [&] { seen = ct->Value(); };
        auto doc = s.report.Generate();
        const double summaryTop = 20 + 4 + 10 + 5;
        QCOMPARE(findText(*doc, "Resumo").at(0).y, summaryTop + 7);
        QCOMPARE(findText(*doc, "t1").at(0).y, summaryTop + 12);
        QCOMPARE(findText(*doc, "t2").at(0).y, summaryTop + 16);
        QCOMPARE(findText(*doc, "30,50").at(0).y, summaryTop + 20);
        QCOMPARE(seen, 30.5);
    }

    void subReportFlowsAcrossPages()
    {
        SampleReport s;
        s.addGroup("A", 9);
        TMemoryPipeline second({{"T", TPipelineFieldType::String}});
        for (int i = 0; i < 12; ++i) second.AddRow({QString("row%1").arg(i)});
        auto *sub = s.report.Summary()->Add<TRSubReport>("sub");
        sub->Report()->SetDataPipeline(&second);
        sub->Report()->Detail()->SetHeight(4);
        sub->Report()->Detail()->AddDBText("t", "T", 0, 0, 20, 4, TRFont::Make(7));
        auto doc = s.report.Generate();
        QCOMPARE(doc->PageCount(), 2);
        QCOMPARE(findText(*doc, "row1").at(0).page, 0);
        QCOMPARE(findText(*doc, "row2").at(0).page, 1);
        QCOMPARE(findText(*doc, "row2").at(0).y, 20.0);
        QCOMPARE(findText(*doc, "row11").at(0).page, 1);
        QCOMPARE(findText(*doc, "HDR").size(), 2);      // page header on the continuation page
    }

    // A generation in slices gives the pages of a run in one go; a page counted as laid out
    // never changes afterwards (a kept-together group rolled back takes only later pages),
    // and its "page n of m" waits for the end.
    void stepsMatchOneRun_data()
    {
        QTest::addColumn<bool>("keep");
        QTest::addColumn<bool>("orphans");
        QTest::addColumn<bool>("sub");
        QTest::addColumn<bool>("widows");
        QTest::newRow("plain") << false << false << false << false;
        QTest::newRow("keep together") << true << false << false << false;
        QTest::newRow("no orphans, summary sub-report") << false << true << true << false;
        QTest::newRow("footers kept with their rows") << false << false << false << true;
        QTest::newRow("everything") << true << true << true << true;
    }
    void stepsMatchOneRun()
    {
        QFETCH(bool, keep);
        QFETCH(bool, orphans);
        QFETCH(bool, sub);
        QFETCH(bool, widows);
        SampleReport s;
        s.group->SetKeepTogether(keep);
        s.group->SetPreventOrphans(orphans);
        s.group->SetPreventWidows(widows);
        // Groups of 1 to 17 rows: some fit the rest of a page, some move, one is taller than a page.
        for (int g = 0; g < 40; ++g) s.addGroup(QString("G%1").arg(g), 1 + g * 7 % 17);
        s.addGroup("TALL", 30);
        TMemoryPipeline second({{"T", TPipelineFieldType::String}});
        for (int i = 0; i < 25; ++i) second.AddRow({QString("sub%1").arg(i)});
        if (sub) {
            auto *child = s.report.Summary()->Add<TRSubReport>("sub");
            child->SetBounds(0, 7, 80, 0);
            child->Report()->SetDataPipeline(&second);
            child->Report()->Detail()->SetHeight(4);
            child->Report()->Detail()->AddDBText("t", "T", 0, 0, 20, 4, TRFont::Make(7));
        }
        auto lines = [](const TReportDocument &doc, int page) {
            QStringList out;
            for (const auto &r : doc.PageTextRuns(page)) out << QString("%1@%2,%3").arg(r.text).arg(r.x).arg(r.y);
            return out;
        };
        const auto whole = s.report.Generate();
        const int pages = whole->PageCount();
        QVERIFY(pages > 10);
        // Unless footers keep with their rows, some group sum (0.5 mm into its band) starts a page.
        int sumsOnTop = 0;
        for (int p = 0; p < pages; ++p)
            for (const auto &r : whole->PageTextRuns(p)) sumsOnTop += r.y == 20.5;
        QCOMPARE(sumsOnTop > 0, !widows);

        auto run = s.report.StartGeneration();
        auto doc = run->Document();
        QVERIFY(!doc->Complete());
        std::vector<QStringList> seen;
        while (!run->Step(0)) {
            QVERIFY(!doc->Complete());
            QVERIFY(doc->PageCount() >= int(seen.size()));
            if (doc->PageCount() == int(seen.size())) continue;
            // Pages laid out before do not change while the rest is laid out.
            for (int p = 0; p < int(seen.size()); p += 3) QCOMPARE(lines(*doc, p), seen[size_t(p)]);
            for (int p = int(seen.size()); p < doc->PageCount(); ++p) seen.push_back(lines(*doc, p));
        }
        QVERIFY(doc->Complete());
        QVERIFY(seen.size() > 5);
        QVERIFY(s.report.Document() == doc);
        QCOMPARE(doc->PageCount(), pages);
        // The same pages; those shown early differ only in the page count, unknown then.
        auto withoutCount = [](QStringList l, const QString &count) {
            const QRegularExpression pageOf(QString::fromUtf8("^Página (\\d+) de %1@[^,]*,").arg(count));
            for (QString &line : l) line.replace(pageOf, QStringLiteral("page \\1@"));
            return l;
        };
        for (int p = 0; p < pages; ++p) {
            QCOMPARE(lines(*doc, p), lines(*whole, p));
            if (p < int(seen.size()))
                QCOMPARE(withoutCount(seen[size_t(p)], QString::fromUtf8("…")).join('|'),
                         withoutCount(lines(*whole, p), QString::number(pages)).join('|'));
        }
    }

    // A generation dropped half-way leaves the report able to run again.
    void droppedGenerationRunsAgain()
    {
        SampleReport s;
        for (int g = 0; g < 30; ++g) s.addGroup(QString("G%1").arg(g), 9);
        const int pages = s.report.Generate()->PageCount();
        {
            auto run = s.report.StartGeneration();
            while (run->Document()->PageCount() < 3) QVERIFY(!run->Step(0));
        }
        QCOMPARE(s.report.Generate()->PageCount(), pages);
        QCOMPARE(s.total->DecimalValue().ToDouble(), 30 * 45.0);
    }

    // Figures handed over as text are summed as the numbers they spell, exponents included; one
    // that does not fit ends the run with an error rather than a wrong total.
    void sumOfFigureText_data()
    {
        QTest::addColumn<QStringList>("figures");
        QTest::addColumn<QString>("total");    // empty: the run fails
        QTest::newRow("plain and exponents") << QStringList{"1.5E+3", "2.5e-1", "0.125"} << "1.500,375";
        QTest::newRow("binary noise") << QStringList{"10", "5.55111512312578e-17"} << "10,000";
        QTest::newRow("out of range") << QStringList{"1", "1E+40"} << "";
        QTest::newRow("past the length budget") << QStringList{"1", "0." + QString(200, '0') + "1"} << "";
    }
    void sumOfFigureText()
    {
        QFETCH(QStringList, figures);
        QFETCH(QString, total);
        SampleReport s;
        s.report.Summary()->AddDBCalc("notes", "NOTE", 0, 1, 30, 4, TRFont::Make(8), TRAlignment::Right, "#,0.000");
        for (int i = 0; i < figures.size(); ++i) s.pipe.AddRow({"A", QString("A%1").arg(i), 1.0, figures.at(i)});
        if (total.isEmpty()) {
            QVERIFY_THROWS_EXCEPTION(Exception, s.report.Generate());
            return;
        }
        auto doc = s.report.Generate();
        QCOMPARE(findText(*doc, total).size(), 1);
    }

    // A calculation over a text field reads the texts only where it needs numbers: a count
    // never parses, and a long text of words is no number (left out of sums, minima and
    // maxima) rather than the end of the run.
    void calculationsOverText_data()
    {
        QTest::addColumn<int>("function");
        QTest::addColumn<QStringList>("notes");
        QTest::addColumn<QString>("result");
        const QString essay = QStringLiteral("Entrega conferida pelo motorista; ").repeated(10);
        const QString longFigure = "0." + QString(200, '0') + "1";
        QTest::newRow("count of long texts") << int(TRDBCalc::Count) << QStringList{essay, essay, "x"} << "3,000";
        QTest::newRow("count of a long figure") << int(TRDBCalc::Count) << QStringList{longFigure, "1"} << "2,000";
        QTest::newRow("sum beside long texts") << int(TRDBCalc::Sum) << QStringList{essay, "2.5", "1"} << "3,500";
        QTest::newRow("min beside words") << int(TRDBCalc::Min) << QStringList{"abc", "7", essay, "3"} << "3,000";
        QTest::newRow("max of negatives beside words") << int(TRDBCalc::Max) << QStringList{essay, "-7", "-3"} << "-3,000";
    }
    void calculationsOverText()
    {
        QFETCH(int, function);
        QFETCH(QStringList, notes);
        QFETCH(QString, result);
        SampleReport s;
        auto *calc = s.report.Summary()->AddDBCalc("notes", "NOTE", 0, 1, 30, 4, TRFont::Make(8), TRAlignment::Right, "#,0.000;-#,0.000");
        calc->SetCalcType(TRDBCalc::Function(function));
        for (int i = 0; i < notes.size(); ++i) s.pipe.AddRow({"A", QString("A%1").arg(i), 1.0, notes.at(i)});
        auto doc = s.report.Generate();
        QCOMPARE(findText(*doc, result).size(), 1);
    }

    void unknownBreakFieldRaises()
    {
        SampleReport s;
        s.group->SetBreakField("NOPE");
        s.addGroup("A", 1);
        QVERIFY_THROWS_EXCEPTION(Exception, s.report.Generate());
    }

    // A design written as rows builds the same objects the rows list, with group sums reset
    // by the group whose footer holds them.
    void layoutTableBuilds()
    {
        using namespace ReportLayout;
        TMemoryPipeline pipe{{{"G", TPipelineFieldType::String}, {"VAL", TPipelineFieldType::Float}}};
        TMemoryPipeline second{{{"T", TPipelineFieldType::String}}};
        for (int i = 1; i <= 3; ++i) pipe.AddRow({i < 3 ? "A" : "B", 0.005 * i});
        second.AddRow({"t1"});
        static const Row rows[] = {
            Band("", "hdr", TBandKind::PageHeader, 10),
            Label("hdr", "title", "Título", At(10, 1), Width(30), {9, Bold}, TRAlignment::Right),
            Shape("hdr", "box", "silver", At(50, 1), {Width(10), Height(5)}, NoOutline),
            HLine("hdr", "rule", At(0, 9), 80),
            Group("", "grp", "G", KeepTogether | PreventWidows),
            Band("grp", "grpFoot", TBandKind::GroupFooter, 5),
            Band("", "det", TBandKind::Detail, 4),
            DBText("det", "g", "G", At(0, 0), Width(10), {8}, TRAlignment::Left, nullptr, SuppressRepeated, "grp"),
            DBText("det", "val", "VAL", At(20, 0), Width(20), {8}, TRAlignment::Right, "#,0.00;-#,0.00"),
            VLine("det", "column", At(0, 0), 4, FullHeight),
            DBCalc("grpFoot", "sumG", "VAL", At(20, 0), Width(20), {8, Bold}, TRAlignment::Right, "#,0.00;-#,0.00"),
            Band("", "sum", TBandKind::Summary, 6),
            DBCalc("sum", "total", "VAL", At(20, 0), Width(20), {8, Bold}, TRAlignment::Right, "#,0.00;-#,0.00"),
            SubReport("sum", "sub", "child", At(0, 5), Width(80)),
            Band("child", "childDet", TBandKind::Detail, 4),
            DBText("childDet", "t", "T", At(0, 0), Width(10), {8}),
        };
        TReport report;
        report.SetDataPipeline(&pipe);
        report.PageSetup().SetPaper(100, 100);
        report.PageSetup().SetMargins(10);
        const TBuiltReport b = Build(report, rows);
        b.Report("child")->SetDataPipeline(&second);
        QCOMPARE(b.Band("grpFoot"), b.Group("grp")->Footer());
        QVERIFY(b.Group("grp")->KeepTogether());
        QVERIFY(b.Group("grp")->PreventWidows());
        QCOMPARE(b.Get<TRDBText>("g")->ReprintGroup(), b.Group("grp"));
        QCOMPARE(b.Get<TRDBCalc>("sumG")->ResetGroup(), b.Group("grp"));
        QCOMPARE(b.Get<TRDBCalc>("total")->ResetGroup(), nullptr);
        QCOMPARE(b.Get<TRLabel>("title")->Bounds(), QRectF(10, 1, 30, 0));
        QVERIFY(b.Get<TRDBText>("g")->SuppressRepeatedValues());
        QVERIFY(!b.Get<TRShape>("box")->Outline());
        QCOMPARE(b.Get<TRShape>("box")->Bounds(), QRectF(50, 1, 10, 5));
        QCOMPARE(b.Get<TRLine>("rule")->LineOrientation(), TRLine::Horizontal);
        QCOMPARE(b.Get<TRLine>("rule")->Bounds(), QRectF(0, 9, 80, 0));
        QCOMPARE(b.Get<TRLine>("column")->LineOrientation(), TRLine::Vertical);
        QCOMPARE(b.Get<TRLine>("column")->Bounds(), QRectF(0, 0, 0, 4));
        QVERIFY(b.Get<TRLine>("column")->StretchWithParent());

        auto doc = report.Generate();
        QCOMPARE(findText(*doc, "A").size(), 1);            // repeated value suppressed
        QCOMPARE(findText(*doc, "0,01").size(), 2);         // 0.005 half away, 0.010
        QCOMPARE(findText(*doc, "0,02").size(), 3);         // row 0.015, sum of A (0.015), sum of B
        QCOMPARE(findText(*doc, "0,03").size(), 1);         // the total
        QCOMPARE(findText(*doc, "t1").size(), 1);
        QCOMPARE(b.Get<TRDBCalc>("total")->DecimalValue().ToText(3), QStringLiteral("0.030"));
    }

    void layoutTableErrorsNameTheRow_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown band") << 0 << "row 'x': unknown band 'nowhere'";
        QTest::newRow("name used twice") << 1 << "row 'a': name used twice";
        QTest::newRow("unknown group") << 2 << "row 'f': unknown group 'g'";
        QTest::newRow("unknown group to print again on") << 3 << "row 't': unknown group 'g'";
    }
    void layoutTableErrorsNameTheRow()
    {
        using namespace ReportLayout;
        QFETCH(int, which);
        QFETCH(QString, message);
        static const Row unknownBand[] = {{"nowhere", Kind::Label, "x", "X"}};
        static const Row twice[] = {
            {"", Kind::Band, "d", nullptr, 0, 0, 0, 4},
            {"d", Kind::Label, "a", "A"},
            {"d", Kind::Label, "a", "B"},
        };
        static const Row noGroup[] = {{"g", Kind::Band, "f", nullptr, 0, 0, 0, 4, {}, TRAlignment::Left, nullptr, None, TBandKind::GroupFooter}};
        static const Row noReprintGroup[] = {
            {"", Kind::Band, "d", nullptr, 0, 0, 0, 4},
            {"d", Kind::DBText, "t", "F", 0, 0, 10, 0, {8}, TRAlignment::Left, nullptr, SuppressRepeated, TBandKind::Detail, "g"},
        };
        TReport report;
        try {
            if (which == 0) Build(report, unknownBand);
            else if (which == 1) Build(report, twice);
            else if (which == 2) Build(report, noGroup);
            else Build(report, noReprintGroup);
            QFAIL("no exception");
        } catch (const Exception &e) {
            QVERIFY2(e.Message().contains(message), qPrintable(e.Message()));
        }
    }

    // The design holds no run state: a second run lays out the same pages, and values read
    // between runs are the last run's.
    void designRunsTwice()
    {
        SampleReport s;
        s.addGroup("A", 2);
        s.addGroup("B", 3);
        auto first = s.report.Generate();
        const double total = s.total->Value();
        auto second = s.report.Generate();
        QCOMPARE(second->PageCount(), first->PageCount());
        for (int p = 0; p < first->PageCount(); ++p) {
            const auto a = first->PageTextRuns(p), b = second->PageTextRuns(p);
            QCOMPARE(a.size(), b.size());
            for (size_t i = 0; i < a.size(); ++i) {
                QCOMPARE(a.at(i).text, b.at(i).text);
                QCOMPARE(a.at(i).y, b.at(i).y);
            }
        }
        QCOMPARE(s.total->Value(), total);
        QCOMPARE(findText(*second, "A1").size(), 1);
    }

    // A handler that loads the same picture on every page leaves one copy in the document.
    void imageKeptOncePerContent()
    {
        SampleReport s;
        for (int i = 0; i < 60; ++i) s.addGroup(QString::number(i), 2);
        auto *logo = s.report.Header()->Add<TRImage>("logo");
        logo->SetBounds(60, 0, 20, 9);
        QImage picture(40, 20, QImage::Format_RGB32);
        picture.fill(Qt::darkBlue);
        s.report.Header()->BeforePrint = [&] {
            QImage fresh(picture.constBits(), picture.width(), picture.height(), picture.format());
            logo->SetPicture(fresh.copy());
        };
        auto doc = s.report.Generate();
        QVERIFY(doc->PageCount() > 5);
        QCOMPARE(doc->ImageCount(), 1);
    }

    // Where each team and agent starts, and the summary, as the outline and the group panel
    // read it: the page and height where the group's name prints, also when keep-together or
    // a team that would start alone moved the group to the next page; laid out in slices, the
    // same record.
    void groupStartsWhereTheyPrint_data()
    {
        QTest::addColumn<QStringList>("blocks");     // team id|team|agent|rows
        QTest::addColumn<QStringList>("expected");   // level title page:y
        QTest::newRow("on one page") << QStringList{"1|T1|Ana|2", "1|T1|Bia|1", "2|T2|Caio|1"}
                                     << QStringList{"0 T1 0:20", "1 Ana 0:20", "1 Bia 0:35", "0 T2 0:50", "1 Caio 0:50",
                                                    "0 Resumo 0:65"};
        QTest::newRow("kept together: moved") << QStringList{"1|T1|Ana|8", "1|T1|Bia|4", "2|T2|Caio|7"}
                                              << QStringList{"0 T1 0:20", "1 Ana 0:20", "1 Bia 1:20", "0 T2 2:20",
                                                             "1 Caio 2:20", "0 Resumo 2:65"};
        QTest::newRow("a team and its first agent moved together")
            << QStringList{"1|T1|Ana|9", "2|T2|Zoë Antônio|4"}
            << QStringList{"0 T1 0:20", "1 Ana 0:20", QString::fromUtf8("0 T2 1:20"), QString::fromUtf8("1 Zoë Antônio 1:20"),
                           "0 Resumo 1:50"};
    }
    void groupStartsWhereTheyPrint()
    {
        QFETCH(QStringList, blocks);
        QFETCH(QStringList, expected);
        TeamReport r;
        r.team->SetOutlineField("TEAM");
        r.team->SetPreventOrphans(true);
        r.agent->SetOutlineField("AGENT");
        r.agent->SetKeepTogether(true);
        r.report.Summary()->SetHeight(6);
        r.report.Summary()->SetOutlineTitle("Resumo");
        r.report.Summary()->AddLabel("resumo", "Resumo", 0, 0, 30, 4, TRFont::Make(8, true));
        r.add(blocks);
        auto doc = r.report.Generate();
        QStringList starts;
        for (const TGroupStart &g : doc->GroupStarts()) {
            starts << QString("%1 %2 %3:%4").arg(g.level).arg(g.title).arg(g.page).arg(g.y);
            // The name prints right there.
            bool printed = false;
            for (const Hit &h : findText(*doc, g.title)) printed = printed || (h.page == g.page && std::abs(h.y - g.y) < 1e-3);
            QVERIFY2(printed, qPrintable(starts.last()));
        }
        QCOMPARE(starts, expected);

        auto run = r.report.StartGeneration();
        while (!run->Step(0)) {
            const auto &partial = run->Document()->GroupStarts();
            // Those on finished pages are final.
            for (size_t i = 0; i < partial.size() && partial[i].page < run->Document()->PageCount(); ++i)
                QCOMPARE(QString("%1 %2 %3:%4").arg(partial[i].level).arg(partial[i].title).arg(partial[i].page).arg(partial[i].y),
                         expected.at(int(i)));
        }
        QCOMPARE(run->Document()->GroupStarts().size(), doc->GroupStarts().size());
    }

    void missingFieldPrintsEmpty()
    {
        SampleReport s;
        s.report.Footer()->AddDBText("user", "USUARIO", 0, 0.5, 30, 4, TRFont::Make(8));
        s.addGroup("A", 1);
        auto doc = s.report.Generate();
        QCOMPARE(doc->PageCount(), 1);
    }
};

QTEST_MAIN(TestReportLayout)
#include "tst_report_layout.moc"
