/*
 * Shows a report modally around one page viewer and turns buttons, menu entries and keys into
 * calls on that viewer. Execute attaches the report and opens the dialog; showing it clears
 * Executed and gives the page box the focus, and the box's enter handler then starts the
 * generation, once per showing. The viewer's signals travel back to the page box and the status
 * label, so both follow the viewer however a page was reached. Questions about a line and workbook
 * exports are emitted as signals, offered only while something is connected to them.
 */
#include "reportkit/U_Preview.h"

#include "dialogs/NumEdit.h"
#include "platform/core/Application.h"
#include "platform/report/BandReport.h"
#include "platform/report/ReportDocument.h"
#include "reportkit/FindBar.h"
#include "reportkit/GroupPanel.h"
#include "reportkit/PageViewer.h"

#include "ui_U_Preview.h"

#include <QAbstractItemView>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMetaMethod>
#include <QScrollBar>
#include <QSplitter>
#include <QStandardPaths>
#include <QStyle>
#include <algorithm>

namespace {
// A report sent to the screen opens in this window, owned by the application.
[[maybe_unused]] const bool g_screenRegistered = [] {
    // The bool is there only so that its initialiser registers the handler during static
    // initialisation; nothing reads it.
    TReport::SetScreenHandler([](TReport *report) { TF_Preview::ShowReport(report); });
    return true;
}();
}

// The order matters: setupUi creates the widgets, the public pointers are then copied from ui, and
// the icons, menu and connections use those pointers. buildFindAndGroups comes last because it
// moves ppViewer1 to another place in the finished layout.
TF_Preview::TF_Preview(QWidget *owner) : QDialog(owner), ui(std::make_unique<Ui::U_Preview>())
{
    TReportDocument::InstallFontSubstitutions();
    ui->setupUi(this);
    ToolBar1 = ui->ToolBar1;
    B_Sair = ui->B_Sair;
    B_Imprime = ui->B_Imprime;
    SpeedButton3 = ui->SpeedButton3;
    SpeedButton4 = ui->SpeedButton4;
    SpeedButton5 = ui->SpeedButton5;
    SpeedButton6 = ui->SpeedButton6;
    NumEdit1 = ui->NumEdit1;
    AdrockComboBox1 = ui->AdrockComboBox1;
    ppViewer1 = ui->ppViewer1;
    L_Status = ui->L_Status;
    Detalhar1 = ui->Detalhar1;
    Imprime1 = ui->Imprime1;
    Irparapgina1 = ui->Irparapgina1;
    Zoom1 = ui->Zoom1;
    Sair1 = ui->Sair1;
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);

    // The table copies the button pointers, so it has to come after the assignments above.
    const struct { QToolButton *b; QStyle::StandardPixmap icon; } glyphs[] = {
        {B_Sair, QStyle::SP_DialogCloseButton}, {B_Imprime, QStyle::SP_FileDialogDetailedView},
        {SpeedButton3, QStyle::SP_MediaSkipBackward}, {SpeedButton4, QStyle::SP_MediaSeekBackward},
        {SpeedButton5, QStyle::SP_MediaSeekForward}, {SpeedButton6, QStyle::SP_MediaSkipForward}};
    for (const auto &g : glyphs) g.b->setIcon(style()->standardIcon(g.icon));
    B_Sair->setIconSize(QSize(24, 24));
    B_Imprime->setIconSize(QSize(24, 24));

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    ExportarPlanilha1 = new QAction(QStringLiteral("Exportar planilha do relatório…"), this);
    ExportarPlanilha1->setObjectName(QStringLiteral("ExportarPlanilha1"));
    PopupMenu1->addAction(Detalhar1);
    PopupMenu1->addAction(ExportarPlanilha1);
    PopupMenu1->addSeparator()->setObjectName(QStringLiteral("N4"));
    PopupMenu1->addAction(Imprime1);
    PopupMenu1->addSeparator()->setObjectName(QStringLiteral("N1"));
    PopupMenu1->addAction(Irparapgina1);
    PopupMenu1->addAction(Zoom1);
    PopupMenu1->addSeparator()->setObjectName(QStringLiteral("N3"));
    PopupMenu1->addAction(Sair1);
    // The menu's shortcuts work anywhere in the window.
    addActions({Detalhar1, Imprime1, Irparapgina1, Zoom1, Sair1});

    ConnectGuarded(B_Sair, &QToolButton::clicked, this, [this] { B_SairClick(); });
    ConnectGuarded(B_Imprime, &QToolButton::clicked, this, [this] { B_ImprimeClick(); });
    ConnectGuarded(SpeedButton3, &QToolButton::clicked, this, [this] { SpeedButton3Click(); });
    ConnectGuarded(SpeedButton4, &QToolButton::clicked, this, [this] { SpeedButton4Click(); });
    ConnectGuarded(SpeedButton5, &QToolButton::clicked, this, [this] { SpeedButton5Click(); });
    ConnectGuarded(SpeedButton6, &QToolButton::clicked, this, [this] { SpeedButton6Click(); });
    ConnectGuarded(NumEdit1, &TNumEdit::OnEnter, this, [this] { NumEdit1Enter(); });
    ConnectGuarded(NumEdit1, &TNumEdit::OnExit, this, [this] { NumEdit1Exit(); });
    // currentIndexChanged also fires when code sets the index, which is why FormShow blocks the
    // combo's signals.
    ConnectGuarded(AdrockComboBox1, &QComboBox::currentIndexChanged, this, [this] { AdrockComboBox1Change(); });
    ConnectGuarded(ppViewer1, &TPageViewer::PageChange, this, [this] { ppViewer1PageChange(); });
    ConnectGuarded(ppViewer1, &TPageViewer::StatusChange, this, [this] { ppViewer1StatusChange(); });
    ConnectGuarded(Imprime1, &QAction::triggered, this, [this] { Imprime1Click(); });
    ConnectGuarded(Irparapgina1, &QAction::triggered, this, [this] { Irparapgina1Click(); });
    ConnectGuarded(Zoom1, &QAction::triggered, this, [this] { Zoom1Click(); });
    ConnectGuarded(Sair1, &QAction::triggered, this, [this] { Sair1Click(); });
    ConnectGuarded(Detalhar1, &QAction::triggered, this, [this] { Detalhar1Click(); });
    ConnectGuarded(ExportarPlanilha1, &QAction::triggered, this, [this] { ExportarPlanilha1Click(); });
    // The tag has to reach the handler, so this is a plain connection that enters
    // Application()->Guard itself.
    connect(ppViewer1, &TPageViewer::TagDoubleClicked, this, [this](const QVariant &tag) {
        Application()->Guard(ppViewer1, [&] { ppViewer1TagDoubleClicked(tag); });
    });
    // Both filters end in eventFilter. The zoom list needs its own because the keys pressed while
    // it is open go to the view and not to the combo box.
    NumEdit1->installEventFilter(this);
    AdrockComboBox1->view()->installEventFilter(this);
    buildFindAndGroups();
}

