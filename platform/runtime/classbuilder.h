#pragma once

#include "class.h"
#include "runtimeexport.h"
#include "value.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rt {

// One row of a method table: selector, implementation, type-encoding text. def<&f>("sel:")
// (typedimp.h) fills the last two from a typed C++ function.
struct MethodDefinition
{
    std::string_view selector;
    Imp imp;
    std::string_view types;
};

// Builds and registers one class. Instance variables can only be declared here, before the class
// is registered; methods can be added later too (Class::addMethod).
class RT_EXPORT ClassBuilder final
{
public:
    ClassBuilder(std::string name, Class *superclass);
    // The superclass by name; registration fails when it is not registered.
    ClassBuilder(std::string name, std::string_view superclassName);

    template<class T> ClassBuilder &ivar(std::string name) { return addIvar(std::move(name), ivarType<T>()); }
    ClassBuilder &addIvar(std::string name, const IvarType &type);
    ClassBuilder &method(std::string_view selector, Imp imp, std::string_view types);
    ClassBuilder &method(const MethodDefinition &definition);
    ClassBuilder &methods(std::span<const MethodDefinition> definitions);
    ClassBuilder &classMethod(std::string_view selector, Imp imp, std::string_view types);
    ClassBuilder &classMethod(const MethodDefinition &definition);
    ClassBuilder &classMethods(std::span<const MethodDefinition> definitions);

    // The new class, or null when the name is taken, the superclass is missing, or two instance
    // variables of the class share a name. Categories waiting for this name are applied.
    Class *registerClass();

private:
    struct IvarDeclaration
    {
        std::string name;
        const IvarType *type;
    };
    std::string m_name;
    Class *m_superclass = nullptr;
    std::string m_superclassName;
    std::vector<IvarDeclaration> m_ivars;
    std::vector<MethodDefinition> m_methods;
    std::vector<MethodDefinition> m_classMethods;
};

// One instance variable of a class table: {"_frame", &rt::ivarType<rt::Rect>()}.
struct IvarDefinition
{
    std::string_view name;
    const IvarType *type;
};

// A class declared as data, for registering many classes from tables.
struct ClassDefinition
{
    std::string_view name;
    std::string_view superclassName;
    std::span<const MethodDefinition> instanceMethods = {};
    std::span<const MethodDefinition> classMethods = {};
    std::span<const IvarDefinition> ivars = {};
};

RT_EXPORT Class *defineClass(const ClassDefinition &definition);
// Adds each method to cls (instance methods of a class, class methods when cls is a metaclass);
// answers how many were added (a selector the class already defines is refused, as addMethod).
RT_EXPORT int addMethods(Class *cls, std::span<const MethodDefinition> definitions);

// A named set of methods attached to an existing class when its library loads. A method whose
// selector the class already defines overrides it (the class's own method stays in its method
// list but is no longer found); others are added. When the class is not registered yet, the
// category waits and is attached when it is.
struct CategoryDefinition
{
    std::string_view className;
    std::string_view categoryName;
    std::span<const MethodDefinition> instanceMethods = {};
    std::span<const MethodDefinition> classMethods = {};
};

RT_EXPORT void addCategory(const CategoryDefinition &definition);

// Attaches a category from a static object of the library that defines it, so loading the
// library is what applies it. The library must then stay loaded (the methods live in it).
class RT_EXPORT CategoryRegistrar final
{
public:
    explicit CategoryRegistrar(const CategoryDefinition &definition) { addCategory(definition); }
};

} // namespace rt
