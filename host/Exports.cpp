#include "Exports.h"

#include "Lifecycle.h"

#include <QApplication>
#include <QDebug>

VELMORA_EXPORT void VELMORA_CALL DBSync(std::uintptr_t, VelmoraHostHandle *handle, std::uintptr_t)
{
    SyncSession(handle);
}

VELMORA_EXPORT void VELMORA_CALL Ex_F_RComissoesFaturamentoLiquidacao(std::uintptr_t, unsigned char modal)
{
    const ReportFormFactory factory = ReportFormFactoryFunction();
    if (!factory) {
        qDebug("Velmora: report VEN111 is not part of this build; nothing to open");
        return;
    }
    factory(modal != 0);
}

VELMORA_EXPORT void VELMORA_CALL LibExit() { ModuleShutdown(); }

namespace {
// The host loads the library on its user-interface thread with its QApplication running.
__attribute__((constructor)) void moduleLoaded()
{
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) ModuleStartup();
}
}
