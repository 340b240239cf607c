#pragma once
// Data pipelines: what a report walks. A pipeline is a cursor over rows with named fields;
// the layout pass may step back to an earlier row (group footers read the group's last row,
// keep-together replays a group), so it needs RecNo/MoveTo as well as First/Next.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

enum class TPipelineFieldType { Unknown, String, Integer, Float, Date, DateTime, Blob };

class TReportPipeline {
public:
    virtual ~TReportPipeline() = default;

    virtual int FieldCount() const = 0;
    virtual QString FieldName(int field) const = 0;
    virtual QString DisplayLabel(int field) const { return FieldName(field); }
    // The format a number is printed with ("#,0.00;-#,0.00"); empty where none is given.
    virtual QString DisplayFormat(int) const { return {}; }
    virtual TPipelineFieldType FieldType(int field) const = 0;
    // Case-insensitive; -1 when the pipeline has no such field.
    virtual int FieldIndex(const QString &name) const;

    virtual void First() = 0;
    virtual void Next() = 0;
    virtual bool Eof() const = 0;
    virtual int RecNo() const = 0;
    // Positions on row `rec` (0-based); false, and Eof, when there is no such row.
    virtual bool MoveTo(int rec) = 0;

    virtual bool IsNull(int field) const { return Value(field).isNull(); }
    virtual QVariant Value(int field) const = 0;
    // The field's text as the user sees it (dates in the short date format, numbers with the
    // locale's decimal separator, null as empty text).
    virtual QString DisplayText(int field) const;
};

// Rows held in memory: for tests, benchmarks and small lists built in code.
class TMemoryPipeline : public TReportPipeline {
public:
    struct Field {
        QString name;
        TPipelineFieldType type = TPipelineFieldType::String;
    };

    TMemoryPipeline() = default;
    explicit TMemoryPipeline(std::vector<Field> fields) : m_fields(std::move(fields)) {}

    void SetFields(std::vector<Field> fields) { m_fields = std::move(fields); }
    void AddRow(QVariantList values) { m_rows.push_back(std::move(values)); }
    void ClearRows() { m_rows.clear(); m_rec = 0; }
    int RowCount() const { return int(m_rows.size()); }

    int FieldCount() const override { return int(m_fields.size()); }
    QString FieldName(int field) const override { return m_fields.at(size_t(field)).name; }
    TPipelineFieldType FieldType(int field) const override { return m_fields.at(size_t(field)).type; }

    void First() override { m_rec = 0; }
    void Next() override { if (m_rec < RowCount()) ++m_rec; }
    bool Eof() const override { return m_rec >= RowCount(); }
    int RecNo() const override { return m_rec; }
    bool MoveTo(int rec) override;
    QVariant Value(int field) const override;

private:
    std::vector<Field> m_fields;
    std::vector<QVariantList> m_rows;
    int m_rec = 0;
};
