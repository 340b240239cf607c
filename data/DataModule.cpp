/*
 * Configures the shared database component and the control texts, and prepares the database
 * session once it is connected. The constructor copies the settings into Database1 without opening
 * it, hangs Database1AfterConnect on it and ends by loading the translation. The hook enables the
 * role, calls the NLS procedure and selects the company. SetEmpresa switches the company later
 * through the same alias.
 */
#include "DataModule.h"

#include "Settings.h"
#include "platform/core/FormatSettings.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <memory>

TDataModule_Library *DataModule_Library = nullptr;

namespace {

// Styles that look alike share a row and become separate entries here: 17 rows give 23 styles.
QList<TcxStyle> styleRepository()
{
    const QColor white(Qt::white), black(Qt::black), grey(0x80, 0x80, 0x80), face(0xD4, 0xD0, 0xC8),
        navy(0x0A, 0x24, 0x6A), blue(0x3A, 0x6E, 0xA5);
    const QString verdana = QStringLiteral("Verdana"), tahoma = QStringLiteral("Tahoma");
    struct Row { const char *names; QColor color, text; QString font; int size; bool bold; };
    const Row rows[] = {
        {"cxStyle1,cxStyle3", white, black, verdana, 8, false},
        {"cxStyle2", QColor(0xF1, 0xF0, 0xED), black, verdana, 8, false},
        {"cxStyle4,cxStyle9", face, black, verdana, 8, false},
        {"cxStyle5", grey, face, verdana, 8, false},
        {"cxStyle6", blue, white, verdana, 8, false},
        {"cxStyle7", QColor(0xDE, 0xDE, 0xBC), QColor(), verdana, 8, false},
        {"cxStyle8,cxStyle11", navy, white, verdana, 8, false},
        {"cxStyle10", white, navy, verdana, 8, false},
        {"cxStyle12,cxStyle16", face, black, tahoma, 10, false},
        {"cxStyle13", white, black, tahoma, 10, false},
        {"cxStyle14", face, black, QString(), 0, false},
        {"cxStyle15", white, black, QString(), 0, false},
        {"cxStyle17", grey, face, tahoma, 10, false},
        {"cxStyle18", blue, white, tahoma, 10, true},
        {"cxStyle19,cxStyle21", face, black, tahoma, 10, true},
        {"cxStyle20,cxStyle23", navy, white, tahoma, 10, false},
        {"cxStyle22", white, navy, tahoma, 10, false},
    };
    QList<TcxStyle> styles;
    for (const Row &r : rows)
        for (const QString &name : QString::fromLatin1(r.names).split(QLatin1Char(',')))
            styles.append({name, r.color, r.text, r.font, r.size, r.bold});
    // Splitting leaves the list in row order. The number after the seven letters of "cxStyle" is
    // compared as an integer, since as text cxStyle10 would come before cxStyle2.
    std::sort(styles.begin(), styles.end(), [](const TcxStyle &a, const TcxStyle &b) {
        return a.name.mid(7).toInt() < b.name.mid(7).toInt();
    });
    return styles;
}

QList<TcxStyleSheet> styleSheets()
{
    QList<QPair<QString, QString>> map = {
        {QStringLiteral("Content"), QStringLiteral("cxStyle1")},      {QStringLiteral("ContentEven"), QStringLiteral("cxStyle2")},
        {QStringLiteral("ContentOdd"), QStringLiteral("cxStyle3")},   {QStringLiteral("Inactive"), QStringLiteral("cxStyle8")},
        {QStringLiteral("Selection"), QStringLiteral("cxStyle11")},   {QStringLiteral("Footer"), QStringLiteral("cxStyle4")},
        {QStringLiteral("Group"), QStringLiteral("cxStyle5")},        {QStringLiteral("GroupByBox"), QStringLiteral("cxStyle6")},
        {QStringLiteral("Header"), QStringLiteral("cxStyle7")},       {QStringLiteral("Indicator"), QStringLiteral("cxStyle9")},
        {QStringLiteral("Preview"), QStringLiteral("cxStyle10")}};
    // The sheet takes its copy of the map now, with 11 elements; BandHeader is appended afterwards
    // and reaches only the banded sheet, which has 12.
    TcxStyleSheet table{QStringLiteral("Default"), QStringLiteral("Windows Standard"), map};
    map.append({QStringLiteral("BandHeader"), QStringLiteral("cxStyle12")});
    TcxStyleSheet banded{QStringLiteral("Default2"), QStringLiteral("Windows Standard"), map};
    return {table, banded};
}

} // namespace

