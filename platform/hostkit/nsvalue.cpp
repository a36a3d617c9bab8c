// NSValue (points, sizes, rectangles, ranges, pointers), NSNumber (a kind of NSValue, as on the
// platform: "must be a value" holds for numbers too) and the NSNull singleton.

#include "internal.h"

#include <cmath>

namespace hk {

namespace {

// Boxes plain C values as objects: NSValue wraps an rt::Value, and NSNumber wraps a NumberData
// whose kind says which of its fields counts. NSNumber is a subclass of NSValue, so a number
// carries both slots, and finding the number slot is what tells the two apart. The class methods
// and the exported functions at the end meet in makeValue and makeNumber, while the accessors read
// the slot back and convert. Equality and hash are written in pairs and must change together.
IvarSlot<rt::Value> g_value;
IvarSlot<NumberData> g_number;
rt::Class *g_valueClass = nullptr;
rt::Class *g_numberClass = nullptr;
rt::Class *g_nullClass = nullptr;

// Needs g_valueClass to be set. That is why the exported functions call ensureRegistered first;
// the class methods run on a class that is already registered.
Obj makeValue(rt::Value v)
{
    Obj o = rt::createInstance(g_valueClass);
    g_value(o) = std::move(v);
    return o;
}

// Fills the number slot alone; the inherited value slot keeps its default.
Obj makeNumber(NumberData n)
{
    Obj o = rt::createInstance(g_numberClass);
    g_number(o) = n;
    return o;
}

// Reading a value as another kind answers the zero value, never garbage.
template<class T> T read(rt::Id self)
{
    const rt::Value &v = g_value(self);
    // Compares with the kind of a default T, so asking a boxed size for its point gives 0, 0.
    if (v.kind() == rt::Value(T{}).kind())
        return v.as<T>();
    return T{};
}

Obj valueWithPointC(rt::Class *, rt::Sel, rt::Point p)
{
    return makeValue(p);
}
Obj valueWithSizeC(rt::Class *, rt::Sel, rt::Size s)
{
    return makeValue(s);
}
Obj valueWithRectC(rt::Class *, rt::Sel, rt::Rect r)
{
    return makeValue(r);
}
Obj valueWithRangeC(rt::Class *, rt::Sel, rt::Range r)
{
    return makeValue(r);
}
Obj valueWithPointer(rt::Class *, rt::Sel, void *p)
{
    return makeValue(rt::Value(p));
}
rt::Point pointValue(rt::Id self, rt::Sel)
{
    return read<rt::Point>(self);
}
rt::Size sizeValue(rt::Id self, rt::Sel)
{
    return read<rt::Size>(self);
}
rt::Rect rectValue(rt::Id self, rt::Sel)
{
    return read<rt::Rect>(self);
}
rt::Range rangeValue(rt::Id self, rt::Sel)
{
    return read<rt::Range>(self);
}
void *pointerValue(rt::Id self, rt::Sel)
{
    const rt::Value &v = g_value(self);
    return v.kind() == rt::ValueKind::Pointer ? v.toPointer() : nullptr;
}

bool valueIsEqual(rt::Id self, rt::Sel, rt::Id other)
{
    if (self == other)
        return true;
    const rt::Value *o = g_value.find(other);
    // A number is an NSValue too, but never equals a plain one. numberIsEqual refuses plain values
    // in turn, so both directions agree.
    if (!o || g_number.find(other))
        return false;
    const rt::Value &v = g_value(self);
    // The text stands for the content, and the kind keeps a point and a size apart even if their
    // text is alike.
    return v.kind() == o->kind() && v.description() == o->description();
}

// Hashes the same text that valueIsEqual compares, so equal values have equal hashes.
std::int64_t valueHash(rt::Id self, rt::Sel)
{
    return qint64(qHash(QString::fromStdString(g_value(self).description())));
}
Obj valueDescription(rt::Id self, rt::Sel)
{
    return str(QString::fromStdString(g_value(self).description()));
}
// There are no setters, so sharing the object serves as a copy.
rt::Id copyWithZone(rt::Id self, rt::Sel, rt::Id)
{
    return self;
}

Obj numberWithBool(rt::Class *, rt::Sel, bool v)
{
    return number(v);
}
Obj numberWithInteger(rt::Class *, rt::Sel, std::int64_t v)
{
    return number(qint64(v));
}
// Keeps the low 32 bits as a signed number: 4294967297 becomes 1.
Obj numberWithInt(rt::Class *, rt::Sel, std::int64_t v)
{
    return number(qint64(std::int32_t(v)));
}
Obj numberWithDouble(rt::Class *, rt::Sel, double v)
{
    return number(v);
}
// Rounds to single precision before storing, so 0.1 is kept as about 0.10000000149.
Obj numberWithFloat(rt::Class *, rt::Sel, double v)
{
    return number(double(float(v)));
}

bool boolValue(rt::Id self, rt::Sel)
{
    const NumberData &n = g_number(self);
    // A real is tested as a real, so 0.5 is true.
    return n.kind == NumberData::Kind::Real ? n.d != 0 : n.i != 0;
}
std::int64_t integerValue(rt::Id self, rt::Sel)
{
    return g_number(self).integer();
}
std::int64_t intValue(rt::Id self, rt::Sel)
{
    return std::int32_t(g_number(self).integer());
}
// Wraps to 32 bits and returns them widened, so -1 reads as 4294967295, while intValue gives -1
// for that number.
std::int64_t unsignedIntValue(rt::Id self, rt::Sel)
{
    return std::uint32_t(g_number(self).integer());
}
double doubleValue(rt::Id self, rt::Sel)
{
    return g_number(self).real();
}
double floatValue(rt::Id self, rt::Sel)
{
    return float(g_number(self).real());
}

// Booleans print as 1 or 0. Reals get 17 significant digits, enough to read back the same double,
// so 0.1 prints as 0.10000000000000001.
QString numberText(const NumberData &n)
{
    switch (n.kind) {
    case NumberData::Kind::Bool:
    case NumberData::Kind::Integer:
        return QString::number(n.i);
    case NumberData::Kind::Real:
        return QString::number(n.d, 'g', 17);
    }
    return {};
}

Obj stringValue(rt::Id self, rt::Sel)
{
    return str(numberText(g_number(self)));
}

std::int64_t numberCompare(rt::Id self, rt::Sel, rt::Id other)
{
    const NumberData *o = g_number.find(other);
    if (!o)
        rt::raise(rt::InvalidArgumentException, "compare: with something that is no number");
    const NumberData &n = g_number(self);
    // Two integers are compared as integers, because doubles cannot tell 9007199254740992 from
    // 9007199254740993. One real operand is enough to compare both as reals.
    const bool real = n.kind == NumberData::Kind::Real || o->kind == NumberData::Kind::Real;
    if (real)
        return n.real() < o->real() ? -1 : (n.real() > o->real() ? 1 : 0);
    return n.i < o->i ? -1 : (n.i > o->i ? 1 : 0);
}

// Looks for the number slot first, since numberCompare raises for anything else. Kinds do not
// matter: true, 1 and 1.0 are equal.
bool numberIsEqual(rt::Id self, rt::Sel, rt::Id other)
{
    return self == other || (g_number.find(other) && numberCompare(self, {}, other) == 0);
}

std::int64_t numberHash(rt::Id self, rt::Sel)
{
    const NumberData &n = g_number(self);
    const double r = n.real();
    // Whole numbers hash to themselves, so 1 and 1.0 agree as numberIsEqual requires. The limit
    // lies just under 2^53, where doubles still hold each integer exactly; beyond it, integers and
    // reals alike hash as doubles.
    return r == std::floor(r) && std::abs(r) < 9e15 ? qint64(r) : qint64(qHash(r));
}

Obj nullSingleton(rt::Class *, rt::Sel)
{
    return null();
}
Obj nullDescription(rt::Id, rt::Sel)
{
    return str("<null>");
}

// NSNumber's table replaces isEqual:, hash and description, and inherits copyWithZone: from this
// one.
HK_METHODS(kValueMethods, rt::def<&pointValue>("pointValue"), rt::def<&sizeValue>("sizeValue"),
           rt::def<&rectValue>("rectValue"), rt::def<&rangeValue>("rangeValue"),
           rt::def<&pointerValue>("pointerValue"), rt::def<&valueIsEqual>("isEqual:"),
           rt::def<&valueHash>("hash"), rt::def<&valueDescription>("description"),
           rt::def<&copyWithZone>("copyWithZone:"), )
HK_METHODS(kValueClassMethods, rt::def<&valueWithPointC>("valueWithPoint:"),
           rt::def<&valueWithSizeC>("valueWithSize:"), rt::def<&valueWithRectC>("valueWithRect:"),
           rt::def<&valueWithRangeC>("valueWithRange:"), rt::def<&valueWithPointer>("valueWithPointer:"), )
HK_METHODS(kNumberMethods, rt::def<&boolValue>("boolValue"), rt::def<&integerValue>("integerValue"),
           rt::def<&integerValue>("longLongValue"), rt::def<&integerValue>("unsignedIntegerValue"),
           rt::def<&intValue>("intValue"), rt::def<&unsignedIntValue>("unsignedIntValue"),
           rt::def<&doubleValue>("doubleValue"), rt::def<&floatValue>("floatValue"),
           rt::def<&stringValue>("stringValue"), rt::def<&stringValue>("description"),
           rt::def<&numberCompare>("compare:"), rt::def<&numberIsEqual>("isEqual:"),
           rt::def<&numberIsEqual>("isEqualToNumber:"), rt::def<&numberHash>("hash"), )
HK_METHODS(kNumberClassMethods, rt::def<&numberWithBool>("numberWithBool:"),
           rt::def<&numberWithInteger>("numberWithInteger:"),
           rt::def<&numberWithInteger>("numberWithLongLong:"),
           rt::def<&numberWithInteger>("numberWithUnsignedInteger:"),
           rt::def<&numberWithInt>("numberWithInt:"), rt::def<&numberWithDouble>("numberWithDouble:"),
           rt::def<&numberWithFloat>("numberWithFloat:"), )
HK_METHODS(kNullMethods, rt::def<&nullDescription>("description"))
HK_METHODS(kNullClassMethods, rt::def<&nullSingleton>("null"))

} // namespace

void registerValueClasses()
{
    g_valueClass = rt::ClassBuilder("NSValue", rt::rootClass())
                       .ivar<rt::Value>("_hkValue")
                       .methods(kValueMethods())
                       .classMethods(kValueClassMethods())
                       .registerClass();
    g_value.bind(g_valueClass, "_hkValue");
    // Comes after NSValue because it takes that class as its superclass and inherits its slot.
    g_numberClass = rt::ClassBuilder("NSNumber", g_valueClass)
                        .ivar<NumberData>("_hkNumber")
                        .methods(kNumberMethods())
                        .classMethods(kNumberClassMethods())
                        .registerClass();
    g_number.bind(g_numberClass, "_hkNumber");
    g_nullClass = rt::ClassBuilder("NSNull", rt::rootClass())
                      .methods(kNullMethods())
                      .classMethods(kNullClassMethods())
                      .registerClass();
}

// Gives null for an object without a number slot, so it doubles as a test for being a number.
NumberData *numberData(rt::Id object)
{
    return g_number.find(object);
}

Obj number(bool value)
{
    ensureRegistered();
    return makeNumber({NumberData::Kind::Bool, value ? 1 : 0, 0});
}
// Without this overload a plain int, as in number(5), would be ambiguous between bool, qint64 and
// double.
Obj number(int value)
{
    return number(qint64(value));
}
Obj number(qint64 value)
{
    ensureRegistered();
    return makeNumber({NumberData::Kind::Integer, value, 0});
}
Obj number(double value)
{
    ensureRegistered();
    return makeNumber({NumberData::Kind::Real, 0, value});
}
Obj valueWithPoint(rt::Point point)
{
    ensureRegistered();
    return makeValue(point);
}
Obj valueWithSize(rt::Size size)
{
    ensureRegistered();
    return makeValue(size);
}
Obj valueWithRect(rt::Rect rect)
{
    ensureRegistered();
    return makeValue(rect);
}
Obj valueWithRange(rt::Range range)
{
    ensureRegistered();
    return makeValue(range);
}

Obj null()
{
    ensureRegistered();
    // Created on the first call, after ensureRegistered has set g_nullClass. The same object comes
    // back each time, so it can be compared by pointer.
    static const Obj singleton = rt::createInstance(g_nullClass);
    return singleton;
}

} // namespace hk
