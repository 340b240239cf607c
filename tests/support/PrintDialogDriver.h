#pragma once
// Printing as a user meets it: a home folder of the test's own (with its documents folder), and
// the toolkit's real print dialog read and answered by its controls once it is up.
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QPrintDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

// HOME and the XDG configuration folder point into a temporary folder for the object's life.
class TestHomeFolder {
public:
    explicit TestHomeFolder(bool withDocuments = true)
        : m_home(qgetenv("HOME")), m_config(qgetenv("XDG_CONFIG_HOME")), m_hadConfig(qEnvironmentVariableIsSet("XDG_CONFIG_HOME"))
    {
        qputenv("HOME", m_dir.path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (m_dir.path() + QStringLiteral("/.config")).toLocal8Bit());
        if (withDocuments) QDir(m_dir.path()).mkpath(QStringLiteral("Documents"));
    }
    ~TestHomeFolder()
    {
        qputenv("HOME", m_home);
        if (m_hadConfig) qputenv("XDG_CONFIG_HOME", m_config);
        else qunsetenv("XDG_CONFIG_HOME");
    }
    QString Path() const { return m_dir.path(); }
    QString Documents() const { return m_dir.filePath(QStringLiteral("Documents")); }

private:
    QTemporaryDir m_dir;
    QByteArray m_home, m_config;
    bool m_hadConfig;
};

// What the print dialog offered when it came up.
struct PrintDialogSeen {
    int shown = 0;
    QStringList choices;     // the printer list, the file entry last when offered
    QString choice;          // the entry chosen when the dialog came up
    bool fileChosen = false; // the file entry is the one chosen
    QString file;            // the file name proposed
};

// Answers the next print dialog: reads it, saves a picture of it to `shot` (when given), then
// presses its print button (or cancels). The poll dies with `context`.
inline void AnswerPrintDialog(QObject *context, PrintDialogSeen &seen, bool accept, const QString &shot = {})
{
    auto *poll = new QTimer(context);
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, context, [poll, &seen, accept, shot] {
        auto *dlg = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget());
        if (!dlg || !dlg->isVisible()) return;
        poll->stop();
        poll->deleteLater();
        ++seen.shown;
        if (auto *printers = dlg->findChild<QComboBox *>(QStringLiteral("printers"))) {
            for (int i = 0; i < printers->count(); ++i) seen.choices << printers->itemText(i);
            seen.choice = printers->currentText();
            seen.fileChosen = printers->count() > 0 && printers->currentIndex() == printers->count() - 1
                           && seen.choice.contains(QLatin1String("File"), Qt::CaseInsensitive);
        }
        if (auto *file = dlg->findChild<QLineEdit *>(QStringLiteral("filename"))) seen.file = file->text();
        if (!shot.isEmpty()) dlg->grab().save(shot);
        auto *box = dlg->findChild<QDialogButtonBox *>();
        QPushButton *ok = box ? box->button(QDialogButtonBox::Ok) : nullptr;
        if (accept && ok) ok->click();
        else dlg->reject();
    });
    poll->start();
}
