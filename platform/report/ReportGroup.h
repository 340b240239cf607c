#pragma once
// A group of detail rows that share a break field's value, with its header and footer bands.
#include "ReportBand.h"

#include <QString>

#include <memory>

class TReport;

class TReportGroup {
public:
    TReportGroup(TReport *report, const QString &breakField, const QString &name);
    const QString &Name() const { return m_name; }
    const QString &BreakField() const { return m_field; }
    void SetBreakField(const QString &f) { m_field = f; }
    TReportBand *Header() const { return m_header.get(); }
    TReportBand *Footer() const { return m_footer.get(); }
    // Moves the whole group (header, rows, footer) to the next page when it does not fit in
    // the rest of the page but would fit on a fresh one.
    bool KeepTogether() const { return m_keepTogether; }
    void SetKeepTogether(bool on) { m_keepTogether = on; }
    // Never starts a group at the foot of a page without at least its first row.
    bool PreventOrphans() const { return m_preventOrphans; }
    void SetPreventOrphans(bool on) { m_preventOrphans = on; }
    // Never prints the footer alone at the top of a page: the group's last row (or the
    // kept-together group that row belongs to) moves to the next page with it.
    bool PreventWidows() const { return m_preventWidows; }
    void SetPreventWidows(bool on) { m_preventWidows = on; }
    // The field whose text names each group in the document's outline (empty: the group is
    // not in the outline).
    const QString &OutlineField() const { return m_outlineField; }
    void SetOutlineField(const QString &f) { m_outlineField = f; }
    // Starts every group on a new page.
    bool NewPage() const { return m_newPage; }
    void SetNewPage(bool on) { m_newPage = on; }

private:
    QString m_name;
    QString m_field;
    QString m_outlineField;
    std::unique_ptr<TReportBand> m_header;
    std::unique_ptr<TReportBand> m_footer;
    bool m_keepTogether = false;
    bool m_preventOrphans = false;
    bool m_preventWidows = false;
    bool m_newPage = false;
};
