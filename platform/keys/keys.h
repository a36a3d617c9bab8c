#pragma once

#include <QtGlobal>
#include <sys/types.h>

// Keystrokes and activation for the host process. The stand-in host takes them over its control
// socket, so an event reaches exactly the process it is meant for; nothing here reaches any other
// program.
namespace keys {

inline constexpr int kKeyCodeS = 1;                      // the "S" key
inline constexpr quint64 kCommandFlag = 0x100000;        // the Command modifier
inline constexpr int kRequestTimeoutMilliseconds = 5000; // a host busy saving still answers in time

struct KeyEvent
{
    int keyCode = 0;
    quint64 flags = 0;
    bool keyDown = true;
};

// Posts one key event to the process. The host acts on the key-down of Command-S (it saves its front
// document); the matching key-up is taken and needs no delivery. False, and nothing is posted, for
// any other key or when the process cannot be reached.
bool post(pid_t pid, const KeyEvent &event);

// Command-S: the key-down, then the key-up, without a pause. False when the key-down could not be
// posted (the key-up is then not posted either).
bool postSaveKeystroke(pid_t pid);

// Makes the process the active application; false when it cannot be reached.
bool activate(pid_t pid);
// Whether the process is the active application; false when it cannot be reached.
bool isActive(pid_t pid);

} // namespace keys
