#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;

// The window shown while start-up backs up the host's resources: borderless, see-through around
// its content, above ordinary windows, centred on its screen, with a busy indicator.
class SplashWindow final : public QWidget
{
    Q_OBJECT

public:
    SplashWindow();
    ~SplashWindow() override;

    QString versionText() const;
    QString copyrightText() const;
    bool isAnimating() const;

    // Moves the window so that its middle is the middle of its screen; its size does not change.
    void centreOnScreen();

private:
    QLabel *m_applicationName;
    QLabel *m_detailInfo;
    QLabel *m_version;
    QLabel *m_copyright;
    QProgressBar *m_progressIndicator;
};

// The copyright line of the splash window and the about panel: "©" directly followed by the
// current year.
QString copyrightLine();