// Expects ppViewer1 to be still directly in FormLayout, with ToolBar1Edge there to mark where the
// find bar goes.
void TF_Preview::buildFindAndGroups()
{
    // Under the tool bar the find bar; beside the pages the group panel.
    FindBar = new TFindBar(ppViewer1, this);
    FindBar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // insertWidget takes the index the new widget will have, so the edge's index plus one puts the
    // bar directly beneath it.
    ui->FormLayout->insertWidget(ui->FormLayout->indexOf(ui->ToolBar1Edge) + 1, FindBar);
    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    // The splitter takes over the viewer's size policy because it takes over its place in the
    // layout.
    Splitter1->setSizePolicy(ppViewer1->sizePolicy());
    Splitter1->setChildrenCollapsible(false);
    // replaceWidget hands back the old layout item, which the caller owns; deleting it frees the
    // item, not the viewer. This must happen before the viewer is added to the splitter: the
    // change of parent would take it out of FormLayout and leave nothing to replace.
    delete ui->FormLayout->replaceWidget(ppViewer1, Splitter1);
    ui->FormLayout->setStretchFactor(Splitter1, 1);
    GroupPanel = new TGroupPanel(ppViewer1, Splitter1);
    GroupPanel->setMinimumWidth(160);
    Splitter1->addWidget(GroupPanel);
    Splitter1->addWidget(ppViewer1);
    // Index 1 is the viewer, so the order of the two addWidget calls matters: when the window
    // grows, the extra width goes to the pages and the group panel keeps its own.
    Splitter1->setStretchFactor(1, 1);
    // These are starting proportions, not fixed pixels: the splitter shares out whatever width it
    // has by them.
    Splitter1->setSizes({240, 700});

    // Their buttons in the free room of the tool bar's panel, a group like its neighbours.
    Panel5 = new QFrame(ui->Panel4);
    Panel5->setObjectName(QStringLiteral("Panel5"));
    // Everything inside is placed by hand: the buttons, 74 wide, start at 5 and 81 and so end at
    // 79 and 155, within the 160 of the frame. A wider caption or a third button needs new numbers
    // here and below.
    Panel5->setGeometry(299, 0, 160, 49);
    Panel5->setFrameShape(QFrame::Panel);
    Panel5->setFrameShadow(QFrame::Sunken);
    auto *title = new QLabel(QStringLiteral("Navegação"), Panel5);
    title->setObjectName(QStringLiteral("Label5"));
    title->setGeometry(4, 2, 152, 16);
    title->setStyleSheet(QStringLiteral("color: navy;"));
    title->setAlignment(Qt::AlignCenter);
    auto button = [this](const char *name, int x, const QString &text, const QString &hint, QStyle::StandardPixmap icon) {
        auto *b = new QToolButton(Panel5);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(x, 20, 74, 25);
        b->setText(text);
        b->setToolTip(hint);
        b->setIcon(style()->standardIcon(icon));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        // Without focus of its own, a clicked button leaves the page box focused, and that box is
        // where the scrolling keys are handled.
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoRaise(true);
        return b;
    };
    B_Localizar = button("B_Localizar", 5, QStringLiteral("Localizar"), QStringLiteral("Localizar um texto no relatório (Ctrl+F)"),
                         QStyle::SP_FileDialogContentsView);
    B_Grupos = button("B_Grupos", 81, QStringLiteral("Grupos"), QStringLiteral("Mostrar ou ocultar os grupos do relatório (F4)"),
                      QStyle::SP_FileDialogListView);
    B_Grupos->setCheckable(true);

    // Adding the action to the window is what makes its shortcut work, since these actions are not
    // in PopupMenu1. It also puts them in actions(), so MenuShortcut protects their keys in the
    // page box.
    auto action = [this](const char *name, const QString &text, const QKeySequence &keys) {
        auto *a = new QAction(text, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcut(keys);
        addAction(a);
        return a;
    };
    Localizar1 = action("Localizar1", QStringLiteral("Localizar ..."), QKeySequence(Qt::CTRL | Qt::Key_F));
    LocalizarProxima1 = action("LocalizarProxima1", QStringLiteral("Localizar próxima"), QKeySequence(Qt::Key_F3));
    LocalizarAnterior1 = action("LocalizarAnterior1", QStringLiteral("Localizar anterior"), QKeySequence(Qt::SHIFT | Qt::Key_F3));
    Grupos1 = action("Grupos1", QStringLiteral("Grupos"), QKeySequence(Qt::Key_F4));
    ConnectGuarded(Localizar1, &QAction::triggered, this, [this] { Localizar1Click(); });
    ConnectGuarded(LocalizarProxima1, &QAction::triggered, this, [this] { LocalizarProxima1Click(); });
    ConnectGuarded(LocalizarAnterior1, &QAction::triggered, this, [this] { LocalizarAnterior1Click(); });
    ConnectGuarded(Grupos1, &QAction::triggered, this, [this] { Grupos1Click(); });
    ConnectGuarded(B_Localizar, &QToolButton::clicked, this, [this] { Localizar1Click(); });
    ConnectGuarded(B_Grupos, &QToolButton::clicked, this, [this] { Grupos1Click(); });
    // A click answers what Ctrl+D may have said about the marked line.
    ConnectGuarded(ppViewer1, &TPageViewer::LineClicked, this, [this] { L_Status->setText(ppViewer1->Status()); });
    // Once the bar is closed the keys go back to the page box.
    ConnectGuarded(FindBar, &TFindBar::Closed, this, [this] { NumEdit1->setFocus(Qt::OtherFocusReason); });
}

// Defined here because unique_ptr needs the complete Ui::U_Preview to delete it, and the header
// only declares that class.
TF_Preview::~TF_Preview() = default;

void TF_Preview::ShowReport(TReport *Report)
{
    std::unique_ptr<TF_Preview> preview(new TF_Preview(Application()->Owner()));
    preview->Execute(Report);
}

void TF_Preview::AttachReport(TReport *Report) { ppViewer1->SetReport(Report); }

void TF_Preview::Execute(TReport *Report)
{
    // Has to come before exec(): showing the window focuses the page box, which asks the viewer to
    // generate the report.
    AttachReport(Report);
    setWindowState(windowState() | Qt::WindowMaximized);
    exec();
}

void TF_Preview::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored. Skipping them keeps the generated pages and the chosen zoom.
    if (!event->spontaneous()) {
        // FormShow goes first because it clears Executed; the focus change after it then finds the
        // flag down and generates.
        FormShow();
        // The page box is the first control that takes the focus; it generates the report.
        NumEdit1->setFocus(Qt::ActiveWindowFocusReason);
    }
}

