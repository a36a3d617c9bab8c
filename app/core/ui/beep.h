#pragma once

#include <functional>

// The system beep that refuses an edit; tests replace it to count refusals.
namespace feedback {

void beep();
void setBeepForTesting(std::function<void()> beeper); // empty restores the system beep

} // namespace feedback
