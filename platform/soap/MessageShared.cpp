/*
 * Gathers once per thread what message code asks of a contract type again and again, namely its
 * members with their names and its registered XML name, and refuses a call that lacks its entry or
 * method.
 */
#include "platform/soap/MessageShared.h"

namespace soap::detail {

const TypeCache &typeCache(const TTypeInfo *t)
{
    thread_local QHash<const TTypeInfo *, TypeCache> cache;
    // Starts at -1, which no registry size equals, so the first call records the current size.
    thread_local qsizetype version = -1;
    const qsizetype current = RemClassRegistry().Entries().size();
    if (version != current) {
        cache.clear();
        version = current;
    }
    auto it = cache.find(t);
    if (it != cache.end())
        return *it;
    TypeCache c;
    c.members = AllMembers(t);
    for (const TMemberInfo *m : c.members) {
        c.names.push_back(QString::fromLatin1(m->Name));
        c.itemNames.push_back(m->Type->Kind == TypeKind::Array ? RemClassRegistry().ItemName(t, c.names.back()) : QString());
    }
    c.registered = RemClassRegistry().ClassToURI(t, c.ns, c.xmlName);
    return *cache.insert(t, std::move(c));
}

void checkCall(const TCall &call)
{
    if (!call.Entry || !call.Method)
        throw ESOAPError(QStringLiteral("Call has no interface or operation"));
}

} // namespace soap::detail
