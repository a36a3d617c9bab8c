#pragma once

#include "runtimeexport.h"

#include <string>
#include <vector>

namespace rt {

// What the method-changing calls did after classes were registered, in order, so tests can see
// which replacements ran. Methods defined while a class is built are not changes and are not
// listed.
struct SwapRecord
{
    enum class Kind { AddMethod, ReplaceMethod, ExchangeImplementations, SetImplementation, CategoryMethod };
    Kind kind = Kind::AddMethod;
    std::string className;
    bool classMethod = false; // the method belongs to the metaclass
    std::string selector;
    std::string otherClassName; // exchanges only
    bool otherClassMethod = false;
    std::string otherSelector;
    bool succeeded = true;

    // "add -[MAView drawRect:]", "exchange -[A x] -[B y]", "set +[NSColor c]",
    // "replace ...", "category ...", with " failed" appended to a refused add.
    std::string description() const;
};

RT_EXPORT std::vector<SwapRecord> swapLog();
RT_EXPORT std::vector<std::string> swapLogDescriptions();
RT_EXPORT void clearSwapLog();

} // namespace rt
