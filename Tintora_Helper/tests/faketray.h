#pragma once

#include <QByteArray>
#include <QList>

// A system tray of a test's own on an X display: owns the tray selection, as a desktop panel
// does, and records the icon windows that ask to be docked and those that went away since.
// Kept apart from Qt's headers, which Xlib's macros would clash with.
class FakeTray
{
public:
    explicit FakeTray(const QByteArray &display);
    ~FakeTray();
    FakeTray(const FakeTray &) = delete;
    FakeTray &operator=(const FakeTray &) = delete;

    // Connected and the owner of the screen's tray selection.
    bool managing() const { return m_tray != 0; }
    // Reads what arrived: dock requests and the end of the docked windows.
    void poll();
    // Icon windows that asked to be docked, in order, and those of them destroyed or unmapped since.
    const QList<unsigned long> &docked() const { return m_docked; }
    const QList<unsigned long> &gone() const { return m_gone; }
    // Docked icons not gone.
    int showing() const;

private:
    void *m_display = nullptr;
    unsigned long m_tray = 0;
    unsigned long m_opcode = 0;
    QList<unsigned long> m_docked;
    QList<unsigned long> m_gone;
};
