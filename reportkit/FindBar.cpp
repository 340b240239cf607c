/*
 * Turns a typed text into a walk through its matches while pages may still be arriving. A key,
 * button or shortcut ends in find(), which points the finder at the viewer's document, records the
 * wanted direction in m_pending and lets locate() read just far enough to pick a match; select()
 * then moves the viewer and clears the request. The read timer calls readOn() to count onward in
 * slices, and a request that could not be met yet is tried again there. Hence m_pending, m_current
 * and m_origin must stay consistent between timer turns.
 */
#include "reportkit/FindBar.h"

#include "platform/core/Application.h"
#include "platform/report/ReportDocument.h"
#include "reportkit/PageViewer.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

namespace {
// Counting the matches goes on from the event loop in slices this long.
constexpr int kReadSliceMs = 15;

// Compares the page and the top-left corner, not the size; the tolerance absorbs rounding when a
// page is read a second time.
bool sameMatch(const TReportFinder::Match &a, const TReportFinder::Match &b)
{
    return a.page == b.page && std::abs(a.box.x() - b.box.x()) < 1e-6 && std::abs(a.box.y() - b.box.y()) < 1e-6;
}
}

TFindBar::TFindBar(TPageViewer *viewer, QWidget *parent) : QFrame(parent), m_viewer(viewer)
{
    setObjectName(QStringLiteral("FindBar"));
    setFrameShape(QFrame::StyledPanel);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(6, 3, 6, 3);
    row->setSpacing(6);
    auto *caption = new QLabel(QStringLiteral("&Localizar:"), this);
    caption->setObjectName(QStringLiteral("L_Localizar"));
    caption->setStyleSheet(QStringLiteral("color: navy;"));
    E_Localizar = new QLineEdit(this);
    E_Localizar->setObjectName(QStringLiteral("E_Localizar"));
    E_Localizar->setFixedWidth(220);
    E_Localizar->setToolTip(QStringLiteral("Texto a localizar no relatório (maiúsculas e acentos não contam)"));
    E_Localizar->setClearButtonEnabled(true);
    caption->setBuddy(E_Localizar);
    auto button = [this](const char *name, const QString &text, const QString &hint, QStyle::StandardPixmap icon) {
        auto *b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        b->setToolTip(hint);
        b->setIcon(style()->standardIcon(icon));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setAutoRaise(true);
        // Clicking a button leaves the focus in the text field, so Enter and Esc keep reaching the
        // event filter.
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };
    B_Anterior = button("B_Anterior", QStringLiteral("Anterior"), QStringLiteral("Ocorrência anterior (Shift+F3)"), QStyle::SP_ArrowUp);
    B_Proximo = button("B_Proximo", QStringLiteral("Próxima"), QStringLiteral("Próxima ocorrência (F3 ou Enter)"), QStyle::SP_ArrowDown);
    B_FecharBusca = button("B_FecharBusca", QString(), QStringLiteral("Fechar a busca (Esc)"), QStyle::SP_TitleBarCloseButton);
    L_Resultado = new QLabel(this);
    L_Resultado->setObjectName(QStringLiteral("L_Resultado"));
    L_Resultado->setMinimumWidth(120);
    row->addWidget(caption);
    row->addWidget(E_Localizar);
    row->addWidget(B_Anterior);
    row->addWidget(B_Proximo);
    row->addWidget(L_Resultado);
    row->addStretch(1);
    row->addWidget(B_FecharBusca);

    // Single shot with no delay: readOn() starts it again after each unfinished slice, so the
    // event loop gets a turn in between.
    m_readTimer = new QTimer(this);
    m_readTimer->setSingleShot(true);
    m_readTimer->setInterval(0);
    ConnectGuarded(m_readTimer, &QTimer::timeout, this, [this] { readOn(); });
    ConnectGuarded(B_Proximo, &QToolButton::clicked, this, [this] { FindNext(); });
    ConnectGuarded(B_Anterior, &QToolButton::clicked, this, [this] { FindPrevious(); });
    ConnectGuarded(B_FecharBusca, &QToolButton::clicked, this, [this] { Close(); });
    // A changed text is a new search from the page shown; the old mark goes.
    ConnectGuarded(E_Localizar, &QLineEdit::textEdited, this, [this] {
        // Typing does not search by itself. The timer stops first so that no slice runs for the
        // old text, and the finder lets go of the document, which makes the next find() start
        // afresh.
        m_readTimer->stop();
        m_finder.Reset(nullptr, QString());
        m_pending = Pending::None;
        m_current = -1;
        m_hasCurrent = false;
        m_viewer->ClearHighlight();
        showResult();
    });
    // Pages laid out while the bar is open are searched as they come.
    ConnectGuarded(m_viewer, &TPageViewer::PagesAdded, this, [this] {
        // A hidden bar ignores new pages; the next find() starts the timer again and reading
        // catches up.
        if (isVisible() && !m_finder.Text().isEmpty()) m_readTimer->start();
    });
    E_Localizar->installEventFilter(this);
    hide();
}

