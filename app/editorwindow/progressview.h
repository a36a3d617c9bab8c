#pragma once

#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QProgressBar;

// The overlay shown while a theme is ported into the host. It counts seconds and, when the run takes
// long, tells the user what may be holding it up. The tick is injectable so tests count without
// waiting.
class ProgressView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProgressView)

public:
    // A repeating timer; destroying it stops it.
    class Timer
    {
    public:
        virtual ~Timer() = default;
    };
    using TimerFactory = std::function<std::unique_ptr<Timer>(int intervalMs, std::function<void()> tick)>;

    static const QString kPortingMessage;
    static const QString kLongMessage;

    explicit ProgressView(QWidget *parent = nullptr);
    ~ProgressView() override;

    // Null goes back to a timer on the main event loop.
    void setTimerFactory(TimerFactory factory);

    // Titles the overlay, shows it with its indicator running and makes its window ignore the mouse.
    void showPorting();
    void startTimer();
    void stopTimer();

    QProgressBar *progressIndicator() const { return m_progressIndicator; }
    QLabel *title() const { return m_title; }
    QLabel *message() const { return m_message; }
    int elapsedSeconds() const { return m_elapsedSeconds; }
    bool isTimerRunning() const { return m_timer != nullptr; }

    // An indeterminate bar animates: these start and stop it.
    void startAnimation();
    void stopAnimation();
    bool isAnimating() const;

private:
    void tick();

    QProgressBar *m_progressIndicator;
    QLabel *m_title;
    QLabel *m_message;
    TimerFactory m_timerFactory;
    std::unique_ptr<Timer> m_timer;
    int m_elapsedSeconds = 0;
};
