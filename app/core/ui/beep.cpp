/*
 * Keeps one process-wide replacement for the beep; while it is empty, the call goes to
 * QApplication.
 */
#include "beep.h"

#include <QApplication>

namespace feedback {

namespace {

std::function<void()> &beeper()
{
    static std::function<void()> current;
    return current;
}

} // namespace

void beep()
{
    if (beeper())
        beeper()();
    else
        QApplication::beep();
}

void setBeepForTesting(std::function<void()> replacement)
{
    beeper() = std::move(replacement);
}

} // namespace feedback
