// soap-registry: what the bindings register with the SOAP runtime when the module loads.
//   soap-registry                 counts per unit: interfaces, operations, type classes,
//                                 element classes, enumerations, array types
//   soap-registry --all [<unit>]  every registration in order: interfaces with operations,
//                                 SOAP actions, parameters and result names; contracts with
//                                 members, types and flags; enumerations; array types
#include "services/Registration.h"
#include "services/RegistryListing.h"
#include <QCoreApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    services::RegisterBindings();
    if (args.isEmpty()) {
        std::printf("%-24s %10s %10s %12s %15s %12s %11s\n", "unit", "interfaces", "operations", "type classes",
                    "element classes", "enumerations", "array types");
        for (const services::UnitCounts &c : services::CountRegistrations())
            std::printf("%-24s %10d %10d %12d %15d %12d %11d\n", qPrintable(c.Unit), c.Interfaces, c.Operations,
                        c.TypeClasses, c.ElementClasses, c.Enumerations, c.ArrayTypes);
        return 0;
    }
    if (args[0] != QLatin1String("--all") || args.size() > 2) {
        std::fprintf(stderr, "usage: soap-registry [--all [<unit>]]\n");
        return 2;
    }
    const QStringList lines = services::ListRegistry(args.value(1));
    if (lines.isEmpty()) {
        std::fprintf(stderr, "soap-registry: no unit '%s'\n", qPrintable(args.value(1)));
        return 1;
    }
    for (const QString &l : lines)
        std::printf("%s\n", l.toUtf8().constData());
    return 0;
}
