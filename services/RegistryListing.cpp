/*
 * Turns the SOAP runtime's registries into text and counts, one binding unit at a time. The index
 * ranges noted during registration cut both registries into units, so a unit that has not
 * registered yet yields nothing. The listing walks a unit's interfaces first and its types second,
 * while the counts walk the same ranges and only tally. Both the listing and the shape text name a
 * type through one shared reference form, so a type reads the same wherever it is mentioned.
 */
#include "services/RegistryListing.h"
#include "services/Registration.h"

namespace services {

namespace {

QString quoted(const QString &s)
{
    return QLatin1Char('"') + s + QLatin1Char('"');
}

// The item name is looked up under `owner`, the type being listed, and is left out when the
// registry has none.
QString memberText(const soap::TTypeInfo *owner, const soap::TMemberInfo *m)
{
    QString s = QStringLiteral("%1 %2 flags=%3").arg(QLatin1String(m->Name), TypeRefText(m->Type)).arg(m->Flags);
    const QString item = soap::RemClassRegistry().ItemName(owner, QLatin1String(m->Name));
    if (!item.isEmpty())
        s += QStringLiteral(" item=") + item;
    return s;
}

void listInterface(QStringList &out, const soap::TInterfaceEntry &e)
{
    // All six values go into one arg() call, which substitutes them in a single pass: a "%1"
    // inside a namespace or action template stays as text instead of being taken for a
    // placeholder.
    out << QStringLiteral("interface %1 %2 ns=%3 encoding=%4%5%6")
               .arg(QLatin1String(e.Info->Name), QLatin1String(e.Info->GUID), quoted(e.Namespace), quoted(e.Encoding),
                    e.HasDefaultSOAPAction ? QStringLiteral(" action=") + quoted(e.SOAPActionTemplate) : QString(),
                    e.IsDocument() ? QStringLiteral(" document") : QString());
    for (int i = 0; i < e.Info->MethodCount; ++i) {
        const soap::TMethodDesc &md = e.Info->Methods[i];
        const QString op = QLatin1String(md.Name);
        QString line = QStringLiteral("  op %1 -> %2").arg(op, md.Result ? TypeRefText(md.Result) : QStringLiteral("none"));
        if (e.HasDefaultSOAPAction)
            line += QStringLiteral(" action=") + quoted(e.SOAPAction(op));
        if (const soap::TMethodRegistration *mi = e.MethodInfo(op))
            line += QStringLiteral(" %1 flags=%2").arg(mi->Annotation).arg(mi->Flags);
        out << line;
        for (int p = 0; p < md.ParamCount; ++p) {
            const QString name = QLatin1String(md.Params[p].Name);
            QString pl = QStringLiteral("    param %1 %2").arg(name, TypeRefText(md.Params[p].Type));
            // An empty annotation leaves two spaces before "flags", which the replace reduces to
            // one: "  flags=1" becomes " flags=1".
            if (const soap::TParamRegistration *pi = e.ParamInfo(op, name))
                pl += QStringLiteral(" %1 flags=%2").arg(pi->Annotation).arg(pi->Flags).replace(QStringLiteral("  "), QStringLiteral(" "));
            out << pl;
        }
        // The return value's registration is kept among the parameters under the name ReturnName()
        // gives, so this line appears only when such an entry exists; the type is already on the
        // operation's line.
        const QString result = e.ReturnName(op);
        if (const soap::TParamRegistration *pi = e.ParamInfo(op, result))
            out << QStringLiteral("    result %1 %2 flags=%3").arg(result, pi->Annotation).arg(pi->Flags);
    }
}

void listType(QStringList &out, const soap::TXSRegistration &r)
{
    const soap::TTypeInfo *t = r.Type;
    const QString where = QStringLiteral(" {%1}").arg(r.Namespace);
    switch (r.Kind) {
    case soap::XSRegistrationKind::ExternalPropName:
        out << QStringLiteral("itemname %1.%2 %3").arg(QLatin1String(t->Name), r.Member, r.Annotation);
        return;
    case soap::XSRegistrationKind::Info:
        // An Info registration that is not an enumeration is taken to be an array, so its Item is
        // read.
        if (t->Kind == soap::TypeKind::Enumeration)
            out << QStringLiteral("enum %1 = %2%3: %4").arg(r.InternalName, r.XmlName(), where, ShapeText(t));
        else
            out << QStringLiteral("array %1 = %2%3 of %4").arg(r.InternalName, r.XmlName(), where, TypeRefText(t->Item));
        return;
    case soap::XSRegistrationKind::Class:
        // A class with a parent gets one line naming that parent; its members are not repeated.
        if (t->Parent) {
            out << QStringLiteral("element %1 : %2%3").arg(r.InternalName, QLatin1String(t->Parent->Name), where);
            return;
        }
        out << QStringLiteral("contract %1 = %2%3").arg(r.InternalName, r.XmlName(), where);
        for (const soap::TMemberInfo *m : soap::AllMembers(t))
            out << QStringLiteral("  ") + memberText(t, m);
        return;
    }
}

} // namespace

QString TypeRefText(const soap::TTypeInfo *type)
{
    if (!type)
        return QStringLiteral("none");
    switch (type->Kind) {
    case soap::TypeKind::Contract:
    case soap::TypeKind::Enumeration:
    case soap::TypeKind::Array:
        break;
    default:
        return QLatin1String(type->Name);
    }
    const soap::TXSRegistration *r = soap::RemClassRegistry().Registration(type);
    // A contract, enumeration or array without a registration keeps its own name and is marked, so
    // the gap shows in the listing.
    if (!r)
        return QLatin1String(type->Name) + QStringLiteral(" {unregistered}");
    return QStringLiteral("%1 {%2}").arg(r->XmlName(), r->Namespace);
}

// Needs a non-null type, unlike TypeRefText(). Members appear by reference and are not expanded,
// so types that refer to each other cannot cause endless recursion.
QString ShapeText(const soap::TTypeInfo *type)
{
    QStringList parts;
    switch (type->Kind) {
    case soap::TypeKind::Enumeration:
        for (int i = 0; i < type->EnumCount; ++i)
            parts << QString::fromUtf8(type->EnumNames[i]);
        return parts.join(QStringLiteral(", "));
    case soap::TypeKind::Array:
        return QStringLiteral("of ") + TypeRefText(type->Item);
    case soap::TypeKind::Contract:
        for (const soap::TMemberInfo *m : soap::AllMembers(type))
            parts << memberText(type, m);
        return parts.join(QStringLiteral("; "));
    default:
        return QLatin1String(type->Name);
    }
}

QList<UnitCounts> CountRegistrations()
{
    QList<UnitCounts> out;
    const auto &intfs = soap::InvRegistry().Interfaces();
    const auto &types = soap::RemClassRegistry().Entries();
    for (const UnitSpan &s : RegisteredUnits()) {
        UnitCounts c;
        c.Unit = QLatin1String(s.Unit);
        for (int i = s.FirstInterface; i < s.EndInterface; ++i) {
            ++c.Interfaces;
            c.Operations += intfs[i].Info->MethodCount;
        }
        for (int i = s.FirstType; i < s.EndType; ++i) {
            // Item-name entries fall in neither branch, so the four type counts can add up to less
            // than the range: [10, 14) holding two contracts, one enumeration and one item name
            // counts three.
            const soap::TXSRegistration &r = types[i];
            if (r.Kind == soap::XSRegistrationKind::Class)
                ++(r.Type->Parent ? c.ElementClasses : c.TypeClasses);
            else if (r.Kind == soap::XSRegistrationKind::Info)
                ++(r.Type->Kind == soap::TypeKind::Enumeration ? c.Enumerations : c.ArrayTypes);
        }
        out << c;
    }
    return out;
}

QStringList ListRegistry(const QString &unit)
{
    QStringList out;
    const auto &intfs = soap::InvRegistry().Interfaces();
    const auto &types = soap::RemClassRegistry().Entries();
    for (const UnitSpan &s : RegisteredUnits()) {
        // The name must match exactly, case included; an unknown unit gives an empty list.
        if (!unit.isEmpty() && unit != QLatin1String(s.Unit))
            continue;
        out << QStringLiteral("unit ") + QLatin1String(s.Unit);
        for (int i = s.FirstInterface; i < s.EndInterface; ++i)
            listInterface(out, intfs[i]);
        for (int i = s.FirstType; i < s.EndType; ++i)
            listType(out, types[i]);
    }
    return out;
}

} // namespace services
