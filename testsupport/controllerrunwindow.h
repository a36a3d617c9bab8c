#pragma once

// The Colorize run's window in end-to-end tests: a real editor controller, with the end of the run
// noted so that a test can wait for it.
#include "colorizerunwindow.h"
#include "previewviewcontroller.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <functional>

namespace editortest {

class ControllerRunWindow final : public ColorizeRunWindow
{
public:
    explicit ControllerRunWindow(PreviewViewController &controller) : m_controller(controller) {}
    bool ended = false;

    QString selectedThemeName() const override { return m_controller.selectedThemeName(); }
    void showPorting() override { m_controller.showPorting(); }
    void startTimer() override { m_controller.startTimer(); }
    void stopTimer() override { m_controller.stopTimer(); }
    void endPorting() override
    {
        m_controller.endPorting();
        ended = true;
    }
    void refreshControls() override { m_controller.refreshControls(); }
    PreviewModel *previewModel() override { return m_controller.previewModel(); }
    void activateApplication() override {}

private:
    PreviewViewController &m_controller;
};

// Handles events until the condition holds; false when it does not within the bound.
inline bool runUntil(const std::function<bool()> &condition, int boundMilliseconds = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > boundMilliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

} // namespace editortest
