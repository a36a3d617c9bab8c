#pragma once

#include "foundation/clock.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <map>
#include <utility>

namespace testsupport {

// A clock moved by hand: tasks run in time order as it advances, also those scheduled meanwhile.
class ManualClock final : public Clock
{
public:
    double now() const override { return m_now; }
    void after(int milliseconds, QObject *receiver, std::function<void()> task) override
    {
        m_pending.emplace(std::make_pair(m_now + milliseconds / 1000.0, m_sequence++),
                          Pending{QPointer<QObject>(receiver), std::move(task)});
    }
    void advance(double seconds)
    {
        const double end = m_now + seconds;
        while (!m_pending.empty() && m_pending.begin()->first.first <= end + 1e-9) {
            auto it = m_pending.begin();
            m_now = std::max(m_now, it->first.first);
            Pending pending = std::move(it->second);
            m_pending.erase(it);
            if (pending.receiver)
                pending.task();
        }
        m_now = end;
    }
    // Tasks still to run, their receivers gone or not.
    size_t pendingCount() const { return m_pending.size(); }

private:
    struct Pending
    {
        QPointer<QObject> receiver;
        std::function<void()> task;
    };
    double m_now = 1000.0;
    quint64 m_sequence = 0;
    std::map<std::pair<double, quint64>, Pending> m_pending;
};

} // namespace testsupport

namespace testsupport {

// Runs each task at the event loop's next turn, in order of asking: for tests that drive a run to
// its end and do not look at how long it takes, so no delay is waited out.
class ImmediateClock final : public Clock
{
public:
    // The delays asked for so far, summed.
    double now() const override { return m_now; }
    void after(int milliseconds, QObject *receiver, std::function<void()> task) override
    {
        m_now += milliseconds / 1000.0;
        QTimer::singleShot(0, receiver, std::move(task));
    }

private:
    double m_now = 1000.0;
};

} // namespace testsupport
