#include "windowmanager.h"

#include "screenplacement.h"

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>
#include <xcb/xcb.h>

namespace windowmanager {

namespace {

// How long a window that is not managed yet is waited for, and how often that is looked at.
constexpr int kManageWaitMilliseconds = 5000;
constexpr int kManagePollMilliseconds = 20;
// A window manager answers a frame request at once; one that does not is not waited on for long.
constexpr int kFrameAnswerMilliseconds = 300;
// _NET_ACTIVE_WINDOW's source: a pager, which stands for the user's own request.
constexpr uint32_t kSourcePager = 2;
constexpr uint32_t kRestackAbove = 0;

template<typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

struct X11
{
    xcb_connection_t *connection = nullptr;
    xcb_window_t root = 0;
};

std::optional<X11> x11()
{
    const auto *native = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!native || !native->connection())
        return std::nullopt;
    xcb_connection_t *connection = native->connection();
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen)
        return std::nullopt;
    return X11{connection, screen->root};
}

xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    const Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name),
                              nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The property's 32-bit items; empty when it is absent.
std::vector<uint32_t> cardinals(xcb_connection_t *connection, xcb_window_t window, const char *name)
{
    const xcb_atom_t property = atom(connection, name);
    const Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 64),
            nullptr),
        &std::free);
    if (!reply || reply->format != 32)
        return {};
    const auto *items = static_cast<const uint32_t *>(xcb_get_property_value(reply.get()));
    return {items, items + xcb_get_property_value_length(reply.get()) / 4};
}

bool hasProperty(xcb_connection_t *connection, xcb_window_t window, const char *name)
{
    const xcb_atom_t property = atom(connection, name);
    const Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1),
            nullptr),
        &std::free);
    return reply && reply->type != XCB_ATOM_NONE;
}

// Whether a window manager that takes the desktop's requests runs.
bool managerRuns(const X11 &x)
{
    const std::vector<uint32_t> check = cardinals(x.connection, x.root, "_NET_SUPPORTING_WM_CHECK");
    return !check.empty() && check.front() != 0;
}

void sendToManager(const X11 &x, xcb_window_t window, const char *message, std::array<uint32_t, 5> data)
{
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom(x.connection, message);
    std::copy(data.begin(), data.end(), event.data.data32);
    xcb_send_event(x.connection, 0, x.root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&event));
    xcb_flush(x.connection);
}

void activate(const X11 &x, xcb_window_t window)
{
    sendToManager(x, window, "_NET_ACTIVE_WINDOW", {kSourcePager, XCB_CURRENT_TIME, 0, 0, 0});
    sendToManager(x, window, "_NET_RESTACK_WINDOW", {kSourcePager, XCB_NONE, kRestackAbove, 0, 0});
}

void toolkitActivation(QWidget *window)
{
    window->raise();
    window->activateWindow();
}

} // namespace

void bringToFront(QWidget *window)
{
    if (!window)
        return;
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    const std::optional<X11> x = x11();
    if (!x || !managerRuns(*x)) {
        toolkitActivation(window);
        return;
    }
    const xcb_window_t id = xcb_window_t(window->winId());
    // A window manager takes no activation for a window it has not taken over yet: that is waited
    // for (it sets the window's WM_STATE then).
    if (hasProperty(x->connection, id, "WM_STATE")) {
        activate(*x, id);
        return;
    }
    auto *poll = new QTimer(window);
    poll->setInterval(kManagePollMilliseconds);
    const auto deadline = std::make_shared<QDeadlineTimer>(kManageWaitMilliseconds);
    QObject::connect(poll, &QTimer::timeout, window, [poll, deadline, id, x = *x] {
        if (hasProperty(x.connection, id, "WM_STATE"))
            activate(x, id);
        else if (!deadline->hasExpired())
            return;
        poll->deleteLater();
    });
    poll->start();
}

QMargins frameMargins(QWidget *window)
{
    if (!window)
        return {};
    QWindow *handle = window->windowHandle();
    if (window->isVisible() && handle && !handle->frameMargins().isNull())
        return handle->frameMargins();
    const std::optional<X11> x = x11();
    if (!x || !managerRuns(*x))
        return handle ? handle->frameMargins() : QMargins();
    // The frame of a window not shown yet is asked of the window manager, which sets it on the
    // window as it would once the window shows.
    const xcb_window_t id = xcb_window_t(window->winId());
    if (!hasProperty(x->connection, id, "_NET_FRAME_EXTENTS"))
        sendToManager(*x, id, "_NET_REQUEST_FRAME_EXTENTS", {0, 0, 0, 0, 0});
    QDeadlineTimer deadline(kFrameAnswerMilliseconds);
    std::vector<uint32_t> extents; // left, right, top, bottom
    while ((extents = cardinals(x->connection, id, "_NET_FRAME_EXTENTS")).size() != 4 &&
           !deadline.hasExpired())
        QThread::msleep(5);
    if (extents.size() != 4)
        return {};
    return QMargins(int(extents[0]), int(extents[2]), int(extents[1]), int(extents[3]));
}

QRect availableGeometry(const QWidget *window)
{
    const QScreen *screen = window ? window->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QSize fittedSize(QWidget *window, QSize wanted)
{
    const QRect room = availableGeometry(window);
    if (room.isEmpty())
        return wanted;
    const QMargins frame = frameMargins(window);
    return wanted.boundedTo(room.size().shrunkBy(frame));
}

QRect fittedGeometry(QWidget *window, const QRect &wanted)
{
    const QRect room = availableGeometry(window);
    if (room.isEmpty())
        return wanted;
    const QMargins frame = frameMargins(window);
    QRect outer(wanted.topLeft(), wanted.size().boundedTo(room.size().shrunkBy(frame)).grownBy(frame));
    outer.translate(-frame.left(), -frame.top());
    return screenplacement::keptInside(outer, room).marginsRemoved(frame);
}

void fitAndCentre(QWidget *window, QSize wanted)
{
    const QSize size = fittedSize(window, wanted);
    const QMargins frame = frameMargins(window);
    const QRect room = availableGeometry(window);
    QRect outer(QPoint(), size.grownBy(frame));
    outer.moveCenter(room.center());
    window->setGeometry(outer.marginsRemoved(frame));
}

} // namespace windowmanager
