/*
 * Gives a report a movable cursor over rows, either held in memory or picked from another
 * pipeline. The row view stores only row numbers and optional field mappings, and passes reads on
 * to its base, so both cursors must move together. After SetBase, call First or MoveTo before
 * reading values, because SetBase leaves the base cursor where it was.
 */
#include "Pipeline.h"

#include <algorithm>
#include <limits>

#include "platform/core/Exceptions.h"
#include "platform/core/FormatSettings.h"

#include <QDate>
#include <QDateTime>

int TReportPipeline::FieldIndex(const QString &name) const
{
    for (int i = 0, n = FieldCount(); i < n; ++i)
        if (FieldName(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString TReportPipeline::DisplayText(int field) const { return FormatSettings::VariantToStr(Value(field)); }

bool TMemoryPipeline::MoveTo(int rec)
{
    // With 3 rows, MoveTo(7) stops at 3, the one position past the end that Eof recognises.
    m_rec = qBound(0, rec, RowCount());
    return m_rec < RowCount();
}

QVariant TMemoryPipeline::Value(int field) const
{
    if (m_rec >= RowCount()) return {};
    const QVariantList &row = m_rows.at(size_t(m_rec));
    // A row may hold fewer values than there are fields; the missing ones read as null.
    return field >= 0 && field < row.size() ? row.at(field) : QVariant();
}

void TRowViewPipeline::SetBase(TReportPipeline *base, std::vector<int> rows)
{
    m_base = base;
    m_rows = std::move(rows);
    m_fields.clear();
    m_rec = 0;
}

void TRowViewPipeline::SetBase(TReportPipeline *base, std::vector<int> rows, const std::vector<std::pair<QString, QString>> &fields)
{
    std::vector<std::pair<QString, int>> mapped;
    for (const auto &[here, there] : fields) {
        const int f = base->FieldIndex(there);
        if (f < 0) throw Exception(QStringLiteral("Field '%1' not found").arg(there));
        mapped.emplace_back(here, f);
    }
    // Names are resolved before this call, so a missing field throws with the view unchanged. The
    // mapping is stored afterwards because this overload clears m_fields.
    SetBase(base, std::move(rows));
    m_fields = std::move(mapped);
}

int TRowViewPipeline::FieldCount() const
{
    if (!m_fields.empty()) return int(m_fields.size());
    return m_base ? m_base->FieldCount() : 0;
}

QString TRowViewPipeline::FieldName(int field) const
{
    return m_fields.empty() ? m_base->FieldName(field) : m_fields.at(size_t(field)).first;
}

QString TRowViewPipeline::DisplayLabel(int field) const
{
    return m_fields.empty() ? m_base->DisplayLabel(field) : m_fields.at(size_t(field)).first;
}

TPipelineFieldType TRowViewPipeline::FieldType(int field) const { return m_base->FieldType(baseField(field)); }

int TRowViewPipeline::FieldIndex(const QString &name) const
{
    // A mapped view finds only its own names, and the index returned is the view's, which
    // baseField translates.
    if (!m_fields.empty()) return TReportPipeline::FieldIndex(name);
    return m_base ? m_base->FieldIndex(name) : -1;
}

std::vector<int> TRowViewPipeline::AllRows(TReportPipeline &pipeline)
{
    std::vector<int> rows;
    // Moves the pipeline's cursor and leaves it on the first row, not where it stood before.
    for (int rec = 0; pipeline.MoveTo(rec); ++rec) rows.push_back(rec);
    pipeline.MoveTo(0);
    return rows;
}

bool TRowViewPipeline::MoveTo(int rec)
{
    m_rec = std::max(0, std::min(rec, int(m_rows.size())));
    if (Eof()) {
        // The other pipeline goes past its end too, so that nothing reads a row of the view's.
        if (m_base) m_base->MoveTo(std::numeric_limits<int>::max());
        return false;
    }
    // With rows {4, 2}, MoveTo(0) puts the base on row 4 while RecNo stays 0.
    return m_base->MoveTo(m_rows[size_t(m_rec)]);
}
