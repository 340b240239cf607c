#pragma once
// The preview's find bar: a text, next and previous (F3, Shift+F3, Enter, Shift+Enter), and
// where the shown match stands among all ("3 de 17"). The match is marked in the page viewer
// only, never in what prints; the page turns and scrolls to it. Pages still being laid out are
// searched as they arrive, and the count grows with them ("3 de 17…").
#include "reportkit/ReportFinder.h"

#include <QFrame>

class QLabel;
class QLineEdit;
class QTimer;
class QToolButton;
class TPageViewer;

class TFindBar : public QFrame {
    Q_OBJECT
public:
    TFindBar(TPageViewer *viewer, QWidget *parent = nullptr);

    QLineEdit *E_Localizar;
    QToolButton *B_Anterior;
    QToolButton *B_Proximo;
    QToolButton *B_FecharBusca;
    QLabel *L_Resultado;

    // Shows the bar with its text selected, ready for typing.
    void Open();
    // Hides the bar and its mark on the page.
    void Close();
    void FindNext() { find(true); }
    void FindPrevious() { find(false); }
    // The match shown, as an index into Finder().Matches(); -1 when none is.
    int Current() const { return m_current; }
    const TReportFinder &Finder() const { return m_finder; }

signals:
    void Closed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Pending { None, Forward, Backward };
    void find(bool forward);
    void locate();
    void select(int index);
    void readOn();
    void followCurrent();
    void showResult();

    TPageViewer *m_viewer;
    TReportFinder m_finder;
    QTimer *m_readTimer;
    Pending m_pending = Pending::None;
    int m_origin = 0;       // page the search started from (0-based)
    int m_current = -1;
    TReportFinder::Match m_currentMatch;
    bool m_hasCurrent = false;
};
