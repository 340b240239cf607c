/*
 * Parses language sections from a text file and answers Qt's translation lookups from one of them.
 * LoadFromFile fills the sections, SetLanguageIndex copies one out, and SetActive hooks the object
 * into the application. A load does not refresh that copy, so the index must be set after it.
 */
#include "ControlLocalizer.h"

#include "platform/core/Exceptions.h"

#include <QCoreApplication>
#include <QFile>

void TcxLocalizer::LoadFromFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        throw Exception(QStringLiteral("Cannot open file \"%1\". %2").arg(path, f.errorString()));
    m_sectionNames.clear();
    m_sections.clear();
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    for (QString line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';'))) continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            m_sectionNames << line.mid(1, line.size() - 2);
            m_sections.append(QHash<QString, QString>());
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        // Lines without a key, and pairs ahead of the first section, are dropped.
        if (eq <= 0 || m_sections.isEmpty()) continue;
        m_sections.last().insert(line.left(eq), line.mid(eq + 1));
    }
}

void TcxLocalizer::SetLanguageIndex(int index)
{
    m_index = index;
    m_current = index >= 0 && index < m_sections.size() ? m_sections.at(index) : QHash<QString, QString>();
}

void TcxLocalizer::SetActive(bool on)
{
    if (on == m_active || !QCoreApplication::instance()) return;
    m_active = on;
    if (on) QCoreApplication::installTranslator(this);
    else QCoreApplication::removeTranslator(this);
}

QString TcxLocalizer::translate(const char *, const char *sourceText, const char *, int) const
{
    // An unknown text yields a null string, which makes Qt fall back to the source text.
    return m_current.value(QString::fromUtf8(sourceText));
}
