// Every test program shows its windows offscreen unless the caller names a platform
// (QT_QPA_PLATFORM=xcb on an X server with a window manager, where focus is as users meet it).
#include <QByteArray>

namespace {
[[maybe_unused]] const bool g_platformChosen = [] {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    return true;
}();
}
