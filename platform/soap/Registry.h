#pragma once
// The runtime's interface registry and type registry, and the description of service interfaces.
#include "platform/soap/Remotable.h"
#include <QList>
#include <QString>
#include <QHash>
#include <cstddef>
#include <memory>
#include <utility>

namespace soap {

class TRio;

enum class ParamDirection : std::uint8_t { In, InOut, Out };

// How a port type is carried. SOAP port types are styled by their invoke options.
enum class Binding : std::uint8_t { Soap, HttpGet, HttpPost };

struct TParamDesc {
    const char *Name;
    const TTypeInfo *Type;
    ParamDirection Direction;
};

struct TMethodDesc {
    const char *Name;
    const TParamDesc *Params;
    int ParamCount;
    const TTypeInfo *Result;  // null for a procedure
};

class IInvokable;

struct TIntfInfo {
    const char *Name;
    const char *GUID;
    Binding Transport;
    const TMethodDesc *Methods;
    int MethodCount;
    IInvokable *(*CreateProxy)(std::shared_ptr<TRio> rio);
};

// Base of every service interface. A proxy obtained from the runtime answers Rio().
class IInvokable {
public:
    virtual ~IInvokable() = default;
    virtual TRio *Rio() const { return nullptr; }
};

enum TInvokeOption : unsigned { ioDefault = 0, ioDocument = 1, ioLiteral = 2, ioHasDefaultSOAPAction = 4, ioSOAP12 = 8 };
enum TObjectMultiRefOption { ocDefault, ocMultiRef, ocNoMultiRef };

// Flags of RegisterMethodInfo / RegisterParamInfo.
enum : unsigned { pfOptional = 1, pfNillable = 4 };

// Values of the bracketed annotations ([ReturnName="x"], [Namespace="y"], [ArrayItemName="z"]).
QString AnnotationValue(const QString &annotation, const QString &key);

struct TParamRegistration {
    QString Method;
    QString Param;
    QString ExternalName;
    QString Annotation;
    unsigned Flags = 0;
};

struct TMethodRegistration {
    QString Method;
    QString ExternalName;
    QString Annotation;
    unsigned Flags = 0;
};

} // namespace soap

