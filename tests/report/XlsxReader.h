#pragma once
// Reads back what a written workbook holds, straight from its zip parts.
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

inline QString xlsxPart(const QString &file, const QString &part)
{
    QProcess p;
    p.start("unzip", {"-p", file, part});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

inline QStringList xlsxSheetNames(const QString &file)
{
    QStringList names;
    static const QRegularExpression re("<sheet name=\"([^\"]*)\"");
    auto it = re.globalMatch(xlsxPart(file, "xl/workbook.xml"));
    while (it.hasNext()) names << it.next().captured(1);
    return names;
}

inline QStringList xlsxSharedStrings(const QString &file)
{
    QStringList out;
    static const QRegularExpression re("<t[^>]*>([^<]*)</t>");
    auto it = re.globalMatch(xlsxPart(file, "xl/sharedStrings.xml"));
    while (it.hasNext()) out << it.next().captured(1);
    return out;
}

// One cell of sheet n (1-based): kind "s" text (shared or inline), "n" number, "d" number
// with a date style.
struct XlsxCell {
    QString kind;
    QString value;    // text for "s" (as the XML has it), the raw number otherwise
    QString format;   // a styled number's format code ("#,##0.00"), else empty
};

inline XlsxCell xlsxCell(const QString &file, int sheet, const QString &ref)
{
    const QString xml = xlsxPart(file, QString("xl/worksheets/sheet%1.xml").arg(sheet));
    const QRegularExpression re(QString("<c r=\"%1\"([^>]*)>(?:<f>[^<]*</f>)?(?:<v>([^<]*)</v>|<is><t[^>]*>([^<]*)</t></is>)").arg(ref));
    const auto m = re.match(xml);
    if (!m.hasMatch()) return {};
    const QString attrs = m.captured(1);
    if (attrs.contains("t=\"inlineStr\"")) return {"s", m.captured(3), {}};
    if (attrs.contains("t=\"s\"")) return {"s", xlsxSharedStrings(file).value(m.captured(2).toInt()), {}};
    static const QRegularExpression style("s=\"(\\d+)\"");
    const auto sm = style.match(attrs);
    if (sm.hasMatch()) {
        // Styles with a custom number format that reads as a date.
        const QString styles = xlsxPart(file, "xl/styles.xml");
        static const QRegularExpression xf("<xf [^>]*numFmtId=\"(\\d+)\"");
        const QString cellXfs = styles.mid(styles.indexOf("<cellXfs"));
        auto it = xf.globalMatch(cellXfs);
        int i = 0;
        while (it.hasNext()) {
            const auto x = it.next();
            if (i++ == sm.captured(1).toInt()) {
                const QRegularExpression fmt(QString("numFmtId=\"%1\" formatCode=\"([^\"]*)\"").arg(x.captured(1)));
                const QString code = fmt.match(styles).captured(1);
                if (code.contains("yy")) return {"d", m.captured(2), code};
                return {"n", m.captured(2), code};
            }
        }
    }
    return {"n", m.captured(2), {}};
}
