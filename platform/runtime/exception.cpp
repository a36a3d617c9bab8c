/*
 * Builds the text what() returns once, in the constructor, and gives callers a throwing function.
 */
#include "exception.h"

namespace rt {

// Members initialise in declaration order, so m_what is joined from the stored copies, not the
// moved-from parameters: "A" and "b" give "A: b".
Exception::Exception(std::string name, std::string reason)
    : m_name(std::move(name)), m_reason(std::move(reason)), m_what(m_name + ": " + m_reason)
{}

void raise(std::string name, std::string reason)
{
    throw Exception(std::move(name), std::move(reason));
}

} // namespace rt
