#pragma once
// The error dialog, which is also the module's application-wide exception handler: the
// database words the message the user sees (norda.pkg_erro.mensagem_erro), the technical
// text stays behind a context-menu command that copies both. Errors of the online accounting
// posting ("CTB_ONLINE") list the recorded inconsistencies instead.
//
// Whatever fails inside the handler, the user still gets a readable message and nothing
// escapes into the event loop: a wording that cannot be fetched shows the technical text,
// a failing inconsistency step is shown as an ordinary error once.
#include <QDialog>
#include <QString>

#include <memory>

class Exception;
class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QToolButton;
namespace Ui { class U_Erro; }

class TF_Erro : public QDialog {
    Q_OBJECT
public:
    explicit TF_Erro(QWidget *owner = nullptr);
    ~TF_Erro() override;

    QLabel *Image1;
    QToolButton *SpeedButton1;
    QLabel *Image2;
    QPlainTextEdit *Memo1;
    QMenu *PopupMenu1;
    QAction *Copiarinformaestcnicas1;
    QAction *Fechar1;

    // The technical message of the exception last shown; empty until then.
    QString sMensagemTecnica;

    void SpeedButton1Click(QObject *Sender);
    // The application-wide exception handler; only the message of E is used.
    void Translate(QObject *Sender, const Exception &E);
    void Copiarinformaestcnicas1Click(QObject *Sender);

    // What the copy command puts on the clipboard: five lines, each ended by CR LF.
    QString InformacoesTecnicas() const;

    // Shown under the technical text when the database could not word the message.
    static QString SemTraducao();

private:
    void mostraErro(const QString &technical);
    void processaInconsistencias();
    void ultimoRecurso(const QString &technical) noexcept;

    std::unique_ptr<Ui::U_Erro> ui;
    bool m_dialogoAberto = false;        // the dialog's own modal run is in progress
    bool m_inconsistencias = false;      // the inconsistency list is being processed
};

extern TF_Erro *F_Erro;
