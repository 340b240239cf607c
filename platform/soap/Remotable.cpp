/*
 * Defines the type records of the built-in XML Schema types, the helpers that walk a type's parent
 * chain, and the conversion of date-time and decimal values to and from text. Records are constant
 * tables compared by address, so each type must have a single record. The text setters trim and
 * check the whole input before storing anything; on bad input they throw ESOAPError and the object
 * keeps its old value.
 */
#include "platform/soap/Remotable.h"
#include "platform/soap/SoapErrors.h"
#include <QTimeZone>
#include <atomic>

namespace soap {

namespace {
// Constant-initialized, so objects created by start-up code elsewhere already see a null observer.
std::atomic<TRemotable::LifetimeObserver> g_observer{nullptr};

// Scalars have no parent, members, object functions or array functions, so callers must test Kind
// before using those pointers. The initializers are positional and have to follow the field order
// of TTypeInfo.
#define VM_SCALAR(var, kind, name) \
    const TTypeInfo var = {kind, name, nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr};
} // namespace

VM_SCALAR(TypeInfo_string, TypeKind::String, "string")
VM_SCALAR(TypeInfo_int, TypeKind::Int, "int")
VM_SCALAR(TypeInfo_long, TypeKind::Long, "long")
VM_SCALAR(TypeInfo_short, TypeKind::Short, "short")
VM_SCALAR(TypeInfo_unsignedByte, TypeKind::UnsignedByte, "unsignedByte")
VM_SCALAR(TypeInfo_double, TypeKind::Double, "double")
VM_SCALAR(TypeInfo_boolean, TypeKind::Boolean, "boolean")
VM_SCALAR(TypeInfo_anyType, TypeKind::AnyType, "anyType")
VM_SCALAR(TypeInfo_xmlDocument, TypeKind::XmlDocument, "schema")
#undef VM_SCALAR

const TTypeInfo TypeInfo_dateTime = {TypeKind::DateTime, "dateTime", nullptr, nullptr, 0,
                                     &TObjectOps<TXSDateTime>::Create, &TObjectOps<TXSDateTime>::Load,
                                     &TObjectOps<TXSDateTime>::Store, nullptr, 0, nullptr, nullptr, nullptr, nullptr};
const TTypeInfo TypeInfo_decimal = {TypeKind::Decimal, "decimal", nullptr, nullptr, 0,
                                    &TObjectOps<TXSDecimal>::Create, &TObjectOps<TXSDecimal>::Load,
                                    &TObjectOps<TXSDecimal>::Store, nullptr, 0, nullptr, nullptr, nullptr, nullptr};

// True for the kinds whose field holds an owned TRemotable pointer. An array is not one of them,
// even when its items are.
bool IsObjectKind(TypeKind k)
{
    return k == TypeKind::Contract || k == TypeKind::DateTime || k == TypeKind::Decimal;
}

std::vector<const TMemberInfo *> AllMembers(const TTypeInfo *type)
{
    // Collected from the type up to its root, then read backwards: for B derived from A the chain
    // is B, A and the result lists A's members before B's. A null type gives an empty list.
    std::vector<const TTypeInfo *> chain;
    for (const TTypeInfo *t = type; t; t = t->Parent)
        chain.push_back(t);
    std::vector<const TMemberInfo *> out;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        for (int i = 0; i < (*it)->MemberCount; ++i)
            out.push_back(&(*it)->Members[i]);
    return out;
}

// A type counts as inheriting from itself; a null type inherits from nothing.
bool InheritsFrom(const TTypeInfo *type, const TTypeInfo *base)
{
    for (const TTypeInfo *t = type; t; t = t->Parent)
        if (t == base)
            return true;
    return false;
}

// Runs before the derived part exists, so an observer may note the address but must not call
// ClassInfo, which is still pure virtual here.
TRemotable::TRemotable()
{
    if (auto o = g_observer.load(std::memory_order_relaxed))
        o(this, true);
}

// The derived part is already gone at this point, so the same limit applies to the observer.
TRemotable::~TRemotable()
{
    if (auto o = g_observer.load(std::memory_order_relaxed))
        o(this, false);
}

// There is one slot: a new observer replaces the old one and null turns reporting off.
void TRemotable::SetLifetimeObserver(LifetimeObserver observer)
{
    g_observer.store(observer);
}

// ---------------------------------------------------------------- TXSDateTime

namespace {
// Reads exactly n ASCII digits and leaves out unchanged on failure. Callers pass at most 9 digits,
// and 999999999 still fits an int.
bool digits(const QString &s, int pos, int n, int &out)
{
    if (pos + n > s.size())
        return false;
    int v = 0;
    for (int i = 0; i < n; ++i) {
        const QChar c = s.at(pos + i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        v = v * 10 + (c.unicode() - '0');
    }
    out = v;
    return true;
}
} // namespace

TXSDateTime::TXSDateTime(const QDateTime &value)
{
    SetAsDateTime(value);
}

void TXSDateTime::SetXSText(const QString &input)
{
    const QString s = input.trimmed();
    // Throws, so each failed check below ends the parse. The quoted input is cut to 64 characters
    // to keep the message short.
    auto bad = [&]() { throw ESOAPError(QStringLiteral("'%1' is not a valid date-time value").arg(input.left(64))); };
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, se = 0;
    int p = 0;
    bool neg = false;
    if (s.startsWith(QLatin1Char('-'))) { neg = true; p = 1; }
    int yEnd = p;
    while (yEnd < s.size() && s.at(yEnd).isDigit()) ++yEnd;
    // isDigit also accepts non-ASCII digits; the call to digits rejects those.
    if (yEnd - p < 4 || yEnd - p > 9 || !digits(s, p, yEnd - p, y)) bad();
    p = yEnd;
    if (p >= s.size() || s.at(p) != QLatin1Char('-') || !digits(s, p + 1, 2, mo)) bad();
    // Each step passes one separator and two digits. In 2024-03-05T07:08:09.25+02:30 the
    // separators sit at 4, 7, 10, 13 and 16, and the fraction starts at 19.
    p += 3;
    if (p >= s.size() || s.at(p) != QLatin1Char('-') || !digits(s, p + 1, 2, d)) bad();
    p += 3;
    if (p >= s.size() || s.at(p) != QLatin1Char('T') || !digits(s, p + 1, 2, h)) bad();
    p += 3;
    if (p >= s.size() || s.at(p) != QLatin1Char(':') || !digits(s, p + 1, 2, mi)) bad();
    p += 3;
    if (p >= s.size() || s.at(p) != QLatin1Char(':') || !digits(s, p + 1, 2, se)) bad();
    p += 3;
    QString fraction;
    if (p < s.size() && s.at(p) == QLatin1Char('.')) {
        int q = p + 1;
        while (q < s.size() && s.at(q).isDigit() && s.at(q).unicode() < 128) ++q;
        if (q == p + 1) bad();
        fraction = s.mid(p + 1, q - p - 1);
        p = q;
    }
    bool hasZone = false;
    int zone = 0;
    if (p < s.size()) {
        const QChar z = s.at(p);
        if (z == QLatin1Char('Z') && p + 1 == s.size()) {
            hasZone = true;
        } else if ((z == QLatin1Char('+') || z == QLatin1Char('-')) && p + 6 == s.size()) {
            int zh = 0, zm = 0;
            if (!digits(s, p + 1, 2, zh) || s.at(p + 3) != QLatin1Char(':') || !digits(s, p + 4, 2, zm)
                || zh > 14 || zm > 59)
                bad();
            hasZone = true;
            // The sign covers hours and minutes together: -05:30 gives -330.
            zone = (zh * 60 + zm) * (z == QLatin1Char('-') ? -1 : 1);
        } else {
            bad();
        }
    }
    // QDate has no year 0, so 0000 fails the validity check along with days such as 30 February.
    const QDate date(neg ? -y : y, mo, d);
    if (!date.isValid() || h > 23 || mi > 59 || se > 59)
        bad();
    // Milliseconds come from the first three digits, padded on the right: 5 means 500 and 123456
    // is cut to 123. The full digits stay in m_fraction.
    int ms = 0;
    if (!fraction.isEmpty())
        ms = fraction.left(3).leftJustified(3, QLatin1Char('0')).toInt();
    m_date = date;
    m_time = QTime(h, mi, se, ms);
    m_fraction = fraction;
    m_hasZone = hasZone;
    m_zoneMinutes = zone;
}

QString TXSDateTime::NativeToXS() const
{
    QString out;
    out.reserve(32);
    const int y = m_date.year();
    if (y < 0)
        out += QLatin1Char('-');
    out += QString::number(qAbs(y)).rightJustified(4, QLatin1Char('0'));
    out += QLatin1Char('-') + QString::number(m_date.month()).rightJustified(2, QLatin1Char('0'));
    out += QLatin1Char('-') + QString::number(m_date.day()).rightJustified(2, QLatin1Char('0'));
    out += QLatin1Char('T') + m_time.toString(QStringLiteral("HH:mm:ss"));
    // Written from the stored digits rather than from m_time, so precision beyond milliseconds
    // survives a round trip.
    if (!m_fraction.isEmpty())
        out += QLatin1Char('.') + m_fraction;
    if (m_hasZone) {
        // A zero offset is written as Z, even if it was read as +00:00.
        if (m_zoneMinutes == 0) {
            out += QLatin1Char('Z');
        } else {
            // Splitting the absolute value keeps the sign out of the minutes: -330 becomes 330,
            // then 5 and 30, written as -05:30.
            const int a = qAbs(m_zoneMinutes);
            out += QLatin1Char(m_zoneMinutes < 0 ? '-' : '+');
            out += QString::number(a / 60).rightJustified(2, QLatin1Char('0')) + QLatin1Char(':')
                + QString::number(a % 60).rightJustified(2, QLatin1Char('0'));
        }
    }
    return out;
}

QDateTime TXSDateTime::AsDateTime() const
{
    // Without a zone the value is taken as local time.
    if (m_hasZone)
        return QDateTime(m_date, m_time, Qt::OffsetFromUTC, m_zoneMinutes * 60);
    return QDateTime(m_date, m_time);
}

void TXSDateTime::SetAsDateTime(const QDateTime &value)
{
    m_date = value.date();
    m_time = value.time();
    const int ms = m_time.msec();
    // Padding on the left matters: 50 ms must become 050, since .50 would mean half a second.
    m_fraction = ms ? QString::number(ms).rightJustified(3, QLatin1Char('0')) : QString();
    m_hasZone = true;
    m_zoneMinutes = value.offsetFromUtc() / 60;
}

// ---------------------------------------------------------------- TXSDecimal

bool TXSDecimal::IsValid(const QString &text)
{
    // Accepts an optional sign and digits with at most one point, so .5 and 5. pass, while a lone
    // point, an empty text and 1e3 do not.
    int i = 0;
    const int n = text.size();
    if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-')))
        ++i;
    int intDigits = 0, fracDigits = 0;
    while (i < n && text.at(i).unicode() >= '0' && text.at(i).unicode() <= '9') { ++i; ++intDigits; }
    if (i < n && text.at(i) == QLatin1Char('.')) {
        ++i;
        while (i < n && text.at(i).unicode() >= '0' && text.at(i).unicode() <= '9') { ++i; ++fracDigits; }
    }
    return i == n && (intDigits + fracDigits) > 0;
}

void TXSDecimal::SetXSText(const QString &text)
{
    const QString t = text.trimmed();
    if (!IsValid(t))
        throw ESOAPError(QStringLiteral("'%1' is not a valid decimal value").arg(text.left(64)));
    // Kept as written apart from outer blanks, so +1.50 retains its sign and trailing zero.
    m_text = t;
}

void TXSDecimal::SetAsInt64(qint64 v)
{
    // The number's plain decimal form already satisfies IsValid, so no check is needed.
    m_text = QString::number(v);
}

} // namespace soap
