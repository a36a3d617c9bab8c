#pragma once

#include "object.h"
#include "runtimeexport.h"
#include "selector.h"

#include <cstdint>
#include <span>
#include <string>
#include <type_traits>

namespace rt {

struct Point
{
    double x = 0;
    double y = 0;
    friend bool operator==(const Point &, const Point &) = default;
};

struct Size
{
    double width = 0;
    double height = 0;
    friend bool operator==(const Size &, const Size &) = default;
};

struct Rect
{
    Point origin;
    Size size;
    friend bool operator==(const Rect &, const Rect &) = default;
};

struct Range
{
    std::int64_t location = 0;
    std::int64_t length = 0;
    friend bool operator==(const Range &, const Range &) = default;
};

enum class ValueKind : std::uint8_t {
    None,
    Bool,
    Integer,
    Real,
    Object,
    Selector,
    Point,
    Size,
    Rect,
    Range,
    Pointer
};

RT_EXPORT const char *kindName(ValueKind kind) noexcept;

// One argument or result of a message. Objects are held strongly, so a value returned from a
// send owns what it carries. Integers of every width travel as 64 bits and reals as double.
// Reading a value as another kind throws an NSInvalidArgumentException (see Exception); the
// lenient readings are the ones a C call would make silently: none reads as zero / nil, bool and
// integer read as each other, and integers read as reals.
class RT_EXPORT Value final
{
public:
    Value() noexcept {}
    Value(std::nullptr_t) noexcept {}
    Value(bool v) noexcept : m_kind(ValueKind::Bool) { m_u.b = v; }
    template<class I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool>, int> = 0>
    Value(I v) noexcept : m_kind(ValueKind::Integer)
    {
        m_u.i = static_cast<std::int64_t>(v);
    }
    Value(double v) noexcept : m_kind(ValueKind::Real) { m_u.d = v; }
    Value(float v) noexcept : m_kind(ValueKind::Real) { m_u.d = v; }
    Value(Object *object) noexcept : m_kind(ValueKind::Object)
    {
        m_u.o = object;
        retain(object);
    }
    template<class T> Value(const Ref<T> &object) noexcept : Value(static_cast<Object *>(object.get())) {}
    template<class T> Value(Ref<T> &&object) noexcept : m_kind(ValueKind::Object) { m_u.o = object.detach(); }
    Value(Sel s) noexcept : m_kind(ValueKind::Selector) { m_u.s = s; }
    Value(Point p) noexcept : m_kind(ValueKind::Point) { m_u.p = p; }
    Value(Size s) noexcept : m_kind(ValueKind::Size) { m_u.sz = s; }
    Value(Rect r) noexcept : m_kind(ValueKind::Rect) { m_u.r = r; }
    Value(Range r) noexcept : m_kind(ValueKind::Range) { m_u.rg = r; }
    // Opaque pointers (graphics contexts, out-parameters, byte blocks). Objects are never passed
    // this way, and text must travel as a string object, never as a bare char pointer.
    template<class T,
             std::enable_if_t<!std::is_base_of_v<Object, T> && !std::is_same_v<std::remove_cv_t<T>, char>,
                              int> = 0>
    Value(T *pointer) noexcept : m_kind(ValueKind::Pointer)
    {
        m_u.ptr = const_cast<void *>(static_cast<const void *>(pointer));
    }
    Value(const char *) = delete;

    Value(const Value &other) noexcept : m_kind(other.m_kind), m_u(other.m_u)
    {
        if (m_kind == ValueKind::Object)
            retain(m_u.o);
    }
    Value(Value &&other) noexcept : m_kind(other.m_kind), m_u(other.m_u) { other.m_kind = ValueKind::None; }
    Value &operator=(Value other) noexcept
    {
        std::swap(m_kind, other.m_kind);
        std::swap(m_u, other.m_u);
        return *this;
    }
    ~Value()
    {
        if (m_kind == ValueKind::Object)
            release(m_u.o);
    }

