#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVarLengthArray>
#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

class PlistValue;

// An ordered list of values. Copies share storage until one of them is changed.
class PlistArray
{
public:
    PlistArray();
    PlistArray(std::initializer_list<PlistValue> values);

    qsizetype size() const;
    bool isEmpty() const { return size() == 0; }
    const PlistValue &at(qsizetype i) const; // a null value when out of range
    PlistValue &operator[](qsizetype i);     // i must be in range
    void append(PlistValue value);
    void reserve(qsizetype size);
    void insert(qsizetype i, PlistValue value);
    void removeAt(qsizetype i);
    void clear();
    bool contains(const PlistValue &value) const;
    qsizetype indexOf(const PlistValue &value) const;

    const PlistValue *begin() const;
    const PlistValue *end() const;

    bool operator==(const PlistArray &other) const;

private:
    // Most arrays of a theme or asset tree hold one value: it is kept in the array's own
    // allocation, which halves what reading and freeing such a tree allocates.
    using Items = QVarLengthArray<PlistValue, 1>;
    void detach();
    std::shared_ptr<Items> d;
};

// A dictionary with text keys that keeps the order in which keys were first inserted
// (files read keep their order; replacing a value keeps its place).
class PlistDict
{
public:
    using Entry = std::pair<QString, PlistValue>;

    PlistDict();
    PlistDict(std::initializer_list<Entry> entries);

    qsizetype size() const;
    bool isEmpty() const { return size() == 0; }
    bool contains(const QString &key) const;
    const PlistValue &value(const QString &key) const; // a null value when absent
    const PlistValue &value(QStringView key) const;    // without a copy of the key in small dictionaries
    const PlistValue &operator[](const QString &key) const { return value(key); }
    PlistValue *find(const QString &key); // null when absent; detaches
    PlistValue *find(QStringView key);
    void insert(const QString &key, PlistValue value);
    void reserve(qsizetype size);
    bool remove(const QString &key);
    void clear();
    QStringList keys() const;

    const Entry &entryAt(qsizetype i) const;
    const Entry *begin() const;
    const Entry *end() const;

    // Equal when both hold the same keys with equal values, whatever the order.
    bool operator==(const PlistDict &other) const;

private:
    struct Data;
    void detach();
    std::shared_ptr<Data> d;
};

// One property-list value. Booleans, integers and reals stay apart through every conversion
// and file round trip; a boolean never reads back as 1.
class PlistValue
{
public:
    enum class Type { Null, Boolean, Integer, Real, String, Data, Date, Array, Dictionary };

    PlistValue();
    PlistValue(bool value);
    PlistValue(int value);
    PlistValue(qint64 value);
    PlistValue(double value);
    PlistValue(const QString &value);
    PlistValue(const char *utf8); // text; without this a literal would become a boolean
    PlistValue(const QByteArray &value);
    PlistValue(const QDateTime &value);
    PlistValue(PlistArray value);
    PlistValue(PlistDict value);
    PlistValue(const PlistValue &) = default;
    PlistValue(PlistValue &&) noexcept = default;
    // Both assignments copy or move the other value out first: it may lie inside this one (an entry
    // of this dictionary), which replacing this value's contents would destroy.
    PlistValue &operator=(const PlistValue &other)
    {
        if (this != &other) {
            auto copy = other.m_value;
            m_value = std::move(copy);
        }
        return *this;
    }
    PlistValue &operator=(PlistValue &&other) noexcept
    {
        if (this != &other) {
            auto moved = std::move(other.m_value);
            m_value = std::move(moved);
        }
        return *this;
    }

    Type type() const { return static_cast<Type>(m_value.index()); }
    bool isNull() const { return type() == Type::Null; }
    bool isBool() const { return type() == Type::Boolean; }
    bool isInteger() const { return type() == Type::Integer; }
    bool isReal() const { return type() == Type::Real; }
    bool isNumber() const { return isInteger() || isReal(); }
    bool isString() const { return type() == Type::String; }
    bool isData() const { return type() == Type::Data; }
    bool isDate() const { return type() == Type::Date; }
    bool isArray() const { return type() == Type::Array; }
    bool isDict() const { return type() == Type::Dictionary; }

    // Lenient reads in the manner of the platform's number objects: booleans read as 0/1,
    // numbers convert, texts are parsed; anything else gives the fallback.
    bool toBool(bool fallback = false) const;
    qint64 toInteger(qint64 fallback = 0) const;
    double toDouble(double fallback = 0.0) const;

    // Strict reads: the held value when the type matches, else an empty one.
    QString toString() const;
    QByteArray toData() const;
    QDateTime toDate() const;
    const PlistArray &toArray() const;
    const PlistDict &toDict() const;

    // Mutable access to a container value; converts a value of another type to an empty one.
    PlistArray &array();
    PlistDict &dict();

    // Values of the same kind, where integers and reals are one kind (number).
    bool isSameKind(const PlistValue &other) const;

    // Deep equality; integers and reals compare by number, booleans only with booleans.
    bool operator==(const PlistValue &other) const;
    bool operator!=(const PlistValue &other) const { return !(*this == other); }

    // A short readable form for logs and test failures.
    QString debugText() const;

    static const PlistValue &null();

private:
    // The order of the alternatives follows Type.
    std::variant<std::monostate, bool, qint64, double, QString, QByteArray, QDateTime, PlistArray, PlistDict>
        m_value;
};

inline bool operator==(const PlistDict::Entry &a, const PlistDict::Entry &b)
{
    return a.first == b.first && a.second == b.second;
}

void PrintTo(const PlistValue &value, std::ostream *os); // readable gtest failures
