#pragma once

// Ending the application from anywhere, alerts and start-up included. Every user default is
// written through when it is set, so nothing is left to flush but the standard streams; the
// call never returns to its caller.
namespace application {

[[noreturn]] void terminate(int status = 0);

} // namespace application
