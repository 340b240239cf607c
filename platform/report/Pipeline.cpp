#include "Pipeline.h"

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
    m_rec = qBound(0, rec, RowCount());
    return m_rec < RowCount();
}

QVariant TMemoryPipeline::Value(int field) const
{
    if (m_rec >= RowCount()) return {};
    const QVariantList &row = m_rows.at(size_t(m_rec));
    return field >= 0 && field < row.size() ? row.at(field) : QVariant();
}
