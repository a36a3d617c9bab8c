/*
 * Runs delayed tasks through Qt's single-shot timers and hands out one process-wide clock.
 */
#include "clock.h"

#include <QTimer>

void SystemClock::after(int milliseconds, QObject *receiver, std::function<void()> task)
{
    QTimer::singleShot(milliseconds, receiver, std::move(task));
}

SystemClock &SystemClock::shared()
{
    static SystemClock clock;
    return clock;
}
