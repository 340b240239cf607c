#pragma once
// Translation of the toolkit's built-in texts (button captions, context menus) from the
// control-text file "traducaodevexpress.ini": INI sections, one per language, each mapping
// a built-in text to its translation ("&Cancel=&Cancelar"). One section is active.
#include <QHash>
#include <QStringList>
#include <QTranslator>

class TcxLocalizer : public QTranslator {
public:
    using QTranslator::QTranslator;
    // Reads the file; raises Exception when it exists but cannot be read.
    void LoadFromFile(const QString &path);
    QStringList Languages() const { return m_sectionNames; }
    void SetLanguageIndex(int index);     // 0-based section index
    int LanguageIndex() const { return m_index; }
    void SetActive(bool on);
    bool Active() const { return m_active; }

    QString translate(const char *context, const char *sourceText, const char *disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return m_current.isEmpty(); }

private:
    QStringList m_sectionNames;
    QList<QHash<QString, QString>> m_sections;
    QHash<QString, QString> m_current;
    int m_index = -1;
    bool m_active = false;
};
