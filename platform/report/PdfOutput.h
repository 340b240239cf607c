#pragma once
// Laid-out pages to PDF through cairo's PDF surface. Each text item becomes one string of
// glyphs placed by the layout's own advances (the same places the screen and the printer
// draw them), fonts are embedded as subsets and each picture is stored once.
#include <QString>

class QIODevice;
class TReportDocument;

class TPdfOutput {
public:
    // Writes every page of `doc` to `out`; raises Exception when the PDF cannot be written.
    static void Write(const TReportDocument &doc, QIODevice &out, const QString &title, const QString &creator);
};