// Minimising hides the window spontaneously, so a layout under way goes on behind it; only a hide
// made by the program stops it.
void TF_Preview::hideEvent(QHideEvent *event)
{
    // Closing stops a layout still under way.
    if (!event->spontaneous()) ppViewer1->StopGeneration();
    QDialog::hideEvent(event);
}

void TF_Preview::FormShow()
{
    // Lets a window that is shown a second time generate again.
    Executed = false;
    // A window whose owner cannot explain a line offers nothing to explain.
    Detalhar1->setVisible(OwnerExplains());
    ExportarPlanilha1->setVisible(OwnerExports());
    // The viewer starts at page width by itself: no zoom change here.
    const QSignalBlocker block(AdrockComboBox1);
    // The blocked signal also keeps AdrockComboBox1Change from moving the focus to the page box
    // before showEvent does.
    AdrockComboBox1->setCurrentIndex(0);
}

// The box gets the focus many times, after a zoom change or a closed find bar for example, and
// only the first time generates. The flag is set after GenerateReport returns, so if that raises,
// the next entry tries again.
void TF_Preview::NumEdit1Enter()
{
    if (Executed) return;
    ppViewer1->GenerateReport();
    Executed = true;
}

// Runs when the box loses the focus and also on Enter. The value is rounded to whole digits first,
// so 2.6 asks for page 3, where a plain cast would give 2; text too large for an int becomes 0.
void TF_Preview::NumEdit1Exit()
{
    // Through the plain decimal text, as the box holds it.
    const int page = QString::number(NumEdit1->Value(), 'f', 0).toInt();
    ppViewer1->GotoPage(page);
}

