#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

class QSlider;

// Reports a slider's values as the user changes them, telling a provisional value (the knob is
// being dragged) from a final one ("the current event is a left mouse-up": the value at release,
// and any change made without dragging, such as a click in the groove or a key). A press alone
// reports nothing, and neither does a value set by code. Lives as long as the slider. Main thread only.
class SliderReports final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SliderReports)

public:
    using Report = std::function<void(int value, bool final)>;

    SliderReports(QSlider *slider, Report report);
    ~SliderReports() override;

private:
    void actionTriggered(int action);
    void valueChanged(int value);
    void released();

    QPointer<QSlider> m_slider;
    Report m_report;
    bool m_actionPending = false; // a non-drag action whose value is on its way
};
