#pragma once
// What the bindings registered, unit by unit: counts and a listing in registration order.
// Used by the soap-registry tool and by the tests; the module itself never lists anything.
#include "platform/soap/Registry.h"
#include <QString>
#include <QStringList>

namespace services {

struct UnitCounts {
    QString Unit;
    int Interfaces = 0;
    int Operations = 0;
    int TypeClasses = 0;
    int ElementClasses = 0;
    int Enumerations = 0;
    int ArrayTypes = 0;
};

// Counts of every registered unit, in registration order.
QList<UnitCounts> CountRegistrations();

// A type as members and parameters refer to it: the built-in XML Schema name, or the
// registered XML name followed by its namespace in braces ("CTe {uri}").
QString TypeRefText(const soap::TTypeInfo *type);

// The shape of one registered type without its class names: members with types, flags and
// item names; enumeration members; array item type. Equal shapes mean equal declarations.
QString ShapeText(const soap::TTypeInfo *type);

// The registrations of one unit (all units when empty), one line per entry, in registration
// order: interfaces with their operations and parameter information, then types.
QStringList ListRegistry(const QString &unit = QString());

} // namespace services