void TF_Preview::SpeedButton3Click() { ppViewer1->FirstPage(); }
void TF_Preview::SpeedButton4Click() { ppViewer1->PriorPage(); }
void TF_Preview::SpeedButton5Click() { ppViewer1->NextPage(); }
void TF_Preview::SpeedButton6Click() { ppViewer1->LastPage(); }

// No handler here listens to the box's value, so writing it back does not start another jump.
void TF_Preview::ppViewer1PageChange() { NumEdit1->setValue(ppViewer1->AbsolutePageNo()); }
void TF_Preview::ppViewer1StatusChange() { L_Status->setText(ppViewer1->Status()); }

// The choice is matched by its caption, not its index, so items can be reordered, but a caption
// changed in the form must be changed here too. A caption not found leaves the zoom alone and
// still returns the focus.
void TF_Preview::AdrockComboBox1Change()
{
    const QString text = AdrockComboBox1->currentText();
    // Negative values are markers, not percentages: -1 fits the page width and -2 the whole page.
    // Others go to the viewer as they are, so "75%" passes 75.
    static const struct { const char *caption; int percent; } zooms[] = {
        {"Largura da Página", -1}, {"Página Inteira", -2}, {"Tamanho Normal", 100}, {"10%", 10}, {"25%", 25},
        {"50%", 50}, {"75%", 75}, {"100%", 100}, {"150%", 150}};
    for (const auto &z : zooms) {
        if (text != QString::fromUtf8(z.caption)) continue;
        if (z.percent == -1) ppViewer1->SetZoomSetting(TPageViewer::zsPageWidth);
        else if (z.percent == -2) ppViewer1->SetZoomSetting(TPageViewer::zsWholePage);
        else ppViewer1->SetZoomPercentage(z.percent);
        break;
    }
    NumEdit1->setFocus(Qt::OtherFocusReason);
}

