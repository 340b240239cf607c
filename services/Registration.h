#pragma once
// Start-up registration of the web-service bindings with the SOAP runtime.
//
// The bindings register themselves when the library loads, before the module's start-up
// procedure, in this order: WSIntegracaoRavex, WSIntegracaoSafeTrace, WS_CEP, then the
// transport-management bindings WSCTe, WSMDFe, WSNFe, WSCargas.

#include <QList>

namespace services {

// Where one unit's registrations sit in the runtime's registries: interface entries
// [FirstInterface, EndInterface) and type registrations [FirstType, EndType), both in
// registration order. Listings and checks use it to tell the bindings apart.
struct UnitSpan {
    const char *Unit;
    int FirstInterface;
    int EndInterface;
    int FirstType;
    int EndType;
};

// Registers every binding that has not registered yet; a repeated call does nothing.
void RegisterBindings();
// True once every binding present in the build has registered.
bool BindingsRegistered();
// The units registered by RegisterBindings(), in registration order.
const QList<UnitSpan> &RegisteredUnits();

} // namespace services
