#include "services/Registration.h"
#include "RegistrationOrder.inc"
#include "platform/soap/Registry.h"

namespace services {

namespace {
bool g_registered = false;

QList<UnitSpan> &spans()
{
    static QList<UnitSpan> s;
    return s;
}

// Calls one unit's start-up registration and notes what it added.
void registerUnit(const char *unit, void (*reg)())
{
    const int intf = ::soap::InvRegistry().Interfaces().size();
    const int types = ::soap::RemClassRegistry().Entries().size();
    reg();
    spans().append({unit, intf, int(::soap::InvRegistry().Interfaces().size()), types,
                    int(::soap::RemClassRegistry().Entries().size())});
}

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

const QList<UnitSpan> &RegisteredUnits()
{
    return spans();
}

} // namespace services
