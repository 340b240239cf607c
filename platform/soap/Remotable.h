#pragma once
// Remotable objects and the run-time type information the SOAP writer and reader walk.
//
// Type information is plain constant data (string literals, function pointers, pointers to
// other type records) so that it is ready before any start-up code runs, whichever
// translation unit that code lives in.
#include <QString>
#include <QVariant>
#include <QDate>
#include <QTime>
#include <QDateTime>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace soap {

class TRemotable;

enum class TypeKind : std::uint8_t {
    String,
    Int,
    Long,
    Short,
    UnsignedByte,
    Double,
    Boolean,
    DateTime,     // owned TXSDateTime*
    Decimal,      // owned TXSDecimal*
    AnyType,      // QVariant
    XmlDocument,  // IXMLDocument (shared reference)
    Contract,     // owned pointer to a TRemotable descendant
    Enumeration,  // enum class : int
    Array         // TArray<T> descendant
};

// Member flags as the member table carries them.
enum : unsigned {
    mfOptional = 1,
    mfNillable = 4,
    mfElementRef = 128
};

struct TTypeInfo;

struct TMemberInfo {
    const char *Name;                        // wire name of the member
    const TTypeInfo *Type;
    unsigned Flags;
    void *(*Field)(TRemotable *);            // address of the F<Name> storage
    bool *(*Specified)(TRemotable *);        // address of F<Name>_Specified, null for required members
};

struct TTypeInfo {
    TypeKind Kind;
    const char *Name;                        // class / type name (builtins: the XML Schema name)
    // Contract, DateTime, Decimal: object storage accessed through typed helpers.
    const TTypeInfo *Parent;                 // element class -> type class
    const TMemberInfo *Members;              // own members, in declaration order
    int MemberCount;
    TRemotable *(*Create)();
    TRemotable *(*Load)(const void *slot);
    void (*Store)(void *slot, TRemotable *value);
    // Enumeration
    const char *const *EnumNames;
    int EnumCount;
    // Array
    const TTypeInfo *Item;
    int (*ArrayLength)(const void *array);
    void (*ArraySetLength)(void *array, int length);
    void *(*ArrayItem)(void *array, int index);
};

bool IsObjectKind(TypeKind k);
// Every member of a contract type, base-class members first.
std::vector<const TMemberInfo *> AllMembers(const TTypeInfo *type);
bool InheritsFrom(const TTypeInfo *type, const TTypeInfo *base);

// Built-in XML Schema types.
extern const TTypeInfo TypeInfo_string;
extern const TTypeInfo TypeInfo_int;
extern const TTypeInfo TypeInfo_long;
extern const TTypeInfo TypeInfo_short;
extern const TTypeInfo TypeInfo_unsignedByte;
extern const TTypeInfo TypeInfo_double;
extern const TTypeInfo TypeInfo_boolean;
extern const TTypeInfo TypeInfo_dateTime;
extern const TTypeInfo TypeInfo_decimal;
extern const TTypeInfo TypeInfo_anyType;
extern const TTypeInfo TypeInfo_xmlDocument;

// Base of every data contract. Owned objects are released by the descendants' destructors.
class TRemotable {
public:
    TRemotable();
    virtual ~TRemotable();
    TRemotable(const TRemotable &) = delete;
    TRemotable &operator=(const TRemotable &) = delete;
    virtual const TTypeInfo *ClassInfo() const = 0;

    // Diagnostics: called with every remotable object as it is created and destroyed.
    using LifetimeObserver = void (*)(const TRemotable *object, bool created);
    static void SetLifetimeObserver(LifetimeObserver observer);
};

// xs:dateTime with the exact fields of the lexical form (fraction digits and zone kept).
class TXSDateTime : public TRemotable {
public:
    TXSDateTime() = default;
    explicit TXSDateTime(const QDateTime &value);
    static const TTypeInfo &StaticTypeInfo() { return TypeInfo_dateTime; }
    const TTypeInfo *ClassInfo() const override { return &TypeInfo_dateTime; }

    // Throws ESOAPError on text that is not an xs:dateTime.
    void SetXSText(const QString &text);
    QString NativeToXS() const;  // the lexical form
    QDateTime AsDateTime() const;
    void SetAsDateTime(const QDateTime &value);
    QDate Date() const { return m_date; }
    QTime Time() const { return m_time; }
    bool HasZone() const { return m_hasZone; }
    int ZoneOffsetMinutes() const { return m_zoneMinutes; }

private:
    QDate m_date{1899, 12, 30};
    QTime m_time{0, 0};
    QString m_fraction;  // digits after the decimal point, as received
    bool m_hasZone = false;
    int m_zoneMinutes = 0;
};

// xs:decimal held as its exact decimal text; never converted through binary floating point.
class TXSDecimal : public TRemotable {
public:
    TXSDecimal() = default;
    explicit TXSDecimal(const QString &text) { SetXSText(text); }
    static const TTypeInfo &StaticTypeInfo() { return TypeInfo_decimal; }
    const TTypeInfo *ClassInfo() const override { return &TypeInfo_decimal; }

