/*
 * Holds the slow half of reading a Value, plus its text form. The inline readers in the header
 * return the stored member when the kind matches exactly; otherwise they land here, where the
 * value is converted, read as zero or nil when it is none, or refused through wrongKind, which
 * does not return. Nothing here changes the value or its reference counts.
 */
#include "value.h"

#include "class.h"
#include "exception.h"

#include <cstdio>

namespace rt {

const char *kindName(ValueKind kind) noexcept
{
    switch (kind) {
    case ValueKind::None:
        return "none";
    case ValueKind::Bool:
        return "bool";
    case ValueKind::Integer:
        return "integer";
    case ValueKind::Real:
        return "real";
    case ValueKind::Object:
        return "object";
    case ValueKind::Selector:
        return "selector";
    case ValueKind::Point:
        return "point";
    case ValueKind::Size:
        return "size";
    case ValueKind::Rect:
        return "rect";
    case ValueKind::Range:
        return "range";
    case ValueKind::Pointer:
        return "pointer";
    }
    // Reached only by a number outside the enumerators. With no default case, compilers can warn
    // when a new kind lacks a name.
    return "?";
}

void Value::wrongKind(ValueKind wanted) const
{
    raise(InvalidArgumentException, std::string("a ") + kindName(m_kind) + " value was given where a " +
                                        kindName(wanted) + " is expected");
}

bool Value::convertBool() const
{
    if (m_kind == ValueKind::None)
        return false;
    if (m_kind == ValueKind::Integer)
        return m_u.i != 0;
    wrongKind(ValueKind::Bool);
}

// A real is refused instead of truncated: 2.5 read as an integer raises, while true gives 1.
std::int64_t Value::convertInteger() const
{
    if (m_kind == ValueKind::None)
        return 0;
    if (m_kind == ValueKind::Bool)
        return m_u.b ? 1 : 0;
    wrongKind(ValueKind::Integer);
}

double Value::convertReal() const
{
    if (m_kind == ValueKind::None)
        return 0;
    // Integers beyond 2^53 may be rounded here. A bool is not accepted, though it does read as an
    // integer.
    if (m_kind == ValueKind::Integer)
        return static_cast<double>(m_u.i);
    wrongKind(ValueKind::Real);
}

Object *Value::convertObject() const
{
    if (m_kind == ValueKind::None)
        return nullptr;
    wrongKind(ValueKind::Object);
}

// The caller reads the union member belonging to the kind it asked for, so each case must
// initialise that same member. A new kind with its own member needs its own case, or it would get
// the pointer storage of the default, which serves toPointer.
Value::Storage Value::exactOrNone(ValueKind wanted) const
{
    if (m_kind != ValueKind::None)
        wrongKind(wanted);
    switch (wanted) {
    case ValueKind::Selector:
        return Storage{.s = Sel()};
    case ValueKind::Point:
        return Storage{.p = Point{}};
    case ValueKind::Size:
        return Storage{.sz = Size{}};
    case ValueKind::Rect:
        return Storage{.r = Rect{}};
    case ValueKind::Range:
        return Storage{.rg = Range{}};
    default:
        return Storage{.ptr = nullptr};
    }
}

Class *Value::toClass() const
{
    Object *o = toObject();
    // Nil skips the check and comes back as a null class, so callers must allow for it.
    if (o && !isClassObject(o))
        raise(InvalidArgumentException,
              "an instance of " + std::string(className(o)) + " was given where a class is expected");
    return static_cast<Class *>(o);
}

std::string Value::description() const
{
    char buffer[160];
    switch (m_kind) {
    case ValueKind::None:
        return "nil";
    case ValueKind::Bool:
        return m_u.b ? "YES" : "NO";
    case ValueKind::Integer:
        return std::to_string(m_u.i);
    case ValueKind::Real:
        // %g keeps six significant digits, so 1234567.0 prints as 1.23457e+06; the text cannot
        // restore the exact number.
        std::snprintf(buffer, sizeof buffer, "%g", m_u.d);
        return buffer;
    case ValueKind::Object:
        if (!m_u.o)
            return "nil";
        // The explicit precision prints the name by its length, without relying on a terminating
        // zero.
        std::snprintf(buffer, sizeof buffer, "<%.*s %p>", int(className(m_u.o).size()),
                      className(m_u.o).data(), static_cast<void *>(m_u.o));
        return buffer;
    case ValueKind::Selector:
        return "@selector(" + std::string(m_u.s.name()) + ")";
    case ValueKind::Point:
        std::snprintf(buffer, sizeof buffer, "{%g, %g}", m_u.p.x, m_u.p.y);
        return buffer;
    case ValueKind::Size:
        std::snprintf(buffer, sizeof buffer, "{%g, %g}", m_u.sz.width, m_u.sz.height);
        return buffer;
    case ValueKind::Rect:
        std::snprintf(buffer, sizeof buffer, "{{%g, %g}, {%g, %g}}", m_u.r.origin.x, m_u.r.origin.y,
                      m_u.r.size.width, m_u.r.size.height);
        return buffer;
    case ValueKind::Range:
        std::snprintf(buffer, sizeof buffer, "{%lld, %lld}", static_cast<long long>(m_u.rg.location),
                      static_cast<long long>(m_u.rg.length));
        return buffer;
    case ValueKind::Pointer:
        std::snprintf(buffer, sizeof buffer, "%p", m_u.ptr);
        return buffer;
    }
    return "?";
}

} // namespace rt
