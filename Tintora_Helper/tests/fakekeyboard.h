#pragma once

#include <QByteArray>
#include <initializer_list>

// A second X client of a test: presses keys as the keyboard would (XTest) and can hold a key
// combination itself. Kept apart from Qt's headers, which Xlib's macros would clash with.
class FakeKeyboard
{
public:
    explicit FakeKeyboard(const QByteArray &display);
    ~FakeKeyboard();
    FakeKeyboard(const FakeKeyboard &) = delete;
    FakeKeyboard &operator=(const FakeKeyboard &) = delete;

    bool connected() const { return m_display != nullptr; }
    // Presses the keys (keysym names such as "Control_L") in order, then releases them in reverse.
    void press(std::initializer_list<const char *> keysyms);
    // Passive grabs of Control+Alt+Super with the key, with and without Lock and NumLock; false when
    // the server refuses.
    bool holdControlAltSuper(const char *keysym);
    // Whether a key press reached this client since the last call.
    bool receivedKeyPress();

private:
    void *m_display = nullptr;
};
