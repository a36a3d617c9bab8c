#pragma once

#include <QElapsedTimer>
#include <functional>

class QObject;

// The time the application's own delays run on: the half second a host is given after it is
// brought forward, the polls while it quits. Tests install a clock they move by hand
// (testsupport/manualclock.h), so no test waits a delay out.
class Clock
{
public:
    virtual ~Clock() = default;
    // Seconds on a monotonic scale.
    virtual double now() const = 0;
    // Runs the task on the main thread after the delay, unless the receiver is gone by then.
    virtual void after(int milliseconds, QObject *receiver, std::function<void()> task) = 0;
};

// Real time, with the main thread's timers.
class SystemClock final : public Clock
{
public:
    SystemClock() { m_elapsed.start(); }
    double now() const override { return double(m_elapsed.nsecsElapsed()) / 1e9; }
    void after(int milliseconds, QObject *receiver, std::function<void()> task) override;

    // One for the whole process.
    static SystemClock &shared();

private:
    QElapsedTimer m_elapsed;
};
