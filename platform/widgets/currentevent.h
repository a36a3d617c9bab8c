#pragma once

#include <QEvent>
#include <QPointF>
#include <optional>

// "The current event": the input event the application is handling (or handled last), with its
// modifier state and, for a mouse event, its click point. The theme menu pops up at it and later
// actions read its modifiers. Recorded by an application-wide filter once `install` has run; tests
// set it directly. Main thread only.
namespace currentevent {

struct Event
{
    QEvent::Type type = QEvent::None;
    Qt::KeyboardModifiers modifiers;
    QPointF globalPosition; // the click point on screen; zero for a key event
    Qt::MouseButton button = Qt::NoButton;
};

// None before the first input event (and after `clear`).
std::optional<Event> current();
void set(const Event &event);
void clear();

// Records mouse presses and releases, double clicks and key presses from then on. Needs a
// QCoreApplication; a second call does nothing.
void install();

// Makes `event` current while it lives, then brings back the one before (tests, and code that
// hands on an event it was given).
class Scope final
{
public:
    explicit Scope(const Event &event);
    ~Scope();
    Scope(const Scope &) = delete;
    Scope &operator=(const Scope &) = delete;

private:
    std::optional<Event> m_previous;
};

} // namespace currentevent
