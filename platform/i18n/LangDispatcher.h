#pragma once
// The module's language dispatcher: languages 1 Portuguese (the source language of every
// text), 2 Spanish, 3 English. Setting the active language installs the Qt translators of
// every registered catalog; Qt then sends QEvent::LanguageChange to every widget, and forms
// retranslate themselves.
#include <QObject>
#include <QStringList>
#include <memory>
#include <vector>

class QTranslator;

class TsiLangDispatcher : public QObject {
    Q_OBJECT
public:
    explicit TsiLangDispatcher(QObject *parent = nullptr);
    ~TsiLangDispatcher() override;

    static QStringList Languages() { return {QStringLiteral("Portuguese"), QStringLiteral("Spanish"), QStringLiteral("English")}; }
    int ActiveLanguage() const { return m_active; }
    // A value outside 1..3 keeps the current language.
    void SetActiveLanguage(int language);

    // A catalog "<base>" is the pair of resources ":/i18n/<base>_es.qm" and ":/i18n/<base>_en.qm".
    static void RegisterCatalog(const QString &base);
    static QStringList Catalogs();
    // Takes the module's translations out of the application and goes back to Portuguese:
    // their texts live in the module's resources, which are gone once the host unloads it.
    void Release();

signals:
    void LanguageChanged(int language);

private:
    void install();
    void uninstall();
    int m_active = 1;
    std::vector<std::unique_ptr<QTranslator>> m_translators;
};

// The module's dispatcher (siLangDispatcher_Main of the data module).
TsiLangDispatcher *LangDispatcher();
