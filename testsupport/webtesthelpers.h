#pragma once

#include <QEventLoop>
#include <QTimer>
#include <functional>

namespace webtest {

// Runs the event loop until `done` holds. The limit only keeps a broken engine from hanging the
// run; no result depends on it.
inline bool waitUntil(const std::function<bool()> &done, int limitMs = 30000)
{
    QEventLoop loop;
    QTimer poll;
    QTimer limit;
    bool expired = false;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QObject::connect(&limit, &QTimer::timeout, &loop, [&] {
        expired = true;
        loop.quit();
    });
    limit.setSingleShot(true);
    limit.start(limitMs);
    poll.start(5);
    if (!done())
        loop.exec();
    return !expired || done();
}

} // namespace webtest
