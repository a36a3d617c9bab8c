#pragma once

#include <QTest>
#include <QWidget>

namespace testsupport {

// Makes the window active. Without a window manager the X server may not give the focus at the
// first request (on a loaded machine above all), so it is asked again a few times.
inline bool activateWindow(QWidget *window)
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        window->activateWindow();
        if (QTest::qWaitForWindowActive(window, 2000))
            return true;
    }
    return false;
}

} // namespace testsupport
