#include "data/U_Erro.h"

#include "data/U_ProcessarContabilizacaoInconsistencia.h"
#include "dialogs/C_Global_Form5.h"
#include "platform/core/Application.h"
#include "platform/core/Dialogs.h"
#include "platform/core/Exceptions.h"
#include "platform/core/FirstPolish.h"
#include "platform/db/Database.h"

#include "ui_U_Erro.h"

#include <QClipboard>
#include <QFont>
#include <QGuiApplication>
#include <QMenu>
#include <QPlainTextEdit>
#include <QToolButton>

#include <exception>

TF_Erro *F_Erro = nullptr;

namespace {

const QString kCrLf = QStringLiteral("\r\n");
// Texts of the database are bounded: the message shown, and the error text handed to the
// wording function (the longest text a SQL function takes on the server, in bytes).
constexpr int kTextoMaximo = 32000;
constexpr int kParametroMaximoBytes = 4000;

QString umaQuebra(QString text)
{
    text.replace(kCrLf, QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

QString limitado(const QString &text)
{
    return text.size() <= kTextoMaximo ? text : text.left(kTextoMaximo) + QStringLiteral(" […]");
}

// The longest start of `text` whose UTF-8 form fits in `bytes`, cut between characters.
QString ateBytes(const QString &text, int bytes)
{
    if (text.size() * 3 <= bytes) return text;
    const QByteArray utf8 = text.toUtf8();
    if (utf8.size() <= bytes) return text;
    int cut = bytes;
    while (cut > 0 && (uchar(utf8.at(cut)) & 0xC0) == 0x80) --cut;
    return QString::fromUtf8(utf8.left(cut));
}

QString textoDa(const std::exception &e)
{
    if (const auto *x = dynamic_cast<const Exception *>(&e)) return x->Message();
    return QString::fromLocal8Bit(e.what());
}

// The user's message for an error text, as the database words it.
QString mensagemErro(const QString &erro)
{
    TQuery q;
    q.SetDatabaseName(QStringLiteral("Data_Base"));
    q.SetSQLText(QStringLiteral("select norda.pkg_erro.mensagem_erro(:1) mensagem from dual"));
    q.ParamByName(QStringLiteral("1")).SetAsString(ateBytes(erro, kParametroMaximoBytes));
    q.Open();
    return limitado(q.FieldByName(QStringLiteral("mensagem")).AsString());
}

// Runs one anonymous block written as a single line.
void executaBloco(const QString &linha)
{
    TQuery q;
    q.SetDatabaseName(QStringLiteral("Data_Base"));
    q.ClearSQL();
    q.AddSQL(linha);
    q.ExecSQL();
}

class Marca {
public:
    explicit Marca(bool &flag) : m_flag(flag) { m_flag = true; }
    ~Marca() { m_flag = false; }
private:
    bool &m_flag;
};

}

TF_Erro::TF_Erro(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint), ui(std::make_unique<Ui::U_Erro>())
{
    ui->setupUi(this);
    setModal(true);
    Image1 = ui->Image1;
    SpeedButton1 = ui->SpeedButton1;
    Image2 = ui->Image2;
    Memo1 = ui->Memo1;
    Copiarinformaestcnicas1 = ui->Copiarinformaestcnicas1;
    Fechar1 = ui->Fechar1;
    Image1->lower();
    // The pictures, and the type face that the memo would otherwise lay out in at once: a face
    // the system may lack, whose substitute takes a search of the system's fonts.
    WhenFirstPolished(this, [this] {
        Image1->setPixmap(QPixmap(QStringLiteral(":/erro/erro_fundo.png")));
        Image2->setPixmap(QPixmap(QStringLiteral(":/erro/erro_icone.png")));
        QFont face;
        face.setFamilies({QStringLiteral("MS Sans Serif")});
        face.setPointSize(8);
        setFont(face);
        Memo1->setFont(face);
        face.setBold(true);
        SpeedButton1->setFont(face);
    });

    // The button takes no focus, so the memo has it and Enter ("Fechar") closes the dialog.
    SpeedButton1->setFocusPolicy(Qt::NoFocus);
    Fechar1->setShortcuts({QKeySequence(Qt::Key_Enter), QKeySequence(Qt::Key_Return)});
    Fechar1->setShortcutContext(Qt::WidgetShortcut);
    Memo1->addAction(Fechar1);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->addAction(Copiarinformaestcnicas1);
    PopupMenu1->addAction(Fechar1);
    connect(Memo1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenu1->popup(Memo1->viewport()->mapToGlobal(pos)); });

    ConnectGuarded(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(SpeedButton1); });
    ConnectGuarded(Fechar1, &QAction::triggered, this, [this] { SpeedButton1Click(Fechar1); });
    ConnectGuarded(Copiarinformaestcnicas1, &QAction::triggered, this,
                   [this] { Copiarinformaestcnicas1Click(Copiarinformaestcnicas1); });
}

