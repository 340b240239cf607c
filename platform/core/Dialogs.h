#pragma once
// Message boxes and the hourglass cursor, as every screen of the module uses them.
// Tests install a hook that answers boxes instead of showing them.
#include <QString>
#include <functional>

enum class TMsgDlgType { Warning, Error, Information, Confirmation };
enum TMsgDlgBtn : unsigned { mbYes = 1, mbNo = 2, mbOK = 4, mbCancel = 8 };
enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7 };

// Shows a modal message box; returns the modal result of the button pressed. Without a
// caption the box is titled after its type.
int MessageDlg(const QString &text, TMsgDlgType type, unsigned buttons, const QString &caption = QString());
// The title a box of this type carries when it is given no caption (translated).
QString MessageDlgTitle(TMsgDlgType type);
inline void ShowMessage(const QString &text) { MessageDlg(text, TMsgDlgType::Information, mbOK); }

struct MessageBoxRecord {
    QString text;
    TMsgDlgType type;
    unsigned buttons;
    QString caption;
};
// While a hook is installed no box is shown: the hook sees the box and answers it.
using MessageBoxHook = std::function<int(const MessageBoxRecord &)>;
void SetMessageBoxHook(MessageBoxHook hook);

// Shows the hourglass while alive and restores the previous cursor, also on exceptions.
// Without a window system (a command-line run) it does nothing.
class TWaitCursor {
public:
    TWaitCursor();
    ~TWaitCursor();
    TWaitCursor(const TWaitCursor &) = delete;
    TWaitCursor &operator=(const TWaitCursor &) = delete;

private:
    bool m_shown;
};
