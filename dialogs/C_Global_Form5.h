#pragma once
// Root frame of the module's screens: tool-bar panel on top, a content area below it.
// Descendants put their own design into ClientArea() (setupUi on it) and their tool-bar
// buttons into the tool bar with AddToToolBar().
#include <QDialog>

#include <memory>

class QFrame;
class QHBoxLayout;
namespace Ui { class C_Global_Form5; }

// Moves a window to the middle of its screen.
void CentreOnScreen(QWidget *window);

class TF_Global_Form5 : public QDialog {
    Q_OBJECT
public:
    explicit TF_Global_Form5(QWidget *owner = nullptr);
    ~TF_Global_Form5() override;

    QWidget *ClientArea() const;
    // Appends a widget (a button, or a holder of several) to the tool bar, after the
    // buttons already there.
    void AddToToolBar(QWidget *w);

    QFrame *Panel_ToolBar;
    QFrame *Panel_TopToolBar;
    QFrame *ToolBar1;
    QFrame *Panel_Separator_1;
    QFrame *Bevel_Panel;

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<Ui::C_Global_Form5> ui;
    bool m_placed = false;
    int m_toolBarItems = 1;   // Panel_Separator_1 comes first
};
