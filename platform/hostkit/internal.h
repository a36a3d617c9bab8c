#pragma once

// What the platform classes of this library share among themselves (not installed for users).

#include "ivarslot.h"
#include "objects.h"

#include <QString>
#include <cmath>
#include <limits>

namespace hk {

using rt::operator""_sel;

// A method table as a function, so it is built on first use: the classes are registered by a static
// initialiser, which may run before other files' static tables would be.
#define HK_METHODS(name, ...)                                                                                \
    std::span<const rt::MethodDefinition> name()                                                             \
    {                                                                                                        \
        static const rt::MethodDefinition table[] = {__VA_ARGS__};                                           \
        return table;                                                                                        \
    }

// Registration, in the order registerAll() calls them: superclasses first.
void registerObjectAdditions();
void registerStringClasses();
void registerValueClasses();
void registerCollectionClasses();
void registerDataClasses();
void registerBlockClasses();
void registerFileClasses();
void registerNotificationClasses();
void registerDefaultsClasses();
void registerBundleClasses();
void registerProcessClasses();
void registerColorClasses();
void registerGraphicsClasses();
void registerFontClasses();
void registerTextClasses();
void registerImageClasses();
void registerLayerClasses();
void registerResponderClasses();
void registerViewClasses();
void registerViewControllerClasses();
void registerWindowClasses();
void registerControlClasses();
void registerButtonClasses();
void registerTextFieldClasses();
void registerTableClasses();
void registerPopUpClasses();
void registerContainerClasses();
void registerAccessibilityClasses();
void registerAlertClasses();
void registerWorkspaceClasses();

// A class every registration expects to exist.
rt::Class *requireClass(std::string_view name);
// Makes an instance through +alloc and -init, so subclasses' initialisers run.
Obj newObject(rt::Class *cls);
Obj newObject(std::string_view className);
// Whether an object is an instance of the named class or a subclass.
bool isKind(rt::Id object, std::string_view className);

// An NSError with NSLocalizedDescription in its user info.
Obj makeError(const QString &domain, qint64 code, const QString &description);

// Number state, shared by NSNumber, property-list conversion and formatting.
struct NumberData
{
    enum class Kind { Bool, Integer, Real } kind = Kind::Integer;
    qint64 i = 0;
    double d = 0;
    double real() const { return kind == Kind::Real ? d : double(i); }
    qint64 integer() const { return kind == Kind::Real ? wholePart(d) : i; }

    // A real's whole part: a plain conversion is undefined for NaN and past the 64-bit range, which
    // a property list from outside can hold. NaN gives 0, a value past either end that end.
    static qint64 wholePart(double value)
    {
        if (std::isnan(value))
            return 0;
        if (value >= 9223372036854775808.0) // 2^63
            return std::numeric_limits<qint64>::max();
        if (value < -9223372036854775808.0)
            return std::numeric_limits<qint64>::min();
        return qint64(value);
    }
};
NumberData *numberData(rt::Id object);

// Hash and equality through the objects' own methods, with a fast path for strings.
qint64 objectHash(rt::Id object);
bool objectsEqual(rt::Id a, rt::Id b);

} // namespace hk