// Scrolls the page and turns it at its edges. It relies on QScrollBar::setValue clamping to the
// range, so no step checks for overshoot.
void TF_Preview::NumEdit1KeyDown(int Key, Qt::KeyboardModifiers Shift)
{
    QScrollBar *v = ppViewer1->VertScrollBar();
    QScrollBar *h = ppViewer1->HorzScrollBar();
    // The bottom of the page: the scroll range less the visible height.
    auto bottom = [&] { return v->maximum() + v->pageStep() - ppViewer1->ClientHeight(); };
    // Drops the keypad flag, so Ctrl+Home on the numeric keypad equals ControlModifier too. The
    // comparison is exact: Ctrl+Shift+Home counts as plain Home.
    const Qt::KeyboardModifiers mods = Shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    switch (Key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        NumEdit1Exit();
        break;
    case Qt::Key_PageUp:
        if (v->value() == 0) {
            ppViewer1->PriorPage();
            // bottom() is evaluated after the page change, so it uses the scroll range as it is
            // then, and reading backwards goes on from the foot of the page.
            v->setValue(bottom());
        } else {
            v->setValue(v->value() - 10 * v->singleStep());
        }
        break;
    case Qt::Key_PageDown:
        // With a maximum of 600 and a page step and visible height of 400, bottom() is 600. From
        // 580 with a single step of 20, the key asks for 780 and stops at 600; only the next press
        // turns the page, so the last strip is never skipped. A page that fits whole has bottom()
        // at 0, and each press turns it.
        if (v->value() >= bottom()) {
            ppViewer1->NextPage();
            v->setValue(0);
        } else {
            v->setValue(v->value() + 10 * v->singleStep());
        }
        break;
    case Qt::Key_Home:
        if (mods == Qt::ControlModifier) ppViewer1->FirstPage();
        else v->setValue(0);
        break;
    case Qt::Key_End:
        if (mods == Qt::ControlModifier) ppViewer1->LastPage();
        else v->setValue(bottom());
        break;
    case Qt::Key_Up: v->setValue(v->value() - v->singleStep()); break;
    case Qt::Key_Down: v->setValue(v->value() + v->singleStep()); break;
    case Qt::Key_Left: h->setValue(h->value() - h->singleStep()); break;
    case Qt::Key_Right: h->setValue(h->value() + h->singleStep()); break;
    default: break;
    }
}

bool TF_Preview::eventFilter(QObject *watched, QEvent *event)
{
    // Qt sends this event before the key press to ask whether the focused widget wants the key for
    // itself. Accepting it keeps the shortcut from running; leaving it unaccepted lets the
    // shortcut have the key.
    if (event->type() == QEvent::ShortcutOverride) {
        const auto *ke = static_cast<QKeyEvent *>(event);
        // The page box would take Ctrl+Z as undo: the window's menu keys win over its editing keys.
        if (watched == NumEdit1 && MenuShortcut(QKeySequence(ke->keyCombination())))
            return true;   // left unaccepted, so the window's shortcut runs
        // Esc in the open zoom list closes the list, not the window.
        if (watched == AdrockComboBox1->view() && ke->key() == Qt::Key_Escape) {
            // Both steps are needed: accept() claims the key for the list, and returning true ends
            // the handling here, so Esc then reaches the list as an ordinary key press.
            event->accept();
            return true;
        }
    }
    if (watched == NumEdit1 && event->type() == QEvent::KeyPress) {
        auto *ke = static_cast<QKeyEvent *>(event);
        const int key = ke->key();
        const Qt::KeyboardModifiers mods = ke->modifiers();
        Application()->Guard(NumEdit1, [&] { NumEdit1KeyDown(key, mods); });
        // The box receives every key as well.
    }
    return QDialog::eventFilter(watched, event);
}

// Looks through the window's own actions, which include the find and group keys as well as the
// menu's. A hidden action does not count: with nobody connected to Detalhar, its key stays with
// the page box.
bool TF_Preview::MenuShortcut(const QKeySequence &keys) const
{
    const QList<QAction *> menu = actions();
    return std::any_of(menu.begin(), menu.end(), [&](const QAction *a) { return a->isVisible() && a->shortcut() == keys; });
}

