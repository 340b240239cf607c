#pragma once
// The preview's group panel: the report's groups as a tree (team, then agent; the summary),
// read from the layout's record of where each group starts, never from band values. A click
// shows the page and the height where the group starts. The tree grows as pages are laid out.
#include "platform/report/ReportDocument.h"

#include <QFrame>

#include <functional>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;
class TPageViewer;

class TGroupPanel : public QFrame {
    Q_OBJECT
public:
    TGroupPanel(TPageViewer *viewer, QWidget *parent = nullptr);

    QTreeWidget *TV_Grupos;

    // Takes in the group starts on pages laid out since the last call (nothing while hidden:
    // showing the panel catches up).
    void Refresh();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void go(QTreeWidgetItem *item);

    TPageViewer *m_viewer;
    const TReportDocument *m_doc = nullptr;
    size_t m_taken = 0;                      // group starts already in the tree
    std::vector<QTreeWidgetItem *> m_open;   // the last item of each level
};
