// libFuzzer target for the SOAP message reader: every read entry point, every operation of the
// registered bindings, every registered type as a document/literal element.
//
// Input: one byte choosing the entry point, two bytes choosing the operation or type, then the
// message. The reader must answer any input with a value or an ESOAPError, within its budget;
// what it reads must write back and read again.
//
// VELMORA_FUZZ_WRITE_SEEDS=<folder> writes one seed per operation and entry point, with sample
// values in every member, and exits; VELMORA_FUZZ_LIST=1 lists the operations by number.
#include "platform/soap/Soap.h"
#include "services/Registration.h"
#include <QDir>
#include <QFile>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

using namespace soap;

namespace {

// EntryCount has to stay last: it is the modulus that turns the first input byte into an entry
// point. Seeds store the enumerator's value, so inserting or reordering entries changes what
// existing seeds exercise.
enum Entry : unsigned char { Response, Fault, Plain, Request, Element, Mask, EntryCount };

// Both pointers lead into the binding registry's own data, so an Operation is valid only while the
// registered entries stay where they are.
struct Operation {
    const TInterfaceEntry *Entry;
    const TMethodDesc *Method;
};

// Filled once by LLVMFuzzerInitialize and only read afterwards. An operation's position in the
// list is the number stored in the input, so a change in registration order gives old seeds
// another meaning.
std::vector<Operation> &operations()
{
    static std::vector<Operation> ops;
    return ops;
}

std::vector<const TTypeInfo *> &types()
{
    static std::vector<const TTypeInfo *> t;
    return t;
}

// Storage for one value of any kind, as a generated proxy would declare it.
class Slot {
public:
    // The byte buffer is zeroed before this body runs, so placement new is needed only for kinds
    // whose empty value is a constructed C++ object. Each case here needs its matching destructor
    // call in ~Slot().
    explicit Slot(const TTypeInfo *t) : type(t)
    {
        switch (t->Kind) {
        case TypeKind::String: new (bytes) QString; break;
        case TypeKind::AnyType: new (bytes) QVariant; break;
        case TypeKind::XmlDocument: new (bytes) IXMLDocument; break;
        case TypeKind::Array: new (bytes) TArray<void *>; break;  // every TArray is one shared pointer
        default: break;  // numbers, enumerations and owned pointers start as zero bytes
        }
    }
    ~Slot()
    {
        // Owned objects are freed first, while the container holding them still exists. This also
        // cuts an array to length zero through its descriptor, which knows the real item type,
        // before the TArray<void *> destructor below runs on it.
        release(type, bytes);
        switch (type->Kind) {
        case TypeKind::String: reinterpret_cast<QString *>(bytes)->~QString(); break;
        case TypeKind::AnyType: reinterpret_cast<QVariant *>(bytes)->~QVariant(); break;
        case TypeKind::XmlDocument: reinterpret_cast<IXMLDocument *>(bytes)->~IXMLDocument(); break;
        case TypeKind::Array: reinterpret_cast<TArray<void *> *>(bytes)->~TArray(); break;
        default: break;
        }
    }
    // A copy would duplicate the raw bytes, and two destructors would then delete the same object.
    Slot(const Slot &) = delete;
    Slot &operator=(const Slot &) = delete;
    void *get() { return bytes; }

