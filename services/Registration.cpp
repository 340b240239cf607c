#include "services/Registration.h"
#include "RegistrationOrder.inc"

namespace services {

namespace {
bool g_registered = false;

// The one start-up object of the bindings: it calls the units in their fixed order, so the
// order never depends on how the linker arranges translation units.
struct BindingStartup {
    BindingStartup() { RegisterBindings(); }
    ~BindingStartup() { VM_FINALIZE_BINDINGS(); }
};
BindingStartup g_startup;
} // namespace

void RegisterBindings()
{
    if (g_registered)
        return;
    g_registered = true;
    VM_REGISTER_BINDINGS();
}

bool BindingsRegistered()
{
    return g_registered;
}

} // namespace services
