#pragma once
// The simple form: a close button and Esc to close; Enter moves to the next control.
#include "dialogs/C_Global_Form5.h"

#include <memory>

class QAction;
class QMenu;
class QToolButton;
namespace Ui { class C_Form5; }

class TF_Single_Form5 : public TF_Global_Form5 {
    Q_OBJECT
public:
    explicit TF_Single_Form5(QWidget *owner = nullptr);
    ~TF_Single_Form5() override;

    QToolButton *B_Sair;
    QMenu *PopupMenu3;
    QAction *Sair1;

public slots:
    virtual void B_SairClick();
    virtual void Sair1Click();
    // The creation step runs from this constructor; a descendant runs its own from its
    // constructor, after this one. FormShow runs on every show; FormDestroy from the
    // destructor. Descendants that replace them call the base step first.
    virtual void FormCreate();
    virtual void FormShow();
    virtual void FormDestroy();

public:
    // Enter: next control (or next grid column, or a new line in a memo). Returns true
    // when the key was swallowed.
    virtual bool FormKeyPress(QKeyEvent *event);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    std::unique_ptr<Ui::C_Form5> ui;
};
