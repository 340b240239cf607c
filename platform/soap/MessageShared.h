#pragma once
// What the SOAP message writer and reader share: the envelope's namespaces, what they need of
// a contract type, and which parameters each message of a call carries.
#include "platform/soap/Message.h"
#include "platform/soap/SoapErrors.h"

#include <vector>

namespace soap::detail {

inline const QString kSoapEnv = QString::fromLatin1(Envelope::SoapEnv);
inline const QString kSoapEnc = QString::fromLatin1(Envelope::SoapEnc);
inline const QString kXsd = QString::fromLatin1(Envelope::Xsd);
inline const QString kXsi = QString::fromLatin1(Envelope::Xsi);

// What the writer and reader need of a contract type, computed once per thread and kept
// until the type registry changes.
struct TypeCache {
    std::vector<const TMemberInfo *> members;
    std::vector<QString> names;
    std::vector<QString> itemNames;
    bool registered = false;
    QString ns;
    QString xmlName;
};

const TypeCache &typeCache(const TTypeInfo *t);

void checkCall(const TCall &call);

// The two messages of a call: the request carries the In and InOut parameters, the response
// the InOut and Out ones.
enum class Leg { Request, Response };

inline bool carries(Leg leg, const TParamDesc &p)
{
    return leg == Leg::Request ? p.Direction != ParamDirection::Out : p.Direction != ParamDirection::In;
}

// Calls f(index, parameter) for each parameter the message carries, in the operation's order.
template <typename F>
void forEachParam(const TCall &call, Leg leg, F &&f)
{
    for (int i = 0; i < call.Method->ParamCount; ++i) {
        const TParamDesc &p = call.Method->Params[i];
        if (carries(leg, p))
            f(i, p);
    }
}

} // namespace soap::detail
