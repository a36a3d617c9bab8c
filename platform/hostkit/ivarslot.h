#pragma once

// The state of a platform class lives in one C++ instance variable ("_hkView", ...). A slot
// remembers where that variable is once the class is registered, so methods reach their state
// without a lookup by name.

#include "runtime/runtime.h"

#include <string>

namespace hk {

template<class T> class IvarSlot final
{
public:
    void bind(rt::Class *cls, std::string_view name) { m_ivar = cls ? cls->ivar(name) : nullptr; }

    // Null when the object is not an instance of the class (or a subclass).
    T *find(rt::Id object) const { return (m_ivar && object) ? m_ivar->pointer<T>(object) : nullptr; }

    // The state of an instance; anything else raises, as sending a method to the wrong class would.
    T &operator()(rt::Id object) const
    {
        if (T *p = find(object))
            return *p;
        rt::raise(rt::InvalidArgumentException, std::string("object of class ") +
                                                    std::string(rt::className(object)) + " lacks " +
                                                    (m_ivar ? m_ivar->name() : std::string("its state")));
    }

private:
    const rt::Ivar *m_ivar = nullptr;
};

} // namespace hk
