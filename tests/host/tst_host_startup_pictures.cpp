// The forms that start-up builds hidden get their icons, pictures and the error dialog's type
// face when first polished, so that loading the module decodes no image, loads none of the
// toolkit's image-format plug-ins and looks for no missing face; once on screen they look as
// they always did.
#include "data/U_Erro.h"
#include "dialogs/C_PesquisaGlobal.h"
#include "dialogs/C_PesquisaGlobal2.h"
#include "dialogs/C_PesquisaGlobal5.h"
#include "dialogs/C_PesquisaGlobal5Report.h"
#include "host/Exports.h"
#include "host/Lifecycle.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QStyle>
#include <QToolButton>
#include <QtTest>

#include <link.h>

namespace {

// Shared objects of the toolkit's image-format plug-ins mapped into this process.
QStringList imageFormatPlugins()
{
    QStringList found;
    // The callback is a C function pointer, so the lambda can capture nothing and found travels
    // through the void pointer instead. Returning 0 keeps the walk going; another value would end
    // it at the first object.
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *data) {
            const QString name = QString::fromLocal8Bit(info->dlpi_name);
            if (name.contains(QLatin1String("/imageformats/"))) static_cast<QStringList *>(data)->append(name);
            return 0;
        },
        &found);
    return found;
}

using Glyphs = QList<QPair<QString, int>>;   // button name, QStyle::StandardPixmap

// QIcon has no equality operator, so icons are compared by their pixels, both sides rendered at
// the same 16 by 16 size.
QImage glyphImage(const QIcon &icon) { return icon.pixmap(16, 16).toImage(); }

} // namespace

// QTest columns carry values as QVariant, which needs the type declared. The alias also keeps the
// comma of QPair out of the macro's argument.
Q_DECLARE_METATYPE(Glyphs)

class HostStartupPicturesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void loadDecodesNoPicture();
    void lookupIconsComeWithTheFirstPolish_data();
    void lookupIconsComeWithTheFirstPolish();
    void errorPicturesAndFaceComeWithTheFirstPolish();
};

// QTest runs this slot before any other, data functions included, so the form pointers are read
// only after start-up.
void HostStartupPicturesTest::initTestCase() { ModuleStartup(); }

void HostStartupPicturesTest::cleanupTestCase() { LibExit(); }

void HostStartupPicturesTest::loadDecodesNoPicture()
{
    // Slots run in the order they are declared. This one must stay ahead of those that polish
    // forms, because a plug-in mapped by them could still be in the process here.
    QCOMPARE(imageFormatPlugins(), QStringList());
}

void HostStartupPicturesTest::lookupIconsComeWithTheFirstPolish_data()
{
    QTest::addColumn<QWidget *>("dialog");
    QTest::addColumn<Glyphs>("glyphs");
    const Glyphs toolBar{{"B_OK", QStyle::SP_DialogOkButton}, {"B_Cancela", QStyle::SP_DialogCancelButton}};
    const auto search = [](const char *button) { return qMakePair(QString(button), int(QStyle::SP_FileDialogContentsView)); };
    QTest::newRow("F_PesquisaGlobal") << static_cast<QWidget *>(F_PesquisaGlobal) << (toolBar + Glyphs{search("B_Pesquisa")});
    QTest::newRow("F_PesquisaGlobal2") << static_cast<QWidget *>(F_PesquisaGlobal2) << (toolBar + Glyphs{search("B_Pesquisa")});
    QTest::newRow("F_PesquisaGlobal5") << static_cast<QWidget *>(F_PesquisaGlobal5) << (toolBar + Glyphs{search("B_Localiza")});
    QTest::newRow("F_PesquisaGlobal5Report")
        << static_cast<QWidget *>(F_PesquisaGlobal5Report)
        << (toolBar + Glyphs{search("B_Localiza"), {"b_SelecionarTodos", QStyle::SP_DialogApplyButton},
                             {"b_DesmarcarTodos", QStyle::SP_DialogCancelButton},
                             {"b_InverterSelecao", QStyle::SP_BrowserReload}});
}

void HostStartupPicturesTest::lookupIconsComeWithTheFirstPolish()
{
    QFETCH(QWidget *, dialog);
    QFETCH(Glyphs, glyphs);
    QVERIFY(!dialog->isVisible());
    for (const auto &[name, glyph] : glyphs) {
        auto *button = dialog->findChild<QToolButton *>(name);
        QVERIFY2(button, qPrintable(name));
        // An icon already present would let the comparison after polishing pass without the polish
        // having done anything.
        QVERIFY2(button->icon().isNull(), qPrintable(name));
    }
    dialog->ensurePolished();   // what showing or grabbing it does first
    for (const auto &[name, glyph] : glyphs) {
        auto *button = dialog->findChild<QToolButton *>(name);
        // The expected glyph comes from the dialog's own style, so the check holds under whichever
        // style the test runs with.
        QVERIFY2(glyphImage(button->icon()) == glyphImage(dialog->style()->standardIcon(QStyle::StandardPixmap(glyph))),
                 qPrintable(name));
    }
    // Laid out as on screen, the buttons have room for their glyphs.
    dialog->grab();
    for (const auto &[name, glyph] : glyphs) {
        auto *button = dialog->findChild<QToolButton *>(name);
        // The dialog itself is never shown, so isVisible() would be false for each button.
        // isVisibleTo() asks whether the button would appear with its dialog, and leaves out those
        // hidden on purpose, whose width no layout has to keep.
        if (button->isVisibleTo(dialog)) QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(name));
    }
}

void HostStartupPicturesTest::errorPicturesAndFaceComeWithTheFirstPolish()
{
    TF_Erro &f = *F_Erro;
    QVERIFY(f.Image1->pixmap().isNull());
    QVERIFY(f.Image2->pixmap().isNull());
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    QCOMPARE(f.Image1->pixmap().size(), QSize(479, 209));
    QCOMPARE(f.Image2->pixmap().size(), QSize(48, 49));
    // QImage equality also looks at the pixel format, and a pixmap may hold another one than the
    // file, so the file's image is converted first.
    QCOMPARE(f.Image1->pixmap().toImage(), QImage(":/erro/erro_fundo.png").convertToFormat(f.Image1->pixmap().toImage().format()));
    for (QWidget *w : {static_cast<QWidget *>(&f), static_cast<QWidget *>(f.Memo1), static_cast<QWidget *>(f.SpeedButton1)}) {
        // families() returns the names asked for and not the face found, so this passes on a
        // machine without the font.
        QCOMPARE(w->font().families(), QStringList{"MS Sans Serif"});
        QCOMPARE(w->font().pointSize(), 8);
        // Bold is expected on SpeedButton1 alone; the form and Memo1 must stay regular.
        QCOMPARE(w->font().bold(), w == f.SpeedButton1);
    }
    // The text of Memo1 is laid out with its document's default font, so the face has to arrive
    // there as well as on the widget.
    QCOMPARE(f.Memo1->document()->defaultFont().families(), QStringList{"MS Sans Serif"});
    f.hide();
}

QTEST_MAIN(HostStartupPicturesTest)
#include "tst_host_startup_pictures.moc"
