#pragma once

#include <functional>

namespace testsupport {

// Registers a function that puts a process-wide state back to its start before every test case
// (the shared main already empties the home and temporary folders and restores the environment).
// Meant for a namespace-scope initialiser in a test file or fixture:
//     const int kReset = testsupport::addTestReset([] { ... });
int addTestReset(std::function<void()> reset);

// Runs body in a fresh process started from this binary (a threadsafe death test), for cases whose
// subject happens once per process. The child runs the case's set-up again, then body; the case
// fails when the child records a failure (its messages go to the same output) or dies.
void runInFreshProcess(const std::function<void()> &body);

} // namespace testsupport