    // Frees what a slot owns and leaves it empty but still constructed. Objects inside an array
    // are released one by one before the array shrinks; the members of an object are left to that
    // object's destructor.
    static void release(const TTypeInfo *t, void *slot)
    {
        if (IsObjectKind(t->Kind)) {
            if (TRemotable *o = t->Load(slot)) {
                // The slot is cleared before the delete, so it never holds a pointer to a
                // destroyed object.
                t->Store(slot, nullptr);
                delete o;
            }
        } else if (t->Kind == TypeKind::Array) {
            if (IsObjectKind(t->Item->Kind))
                for (int i = 0, n = t->ArrayLength(slot); i < n; ++i)
                    release(t->Item, t->ArrayItem(slot, i));
            t->ArraySetLength(slot, 0);
        }
    }

private:
    const TTypeInfo *type;
    // The buffer must be large and aligned enough for the biggest kind constructed above;
    // placement new does not check either.
    alignas(16) unsigned char bytes[64] = {};
};

// The arguments and result of one call.
struct CallSlots {
    // Each Slot lives on the heap, so its address survives growth of the vector. call.Args is
    // taken only once argPtrs is complete, because a later push_back could move the pointer array.
    explicit CallSlots(const Operation &op)
    {
        for (int i = 0; i < op.Method->ParamCount; ++i)
            args.push_back(std::make_unique<Slot>(op.Method->Params[i].Type));
        for (auto &a : args)
            argPtrs.push_back(a->get());
        // A method without a result gets no slot, and call.Result is null.
        if (op.Method->Result)
            result = std::make_unique<Slot>(op.Method->Result);
        call.Entry = op.Entry;
        call.Method = op.Method;
        call.Args = argPtrs.data();
        call.Result = result ? result->get() : nullptr;
    }
    std::vector<std::unique_ptr<Slot>> args;
    std::vector<void *> argPtrs;
    std::unique_ptr<Slot> result;
    TCall call;
};

// A sample value in every member, two items in every array, for the seeds.
void fill(const TTypeInfo *t, void *slot, int depth)
{
    // Expects a freshly made slot: the object kinds store a new object without looking at what was
    // there. The depth limit ends types that contain themselves: a contract holding itself gets
    // objects at depths 0 to 4, and the pointer at depth 5 is left unfilled.
    switch (t->Kind) {
    // The accented letter takes two bytes in UTF-8, and the markup characters make the writer
    // escape them.
    case TypeKind::String: *static_cast<QString *>(slot) = QStringLiteral("texto é <&>"); break;
    case TypeKind::Int: *static_cast<qint32 *>(slot) = -42; break;
    // Larger than 2147483647, so a path that narrows the value to 32 bits would change it.
    case TypeKind::Long: *static_cast<qint64 *>(slot) = 1234567890123; break;
    case TypeKind::Short: *static_cast<qint16 *>(slot) = 7; break;
    // Above 127, so it would turn negative if handled as a signed byte.
    case TypeKind::UnsignedByte: *static_cast<quint8 *>(slot) = 200; break;
    case TypeKind::Double: *static_cast<double *>(slot) = 12.5; break;
    case TypeKind::Boolean: *static_cast<bool *>(slot) = true; break;
    // No value is chosen: an enumeration keeps what its storage started with, which is zero in a
    // fresh Slot.
    case TypeKind::Enumeration: break;
    case TypeKind::DateTime: {
        auto *d = new TXSDateTime;
        d->SetXSText(QStringLiteral("2024-03-01T10:20:30-03:00"));
        t->Store(slot, d);
        break;
    }
    case TypeKind::Decimal: {
        auto *d = new TXSDecimal;
        d->SetXSText(QStringLiteral("1234.5678"));
        t->Store(slot, d);
        break;
    }
    case TypeKind::AnyType:
        *static_cast<QVariant *>(slot) = QVariantList{QVariant(1), QVariant(QStringLiteral("a")), QVariant(2.5)};
        break;
    case TypeKind::XmlDocument:
        *static_cast<IXMLDocument *>(slot) = std::make_shared<TXMLDocument>(
            QStringLiteral("<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" xmlns:msdata=\"urn:schemas-microsoft-com:xml-msdata\" "
                           "id=\"NewDataSet\"><xs:element name=\"Table\" msdata:IsDataSet=\"true\"/></xs:schema>"));
        break;
    case TypeKind::Contract: {
        if (depth > 4)
            break;
        TRemotable *o = t->Create();
        // Stored before its members are filled, so the slot already owns the object if filling
        // throws.
        t->Store(slot, o);
        for (const TMemberInfo *m : AllMembers(t)) {
            fill(m->Type, m->Field(o), depth + 1);
            // A member that comes with a Specified flag gets it set, so that the sample value
            // counts as given.
            if (m->Specified)
                *m->Specified(o) = true;
        }
        break;
    }
    case TypeKind::Array:
        if (depth > 4)
            break;
        t->ArraySetLength(slot, 2);
        for (int i = 0; i < 2; ++i)
            fill(t->Item, t->ArrayItem(slot, i), depth + 1);
        break;
    }
}

// Writes the three-byte header that LLVMFuzzerTestOneInput decodes, low byte of the index first.
// Index 300 becomes 44 and 1, read back as 44 + 1 * 256 = 300. Two bytes limit the index to 65535.
// A file that cannot be opened is skipped and the others are still written.
void writeSeed(const QString &dir, const QString &name, Entry entry, int index, const QByteArray &message)
{
    QFile f(QDir(dir).filePath(name));
    if (!f.open(QIODevice::WriteOnly))
        return;
    const char head[3] = {char(entry), char(index & 0xFF), char(index >> 8)};
    f.write(head, 3);
    f.write(message);
}

void writeSeeds(const QString &dir)
{
    QDir().mkpath(dir);
    // Arguments and result are both filled, so one set of slots serves the request seed and the
    // response seed.
    for (size_t i = 0; i < operations().size(); ++i) {
        const Operation &op = operations()[i];
        CallSlots s(op);
        for (int p = 0; p < op.Method->ParamCount; ++p)
            fill(op.Method->Params[p].Type, s.argPtrs[size_t(p)], 0);
        if (s.result)
            fill(op.Method->Result, s.result->get(), 0);
        const QString base = QLatin1String(op.Entry->Info->Name) + QLatin1Char('-') + QLatin1String(op.Method->Name);
        try {
            // SOAP operations give a response and a request. On any other transport only a method
            // with a result gives a seed, whose root element is named after the result type.
            if (op.Entry->Info->Transport == Binding::Soap) {
                writeSeed(dir, base + QStringLiteral("-response"), Response, int(i), WriteResponse(s.call));
                writeSeed(dir, base + QStringLiteral("-request"), Request, int(i), WriteRequest(s.call));
            } else if (op.Method->Result) {
                writeSeed(dir, base + QStringLiteral("-plain"), Plain, int(i),
                          WriteElement(op.Entry->Namespace, QLatin1String(op.Method->Result->Name), op.Method->Result, s.result->get()));
            }
        } catch (const ESOAPError &e) {
            // An operation whose sample values cannot be written is reported and the loop goes on;
            // a response seed written before the request failed stays on disk.
            std::fprintf(stderr, "%s: %s\n", qPrintable(base), qPrintable(e.Message()));
        }
    }
    // Only contracts become element seeds, yet the number written is the position in the whole
    // types() list, so the skipped entries do not shift it.
    for (size_t i = 0; i < types().size(); ++i) {
        const TTypeInfo *t = types()[i];
        if (t->Kind != TypeKind::Contract)
            continue;
        Slot s(t);
        fill(t, s.get(), 0);
        QString ns, name;
        RemClassRegistry().ClassToURI(t, ns, name);
        try {
            writeSeed(dir, QStringLiteral("element-") + QLatin1String(t->Name), Element, int(i), WriteElement(ns, name, t, s.get()));
        } catch (const ESOAPError &) {
        }
    }
}

// The reader's default budget lets a small message build a million values, which takes seconds
// under the sanitizers; a smaller one keeps every run short and reaches the same checks.
TReaderLimits limits()
{
    TReaderLimits l;
    l.MaxValues = 10000;
    l.MaxValueBytes = 4 * 1024 * 1024;
    return l;
}

// Checks that the rewritten answer can be read, under the same limits as the first reading; the
// two sets of values are not compared. The second reading gets fresh slots, so nothing left from
// the first can hide a failure.
void readBack(const Operation &op, CallSlots &first)
{
    // What was read must travel again: written as the service would, and read back.
    QByteArray again;
    try {
        again = WriteResponse(first.call);
    } catch (const ESOAPError &) {
        return;  // values XML cannot carry (control characters) or out-of-range enumerations
    }
    CallSlots second(op);
    try {
        ReadResponse(again, second.call, limits());
    } catch (const ESOAPError &e) {
        std::fprintf(stderr, "Written answer does not read back: %s\n%s\n", qPrintable(e.Message()), again.constData());
        // libFuzzer treats the abort as a crash and keeps the input that led to it.
        std::abort();
    }
}

} // namespace

