#include "windowinput.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QSet>
#include <QWidget>

namespace windowinput {
namespace {

bool isMouseInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
        return true;
    default:
        return false;
    }
}

// One application-wide filter: an event filter on the window alone would not see the events sent
// to its child widgets.
class Swallower final : public QObject
{
public:
    using QObject::QObject;
    QSet<const QWidget *> windows;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (windows.isEmpty() || !isMouseInput(event->type()) || !watched->isWidgetType())
            return false;
        const QWidget *window = static_cast<QWidget *>(watched)->window();
        return windows.contains(window);
    }
};

Swallower *swallower(bool create)
{
    static QPointer<Swallower> instance;
    if (!instance && create && QCoreApplication::instance()) {
        instance = new Swallower(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(instance);
    }
    return instance;
}

} // namespace

void setIgnoresMouseEvents(QWidget *widget, bool ignore)
{
    if (!widget)
        return;
    QWidget *window = widget->window();
    Swallower *filter = swallower(ignore);
    if (!filter)
        return;
    if (!ignore) {
        filter->windows.remove(window);
        return;
    }
    if (filter->windows.contains(window))
        return;
    filter->windows.insert(window);
    // The pointer is never followed: it only names the window, forgotten when the window goes.
    QObject::connect(window, &QObject::destroyed, filter,
                     [filter, window] { filter->windows.remove(window); });
}

bool ignoresMouseEvents(const QWidget *widget)
{
    const Swallower *filter = swallower(false);
    return widget && filter && filter->windows.contains(widget->window());
}

} // namespace windowinput
