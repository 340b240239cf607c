#pragma once
// A one-line label that never cuts its text at the edge: a text wider than the label is drawn
// with an ellipsis and shown whole in the tooltip. text() stays the whole text.
//
// Usable as a promoted widget in .ui files (class TElidedLabel, header "dialogs/ElidedLabel.h",
// extends QLabel).
#include <QLabel>

class TElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit TElidedLabel(QWidget *parent = nullptr);

    // Whether the text is drawn shortened (and the tooltip holds it whole).
    bool IsElided() const;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};