TF_Erro::~TF_Erro()
{
    if (F_Erro == this) F_Erro = nullptr;
}

QString TF_Erro::SemTraducao()
{
    return QStringLiteral("Não foi possível consultar o banco de dados para descrever esta mensagem.");
}

void TF_Erro::SpeedButton1Click(QObject *) { done(QDialog::Accepted); }

void TF_Erro::Translate(QObject *, const Exception &E)
{
    const QString message = E.Message();
    // An error raised by the dialog's own commands while it is up cannot reuse it.
    if (m_dialogoAberto) return ultimoRecurso(message);
    try {
        if (message.contains(QLatin1String("CTB_ONLINE")) && !m_inconsistencias) {
            try {
                processaInconsistencias();
            } catch (const EAbort &) {
            } catch (const std::exception &failure) {
                mostraErro(textoDa(failure));   // shown once, never handled again
            }
            return;
        }
        mostraErro(message);
    } catch (...) {
        ultimoRecurso(message);
    }
}

void TF_Erro::mostraErro(const QString &technical)
{
    sMensagemTecnica = technical;
    QString texto;
    try {
        texto = mensagemErro(technical);
        if (texto.trimmed().isEmpty()) texto = technical;
    } catch (...) {
        // Database gone, or the wording function failed: the technical text must do.
        texto = limitado(technical) + QStringLiteral("\n\n") + SemTraducao();
    }
    Memo1->setPlainText(umaQuebra(texto));
    Memo1->moveCursor(QTextCursor::Start);
    CentreOnScreen(this);
    Marca aberto(m_dialogoAberto);
    TApplication::ShowModal(this);
}

void TF_Erro::processaInconsistencias()
{
    Marca emCurso(m_inconsistencias);
    executaBloco(QStringLiteral("BEGIN") + QStringLiteral("  NORDA_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;")
                 + QStringLiteral("END;"));
    std::exception_ptr failure;
    try {
        F_ProcessarContabilizacaoInconsistencia = new TF_ProcessarContabilizacaoInconsistencia(Application()->Owner());
        TQuery *q = F_ProcessarContabilizacaoInconsistencia->Q_Inconsistencia;
        q->Close();
        q->Open();
        if (!q->IsEmpty()) TApplication::ShowModal(F_ProcessarContabilizacaoInconsistencia);
    } catch (...) {
        failure = std::current_exception();
    }
    if (F_ProcessarContabilizacaoInconsistencia) F_ProcessarContabilizacaoInconsistencia->deleteLater();
    try {
        executaBloco(QStringLiteral("BEGIN") + QStringLiteral("  NORDA_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;")
                     + QStringLiteral("  DELETE NORDA_FIS.INCONSISTENCIA_CONTABILIZACAO;") + QStringLiteral("END;"));
    } catch (...) {
        if (!failure) failure = std::current_exception();
    }
    if (failure) std::rethrow_exception(failure);
}

void TF_Erro::ultimoRecurso(const QString &technical) noexcept
{
    try {
        MessageDlg(limitado(technical), TMsgDlgType::Error, mbOK);
    } catch (...) {
        qWarning("Velmora: an error could not be shown: %s", qUtf8Printable(technical));
    }
}

QString TF_Erro::InformacoesTecnicas() const
{
    // The memo's lines as the platform's string lists count them: no line after a final break.
    QStringList memo = Memo1->toPlainText().split(QLatin1Char('\n'));
    if (memo.last().isEmpty()) memo.removeLast();
    QString exibida;
    for (const QString &line : memo) exibida += line + kCrLf;
    QString tecnica = umaQuebra(sMensagemTecnica);
    tecnica.replace(QLatin1Char('\n'), kCrLf);

    QString text;
    for (const QString &line : {QStringLiteral("****** Mensagem Exibida ******"), exibida, QString(),
                                QStringLiteral("****** Mensagem Técnica ******"), tecnica})
        text += line + kCrLf;
    return text;
}

void TF_Erro::Copiarinformaestcnicas1Click(QObject *)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard) throw Exception(QStringLiteral("Área de transferência indisponível."));
    clipboard->setText(InformacoesTecnicas());
}
