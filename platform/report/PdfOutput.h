#pragma once
// Laid-out pages to PDF. Each text item becomes one string of glyphs placed by the layout's
// own advances (the same places the screen and the printer draw them), fonts are embedded as
// subsets with a map back to the characters, and each picture is stored once. The writer
// needs no library beyond those Qt loads itself (its fonts, fontconfig and zlib).
//
// The file carries the document's outline (where each group starts, TReportDocument::
// GroupStarts) and its information (title, author, subject, creation date).
#include <QDateTime>
#include <QString>

class QIODevice;
class TReportDocument;

struct TPdfInfo {
    QString title;          // empty: the document's own (DocumentInfo), else its name
    QString creator;
    QDateTime created;      // null: now
    int firstPage = 0;      // 0-based, inclusive; lastPage < 0: to the end
    int lastPage = -1;
};

class TPdfOutput {
public:
    // Writes the pages of `doc` to `out`; raises Exception when the PDF cannot be written.
    static void Write(const TReportDocument &doc, QIODevice &out, const TPdfInfo &info);
    static void Write(const TReportDocument &doc, QIODevice &out, const QString &title, const QString &creator);
};
