/*
 * Creates the dialogs and the data module that other code reaches through global pointers, and
 * destroys them at shutdown. Start-up is guarded by a flag that shutdown leaves set, so the module
 * starts once per load. A replaceable report factory is kept here for the exported report call.
 */
#include "Lifecycle.h"

#include "data/DataModule.h"
#include "data/U_Erro.h"
#include "data/Utilities.h"
#include "dialogs/C_PesquisaGlobal.h"
#include "dialogs/C_PesquisaGlobal2.h"
#include "dialogs/C_PesquisaGlobal5.h"
#include "dialogs/C_PesquisaGlobal5Report.h"
#include "platform/core/Application.h"
#include "platform/core/Dialogs.h"
#include "platform/core/FormatSettings.h"
#include "platform/i18n/LangDispatcher.h"
#include "reportkit/C_Print_Form5.h"

#include <QApplication>
#include <QPointer>

namespace {
bool g_started = false;
ReportFormFactory g_reportFactory;

// Takes a module-global reference, clears it, destroys the object.
template <typename T> void release(T *&reference)
{
    // The global is cleared before the delete, so code that runs during destruction finds null
    // there. A reference that is already null passes through harmlessly, since deleting null does
    // nothing.
    T *object = reference;
    reference = nullptr;
    delete object;
}
}

void ModuleStartup()
{
    if (g_started) return;
    // Set before anything is created, so a nested call from one of the constructors returns at
    // once.
    g_started = true;
    QWidget *owner = Application()->Owner();
    F_PesquisaGlobal = new TF_PesquisaGlobal(owner);
    F_PesquisaGlobal2 = new TF_PesquisaGlobal2(owner);
    F_PesquisaGlobal5 = new TF_PesquisaGlobal5(owner);
    F_PesquisaGlobal5Report = new TF_PesquisaGlobal5Report(owner);
    F_Erro = new TF_Erro(owner);
    DataModule_Library = new TDataModule_Library(owner);
    FormatSettings::SetShortDateFormat(QStringLiteral("dd/mm/yyyy"));
}

bool ModuleStarted() { return g_started; }

void ModuleShutdown()
{
    // Nothing may reach the exception handler once the error dialog is gone.
    Application()->ClearOnException();
    release(F_PesquisaGlobal);
    release(F_PesquisaGlobal2);
    release(F_PesquisaGlobal5);
    release(F_PesquisaGlobal5Report);
    release(F_Erro);
    release(DataModule_Library);
    // Report windows opened modelessly and still alive go with the module, whose code they run.
    if (QWidget *owner = Application()->Owner())
        qDeleteAll(owner->findChildren<TF_Print_Form5 *>(QString(), Qt::FindDirectChildrenOnly));
    LangDispatcher()->Release();
}

// Setting an empty factory puts the exported report call back on the built-in form.
void SetReportFormFactory(ReportFormFactory factory) { g_reportFactory = std::move(factory); }
ReportFormFactory ReportFormFactoryFunction() { return g_reportFactory; }

void OpenReportForm(QWidget *form, bool modal, const std::function<QDateTime()> &localClock)
{
    OpenReportWindow(form, modal, localClock);
}
