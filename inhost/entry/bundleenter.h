#pragma once

// Entering the bundle: makes the process's one LoaderClass instance and sends it initialize, from
// the main queue. Queued rather than called, so it runs after the code being loaded now has
// registered its classes and categories.
namespace bundleentry {

void queueEntry();

} // namespace bundleentry