void TFindBar::Open()
{
    show();
    E_Localizar->setFocus(Qt::ShortcutFocusReason);
    E_Localizar->selectAll();
}

// The finder and m_current survive closing, so a later F3 with the same text and document goes on
// from the last match instead of starting over.
void TFindBar::Close()
{
    m_readTimer->stop();
    m_pending = Pending::None;
    m_viewer->ClearHighlight();
    hide();
    emit Closed();
}

bool TFindBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == E_Localizar && event->type() == QEvent::KeyPress) {
        const auto *ke = static_cast<QKeyEvent *>(event);
        // Esc closes the bar, never the window behind it.
        if (ke->key() == Qt::Key_Escape) {
            Close();
            return true;
        }
        if (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) {
            const bool back = ke->modifiers() & Qt::ShiftModifier;
            // Key events do not come through ConnectGuarded, so the search is wrapped in Guard
            // here.
            Application()->Guard(this, [&] { find(!back); });
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

void TFindBar::find(bool forward)
{
    if (E_Localizar->text().trimmed().isEmpty()) return;
    const std::shared_ptr<TReportDocument> doc = m_viewer->Document();
    if (!doc) return;
    // The finder's text is compared with the folded input, so spellings that fold alike continue
    // the same search. Another document in the viewer also forces a restart. AbsolutePageNo()
    // counts from 1 and match pages from 0: with page 5 shown, m_origin is 4.
    if (m_finder.Document() != doc.get() || m_finder.Text() != TReportFinder::Fold(E_Localizar->text())) {
        m_finder.Reset(doc, E_Localizar->text());
        m_current = -1;
        m_hasCurrent = false;
        m_origin = m_viewer->AbsolutePageNo() - 1;
    }
    // Set before locate(), because select() clears it on success. If it is still set afterwards,
    // readOn() tries again when more pages have been read.
    m_pending = forward ? Pending::Forward : Pending::Backward;
    locate();
    showResult();
    m_readTimer->start();
}

// Reads only as far as the match asked for needs; the rest is counted from the event loop.
void TFindBar::locate()
{
    const std::vector<TReportFinder::Match> &all = m_finder.Matches();
    if (m_pending == Pending::Forward) {
        if (m_current >= 0) {
            // With m_current 2, want is 3, so pages are read until a fourth match exists or
            // ReadPage() has nothing more to give. Going back to the first match needs Finished():
            // before that, the next match may lie on a page still to come, and the request stays
            // pending.
            const size_t want = size_t(m_current) + 1;
            while (all.size() <= want && m_finder.ReadPage()) {}
            if (want < all.size()) return select(int(want));
            if (m_finder.Finished() && !all.empty()) return select(0);   // from the top again
            return;
        }
        for (;;) {
            // First search: with m_origin 4 and matches on pages 1 and 6, index 1 is taken.
            // Earlier pages are read too, since the index counts from the start of the document.
            const auto at = std::find_if(all.begin(), all.end(), [&](const TReportFinder::Match &m) { return m.page >= m_origin; });
            if (at != all.end()) return select(int(at - all.begin()));
            if (!m_finder.ReadPage()) break;
        }
        if (m_finder.Finished() && !all.empty()) select(0);
        return;
    }
    if (m_pending == Pending::Backward) {
        if (m_current > 0) return select(m_current - 1);
        if (m_current < 0) {
            // With m_origin 4 this reads until five pages are done. Matches on pages 1, 4 and 6
            // then give index 1, the last one not after the origin; stopping at the first later
            // page relies on matches being in page order.
            while (m_finder.PagesRead() <= m_origin && m_finder.ReadPage()) {}
            int last = -1;
            for (size_t i = 0; i < all.size() && all[i].page <= m_origin; ++i) last = int(i);
            if (last >= 0) return select(last);
        }
        // From the bottom again: the last match laid out so far.
        m_finder.Read(-1);
        if (!all.empty()) select(int(all.size()) - 1);
    }
}

void TFindBar::select(int index)
{
    m_pending = Pending::None;
    m_current = index;
    // Kept as a copy, because the finder's list can be rebuilt and the index alone would then not
    // identify the match.
    m_currentMatch = m_finder.Matches().at(size_t(index));
    m_hasCurrent = true;
    m_viewer->ShowArea(m_currentMatch.page, m_currentMatch.box);
    m_viewer->SetHighlight(m_currentMatch.page, m_currentMatch.box);
    showResult();
}

void TFindBar::readOn()
{
    if (m_finder.Text().isEmpty() || m_finder.Document() != m_viewer->Document().get()) return;
    const bool done = m_finder.Read(kReadSliceMs);
    // Must come before locate(), which steps from m_current: a stale index would skip or repeat
    // matches.
    followCurrent();
    if (m_pending != Pending::None) locate();
    showResult();
    if (!done) m_readTimer->start();
}

// Pages read again once the page count is known: the match shown gets its new place.
void TFindBar::followCurrent()
{
    if (!m_hasCurrent) return;
    const std::vector<TReportFinder::Match> &all = m_finder.Matches();
    if (m_current >= 0 && size_t(m_current) < all.size() && sameMatch(all[size_t(m_current)], m_currentMatch)) return;
    // The binary search needs the matches sorted by page. If one earlier match disappears in the
    // new reading, index 5 becomes 4 here.
    auto at = std::lower_bound(all.begin(), all.end(), m_currentMatch.page,
                               [](const TReportFinder::Match &m, int page) { return m.page < page; });
    for (; at != all.end() && at->page == m_currentMatch.page; ++at)
        if (sameMatch(*at, m_currentMatch)) {
            m_current = int(at - all.begin());
            return;
        }
    // m_hasCurrent stays true, so a later slice can still find the match again; until then a new
    // search starts from its page.
    m_current = -1;
    m_origin = m_currentMatch.page;
}

void TFindBar::showResult()
{
    QString text;
    bool missing = false;
    const size_t count = m_finder.Matches().size();
    const QString more = m_finder.Finished() ? QString() : QStringLiteral("…");
    // The order of the cases matters: a known position wins over a pending request, and "não
    // encontrado" waits for Finished(), since a count of zero proves nothing while pages remain.
    // The ellipsis marks a count that may still grow.
    if (m_finder.Text().isEmpty()) text.clear();
    else if (m_current >= 0) text = QStringLiteral("%1 de %2").arg(m_current + 1).arg(count) + more;
    else if (m_pending != Pending::None && !m_finder.Finished()) text = QStringLiteral("procurando…");
    else if (m_finder.Finished() && count == 0) text = QStringLiteral("não encontrado"), missing = true;
    else if (count > 0) text = QStringLiteral("%1 ocorrências").arg(count) + more;
    L_Resultado->setText(text);
    L_Resultado->setStyleSheet(missing ? QStringLiteral("color: #b00000; font-weight: bold;") : QString());
    E_Localizar->setStyleSheet(missing ? QStringLiteral("QLineEdit { background: #ffe4e4; }") : QString());
}
