#pragma once

#include <QLoggingCategory>
#include <exception>

// The bundle's log. The bundle catches what the host's objects throw, so that nothing escapes into
// the host; what it caught is said here.
Q_DECLARE_LOGGING_CATEGORY(lcBundle)

namespace bundle {

// Logs an exception caught at `where`: as a warning the first time at each place, later ones as
// debug output, so a host that throws on every draw does not flood its log.
void logCaught(const char *where, const std::exception &caught);

} // namespace bundle
