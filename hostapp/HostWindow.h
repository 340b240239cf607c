#pragma once
// The host ERP's main window as it stands on screen before the user opens a report: a menu
// bar, a status line, its texts drawn (so the fonts are set up). The host stand-in and the
// module-load benchmark's anchor show this same window.
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QWindow>

class HostMainWindow : public QMainWindow {
public:
    HostMainWindow()
    {
        setObjectName(QStringLiteral("HostMainWindow"));
        setWindowTitle(QStringLiteral("Norda ERP"));
        for (const char *menu : {"&Cadastros", "&Vendas", "&Faturamento", "&Relatórios", "A&juda"})
            menuBar()->addMenu(QString::fromUtf8(menu));
        auto *desk = new QLabel(QStringLiteral("Norda ERP"), this);
        desk->setAlignment(Qt::AlignCenter);
        setCentralWidget(desk);
        statusBar()->showMessage(QStringLiteral("Pronto"));
        // Free to size: a window system without size hints (offscreen) is not told any.
        layout()->setSizeConstraint(QLayout::SetNoConstraint);
        resize(800, 600);
    }

    // Shows the window and returns once it is on screen and drawn (waits at most two seconds
    // for the window system).
    void ShowOnScreen()
    {
        show();
        QElapsedTimer waited;
        waited.start();
        while (!(windowHandle() && windowHandle()->isExposed()) && waited.elapsed() < 2000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        repaint();
    }
};
