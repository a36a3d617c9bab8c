#pragma once

#include "runtimeexport.h"

#include <exception>
#include <string>

namespace rt {

// An exception that in-host code raises and catches by name and reason. It is an ordinary C++
// exception: it unwinds through method implementations to the nearest caller that catches it.
class RT_EXPORT Exception final : public std::exception
{
public:
    Exception(std::string name, std::string reason);

    const std::string &name() const noexcept { return m_name; }
    const std::string &reason() const noexcept { return m_reason; }
    const char *what() const noexcept override { return m_what.c_str(); }

private:
    std::string m_name;
    std::string m_reason;
    std::string m_what;
};

// The names the runtime itself raises under.
inline constexpr const char *InvalidArgumentException = "NSInvalidArgumentException";
inline constexpr const char *InternalInconsistencyException = "NSInternalInconsistencyException";

[[noreturn]] RT_EXPORT void raise(std::string name, std::string reason);

} // namespace rt
