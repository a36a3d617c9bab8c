/*
 * Shows a busy bar with a title and a message, and counts the seconds a run takes. Showing and
 * counting are separate: showPorting sets the texts and the bar, while startTimer begins the
 * count. Ticks come from a timer made by a replaceable factory and arrive in tick, which changes
 * the message when the run is long. Neither stopTimer nor stopAnimation hides the view.
 */
#include "progressview.h"

#include "widgets/windowinput.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

const QString ProgressView::kPortingMessage = QStringLiteral("We are porting your changes...");
const QString ProgressView::kLongMessage = QStringLiteral(
    "Still working...\nPlease handle any alert in Logic Pro and make sure Logic Pro quits after "
    "that. If this panel does not close please close Logic Pro manually so that Tintora can "
    "port the colors.");

namespace {

class EventLoopTimer final : public ProgressView::Timer
{
public:
    EventLoopTimer(int intervalMs, std::function<void()> tick)
    {
        m_timer.setInterval(intervalMs);
        // No receiver object is given, so the connection lasts as long as its sender, m_timer;
        // destroying this object ends the ticks.
        QObject::connect(&m_timer, &QTimer::timeout, std::move(tick));
        m_timer.start();
    }

private:
    QTimer m_timer;
};

ProgressView::TimerFactory eventLoopTimers()
{
    return [](int intervalMs, std::function<void()> tick) -> std::unique_ptr<ProgressView::Timer> {
        return std::make_unique<EventLoopTimer>(intervalMs, std::move(tick));
    };
}

} // namespace

ProgressView::ProgressView(QWidget *parent)
    : QWidget(parent), m_progressIndicator(new QProgressBar(this)), m_title(new QLabel(this)),
      m_message(new QLabel(this)), m_timerFactory(eventLoopTimers())
{
    setObjectName(QStringLiteral("progressView"));
    setAutoFillBackground(true);
    m_title->setAlignment(Qt::AlignCenter);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_progressIndicator->setTextVisible(false);
    stopAnimation();
    auto *layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addWidget(m_progressIndicator);
    layout->addWidget(m_title);
    layout->addWidget(m_message);
    layout->addStretch();
}

ProgressView::~ProgressView() = default;

void ProgressView::setTimerFactory(TimerFactory factory)
{
    // A timer already running is left alone; the new factory is used from the next startTimer.
    m_timerFactory = factory ? std::move(factory) : eventLoopTimers();
}

void ProgressView::startAnimation()
{
    m_progressIndicator->setRange(0, 0);
}

void ProgressView::stopAnimation()
{
    // A maximum above 0 ends the busy state that the range 0 to 0 gives, and isAnimating tests
    // just that maximum.
    m_progressIndicator->setRange(0, 1);
    m_progressIndicator->setValue(0);
}

bool ProgressView::isAnimating() const
{
    return m_progressIndicator->maximum() == 0;
}

void ProgressView::showPorting()
{
    m_title->setText(QStringLiteral("Colorizing"));
    m_message->setText(kPortingMessage);
    setHidden(false);
    raise();
    startAnimation();
    windowinput::setIgnoresMouseEvents(this, true);
}

void ProgressView::startTimer()
{
    m_elapsedSeconds = 0;
    // The old timer goes before the new one is made, so a restart does not leave two counting into
    // m_elapsedSeconds.
    m_timer.reset();
    // Weak: a tick after the view is gone does nothing.
    m_timer = m_timerFactory(1000, [view = QPointer<ProgressView>(this)] {
        if (view)
            view->tick();
    });
}

void ProgressView::tick()
{
    ++m_elapsedSeconds;
    // Once, on the fifth second; later ticks only count.
    if (m_elapsedSeconds == 5)
        m_message->setText(kLongMessage);
}

void ProgressView::stopTimer()
{
    // The elapsed count stays readable after the stop, since startTimer is what zeroes it.
    m_timer.reset();
    m_message->setText(kPortingMessage);
}
