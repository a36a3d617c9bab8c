// Categories from a separately built library: applied when it is loaded, overriding the class's
// own methods and adding new ones, and waiting for classes registered later.

#include "runtime/runtime.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

using namespace rt;

namespace {
std::int64_t hostGreeting(Id, Sel)
{
    return 1;
}
std::int64_t hostMake(Class *, Sel)
{
    return 10;
}
} // namespace

TEST(RuntimeCategory, loadingItsLibraryOverridesAndAddsMethods)
{
    Class *host = ClassBuilder("CatHost", rootClass())
                      .method(def<&hostGreeting>("greeting"))
                      .classMethod(def<&hostMake>("make"))
                      .registerClass();
    Class *sub = ClassBuilder("CatHostSub", host).registerClass();
    Ref<Object> object = createInstance(host);
    Ref<Object> subObject = createInstance(sub);
    // Warm the caches, including the answer "does not respond".
    EXPECT_EQ(send<std::int64_t>(object, "greeting"_sel), 1);
    EXPECT_EQ(send<std::int64_t>(subObject, "greeting"_sel), 1);
    EXPECT_EQ(send<std::int64_t>(host, "make"_sel), 10);
    EXPECT_FALSE(respondsToSelector(subObject, "farewell"_sel));
    clearSwapLog();

    void *library = dlopen(TINTORA_TEST_CATEGORY_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();

    EXPECT_EQ(send<std::int64_t>(object, "greeting"_sel), 2);
    EXPECT_EQ(send<std::int64_t>(subObject, "greeting"_sel), 2);
    EXPECT_EQ(send<std::int64_t>(subObject, "farewell"_sel), 3);
    EXPECT_EQ(send<std::int64_t>(sub, "make"_sel), 4);

    // The overridden method stays in the own list, behind the category's.
    std::vector<std::string> names;
    for (Method *m : host->copyMethodList())
        names.emplace_back(m->selector().name());
    EXPECT_EQ(names, (std::vector<std::string>{"greeting", "farewell", "greeting"}));
    EXPECT_EQ(host->copyMethodList().back()->implementation(), imp<&hostGreeting>);
    EXPECT_EQ(swapLogDescriptions(),
              (std::vector<std::string>{"category -[CatHost greeting]", "category -[CatHost farewell]",
                                        "category +[CatHost make]"}));
    // Adding a selector the category defined is refused like any own method.
    EXPECT_FALSE(host->addMethod("farewell"_sel, imp<&hostGreeting>, "q@:"));

    // A class registered after the library loaded receives its waiting category then.
    Class *late = ClassBuilder("CatLate", rootClass()).registerClass();
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(send<std::int64_t>(createInstance(late), "farewell"_sel), 3);
    // The library stays loaded: its methods are installed in classes.
}
