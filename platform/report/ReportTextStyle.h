#pragma once
// How a report text looks: its face and where it sits in its box.
#include <QColor>
#include <QString>

enum class TRAlignment { Left, Right, Center };

struct TRFont {
    QString family = QStringLiteral("Arial");
    double size = 10;          // points
    bool bold = false;
    bool italic = false;
    bool underline = false;
    QColor color = Qt::black;

    static TRFont Make(double pt, bool bold = false, bool italic = false)
    {
        TRFont f;
        f.size = pt;
        f.bold = bold;
        f.italic = italic;
        return f;
    }
    bool operator==(const TRFont &o) const
    {
        return family == o.family && size == o.size && bold == o.bold && italic == o.italic
            && underline == o.underline && color == o.color;
    }
};
