#pragma once
// Laid-out pages to PDF. Each text item becomes one string of glyphs placed by the layout's
// own advances (the same places the screen and the printer draw them), fonts are embedded as
// subsets with a map back to the characters, and each picture is stored once. The writer
// needs no library beyond those Qt loads itself (its fonts, fontconfig and zlib).
#include <QString>

class QIODevice;
class TReportDocument;

class TPdfOutput {
public:
    // Writes every page of `doc` to `out`; raises Exception when the PDF cannot be written.
    static void Write(const TReportDocument &doc, QIODevice &out, const QString &title, const QString &creator);
};
