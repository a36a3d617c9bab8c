/*
 * Holds a property-list tree in memory, where a value can contain an array or dictionary of
 * further values. Containers keep their items behind a shared pointer, and a change first goes
 * through detach(), which copies the storage while another container still shares it; clear()
 * takes new storage instead. Such a copy is one level deep, as nested containers stay shared until
 * they are changed themselves. Reads that miss give a shared null or empty object, so lookups can
 * be chained without checks between the steps.
 */
#include "plistvalue.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <ostream>
#include <stdexcept>

// ---- PlistArray ----

PlistArray::PlistArray() : d(std::make_shared<Items>())
{}

PlistArray::PlistArray(std::initializer_list<PlistValue> values) : d(std::make_shared<Items>(values))
{}

void PlistArray::detach()
{
    // A sole owner writes in place. Otherwise the items are copied, and a nested container among
    // them only gains one more owner of its storage.
    if (d.use_count() > 1)
        d = std::make_shared<Items>(*d);
}

qsizetype PlistArray::size() const
{
    return qsizetype(d->size());
}

const PlistValue &PlistArray::at(qsizetype i) const
{
    if (i < 0 || i >= size())
        return PlistValue::null();
    return (*d)[i];
}

// Detaches even when the caller only reads, so at() is the cheaper read. A later write through the
// reference does not detach again: use it before the array is copied, grown or shortened.
PlistValue &PlistArray::operator[](qsizetype i)
{
    detach();
    return (*d)[i];
}

// The value is taken by copy, so an element of this same array can be passed although detaching or
// growing moves the storage.
void PlistArray::append(PlistValue value)
{
    detach();
    d->push_back(std::move(value));
}

void PlistArray::reserve(qsizetype size)
{
    detach();
    d->reserve(std::max<qsizetype>(size, 0));
}

void PlistArray::insert(qsizetype i, PlistValue value)
{
    detach();
    // Out-of-range positions go to the nearest end: in an array of 3, position 10 appends and -4
    // inserts at the front.
    i = std::clamp<qsizetype>(i, 0, size());
    d->insert(d->begin() + i, std::move(value));
}

void PlistArray::removeAt(qsizetype i)
{
    // Checked before detach(), so a call that removes nothing does not copy shared storage.
    if (i < 0 || i >= size())
        return;
    detach();
    d->erase(d->begin() + i);
}

void PlistArray::clear()
{
    // New storage instead of emptying the old, which other copies may still be reading.
    d = std::make_shared<Items>();
}

bool PlistArray::contains(const PlistValue &value) const
{
    return indexOf(value) >= 0;
}

// Uses the values' own equality, so looking for the integer 1 also finds the real 1.0, but not the
// boolean true.
qsizetype PlistArray::indexOf(const PlistValue &value) const
{
    for (qsizetype i = 0; i < d->size(); ++i) {
        if ((*d)[i] == value)
            return i;
    }
    return -1;
}

const PlistValue *PlistArray::begin() const
{
    return d->cbegin();
}
const PlistValue *PlistArray::end() const
{
    return d->cend();
}

bool PlistArray::operator==(const PlistArray &other) const
{
    // Copies that still share storage are equal without a walk through the items.
    return d == other.d || *d == *other.d;
}

// ---- PlistDict ----

// Most dictionaries of a theme or asset tree hold a handful of keys: those are searched in
// place, and only a larger one keeps a hash index (its building and freeing dominated reading
// big trees).
struct PlistDict::Data
{
    // Both lookups, reindex(), insert() and remove() go by this limit and must agree on it: 11
    // entries are searched in order, 12 are looked up in the hash.
    static constexpr qsizetype kIndexFrom = 12;

    // Most hold one or two keys, kept in the dictionary's own allocation.
    QVarLengthArray<Entry, 2> entries;
    QHash<QString, qsizetype> index; // filled only from kIndexFrom entries on

    // The entry's position, or -1.
    qsizetype indexOf(const QString &key) const
    {
        if (entries.size() < kIndexFrom) {
            for (qsizetype i = 0; i < entries.size(); ++i) {
                if (entries[i].first == key)
                    return i;
            }
            return -1;
        }
        const auto it = index.constFind(key);
        return it == index.cend() ? -1 : *it;
    }

