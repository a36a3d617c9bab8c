/*
 * Builds mouse and key events by hand and passes them to QApplication::sendEvent, so the widget's
 * handlers have run by the time a helper returns and no event loop has to turn. A click is a press
 * followed by a release, and both go through mouse, which works out the held buttons and the
 * global position.
 */
#pragma once

// Input sent straight to a widget, as the window system would deliver it.
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

namespace sendinput {

inline void mouse(QWidget *w, QEvent::Type type, Qt::MouseButton button, Qt::KeyboardModifiers modifiers = {},
                  QPoint pos = QPoint(2, 2))
{
    // Buttons still down after the event: pressing the left button reports LeftButton, releasing
    // it NoButton, so chords of several buttons cannot be expressed.
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, held, modifiers);
    QApplication::sendEvent(w, &event);
}

inline void press(QWidget *w, Qt::MouseButton button, Qt::KeyboardModifiers modifiers = {},
                  QPoint pos = QPoint(2, 2))
{
    mouse(w, QEvent::MouseButtonPress, button, modifiers, pos);
}

inline void release(QWidget *w, Qt::MouseButton button, Qt::KeyboardModifiers modifiers = {},
                    QPoint pos = QPoint(2, 2))
{
    mouse(w, QEvent::MouseButtonRelease, button, modifiers, pos);
}

inline void click(QWidget *w, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers modifiers = {},
                  QPoint pos = QPoint(2, 2))
{
    press(w, button, modifiers, pos);
    release(w, button, modifiers, pos);
}

inline void key(QWidget *w, int key, Qt::KeyboardModifiers modifiers = {}, const QString &text = {})
{
    QKeyEvent down(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(w, &down);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(w, &up);
}

} // namespace sendinput