// libFuzzer calls this once before the first input. The bindings must be registered first, because
// both lists are built from the registries.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    services::RegisterBindings();
    for (const TInterfaceEntry &e : InvRegistry().Interfaces())
        for (int m = 0; m < e.Info->MethodCount; ++m)
            operations().push_back({&e, &e.Info->Methods[m]});
    // Entries without a type descriptor and those of kind ExternalPropName are left out, so an
    // index into types() is not an index into the registry.
    for (const TXSRegistration &r : RemClassRegistry().Entries())
        if (r.Type && r.Kind != XSRegistrationKind::ExternalPropName)
            types().push_back(r.Type);
    // The number printed first on each line is the one that goes into input bytes two and three. A
    // method without a result shows "-".
    if (std::getenv("VELMORA_FUZZ_LIST")) {
        for (size_t i = 0; i < operations().size(); ++i) {
            const Operation &op = operations()[i];
            QString ns, result = QStringLiteral("-");
            if (op.Method->Result)
                RemClassRegistry().ClassToURI(op.Method->Result, ns, result);
            std::printf("%zu %s %d %s %s\n", i, op.Entry->Info->Name, int(op.Entry->Info->Transport), op.Method->Name,
                        qPrintable(result));
        }
        std::exit(0);
    }
    if (const char *dir = std::getenv("VELMORA_FUZZ_WRITE_SEEDS")) {
        writeSeeds(QString::fromLocal8Bit(dir));
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Shorter inputs lack the header; exactly three bytes pass and give an empty message.
    if (size < 3)
        return 0;
    // The remainder makes every byte value usable: 8 % 6 = 2 selects Plain.
    const Entry entry = Entry(data[0] % EntryCount);
    const unsigned index = unsigned(data[1]) | unsigned(data[2]) << 8;
    const QByteArray message(reinterpret_cast<const char *>(data + 3), qsizetype(size - 3));
    // Chosen for every entry point, even those that ignore it, so at least one operation must be
    // registered. With 120 operations, index 300 selects number 60.
    const Operation &op = operations()[index % operations().size()];
    // Only ESOAPError counts as an ordinary refusal. Any other exception leaves this function and
    // ends the run as a crash.
    try {
        switch (entry) {
        // The slots belong to this block, so values read halfway are freed when the reader throws.
        case Response: {
            CallSlots s(op);
            ReadResponse(message, s.call, limits());
            readBack(op, s);
            break;
        }
        case Fault:
            RaiseFault(message, limits());
            break;
        case Plain: {
            CallSlots s(op);
            ReadPlainResponse(message, s.call, limits());
            break;
        }
        case Request: {
            CallSlots s(op);
            ReadRequest(message, s.call, limits());
            break;
        }
        case Element: {
            const TTypeInfo *t = types()[index % types().size()];
            Slot s(t);
            ReadElement(message, t, s.get(), limits());
            break;
        }
        case Mask:
            MaskSecrets(message);
            break;
        default:
            break;
        }
    } catch (const ESOAPError &) {
    }
    return 0;
}
