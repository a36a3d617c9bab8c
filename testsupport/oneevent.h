#pragma once

#include <QAbstractEventDispatcher>
#include <QEventLoop>
#include <QObject>
#include <QThread>
#include <functional>

namespace testsupport {

// Runs body as one posted event and returns once the event loop is next about to wait: the moment
// the undo manager closes the group of a user's event (its own reaction to that moment was
// connected earlier, so it comes first).
inline void runAsOneEvent(const std::function<void()> &body)
{
    QEventLoop loop;
    QMetaObject::Connection quit;
    QMetaObject::invokeMethod(
        &loop,
        [&] {
            body();
            quit = QObject::connect(QAbstractEventDispatcher::instance(QThread::currentThread()),
                                    &QAbstractEventDispatcher::aboutToBlock, &loop, &QEventLoop::quit);
        },
        Qt::QueuedConnection);
    loop.exec();
    QObject::disconnect(quit);
}

} // namespace testsupport
