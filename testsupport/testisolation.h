#pragma once

#include <functional>

namespace testsupport {

// Registers a function that puts a process-wide state back to its start before every test case
// (the shared main already empties the home and temporary folders and restores the environment).
// Meant for a namespace-scope initialiser in a test file or fixture:
//     const int kReset = testsupport::addTestReset([] { ... });
int addTestReset(std::function<void()> reset);

} // namespace testsupport
