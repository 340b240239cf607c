#pragma once
// Start-up registration of the web-service bindings with the SOAP runtime.
//
// The bindings register themselves when the library loads, before the module's start-up
// procedure, in this order: WSIntegracaoRavex, WSIntegracaoSafeTrace, WS_CEP, then the
// transport-management bindings WSCTe, WSMDFe, WSNFe, WSCargas.

namespace services {

// Registers every binding that has not registered yet; a repeated call does nothing.
void RegisterBindings();
// True once every binding present in the build has registered.
bool BindingsRegistered();

} // namespace services