    qsizetype indexOf(QStringView key) const
    {
        if (entries.size() < kIndexFrom) {
            for (qsizetype i = 0; i < entries.size(); ++i) {
                if (entries[i].first == key)
                    return i;
            }
            return -1;
        }
        // The hash is keyed by QString, so a view has to become one before the lookup.
        return indexOf(key.toString());
    }

    // Rebuilds the index from the entries, whose positions are the authority. Below the limit it
    // leaves the index empty.
    void reindex()
    {
        index.clear();
        if (entries.size() < kIndexFrom)
            return;
        index.reserve(entries.size());
        for (qsizetype i = 0; i < entries.size(); ++i)
            index.insert(entries[i].first, i);
    }
};

PlistDict::PlistDict() : d(std::make_shared<Data>())
{}

PlistDict::PlistDict(std::initializer_list<Entry> entries) : PlistDict()
{
    // Goes through insert(), so a repeated key keeps its first place and takes its last value:
    // a=1, b=2, a=3 gives a=3, b=2.
    for (const Entry &e : entries)
        insert(e.first, e.second);
}

void PlistDict::detach()
{
    if (d.use_count() > 1)
        d = std::make_shared<Data>(*d);
}

qsizetype PlistDict::size() const
{
    return qsizetype(d->entries.size());
}

bool PlistDict::contains(const QString &key) const
{
    return d->indexOf(key) >= 0;
}

// The reference points into the dictionary's storage or at the shared null value; do not keep it
// across a change to the dictionary.
const PlistValue &PlistDict::value(const QString &key) const
{
    const qsizetype at = d->indexOf(key);
    if (at < 0)
        return PlistValue::null();
    return d->entries[at].second;
}

const PlistValue &PlistDict::value(QStringView key) const
{
    const qsizetype at = d->indexOf(key);
    if (at < 0)
        return PlistValue::null();
    return d->entries[at].second;
}

PlistValue *PlistDict::find(const QString &key)
{
    // Looked up before detaching, so a missing key costs no copy. The position stays right
    // afterwards because the copy keeps the order of the entries.
    const qsizetype at = d->indexOf(key);
    if (at < 0)
        return nullptr;
    detach();
    return &d->entries[at].second;
}

PlistValue *PlistDict::find(QStringView key)
{
    const qsizetype at = d->indexOf(key);
    if (at < 0)
        return nullptr;
    detach();
    return &d->entries[at].second;
}

void PlistDict::insert(const QString &key, PlistValue value)
{
    detach();
    if (const qsizetype at = d->indexOf(key); at >= 0) {
        d->entries[at].second = std::move(value);
        return;
    }
    d->entries.emplace_back(key, std::move(value));
    // The 12th entry builds the index for all entries so far; a later one adds just itself, the
    // 13th at position 12.
    if (d->entries.size() == Data::kIndexFrom)
        d->reindex();
    else if (d->entries.size() > Data::kIndexFrom)
        d->index.insert(key, d->entries.size() - 1);
}

void PlistDict::reserve(qsizetype size)
{
    detach();
    d->entries.reserve(std::max<qsizetype>(size, 0));
}

bool PlistDict::remove(const QString &key)
{
    const qsizetype at = d->indexOf(key);
    if (at < 0)
        return false;
    detach();
    d->entries.erase(d->entries.begin() + at);
    // Dropping from 12 entries to 11 returns to the plain search, so the index is emptied;
    // insert() builds it anew if the dictionary grows again.
    if (d->entries.size() < Data::kIndexFrom) {
        d->index.clear();
        return true;
    }
    d->index.remove(key);
    // Erasing moved the later entries one place forward, and their indexed positions must follow:
    // after removing position 3 of 14, positions 4 to 13 become 3 to 12.
    for (auto &pos : d->index) {
        if (pos > at)
            --pos;
    }
    return true;
}

void PlistDict::clear()
{
    d = std::make_shared<Data>();
}

