#pragma once
// A band: a strip of the page printed once per its occasion (page, row, group, report), holding
// the elements placed on it.
#include "ReportElement.h"
#include "ReportTextStyle.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

class TReport;
class TReportGroup;
class TRDBCalc;
class TRDBText;
class TRLabel;
class TRLine;

using TNotifyHandler = std::function<void()>;

enum class TBandKind { PageHeader, Title, Detail, GroupHeader, GroupFooter, Summary, PageFooter };

class TReportBand {
public:
    TReportBand(TReport *report, TBandKind kind, const QString &name);
    ~TReportBand();
    TReportBand(const TReportBand &) = delete;
    TReportBand &operator=(const TReportBand &) = delete;

    TReport *Report() const { return m_report; }
    TBandKind Kind() const { return m_kind; }
    const QString &Name() const { return m_name; }
    void SetName(const QString &n) { m_name = n; }

    double Height() const { return m_height; }     // mm; grows with stretching memos
    void SetHeight(double mm) { m_height = mm; }
    bool Visible() const { return m_visible; }
    void SetVisible(bool v) { m_visible = v; }
    // Where the band prints is an outermost entry of the document's outline, with this text
    // (empty: none).
    const QString &OutlineTitle() const { return m_outlineTitle; }
    void SetOutlineTitle(const QString &t) { m_outlineTitle = t; }

    // Runs before the band is laid out, on every printing of it; may hide the band or
    // change element texts.
    TNotifyHandler BeforePrint;
    // Runs after the band has been laid out.
    TNotifyHandler AfterPrint;
    // What a printing of the band stands for (say, the keys of its row), asked once it is placed;
    // a valid answer marks where that printing lies on its page (TReportDocument::TagAt).
    std::function<QVariant()> Tag;

    template <typename T>
    T *Add(const QString &name)
    {
        auto e = std::make_unique<T>(name);
        T *raw = e.get();
        adopt(std::move(e));
        return raw;
    }
    TRLabel *AddLabel(const QString &name, const QString &caption, double left, double top,
                      double width, double height, const TRFont &font,
                      TRAlignment align = TRAlignment::Left);
    TRDBText *AddDBText(const QString &name, const QString &field, double left, double top,
                        double width, double height, const TRFont &font,
                        TRAlignment align = TRAlignment::Left, const QString &format = {});
    TRDBCalc *AddDBCalc(const QString &name, const QString &field, double left, double top,
                        double width, double height, const TRFont &font,
                        TRAlignment align = TRAlignment::Right, const QString &format = {},
                        TReportGroup *resetGroup = nullptr);
    TRLine *AddHLine(double left, double top, double length, double weight = 0.75);
    TRLine *AddVLine(double left, double top, double length, double weight = 0.75);

    const std::vector<std::unique_ptr<TReportElement>> &Elements() const { return m_elements; }
    TReportElement *FindElement(const QString &name) const;

private:
    void adopt(std::unique_ptr<TReportElement> e);
    TReport *m_report;
    TBandKind m_kind;
    QString m_name;
    QString m_outlineTitle;
    double m_height = 0;
    bool m_visible = true;
    std::vector<std::unique_ptr<TReportElement>> m_elements;
};