    // Throws ESOAPError on text that is not an xs:decimal.
    void SetXSText(const QString &text);
    QString DecimalString() const { return m_text; }
    void SetAsInt64(qint64 v);
    static bool IsValid(const QString &text);

private:
    QString m_text{QStringLiteral("0")};
};

// A parsed XML fragment (one element with its subtree), held by reference.
class TXMLDocument {
public:
    explicit TXMLDocument(QString xml) : m_xml(std::move(xml)) {}
    // The element as text, with every namespace it uses declared on it.
    const QString &XML() const { return m_xml; }
private:
    QString m_xml;
};
using IXMLDocument = std::shared_ptr<TXMLDocument>;

// Dynamic array with the reference semantics of the platform: copies share the storage,
// an empty array and an unassigned one are the same thing.
template <class T>
class TArray {
public:
    TArray() = default;
    TArray(std::initializer_list<T> items) {
        if (items.size()) m_d = std::make_shared<std::vector<T>>(items);
    }
    int Length() const { return m_d ? int(m_d->size()) : 0; }
    bool IsEmpty() const { return !m_d || m_d->empty(); }
    // Like the platform: resizing a shared array gives this reference its own copy.
    void SetLength(int n) {
        if (n <= 0) { m_d.reset(); return; }
        if (!m_d) m_d = std::make_shared<std::vector<T>>();
        else if (m_d.use_count() > 1) m_d = std::make_shared<std::vector<T>>(*m_d);
        m_d->resize(size_t(n));
    }
    void Append(const T &v) { SetLength(Length() + 1); (*m_d)[m_d->size() - 1] = v; }
    T &operator[](int i) const { return (*m_d)[size_t(i)]; }
    bool SharesWith(const TArray &o) const { return m_d && m_d == o.m_d; }
    void Clear() { m_d.reset(); }
    T *begin() const { return m_d ? m_d->data() : nullptr; }
    T *end() const { return m_d ? m_d->data() + m_d->size() : nullptr; }

private:
    std::shared_ptr<std::vector<T>> m_d;
};

template <class A>
struct TArrayOps {
    static int Length(const void *a) { return static_cast<const A *>(a)->Length(); }
    static void SetLength(void *a, int n) { static_cast<A *>(a)->SetLength(n); }
    static void *Item(void *a, int i) { return &(*static_cast<A *>(a))[i]; }
};

// Accessors of a member table (TMemberInfo::Field, ::Specified) that reach a member by its
// offset in the contract. A contract derives from TRemotable alone, so an object's TRemotable
// is at the object's own address; one accessor serves every member at the same offset, in
// whichever contract, which keeps the generated bindings small and quick to compile.
template <std::size_t Offset>
void *FieldAt(TRemotable *o) { return reinterpret_cast<char *>(o) + Offset; }
template <std::size_t Offset>
bool *FlagAt(TRemotable *o) { return reinterpret_cast<bool *>(reinterpret_cast<char *>(o) + Offset); }

template <class C>
struct TObjectOps {
    static TRemotable *Create() { return new C; }
    static TRemotable *Load(const void *slot) { return *static_cast<C *const *>(slot); }
    static void Store(void *slot, TRemotable *v) { *static_cast<C **>(slot) = static_cast<C *>(v); }
};

// Releases an owned object held in a field: clears the reference first, then destroys.
template <class C>
inline void FreeOwned(C *&field) {
    C *p = field;
    field = nullptr;
    delete p;
}

// Releases the elements of an array of contracts in index order, then the array.
template <class A>
inline void FreeOwnedItems(A &array) {
    for (int i = 0; i < array.Length(); ++i) {
        auto p = array[i];
        array[i] = nullptr;
        delete p;
    }
    array.Clear();
}

// An array of contracts handed to the caller, who owns its elements.
template <class A>
class TOwnedArray {
public:
    TOwnedArray() = default;
    explicit TOwnedArray(A a) : m_a(std::move(a)) {}
    TOwnedArray(TOwnedArray &&o) noexcept : m_a(std::move(o.m_a)) { o.m_a = A(); }
    TOwnedArray &operator=(TOwnedArray &&o) noexcept {
        if (this != &o) { FreeOwnedItems(m_a); m_a = std::move(o.m_a); o.m_a = A(); }
        return *this;
    }
    TOwnedArray(const TOwnedArray &) = delete;
    TOwnedArray &operator=(const TOwnedArray &) = delete;
    ~TOwnedArray() { FreeOwnedItems(m_a); }
    const A &Get() const { return m_a; }
    int Length() const { return m_a.Length(); }
    auto operator[](int i) const { return m_a[i]; }
    A Release() { A r = std::move(m_a); m_a = A(); return r; }
private:
    A m_a;
};

} // namespace soap
