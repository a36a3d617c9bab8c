#pragma once

// The services of the host process beside its classes: the main bundle, the clock and the mouse
// state (both settable, so tests never wait for a delay), the queues (wrapping the foundation's
// main-thread hop and serial queues), file event sources, URL opening and alerts. The stand-in
// host sets them up; tests replace what a person or the wall clock would otherwise supply.

#include "hostkitexport.h"
#include "objects.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace hk {

// The host's main bundle ("<name>.app" folder). By default the bundle the executable lies in
// (Contents/MacOS/<exe>), else the foundation's main bundle. Set it before the first use.
HK_EXPORT void setMainBundlePath(const QString &path);
HK_EXPORT QString mainBundlePath();

// Seconds since the machine started (NSProcessInfo systemUptime) and since 1 January 2001
// (the platform's absolute time). With the manual clock both stand still until advanced.
HK_EXPORT double systemUptime();
HK_EXPORT double absoluteTime();
HK_EXPORT void useManualClock(double uptime = 1000.0);
HK_EXPORT bool isManualClock();
// Moves the manual clock on and hands every timer that becomes due to its queue, in due order.
// Work for the main queue then runs when the main thread's event loop does (testing::drainMainQueue).
HK_EXPORT void advanceClock(double seconds);

// Mouse buttons held down: bit 0 the left button (NSEvent pressedMouseButtons).
HK_EXPORT void setPressedMouseButtons(quint64 mask);
HK_EXPORT quint64 pressedMouseButtons();

// Queues. The main queue runs work on the Qt main thread after what is already queued there;
// serial queues run their work in order on a thread of their own.
class HK_EXPORT DispatchQueue
{
public:
    virtual ~DispatchQueue() = default;
    virtual QString label() const = 0;
    virtual void async(std::function<void()> work) = 0;
    virtual bool isCurrent() const = 0;
};
using QueueRef = std::shared_ptr<DispatchQueue>;

HK_EXPORT QueueRef mainQueue();
HK_EXPORT QueueRef globalQueue();
HK_EXPORT QueueRef createSerialQueue(const QString &label);
HK_EXPORT bool isMainThread();
// Runs work on the queue after the delay, measured on the host clock.
HK_EXPORT void dispatchAfter(double seconds, const QueueRef &queue, std::function<void()> work);
// Runs work on the queue and waits for it (at once when already on that queue).
HK_EXPORT void dispatchSync(const QueueRef &queue, const std::function<void()> &work);

// File events on one file, as the platform's vnode sources report them. The descriptor is opened
// only to identify the file (it follows the file through renames, as the platform's does).
enum FileEvent : unsigned { FileDelete = 0x1, FileWrite = 0x2, FileExtend = 0x4, FileRename = 0x20 };
HK_EXPORT int openForEvents(const QString &path); // -1 when the file cannot be opened
HK_EXPORT void closeDescriptor(int fd);

class HK_EXPORT FileEventSource
{
public:
    virtual ~FileEventSource() = default;
    // The events seen since the handler was last called (read inside the handler).
    virtual unsigned pendingEvents() const = 0;
    virtual void setEventHandler(std::function<void()> handler) = 0;
    // Runs once, on the queue, after cancel(); the descriptor is the caller's to close there.
    virtual void setCancelHandler(std::function<void()> handler) = 0;
    virtual void resume() = 0;
    virtual void cancel() = 0;
};
// Null when the descriptor cannot be watched. mask: FileEvent bits.
HK_EXPORT std::shared_ptr<FileEventSource> createFileEventSource(int fd, unsigned mask,
                                                                 const QueueRef &queue);

// Opening web addresses and files with the user's default application (NSWorkspace openURL:).
// Tests install an opener that records instead; empty restores the default.
HK_EXPORT void setURLOpener(std::function<bool(const QString &url)> opener);

// Modal alerts (NSAlert runModal). A presenter shows the alert and acts like the person in front of
// it: press buttons (a button with its own target and action runs it and leaves the alert open),
// tick the suppression box. Without a presenter an alert is answered with its first button.
class HK_EXPORT AlertSession
{
public:
    virtual ~AlertSession() = default;
    virtual rt::Id alert() const = 0; // the NSAlert
    virtual int style() const = 0;    // 0 warning, 1 informational, 2 critical
    virtual QString messageText() const = 0;
    virtual QString informativeText() const = 0;
    virtual QStringList buttonTitles() const = 0;
    virtual bool showsSuppressionButton() const = 0;
    virtual QString suppressionTitle() const = 0;
    virtual QString appearanceName() const = 0; // of the alert's window; empty for the default
    // Clicks button i; true when that closed the alert.
    virtual bool pressButton(int index) = 0;
    virtual void setSuppressionChecked(bool checked) = 0;
    virtual bool isClosed() const = 0;
};
using AlertPresenter = std::function<void(AlertSession &session)>;
HK_EXPORT void setAlertPresenter(AlertPresenter presenter);

// The one virtual screen windows and accessibility positions share (origin bottom left).
HK_EXPORT void setScreenFrame(double width, double height);
HK_EXPORT void setBackingScaleFactor(double scale); // pixels per point of windows' backing stores

} // namespace hk
