/*
 * Switches the application's language by installing one set of Qt translators and removing the
 * previous one. The list of catalogs is shared by the whole module, while the dispatcher owns the
 * translators, so each change takes down the old set and builds a new one from that list.
 */
#include "LangDispatcher.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace {
QStringList &catalogs()
{
    static QStringList list;
    return list;
}
// Null for Portuguese: source texts need no translator.
const char *suffixOf(int language) { return language == 2 ? "es" : language == 3 ? "en" : nullptr; }
}

TsiLangDispatcher::TsiLangDispatcher(QObject *parent) : QObject(parent) {}

TsiLangDispatcher::~TsiLangDispatcher() { uninstall(); }

void TsiLangDispatcher::SetActiveLanguage(int language)
{
    if (language < 1 || language > 3 || language == m_active)
        return;
    m_active = language;
    uninstall();
    install();
    emit LanguageChanged(m_active);
}

void TsiLangDispatcher::RegisterCatalog(const QString &base)
{
    if (!catalogs().contains(base))
        catalogs().append(base);
    // A catalog registered after a language was chosen joins at once.
    TsiLangDispatcher *d = LangDispatcher();
    // The whole set is rebuilt, without emitting LanguageChanged, since the language is the same.
    if (d->m_active != 1) {
        d->uninstall();
        d->install();
    }
}

QStringList TsiLangDispatcher::Catalogs() { return catalogs(); }

void TsiLangDispatcher::Release()
{
    uninstall();
    m_active = 1;
}

void TsiLangDispatcher::install()
{
    const char *suffix = suffixOf(m_active);
    if (!suffix || !QCoreApplication::instance())
        return;
    // The toolkit's own texts (standard buttons) are English already; Spanish takes Qt's own.
    if (m_active == 2) {
        // Qt searches the translators installed last first, so the module's catalogs, installed
        // below, take precedence over these texts.
        auto qt = std::make_unique<QTranslator>();
        if (qt->load(QStringLiteral("qtbase_es"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
            QCoreApplication::installTranslator(qt.get());
            m_translators.push_back(std::move(qt));
        }
    }
    for (const QString &base : catalogs()) {
        auto t = std::make_unique<QTranslator>();
        if (t->load(QStringLiteral(":/i18n/%1_%2.qm").arg(base, QLatin1String(suffix)))) {
            QCoreApplication::installTranslator(t.get());
            // Moving the pointer leaves the translator at the same address, which the application
            // still holds.
            m_translators.push_back(std::move(t));
        }
    }
}

void TsiLangDispatcher::uninstall()
{
    for (auto &t : m_translators)
        if (QCoreApplication::instance())
            QCoreApplication::removeTranslator(t.get());
    m_translators.clear();
}

TsiLangDispatcher *LangDispatcher()
{
    static TsiLangDispatcher *instance = new TsiLangDispatcher;   // lives until unload
    return instance;
}