QStringList PlistDict::keys() const
{
    QStringList out;
    out.reserve(size());
    for (const Entry &e : d->entries)
        out.append(e.first);
    return out;
}

// Unlike PlistArray::at(), a position out of range throws here, as there is no null entry to refer
// to.
const PlistDict::Entry &PlistDict::entryAt(qsizetype i) const
{
    if (i < 0 || i >= d->entries.size())
        throw std::out_of_range("PlistDict::entryAt");
    return d->entries[i];
}

const PlistDict::Entry *PlistDict::begin() const
{
    return d->entries.cbegin();
}
const PlistDict::Entry *PlistDict::end() const
{
    return d->entries.cend();
}

bool PlistDict::operator==(const PlistDict &other) const
{
    if (d == other.d)
        return true;
    if (size() != other.size())
        return false;
    // Keys are unique within a dictionary, so with equal sizes it is enough to find each key of
    // this one in the other.
    for (const Entry &e : d->entries) {
        const qsizetype at = other.d->indexOf(e.first);
        if (at < 0 || !(other.d->entries[at].second == e.second))
            return false;
    }
    return true;
}

// ---- PlistValue ----

PlistValue::PlistValue() = default;
PlistValue::PlistValue(bool value) : m_value(value)
{}
PlistValue::PlistValue(int value) : m_value(qint64(value))
{}
PlistValue::PlistValue(qint64 value) : m_value(value)
{}
PlistValue::PlistValue(double value) : m_value(value)
{}
PlistValue::PlistValue(const QString &value) : m_value(value)
{}
PlistValue::PlistValue(const char *utf8) : m_value(QString::fromUtf8(utf8))
{}
PlistValue::PlistValue(const QByteArray &value) : m_value(value)
{}
PlistValue::PlistValue(const QDateTime &value) : m_value(value)
{}
PlistValue::PlistValue(PlistArray value) : m_value(std::move(value))
{}
PlistValue::PlistValue(PlistDict value) : m_value(std::move(value))
{}

const PlistValue &PlistValue::null()
{
    // Built on first use and kept for the whole run, so references to it stay valid.
    static const PlistValue empty;
    return empty;
}

