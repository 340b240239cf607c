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

// Chosen rows of another pipeline, in a chosen order: the report walks them as its own rows,
// and the other pipeline stands on the row this one stands on, so whatever reads it reads the
// same row. Rows are the other pipeline's row numbers.
class TRowViewPipeline : public TReportPipeline {
public:
    explicit TRowViewPipeline(TReportPipeline *base = nullptr) : m_base(base) {}
    TReportPipeline *Base() const { return m_base; }
    void SetBase(TReportPipeline *base, std::vector<int> rows);
    // Chosen fields too: each (name here, name there) of `fields` is a field of the view, read
    // from the other pipeline's field of that name. Raises Exception naming a field it lacks.
    void SetBase(TReportPipeline *base, std::vector<int> rows, const std::vector<std::pair<QString, QString>> &fields);
    const std::vector<int> &Rows() const { return m_rows; }
    // Every row of a pipeline, in its own order.
    static std::vector<int> AllRows(TReportPipeline &pipeline);

    int FieldCount() const override;
    QString FieldName(int field) const override;
    QString DisplayLabel(int field) const override;
    TPipelineFieldType FieldType(int field) const override;
    int FieldIndex(const QString &name) const override;
    void First() override { MoveTo(0); }
    void Next() override { MoveTo(m_rec + 1); }
    bool Eof() const override { return m_rec >= int(m_rows.size()); }
    int RecNo() const override { return m_rec; }
    bool MoveTo(int rec) override;
    bool IsNull(int field) const override { return m_base->IsNull(baseField(field)); }
    QVariant Value(int field) const override { return m_base->Value(baseField(field)); }
    QString DisplayText(int field) const override { return m_base->DisplayText(baseField(field)); }

private:
    int baseField(int field) const { return m_fields.empty() ? field : m_fields.at(size_t(field)).second; }

    TReportPipeline *m_base;
    std::vector<int> m_rows;
    std::vector<std::pair<QString, int>> m_fields;  // empty: the other pipeline's own
    int m_rec = 0;
};