// Registries hold thousands of registrations: their lists move them in one block when they grow.
Q_DECLARE_TYPEINFO(soap::TParamRegistration, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(soap::TMethodRegistration, Q_RELOCATABLE_TYPE);

namespace soap {

struct TInterfaceEntry {
    const TIntfInfo *Info = nullptr;
    QString Namespace;
    QString Encoding;
    QString Documentation;
    QString ExternalName;
    QString SOAPActionTemplate;
    bool HasDefaultSOAPAction = false;
    unsigned InvokeOptions = ioDefault;
    QList<TMethodRegistration> Methods;   // registration order, duplicates kept
    QList<TParamRegistration> Params;     // registration order, duplicates kept

    QString SOAPAction(const QString &operation) const;
    const TMethodRegistration *MethodInfo(const QString &operation) const;
    const TParamRegistration *ParamInfo(const QString &operation, const QString &param) const;
    // Name of the result element: the return-name annotation or the runtime default.
    QString ReturnName(const QString &operation) const;
    bool IsDocument() const { return InvokeOptions & ioDocument; }
};

} // namespace soap

Q_DECLARE_TYPEINFO(soap::TInterfaceEntry, Q_RELOCATABLE_TYPE);

namespace soap {

class TInvRegistry {
public:
    void RegisterInterface(const TIntfInfo *intf, const QString &ns, const QString &encoding,
                           const QString &doc = QString(), const QString &externalName = QString());
    void RegisterDefaultSOAPAction(const TIntfInfo *intf, const QString &actionTemplate);
    void RegisterInvokeOptions(const TIntfInfo *intf, unsigned options);
    void RegisterMethodInfo(const TIntfInfo *intf, const QString &method, const QString &externalName,
                            const QString &annotation, unsigned flags = 0);
    void RegisterParamInfo(const TIntfInfo *intf, const QString &method, const QString &param,
                           const QString &externalName, const QString &annotation, unsigned flags = 0);

    const QList<TInterfaceEntry> &Interfaces() const { return m_entries; }
    const TInterfaceEntry *Find(const TIntfInfo *intf) const;
    const TInterfaceEntry *FindByName(const QString &name) const;
    const TInterfaceEntry *FindByGUID(const QString &guid) const;
    // Counters a consumer can use to see that registrations happened and how often.
    int RegistrationCount() const { return m_count; }
    // Room for further operation and parameter registrations of an interface already registered.
    void Reserve(const TIntfInfo *intf, int methods, int params);

private:
    TInterfaceEntry &Entry(const TIntfInfo *intf);
    QList<TInterfaceEntry> m_entries;
    int m_count = 0;
};

enum class XSRegistrationKind : std::uint8_t { Class, Info, ExternalPropName };

struct TXSRegistration {
    XSRegistrationKind Kind;
    const TTypeInfo *Type = nullptr;
    QString Namespace;
    QString InternalName;
    QString ExternalName;
    bool IsScalar = false;
    TObjectMultiRefOption MultiRef = ocDefault;
    // ExternalPropName entries
    QString Member;
    QString Annotation;

    QString XmlName() const { return ExternalName.isEmpty() ? InternalName : ExternalName; }
};

} // namespace soap

Q_DECLARE_TYPEINFO(soap::TXSRegistration, Q_RELOCATABLE_TYPE);

namespace soap {

class TRemClassRegistry {
public:
    void RegisterXSClass(const TTypeInfo *cls, const QString &ns, const QString &internalName,
                         const QString &externalName = QString(), bool isScalar = false,
                         TObjectMultiRefOption mr = ocDefault);
    void RegisterXSInfo(const TTypeInfo *info, const QString &ns, const QString &internalName,
                        const QString &externalName = QString());
    void RegisterExternalPropName(const TTypeInfo *cls, const QString &member, const QString &annotation);

    // Every registration, in order, duplicates kept.
    const QList<TXSRegistration> &Entries() const { return m_entries; }
    // Classes and types registered under an XML name and namespace, in registration order.
    QList<const TXSRegistration *> FindByXmlName(const QString &xmlName, const QString &ns) const;
    // The first class registered under the XML name and namespace, or null.
    const TTypeInfo *URIToClass(const QString &xmlName, const QString &ns) const;
    // The XML name and namespace of a type (its first registration); false if not registered.
    bool ClassToURI(const TTypeInfo *type, QString &ns, QString &xmlName) const;
    const TXSRegistration *Registration(const TTypeInfo *type) const;
    // Item element name registered for an array member of a class (or one of its bases); empty if none.
    QString ItemName(const TTypeInfo *cls, const QString &member) const;
    // Room for further class and type registrations.
    void Reserve(int types);

    struct NameKey {
        QString Namespace;
        QString Name;
        bool operator==(const NameKey &o) const { return Name == o.Name && Namespace == o.Namespace; }
    };

private:
    void addType(TXSRegistration &&r);
    QList<TXSRegistration> m_entries;
    QHash<const TTypeInfo *, int> m_byType;
    // Registrations sharing an XML name form a chain in registration order: the hash holds
    // its first and last entry, m_nextSameName the link from each entry to the next.
    QHash<NameKey, std::pair<int, int>> m_byName;
    QList<int> m_nextSameName;
    QHash<QString, QString> m_itemNames;  // "<ptr>\nmember"
};

size_t qHash(const TRemClassRegistry::NameKey &key, size_t seed = 0) noexcept;

TInvRegistry &InvRegistry();
TRemClassRegistry &RemClassRegistry();

// One registration of a binding's start-up routine, as constant data: a binding's routine is
// a table of these, carried out in order by RegisterSteps. Texts are UTF-8; a null text is an
// empty name. Documentation, external interface, operation and parameter names are always empty,
// as are the scalar flag (false) and the multi-reference option (ocDefault) of a class.
struct TRegistrationStep {
    enum Kind : std::uint8_t {
        Interface,          // Intf; A namespace, B encoding
        DefaultSOAPAction,  // Intf; A action template
        InvokeOptions,      // Intf; Flags options
        MethodInfo,         // Intf; A operation, B annotation; Flags
        ParamInfo,          // Intf; A operation, B parameter, C annotation; Flags
        XSClass,            // Type; A namespace, B internal name, C external name
        XSInfo,             // Type; A namespace, B internal name, C external name
        ExternalPropName    // Type; A member, B annotation
    };
    Kind What;
    const TIntfInfo *Intf;
    const TTypeInfo *Type;
    const char *A;
    const char *B;
    const char *C;
    unsigned Flags;
};
void RegisterSteps(const TRegistrationStep *steps, std::size_t count);

} // namespace soap
