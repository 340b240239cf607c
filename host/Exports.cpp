/*
 * Turns the host's calls into module work: taking over a database session, opening the report and
 * shutting down. Loading the library starts the module if a QApplication already exists. Otherwise
 * ModuleStartup must run before DBSync, which uses the data module created there.
 */
#include "Exports.h"

#include "Lifecycle.h"

#include "platform/core/Application.h"
#include "reports/ven111/U_RComissoesFaturamentoLiquidacao.h"

#include <QApplication>
#include <QDebug>

VELMORA_EXPORT void VELMORA_CALL DBSync(std::uintptr_t, VelmoraHostHandle *handle, std::uintptr_t)
{
    SyncSession(handle);
}

VELMORA_EXPORT void VELMORA_CALL Ex_F_RComissoesFaturamentoLiquidacao(std::uintptr_t, unsigned char modal)
{
    // A registered factory replaces the built-in form entirely.
    if (const ReportFormFactory factory = ReportFormFactoryFunction()) {
        factory(modal != 0);
        return;
    }
    F_RComissoesFaturamentoLiquidacao = new TF_RComissoesFaturamentoLiquidacao(Application()->Owner());
    F_RComissoesFaturamentoLiquidacao->AbrirRelatorio(modal != 0);
}

VELMORA_EXPORT void VELMORA_CALL LibExit() { ModuleShutdown(); }

namespace {
// The host loads the library on its user-interface thread with its QApplication running.
__attribute__((constructor)) void moduleLoaded()
{
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) ModuleStartup();
}
}