// Each entry is one NAME=value string. Database1AfterConnect reads DEFAULT COMPANY back by that
// name, so the spelling must match in both places.
QStringList TDataModule_Library::DesignParams(const QString &server, const QString &user, const QString &password)
{
    return {QStringLiteral("SERVER NAME=") + server,
            QStringLiteral("NET PROTOCOL=TNS"),
            QStringLiteral("OPEN MODE=READ/WRITE"),
            QStringLiteral("SCHEMA CACHE SIZE=8"),
            QStringLiteral("LANGDRIVER=BLLT1PT0"),
            QStringLiteral("SQLQRYMODE=SERVER"),
            QStringLiteral("SQLPASSTHRU MODE=SHARED AUTOCOMMIT"),
            QStringLiteral("SCHEMA CACHE TIME=-1"),
            QStringLiteral("MAX ROWS=-1"),
            QStringLiteral("BATCH COUNT=200"),
            QStringLiteral("ENABLE SCHEMA CACHE=FALSE"),
            QStringLiteral("SCHEMA CACHE DIR="),
            QStringLiteral("ENABLE BCD=FALSE"),
            QStringLiteral("ENABLE INTEGERS=FALSE"),
            QStringLiteral("LIST SYNONYMS=NONE"),
            QStringLiteral("ROWSET SIZE=20"),
            QStringLiteral("BLOBS TO CACHE=6144"),
            QStringLiteral("BLOB SIZE=8192"),
            QStringLiteral("USER NAME=") + user,
            QStringLiteral("PASSWORD=") + password,
            QStringLiteral("DEFAULT COMPANY=1")};
}

TDataModule_Library::TDataModule_Library(QObject *owner)
    : QObject(owner),
      siLangDispatcher_Main(LangDispatcher()),
      Database1(new TDatabase(this)),
      cxLocalizer(new TcxLocalizer(this)),
      Main_StyleRepository(styleRepository()),
      StyleSheets(styleSheets())
{
    setObjectName(QStringLiteral("DataModule_Library"));
    Database1->setObjectName(QStringLiteral("Database1"));
    cxLocalizer->setObjectName(QStringLiteral("cxLocalizer"));

    const TModuleSettings settings = TModuleSettings::Load();
    // Kept for the connection hook, which runs when the local settings are gone.
    m_rolePassword = settings.rolePassword;
    Database1->SetDatabaseName(QStringLiteral("Data_Base"));
    Database1->SetDriverName(settings.driver.isEmpty() ? QStringLiteral("ORACLE") : settings.driver);
    Database1->SetSessionName(QStringLiteral("Default"));
    Database1->SetParams(DesignParams(settings.server, settings.user, settings.password));
    Database1->AfterConnect = [this](TDatabase *db) { Database1AfterConnect(db); };

    DataModuleCreate(this);
}

TDataModule_Library::~TDataModule_Library()
{
    Database1->Close();   // a borrowed connection is only forgotten
    // The localizer is a child object and is deleted after this body, so it is taken out of the
    // application's translators first.
    cxLocalizer->SetActive(false);
}

// Runs the session set-up in a fixed order: role, NLS parameters, company. An exception at one
// step leaves the later ones undone and passes to the caller.
void TDataModule_Library::Database1AfterConnect(TDatabase *)
{
    // The role's password cannot travel as a bind variable; it goes as a quoted identifier,
    // so it must not hold a double quote, and the statement never appears in an error text.
    if (m_rolePassword.isEmpty())
        throw EDatabaseError(QStringLiteral("The password of role NORDA_USER is not configured"));
    // A password such as ab"c would end the quoted identifier after ab and leave c as stray SQL.
    if (m_rolePassword.contains(QLatin1Char('"')))
        throw EDatabaseError(QStringLiteral("The password of role NORDA_USER holds a character the database refuses"));

    auto q = std::make_unique<TQuery>();
    q->SetDatabaseName(QStringLiteral("Data_Base"));
    q->SetSensitive(true);
    q->SetSQLText(QStringLiteral("SET ROLE NORDA_USER IDENTIFIED BY \"%1\"").arg(m_rolePassword));
    q->ExecSQL();
    // The flag covers the role statement alone; the same query object goes on to run statements
    // that hold no secret.
    q->SetSensitive(false);

    q->SetSQLText(QStringLiteral("BEGIN NORDA.SET_NLS_PARAMETERS; END;"));
    q->ExecSQL();

    bool ok = false;
    double company = FormatSettings::StrToFloat(Database1->ParamValue(QStringLiteral("DEFAULT COMPANY")), &ok);
    // A missing or unreadable parameter falls back to company 1, the same value DesignParams
    // writes.
    if (!ok) company = 1;
    q->SetSQLText(QStringLiteral("BEGIN NORDA.PKG_NORDA.SET_EMPRESA(:empresa); END;"));
    q->ParamByName(QStringLiteral("empresa")).SetAsFloat(company);
    q->ExecSQL();
}

void TDataModule_Library::DataModuleCreate(QObject *)
{
    // Without an application there is no directory to search and no place to install a translator.
    // A missing file is no error either: the toolkit keeps its own texts.
    if (!QCoreApplication::instance()) return;
    const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/traducaodevexpress.ini");
    if (!QFileInfo::exists(path)) return;
    cxLocalizer->LoadFromFile(path);
    // The index counts from 0, so this is the second section. With a single section the active map
    // is empty and no text is translated.
    cxLocalizer->SetLanguageIndex(1);
    cxLocalizer->SetActive(true);
}

// Repeats the last step of Database1AfterConnect with another company. The choice is not stored in
// the parameters, so if the hook runs again the DEFAULT COMPANY value replaces it.
void TDataModule_Library::SetEmpresa(double codigo_empresa)
{
    auto q = std::make_unique<TQuery>();
    q->SetDatabaseName(QStringLiteral("Data_Base"));
    q->SetSQLText(QStringLiteral("BEGIN NORDA.PKG_NORDA.SET_EMPRESA(:empresa); END;"));
    q->ParamByName(QStringLiteral("empresa")).SetAsFloat(codigo_empresa);
    q->ExecSQL();
}