void TF_Preview::B_ImprimeClick() { ppViewer1->Print(); }
void TF_Preview::B_SairClick() { close(); }
// Going through the button means that a disabled B_Imprime stops the menu entry and its key as
// well, since click() does nothing then.
void TF_Preview::Imprime1Click() { B_Imprime->click(); }
// Focus is all that is needed here: the number typed is used on Enter or when the box is left.
void TF_Preview::Irparapgina1Click() { NumEdit1->setFocus(Qt::ShortcutFocusReason); }
void TF_Preview::Zoom1Click() { AdrockComboBox1->setFocus(Qt::ShortcutFocusReason); }
void TF_Preview::Sair1Click()
{
    // Esc closes the find bar first, the window after.
    if (FindBar->isVisible()) FindBar->Close();
    else B_Sair->click();
}

void TF_Preview::Localizar1Click() { FindBar->Open(); }

// With no text there is nothing to repeat, so the key opens the bar to ask for one. Otherwise
// show() brings back a bar that was closed with its text still in it, and the search moves on.
void TF_Preview::LocalizarProxima1Click()
{
    if (FindBar->E_Localizar->text().isEmpty()) return FindBar->Open();
    FindBar->show();
    FindBar->FindNext();
}

void TF_Preview::LocalizarAnterior1Click()
{
    if (FindBar->E_Localizar->text().isEmpty()) return FindBar->Open();
    FindBar->show();
    FindBar->FindPrevious();
}

void TF_Preview::Grupos1Click()
{
    GroupPanel->setVisible(!GroupPanel->isVisible());
    // The button is set from the panel's real state: a click has already toggled it, while F4 has
    // not, and both must end with the two in agreement.
    B_Grupos->setChecked(GroupPanel->isVisible());
}

// Asked afresh at each use, so a listener connected after construction, or disconnected since, is
// taken into account.
bool TF_Preview::OwnerExplains() const { return isSignalConnected(QMetaMethod::fromSignal(&TF_Preview::Detalhar)); }

// The key works without the menu, so there may be no marked line; the status label then says what
// to do. A later click on a line puts the viewer's own status back.
void TF_Preview::Detalhar1Click()
{
    const QVariant tag = ppViewer1->ClickedTag();
    if (!OwnerExplains()) return;
    if (!tag.isValid()) {
        L_Status->setText(QStringLiteral("Nenhuma linha marcada: clique numa linha do relatório para detalhar."));
        return;
    }
    emit Detalhar(tag);
}

bool TF_Preview::OwnerExports() const
{
    return isSignalConnected(QMetaMethod::fromSignal(&TF_Preview::ExportarPlanilha));
}

void TF_Preview::ExportarPlanilha1Click()
{
    if (!OwnerExports()) return;
    // The toolkit's own dialog, the same on every desktop; it asks before replacing a file.
    QFileDialog dialog(this, QStringLiteral("Exportar planilha do relatório"),
                       QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    dialog.setObjectName(QStringLiteral("SaveDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(QStringLiteral("Pasta de trabalho do Excel (*.xlsx)"));
    // Added only when the name typed has no suffix: "vendas" comes back as "vendas.xlsx".
    dialog.setDefaultSuffix(QStringLiteral("xlsx"));
    dialog.selectFile(QStringLiteral("VEN111.xlsx"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    // Pages may still be waiting for layout, and the listener is to find them complete. Doing this
    // after the dialog means a cancelled export does not wait for them.
    ppViewer1->FinishGeneration();
    emit ExportarPlanilha(dialog.selectedFiles().constFirst());
}

// The tag arrives with the signal, so the viewer's ClickedTag is not asked.
void TF_Preview::ppViewer1TagDoubleClicked(const QVariant &tag)
{
    if (OwnerExplains()) emit Detalhar(tag);
}

void TF_Preview::contextMenuEvent(QContextMenuEvent *event)
{
    // The menu opened on a line (the right click is the last click) offers it only when the
    // line stands for something; the key keeps working afterwards.
    Detalhar1->setVisible(OwnerExplains());
    Detalhar1->setEnabled(ppViewer1->ClickedTag().isValid());
    ExportarPlanilha1->setVisible(OwnerExports());
    // exec() returns once the menu has closed, so the entry is disabled only while the menu is
    // open. Left disabled, the action would also lose its shortcut.
    PopupMenu1->exec(event->globalPos());
    Detalhar1->setEnabled(true);
}
