/*
 * Asks for a format and a path, then writes a report to PDF or its rows to a spreadsheet. The form
 * borrows the frame of the consultation form, whose B_Localiza becomes the save button, so saving
 * runs through B_LocalizaClick. The caller sets the source beforehand: ppRelatorio for the PDF,
 * Registro with its Rodape or else Q_Registro for the spreadsheet. The writing itself is done by a
 * hidden TF_Print_Form5 that lives as long as this form.
 */
#include "reportkit/U_RelatorioExportar.h"

#include "platform/core/Application.h"
#include "platform/core/Dialogs.h"
#include "platform/core/Exceptions.h"
#include "reportkit/C_Print_Form5.h"

#include "ui_U_RelatorioExportar.h"

#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QShortcutEvent>
#include <QStyle>
#include <QToolButton>

TF_RelatorioExportar::TF_RelatorioExportar(QWidget *owner)
    : TF_Consult_Form5(owner), ui(std::make_unique<Ui::U_RelatorioExportar>())
{
    setObjectName(QStringLiteral("TF_RelatorioExportar"));
    ui->setupUi(ClientArea());
    Label1 = ui->Label1;
    cxComboFormaExportar = ui->cxComboFormaExportar;
    Label11 = ui->Label11;
    caminho = ui->caminho;
    b_arquivo = ui->b_arquivo;
    b_arquivo->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));

    setWindowTitle(QStringLiteral("Exportar"));
    B_Localiza->setText(QStringLiteral("&Salvar"));
    B_Localiza->setToolTip(QStringLiteral("Salvar"));
    // "&Sair" and "&Salvar" both claim Alt+S, which would only move the focus between them. Alt+S
    // saves: saving is what this dialog is for, and a mistaken save is caught (no path, or a
    // file that exists, asks first) where a mistaken exit silently drops the choices made; Esc
    // and the button still close it. Both captions keep their letter.
    for (QToolButton *claimant : {B_Sair, B_Localiza}) claimant->installEventFilter(this);
    b_detalhe->setVisible(false);
    b_imprime->setVisible(false);
    resize(489, 168);

    SaveDialog1 = new QFileDialog(this);
    SaveDialog1->setObjectName(QStringLiteral("SaveDialog1"));
    SaveDialog1->setAcceptMode(QFileDialog::AcceptSave);
    SaveDialog1->setDefaultSuffix(QStringLiteral("xlsx"));
    SaveDialog1->setOption(QFileDialog::DontUseNativeDialog);

    ConnectGuarded(b_arquivo, &QToolButton::clicked, this, [this] { b_arquivoClick(); });
    // Named with its class because virtual dispatch in a constructor goes no further than this
    // class anyway; the destructor does the same with FormDestroy.
    TF_RelatorioExportar::FormCreate();
}

TF_RelatorioExportar::~TF_RelatorioExportar() { TF_RelatorioExportar::FormDestroy(); }

void TF_RelatorioExportar::FormCreate()
{
    // The base's creation step ran in its own constructor.
    if (!F_Print_Form5) {
        // Created only when there is none, so a repeated call does not leave a second helper
        // behind.
        F_Print_Form5 = new TF_Print_Form5(this);
        F_Print_Form5->setObjectName(QStringLiteral("F_Print_Form5"));
        F_Print_Form5->hide();
    }
}

// A form kept between uses starts again at the first format, while the path typed before stays.
void TF_RelatorioExportar::FormShow()
{
    TF_Consult_Form5::FormShow();
    cxComboFormaExportar->setCurrentIndex(0);
}

// Deleting the child also takes it off this form's list of children, so it is not deleted twice.
// The null makes a second call harmless and lets FormCreate build a new one.
void TF_RelatorioExportar::FormDestroy()
{
    delete F_Print_Form5;
    F_Print_Form5 = nullptr;
}

// When two buttons claim a key, Qt sends the shortcut event to one of them as ambiguous, so both
// are watched and either leads to saving. Other keys go on to the base.
bool TF_RelatorioExportar::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Shortcut && (watched == B_Sair || watched == B_Localiza)
        && static_cast<QShortcutEvent *>(event)->key() == QKeySequence(Qt::ALT | Qt::Key_S)) {
        // animateClick returns at once and the click follows shortly after. The event is consumed
        // even when saving is disabled, so Alt+S never falls through to B_Sair.
        if (B_Localiza->isEnabled()) B_Localiza->animateClick();
        return true;
    }
    return TF_Consult_Form5::eventFilter(watched, event);
}

// A cancelled dialog leaves the path as it was.
void TF_RelatorioExportar::b_arquivoClick()
{
    if (SaveDialog1->exec() == QDialog::Accepted && !SaveDialog1->selectedFiles().isEmpty())
        caminho->setText(SaveDialog1->selectedFiles().constFirst());
}

void TF_RelatorioExportar::B_LocalizaClick()
{
    TF_Consult_Form5::B_LocalizaClick();
    if (caminho->text().isEmpty()) {
        MessageDlg(QString::fromUtf8("Não foi informado o caminho para salvar o arquivo. Por favor, verifique!"),
                   TMsgDlgType::Information, mbOK);
        // The focus moves before Abort(), which leaves the handler, so the user is returned to the
        // empty box and nothing is written.
        caminho->setFocus();
        Abort();
    }
    if (cxComboFormaExportar->currentIndex() != 0) {
        // Only the PDF needs the report itself; the spreadsheet is made from rows and goes ahead
        // without one.
        if (!ppRelatorio) throw Exception(QStringLiteral("Nenhum relatório para exportar."));
        // The suffix is added to whatever the box holds: "vendas" is written as "vendas.pdf".
        F_Print_Form5->exportar_pdf(ppRelatorio, caminho->text() + QStringLiteral(".pdf"));
    } else {
        // Registro wins when both sources are set, and only it brings a footer; Q_Registro is
        // exported without one.
        if (Registro) F_Print_Form5->exportar_excel2(*Registro, caminho->text(), Rodape);
        else F_Print_Form5->exportar_excel2(Q_Registro, caminho->text());
    }
}
