#pragma once
// A database for the dialog tests: the ERP fixture adopted by a TDatabase on "Data_Base",
// plus a small table of lookup rows, and a way to drive a modal dialog.
#include "platform/db/Database.h"
#include "tests/support/ErpFixture.h"

#include <QDialog>
#include <QDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

struct LookupFixture {
    std::unique_ptr<ErpFixture> erp = std::make_unique<ErpFixture>();
    std::unique_ptr<TDatabase> db = std::make_unique<TDatabase>();

    LookupFixture()
    {
        db->SetDatabaseName(QStringLiteral("Data_Base"));
        db->SetHandle(erp->handle());
        erp->exec(QStringLiteral("CREATE TABLE pesquisa_item (codigo INTEGER, nome TEXT, cidade TEXT, ativo INTEGER)"));
        const char *rows[][4] = {
            {"1", "'João da Silva'", "'São Paulo'", "1"},
            {"2", "'Maria Souza'", "'Recife'", "0"},
            {"3", "'Pedro Silva'", "'Natal'", "1"},
            {"4", "'Ana O''Brien'", "NULL", "1"},
            {"5", "'100% Carnes'", "'Chapecó'", "0"},
            {"6", "'Frigo_Sul'", "'Pelotas'", "1"},
            {"7", "NULL", "'Vazio'", "1"},
            {"8", "''' OR 1=1 --'", "'Hostil'", "1"},
            {"9", "'x''); DELETE FROM pesquisa_item; --'", "'Hostil'", "1"},
            {"10", "'/* nada */'", "'Hostil'", "1"},
        };
        for (const auto &r : rows)
            erp->exec(QStringLiteral("INSERT INTO pesquisa_item VALUES (%1, %2, %3, %4)")
                          .arg(QLatin1String(r[0]), QString::fromUtf8(r[1]), QString::fromUtf8(r[2]), QLatin1String(r[3])));
    }
    ~LookupFixture()
    {
        db.reset();
        erp.reset();
    }
    int count(const QString &where = {})
    {
        return erp->scalar(QStringLiteral("SELECT COUNT(*) FROM pesquisa_item ") + where).toInt();
    }
};

// Runs `actions` once the dialog is up, active and its show steps have run; the dialog is
// cancelled after a while when the actions leave it open, so a failure cannot hang.
// The timers die with the object: keep it alive across the modal call.
class WhenShownScope {
public:
    WhenShownScope(QDialog *dialog, std::function<void()> actions) : m_actions(std::move(actions))
    {
        m_start.setSingleShot(true);
        m_guard.setSingleShot(true);
        QObject::connect(&m_start, &QTimer::timeout, dialog, [this, dialog] {
            QTRY_VERIFY(dialog->isVisible());
            QVERIFY(QTest::qWaitForWindowActive(dialog));
            m_actions();
        });
        QObject::connect(&m_guard, &QTimer::timeout, dialog, [dialog] {
            if (dialog->isVisible())
                dialog->reject();
        });
        m_start.start(0);
        m_guard.start(15000);
    }

private:
    std::function<void()> m_actions;
    QTimer m_start;
    QTimer m_guard;
};
#define VM_CAT2(a, b) a##b
#define VM_CAT(a, b) VM_CAT2(a, b)
#define WhenShown(dialog, ...) WhenShownScope VM_CAT(whenShown, __LINE__)(dialog, __VA_ARGS__)

// Keeps a picture of the dialog as the test leaves it, in the folder VELMORA_SHOTS names;
// nothing is written without it.
inline void Shoot(QWidget *w, const QString &name)
{
    const QString folder = qEnvironmentVariable("VELMORA_SHOTS");
    if (folder.isEmpty() || !w)
        return;
    QDir().mkpath(folder);
    QVERIFY(w->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png")));
}