// The fallback serves null, data, dates and containers. A text that is neither of the two words
// nor a number gives false, not the fallback.
bool PlistValue::toBool(bool fallback) const
{
    switch (type()) {
    case Type::Boolean:
        return std::get<bool>(m_value);
    case Type::Integer:
        return std::get<qint64>(m_value) != 0;
    case Type::Real:
        return std::get<double>(m_value) != 0.0;
    case Type::String: {
        // As the platform reads texts: "YES"/"true" or a leading non-zero number.
        const QString s = std::get<QString>(m_value).trimmed();
        if (s.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0 ||
            s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        return s.toLongLong() != 0;
    }
    default:
        return fallback;
    }
}

qint64 PlistValue::toInteger(qint64 fallback) const
{
    switch (type()) {
    case Type::Boolean:
        return std::get<bool>(m_value) ? 1 : 0;
    case Type::Integer:
        return std::get<qint64>(m_value);
    case Type::Real: {
        const double r = std::get<double>(m_value);
        if (std::isnan(r))
            return 0;
        // Converting a real outside the range of qint64 is undefined in C++, so values from
        // 9.2e18, a little below the limit of about 9.223e18, go to the largest integer; the
        // negative side mirrors this.
        if (r >= 9.2e18)
            return std::numeric_limits<qint64>::max();
        if (r <= -9.2e18)
            return std::numeric_limits<qint64>::min();
        // Drops the fraction towards zero: 2.7 gives 2 and -2.7 gives -2.
        return qint64(r);
    }
    case Type::String: {
        bool ok = false;
        // Tried as an integer first to keep long numbers exact: 9007199254740993 read as a double
        // would become 9007199254740992.
        const qint64 v = std::get<QString>(m_value).trimmed().toLongLong(&ok);
        return ok ? v : qint64(std::get<QString>(m_value).trimmed().toDouble());
    }
    default:
        return fallback;
    }
}

double PlistValue::toDouble(double fallback) const
{
    switch (type()) {
    case Type::Boolean:
        return std::get<bool>(m_value) ? 1.0 : 0.0;
    case Type::Integer:
        return double(std::get<qint64>(m_value));
    case Type::Real:
        return std::get<double>(m_value);
    case Type::String:
        return std::get<QString>(m_value).trimmed().toDouble();
    default:
        return fallback;
    }
}

QString PlistValue::toString() const
{
    if (const QString *s = std::get_if<QString>(&m_value))
        return *s;
    return {};
}

QByteArray PlistValue::toData() const
{
    if (const QByteArray *b = std::get_if<QByteArray>(&m_value))
        return *b;
    return {};
}

QDateTime PlistValue::toDate() const
{
    if (const QDateTime *t = std::get_if<QDateTime>(&m_value))
        return *t;
    return {};
}

const PlistArray &PlistValue::toArray() const
{
    // A lasting empty array, so a reference can be returned for a value of another type too.
    static const PlistArray empty;
    if (const PlistArray *a = std::get_if<PlistArray>(&m_value))
        return *a;
    return empty;
}

const PlistDict &PlistValue::toDict() const
{
    static const PlistDict empty;
    if (const PlistDict *dct = std::get_if<PlistDict>(&m_value))
        return *dct;
    return empty;
}

// Whatever a value of another type held is dropped. Storage shared with other copies is not
// separated here but by the array's own changing methods.
PlistArray &PlistValue::array()
{
    if (!isArray())
        m_value = PlistArray();
    return std::get<PlistArray>(m_value);
}

PlistDict &PlistValue::dict()
{
    if (!isDict())
        m_value = PlistDict();
    return std::get<PlistDict>(m_value);
}

bool PlistValue::isSameKind(const PlistValue &other) const
{
    if (isNumber() && other.isNumber())
        return true;
    return type() == other.type();
}

bool PlistValue::operator==(const PlistValue &other) const
{
    if (isNumber() && other.isNumber()) {
        // Two integers are compared as such, since large neighbours can round to the same double.
        // A mixed pair is compared as doubles, so 1 equals 1.0.
        if (isInteger() && other.isInteger())
            return std::get<qint64>(m_value) == std::get<qint64>(other.m_value);
        return toDouble() == other.toDouble();
    }
    // The variant compares the held type first, which keeps true apart from 1, and then the
    // contents, going down into containers.
    return m_value == other.m_value;
}

QString PlistValue::debugText() const
{
    switch (type()) {
    case Type::Null:
        return QStringLiteral("null");
    case Type::Boolean:
        return std::get<bool>(m_value) ? QStringLiteral("true") : QStringLiteral("false");
    case Type::Integer:
        return QString::number(std::get<qint64>(m_value));
    case Type::Real:
        // 17 digits tell any two different doubles apart, and the suffix tells a real from an
        // integer: 1 prints as 1, 1.0 as 1r.
        return QString::number(std::get<double>(m_value), 'g', 17) + QStringLiteral("r");
    case Type::String:
        return QLatin1Char('"') + std::get<QString>(m_value) + QLatin1Char('"');
    case Type::Data:
        return QStringLiteral("<") + QString::fromLatin1(std::get<QByteArray>(m_value).toHex()) +
               QStringLiteral(">");
    case Type::Date:
        return std::get<QDateTime>(m_value).toString(Qt::ISODateWithMs);
    case Type::Array: {
        QStringList parts;
        for (const PlistValue &v : std::get<PlistArray>(m_value))
            parts.append(v.debugText());
        return QStringLiteral("[") + parts.join(QStringLiteral(", ")) + QStringLiteral("]");
    }
    case Type::Dictionary: {
        QStringList parts;
        for (const auto &[k, v] : std::get<PlistDict>(m_value))
            parts.append(QLatin1Char('"') + k + QStringLiteral("\": ") + v.debugText());
        return QStringLiteral("{") + parts.join(QStringLiteral(", ")) + QStringLiteral("}");
    }
    }
    return {};
}

void PrintTo(const PlistValue &value, std::ostream *os)
{
    *os << value.debugText().toStdString();
}
