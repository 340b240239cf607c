/*
 * Builds the close button, its pop-up menu and the keyboard handling that descendant forms
 * inherit. Closing has one path: the Sair1 action clicks B_Sair, whose handler closes the window.
 * Key presses arrive through an event filter on the whole application and are offered to
 * FormKeyPress before the control gets them. Each show passes through showEvent, which settles the
 * focus and then runs FormShow.
 */
#include "dialogs/C_Form5.h"

#include "dialogs/DBGrid.h"
#include "dialogs/KeyPreview.h"
#include "platform/core/Application.h"

#include "ui_C_Form5.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>

TF_Single_Form5::TF_Single_Form5(QWidget *owner)
    : TF_Global_Form5(owner), ui(std::make_unique<Ui::C_Form5>())
{
    // Replaces the flags set by the base, which drops its fixed-size hint and adds a minimize
    // button.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(false);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    pal.setColor(QPalette::Text, Qt::black);
    setPalette(pal);

    auto *holder = new QWidget(this);
    ui->setupUi(holder);
    AddToToolBar(holder);
    B_Sair = ui->B_Sair;
    Sair1 = ui->Sair1;

    PopupMenu3 = new QMenu(this);
    PopupMenu3->setObjectName(QStringLiteral("PopupMenu3"));
    PopupMenu3->addAction(Sair1);
    addAction(Sair1);   // Esc anywhere on the form

    ConnectGuarded(B_Sair, &QToolButton::clicked, this, [this] { B_SairClick(); });
    ConnectGuarded(Sair1, &QAction::triggered, this, [this] { Sair1Click(); });

    // Key preview: the form sees key presses before its controls.
    qApp->installEventFilter(this);
    // Named with its class because a virtual call here could not reach a descendant, whose part is
    // not built yet.
    TF_Single_Form5::FormCreate();
}

TF_Single_Form5::~TF_Single_Form5()
{
    // The filter goes first, so no application event enters a form that is being torn down.
    qApp->removeEventFilter(this);
    TF_Single_Form5::FormDestroy();
}

void TF_Single_Form5::B_SairClick() { close(); }

// click() does nothing on a disabled button, so disabling B_Sair also turns off this action.
void TF_Single_Form5::Sair1Click() { B_Sair->click(); }

void TF_Single_Form5::FormCreate() { QCoreApplication::processEvents(); }

void TF_Single_Form5::FormShow() {}

void TF_Single_Form5::FormDestroy() {}

void TF_Single_Form5::showEvent(QShowEvent *event)
{
    TF_Global_Form5::showEvent(event);
    // A window opens on its own first control in tab order, never on a tool-bar button: the
    // flat buttons are for the mouse, Tab and their access keys.
    QWidget *client = ClientArea();
    if (QWidget *f = focusWidget(); !f || !client->isAncestorOf(f)) {
        // Goes round the tab order once; if no control qualifies, the focus stays as it was.
        for (QWidget *w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
            if (client->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(this)) {
                w->setFocus(Qt::OtherFocusReason);
                break;
            }
        }
    }
    // Runs last, so a descendant's FormShow can still move the focus chosen above.
    Application()->Guard(this, [this] { FormShow(); });
}

void TF_Single_Form5::contextMenuEvent(QContextMenuEvent *event)
{
    PopupMenu3->popup(event->globalPos());
}

bool TF_Single_Form5::FormKeyPress(QKeyEvent *event)
{
    if (!EnterMovesToNextControl(this, event)) return false;
    focusNextChild();
    return true;
}

bool TF_Single_Form5::eventFilter(QObject *watched, QEvent *event)
{
    if (PreviewKeyPress(this, watched, event, [this](QKeyEvent *key) { return FormKeyPress(key); })) return true;
    return TF_Global_Form5::eventFilter(watched, event);
}
