#pragma once
// A pipeline over an open query of the database layer (the report's data pipeline over a
// data source). The query's fetched rows are kept, so the layout can step back.
#include "Pipeline.h"

class TQuery;

class TQueryPipeline : public TReportPipeline {
public:
    explicit TQueryPipeline(TQuery *query = nullptr) : m_query(query) {}
    TQuery *Query() const { return m_query; }
    void SetQuery(TQuery *q) { m_query = q; }

    int FieldCount() const override;
    QString FieldName(int field) const override;
    TPipelineFieldType FieldType(int field) const override;
    void First() override;
    void Next() override;
    bool Eof() const override;
    int RecNo() const override;
    bool MoveTo(int rec) override;
    bool IsNull(int field) const override;
    QVariant Value(int field) const override;
    QString DisplayText(int field) const override;

private:
    bool active() const;
    TQuery *m_query;
};
