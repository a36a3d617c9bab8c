#include "currentevent.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>

namespace currentevent {
namespace {

std::optional<Event> &slot()
{
    static std::optional<Event> event;
    return event;
}

class Recorder final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick: {
            // A press reaches the filter once per widget it is offered to; the first offer is the
            // event as the user made it, the same point on screen every time.
            const auto *mouse = static_cast<QMouseEvent *>(event);
            set({event->type(), mouse->modifiers(), mouse->globalPosition(), mouse->button()});
            break;
        }
        case QEvent::KeyPress: {
            const auto *key = static_cast<QKeyEvent *>(event);
            set({event->type(), key->modifiers(), {}, Qt::NoButton});
            break;
        }
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

std::optional<Event> current()
{
    return slot();
}

void set(const Event &event)
{
    slot() = event;
}

void clear()
{
    slot().reset();
}

void install()
{
    static QPointer<Recorder> recorder;
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || recorder)
        return;
    recorder = new Recorder(app);
    app->installEventFilter(recorder);
}

Scope::Scope(const Event &event) : m_previous(slot())
{
    slot() = event;
}

Scope::~Scope()
{
    slot() = m_previous;
}

} // namespace currentevent
