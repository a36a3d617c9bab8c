/*
 * Delays a block with a one-shot timer that dies with its receiver.
 */
#include "helperclock.h"

#include <QTimer>

void SystemHelperClock::after(int milliseconds, QObject *receiver, std::function<void()> block)
{
    QTimer::singleShot(milliseconds, receiver, std::move(block));
}
