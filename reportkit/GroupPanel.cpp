/*
 * Builds the group tree step by step from the document's group starts and turns a click into a
 * scroll position. Each Refresh() resumes at m_taken and uses m_open, the latest item per level,
 * to find parents; both belong to m_doc and are reset together when the viewer shows another
 * document. Items carry their own page and height, so go() needs no lookup.
 */
#include "reportkit/GroupPanel.h"

#include "platform/core/Application.h"
#include "reportkit/PageViewer.h"

#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
enum Role { PageRole = Qt::UserRole, HeightRole };
}

TGroupPanel::TGroupPanel(TPageViewer *viewer, QWidget *parent) : QFrame(parent), m_viewer(viewer)
{
    setObjectName(QStringLiteral("GroupPanel"));
    setFrameShape(QFrame::NoFrame);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(2, 2, 0, 2);
    column->setSpacing(2);
    auto *caption = new QLabel(QStringLiteral("Grupos"), this);
    caption->setObjectName(QStringLiteral("L_Grupos"));
    caption->setStyleSheet(QStringLiteral("color: navy; font-weight: bold;"));
    caption->setAlignment(Qt::AlignCenter);
    TV_Grupos = new QTreeWidget(this);
    TV_Grupos->setObjectName(QStringLiteral("TV_Grupos"));
    TV_Grupos->setHeaderHidden(true);
    TV_Grupos->setColumnCount(1);
    TV_Grupos->setUniformRowHeights(true);
    TV_Grupos->setToolTip(QStringLiteral("Clique num grupo para ir ao seu início"));
    column->addWidget(caption);
    column->addWidget(TV_Grupos, 1);
    // Clicks and keyboard activation share one handler.
    for (auto signal : {&QTreeWidget::itemClicked, &QTreeWidget::itemActivated})
        connect(TV_Grupos, signal, this, [this](QTreeWidgetItem *item) { Application()->Guard(TV_Grupos, [&] { go(item); }); });
    ConnectGuarded(m_viewer, &TPageViewer::PagesAdded, this, [this] { Refresh(); });
    hide();
}

void TGroupPanel::showEvent(QShowEvent *event)
{
    // The widget already counts as visible here, so Refresh() passes its own visibility check.
    QFrame::showEvent(event);
    Refresh();
}

void TGroupPanel::Refresh()
{
    if (!isVisible()) return;
    const TReportDocument *doc = m_viewer->Document().get();
    if (doc != m_doc) {
        TV_Grupos->clear();
        m_doc = doc;
        m_taken = 0;
        // clear() deletes the items, so these pointers must go with them.
        m_open.clear();
    }
    if (!doc) return;
    const std::vector<TGroupStart> &starts = doc->GroupStarts();
    // Only the starts on laid-out pages are final.
    QList<QTreeWidgetItem *> top;
    // Stops at the first start whose page is not laid out yet; m_taken stays there for the next
    // call.
    for (; m_taken < starts.size() && starts[m_taken].page < doc->PageCount(); ++m_taken) {
        const TGroupStart &g = starts[m_taken];
        const size_t level = size_t(std::max(0, g.level));
        // A new group closes the deeper ones that were open.
        m_open.resize(level + 1, nullptr);
        // After levels 0, 1, 0 the old level 1 entry is gone, so a following level 1 item hangs
        // under the second group. A skipped level leaves a null parent, and the item goes to the
        // top.
        QTreeWidgetItem *parent = level > 0 ? m_open[level - 1] : nullptr;
        auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem;
        if (!parent) top << item;
        item->setText(0, g.title);
        item->setToolTip(0, QStringLiteral("%1 (página %2)").arg(g.title).arg(g.page + 1));
        item->setData(0, PageRole, g.page);
        item->setData(0, HeightRole, g.y);
        m_open[level] = item;
    }
    if (top.isEmpty()) return;
    TV_Grupos->addTopLevelItems(top);
    // Expanding takes effect only once an item is in the tree, hence after addTopLevelItems().
    for (QTreeWidgetItem *item : top) item->setExpanded(true);
}

void TGroupPanel::go(QTreeWidgetItem *item)
{
    if (!item) return;
    m_viewer->ScrollTo(item->data(0, PageRole).toInt(), item->data(0, HeightRole).toDouble());
}
