/*
 * Sets up the frame, font and white background that the screens inherit, and centres a window on
 * its screen at its first show.
 */
#include "dialogs/C_Global_Form5.h"

#include "ui_C_Global_Form5.h"

#include <QScreen>

TF_Global_Form5::TF_Global_Form5(QWidget *owner)
    : QDialog(owner, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                         | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      ui(std::make_unique<Ui::C_Global_Form5>())
{
    ui->setupUi(this);
    Panel_ToolBar = ui->Panel_ToolBar;
    Panel_TopToolBar = ui->Panel_TopToolBar;
    ToolBar1 = ui->ToolBar1;
    Panel_Separator_1 = ui->Panel_Separator_1;
    Bevel_Panel = ui->Bevel_Panel;
    QFont f = font();
    f.setPixelSize(11);
    setFont(f);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);
}

TF_Global_Form5::~TF_Global_Form5() = default;

QWidget *TF_Global_Form5::ClientArea() const { return ui->Panel_Client; }

void TF_Global_Form5::AddToToolBar(QWidget *w)
{
    // The counter is the insert position: the first widget goes to 1, the next to 2, and whatever
    // the layout holds behind them stays last.
    ui->ToolBar1Layout->insertWidget(m_toolBarItems++, w);
}

void CentreOnScreen(QWidget *window)
{
    if (QScreen *screen = window->screen()) {
        // The frame rectangle counts the title bar in. A 480 x 240 frame on a free area of 1920 x
        // 1040 at the origin moves to 720, 400.
        QRect r = window->frameGeometry();
        r.moveCenter(screen->availableGeometry().center());
        window->move(r.topLeft());
    }
}

void TF_Global_Form5::showEvent(QShowEvent *event)
{
    // Later shows leave the window where the user put it.
    if (!m_placed) {
        m_placed = true;
        CentreOnScreen(this);
    }
    QDialog::showEvent(event);
}
