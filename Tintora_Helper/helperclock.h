#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <functional>

// The helper's time: "now" for the relaunch windows and delayed blocks on the main thread. Tests
// install a clock they move by hand, so no test waits out the 5 s, 8 s or 0.3 s steps.
class HelperClock
{
public:
    virtual ~HelperClock() = default;
    // Seconds on a monotonic scale.
    virtual double now() const = 0;
    // Runs the block on the main thread after the delay, unless the receiver is gone by then: the
    // block holds its controller weakly.
    virtual void after(int milliseconds, QObject *receiver, std::function<void()> block) = 0;
};

class SystemHelperClock final : public HelperClock
{
public:
    SystemHelperClock() { m_elapsed.start(); }
    double now() const override { return double(m_elapsed.nsecsElapsed()) / 1e9; }
    void after(int milliseconds, QObject *receiver, std::function<void()> block) override;

private:
    QElapsedTimer m_elapsed;
};
