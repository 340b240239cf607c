#pragma once
// SOAP 1.1 message writer and reader (document/literal and rpc/encoded), and the form
// encoding of the HTTP GET and POST port types.
#include "platform/soap/Registry.h"
#include "platform/soap/Secrets.h"
#include <QByteArray>
#include <QStringList>

namespace soap {

// Bounds of everything the reader accepts from the outside.
struct TReaderLimits {
    qint64 MaxBytes = 32 * 1024 * 1024;
    int MaxDepth = 256;
    // Values (and bytes of text) the reader may build from one message. References (href) let a
    // small message name one element many times, so every value read counts; a message may always
    // build as many as it has elements and twice its size in text, whatever these say.
    qint64 MaxValues = 1000 * 1000;
    qint64 MaxValueBytes = 64 * 1024 * 1024;
};

namespace Envelope {
inline constexpr const char *SoapEnv = "http://schemas.xmlsoap.org/soap/envelope/";
inline constexpr const char *SoapEnc = "http://schemas.xmlsoap.org/soap/encoding/";
inline constexpr const char *Xsd = "http://www.w3.org/2001/XMLSchema";
inline constexpr const char *Xsi = "http://www.w3.org/2001/XMLSchema-instance";
} // namespace Envelope

// The call being made: the registered interface, the operation and its arguments.
// Args[i] points at the storage of parameter i (as TMemberInfo::Field would); Result at the
// storage of the result (null for a procedure).
struct TCall {
    const TInterfaceEntry *Entry = nullptr;
    const TMethodDesc *Method = nullptr;
    void *const *Args = nullptr;
    void *Result = nullptr;
};

// Request envelope of a SOAP port type.
QByteArray WriteRequest(const TCall &call);
// Response envelope (what a service would answer): used by tests, benchmarks and stubs.
QByteArray WriteResponse(const TCall &call);
// Form fields of an HTTP GET/POST operation ("Login=a&Senha=b").
QByteArray WriteForm(const TCall &call);

// Reads a SOAP response into the call's result and in-out/out arguments.
// A SOAP Fault raises ERemotableException; anything malformed raises ESOAPError.
void ReadResponse(const QByteArray &message, const TCall &call, const TReaderLimits &limits = TReaderLimits());
// Raises ERemotableException when the message is a SOAP Fault; returns otherwise.
void RaiseFault(const QByteArray &message, const TReaderLimits &limits = TReaderLimits());
// Reads the plain XML answer of an HTTP GET/POST operation into the call's result.
void ReadPlainResponse(const QByteArray &message, const TCall &call, const TReaderLimits &limits = TReaderLimits());
// Reads a request envelope back into the call's arguments (the service side of a call).
void ReadRequest(const QByteArray &message, const TCall &call, const TReaderLimits &limits = TReaderLimits());

// One value as a document/literal element (the contract's own shape), and back.
QByteArray WriteElement(const QString &ns, const QString &name, const TTypeInfo *type, const void *slot);
void ReadElement(const QByteArray &xml, const TTypeInfo *type, void *slot, const TReaderLimits &limits = TReaderLimits());

} // namespace soap
