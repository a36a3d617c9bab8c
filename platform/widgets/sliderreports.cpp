#include "sliderreports.h"

#include <QSlider>

SliderReports::SliderReports(QSlider *slider, Report report)
    : QObject(slider), m_slider(slider), m_report(std::move(report))
{
    connect(slider, &QAbstractSlider::actionTriggered, this, &SliderReports::actionTriggered);
    connect(slider, &QAbstractSlider::valueChanged, this, &SliderReports::valueChanged);
    connect(slider, &QAbstractSlider::sliderReleased, this, &SliderReports::released);
}

SliderReports::~SliderReports() = default;

void SliderReports::actionTriggered(int action)
{
    if (action == QAbstractSlider::SliderNoAction || action == QAbstractSlider::SliderMove)
        return;
    // The position has moved but the value follows only after this signal; an action that changes
    // nothing (at the end of the range) sends no value change, so it is reported here.
    if (m_slider->sliderPosition() == m_slider->value()) {
        if (m_report)
            m_report(m_slider->value(), true);
        return;
    }
    m_actionPending = true;
}

void SliderReports::valueChanged(int value)
{
    if (m_actionPending) {
        m_actionPending = false;
        if (m_report)
            m_report(value, true);
    } else if (m_slider->isSliderDown()) {
        if (m_report)
            m_report(value, false);
    }
}

void SliderReports::released()
{
    if (m_report)
        m_report(m_slider->value(), true);
}
