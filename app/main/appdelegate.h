#pragma once

#include <QObject>
#include <memory>

class QWidget;

// The application's launch sequence.
class AppDelegate final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppDelegate)

public:
    AppDelegate();
    ~AppDelegate() override;

    // False when the application must end (no host was found).
    bool applicationDidFinishLaunching();
    bool launchedFirstTime() const { return m_launchedFirstTime; }

private:
    bool m_launchedFirstTime = false;
    std::unique_ptr<QWidget> m_window;
};