    ValueKind kind() const noexcept { return m_kind; }
    // None, or an object value holding nil.
    bool isNil() const noexcept
    {
        return m_kind == ValueKind::None || (m_kind == ValueKind::Object && !m_u.o);
    }

    // The exact kind is read inline (the common case on every send); the rest is converted or
    // refused out of line.
    bool toBool() const { return m_kind == ValueKind::Bool ? m_u.b : convertBool(); }
    std::int64_t toInteger() const { return m_kind == ValueKind::Integer ? m_u.i : convertInteger(); }
    double toReal() const { return m_kind == ValueKind::Real ? m_u.d : convertReal(); }
    Object *toObject() const { return m_kind == ValueKind::Object ? m_u.o : convertObject(); } // borrowed
    Ref<Object> toRef() const { return Ref<Object>(toObject()); }
    Class *toClass() const; // the object must be a class object
    Sel toSelector() const
    {
        return m_kind == ValueKind::Selector ? m_u.s : exactOrNone(ValueKind::Selector).s;
    }
    Point toPoint() const { return m_kind == ValueKind::Point ? m_u.p : exactOrNone(ValueKind::Point).p; }
    Size toSize() const { return m_kind == ValueKind::Size ? m_u.sz : exactOrNone(ValueKind::Size).sz; }
    Rect toRect() const { return m_kind == ValueKind::Rect ? m_u.r : exactOrNone(ValueKind::Rect).r; }
    Range toRange() const { return m_kind == ValueKind::Range ? m_u.rg : exactOrNone(ValueKind::Range).rg; }
    void *toPointer() const
    {
        return m_kind == ValueKind::Pointer ? m_u.ptr : exactOrNone(ValueKind::Pointer).ptr;
    }

    template<class T> T as() const;

    // Readable form for messages and test output.
    std::string description() const;

private:
    union Storage;
    [[noreturn]] void wrongKind(ValueKind wanted) const;
    bool convertBool() const;
    std::int64_t convertInteger() const;
    double convertReal() const;
    Object *convertObject() const;
    // Zero storage for none, else a refusal.
    Storage exactOrNone(ValueKind wanted) const;

    ValueKind m_kind = ValueKind::None;
    union Storage {
        bool b;
        std::int64_t i;
        double d;
        Object *o;
        Sel s;
        Point p;
        Size sz;
        Rect r;
        Range rg;
        void *ptr;
    } m_u{.i = 0};
};

// Arguments after the receiver and selector, in order. Variadic methods (formats) read the
// values past their fixed arguments.
using Args = std::span<const Value>;
// The one implementation signature of every method, so that any implementation can be
// installed for any selector at run time.
using Imp = Value (*)(Id self, Sel cmd, Args args);

namespace detail {
template<class T>
inline constexpr bool isObjectPointer =
    std::is_pointer_v<T> &&std::is_base_of_v<Object, std::remove_pointer_t<T>>;
} // namespace detail

template<class T> T Value::as() const
{
    using U = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<U, Value>)
        return *this;
    else if constexpr (std::is_same_v<U, bool>)
        return toBool();
    else if constexpr (std::is_integral_v<U>)
        return static_cast<U>(toInteger());
    else if constexpr (std::is_floating_point_v<U>)
        return static_cast<U>(toReal());
    else if constexpr (std::is_same_v<U, Class *>)
        return toClass();
    else if constexpr (std::is_same_v<U, Object *>)
        return toObject();
    else if constexpr (std::is_same_v<U, Ref<Object>>)
        return toRef();
    else if constexpr (std::is_same_v<U, Sel>)
        return toSelector();
    else if constexpr (std::is_same_v<U, Point>)
        return toPoint();
    else if constexpr (std::is_same_v<U, Size>)
        return toSize();
    else if constexpr (std::is_same_v<U, Rect>)
        return toRect();
    else if constexpr (std::is_same_v<U, Range>)
        return toRange();
    else if constexpr (std::is_pointer_v<U>)
        return static_cast<U>(toPointer());
    else
        static_assert(!sizeof(U), "no runtime value kind for this type");
}

} // namespace rt
