/*
 * Presents a database query to the report as rows and fields, through a pointer to a query that it
 * neither opens, closes nor deletes. The row calls first ask active(), so with no query or a
 * closed one there are no fields and no rows, and the pipeline stands at Eof. The value readers
 * test Eof as well and give null results there.
 */
#include "QueryPipeline.h"

#include "platform/db/Database.h"

// A closed query reads as an empty pipeline.
bool TQueryPipeline::active() const { return m_query && m_query->Active(); }

int TQueryPipeline::FieldCount() const { return active() ? m_query->FieldCount() : 0; }
QString TQueryPipeline::FieldName(int field) const { return m_query->Fields(field).FieldName(); }

// There is no active() test here: an index below FieldCount() already implies an open query.
TPipelineFieldType TQueryPipeline::FieldType(int field) const
{
    switch (m_query->Fields(field).DataType()) {
    case TFieldType::String: return TPipelineFieldType::String;
    case TFieldType::Integer: return TPipelineFieldType::Integer;
    case TFieldType::Float: return TPipelineFieldType::Float;
    case TFieldType::Date: return TPipelineFieldType::Date;
    case TFieldType::DateTime: return TPipelineFieldType::DateTime;
    case TFieldType::Blob: return TPipelineFieldType::Blob;
    default: return TPipelineFieldType::Unknown;
    }
}

void TQueryPipeline::First() { if (active()) m_query->First(); }
void TQueryPipeline::Next() { if (active()) m_query->Next(); }
bool TQueryPipeline::Eof() const { return !active() || m_query->Eof(); }
int TQueryPipeline::RecNo() const { return active() ? m_query->RecNo() : 0; }
bool TQueryPipeline::MoveTo(int rec)
{
    if (!active()) return false;
    if (m_query->MoveTo(rec)) return true;
    // Past the last row the query stays where it was: step off its end, so it reads Eof.
    if (rec > 0) {
        // With 5 rows, MoveTo(9) goes to row 5, steps off it and returns false; a rec of 0 or less
        // causes no extra move.
        m_query->Last();
        m_query->Next();
    }
    return false;
}
bool TQueryPipeline::IsNull(int field) const { return Eof() || m_query->Fields(field).IsNull(); }
QVariant TQueryPipeline::Value(int field) const { return Eof() ? QVariant() : m_query->Fields(field).Value(); }
QString TQueryPipeline::DisplayText(int field) const { return Eof() ? QString() : m_query->Fields(field).DisplayText(); }
