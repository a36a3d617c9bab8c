/*
 * Ties a range of doubles to an integer knob, keeping the exact value in m_value.
 */
#include "gridslider.h"

#include <cmath>

GridSlider::GridSlider(double minimum, double maximum, QWidget *parent)
    : QSlider(Qt::Horizontal, parent), m_minimum(minimum), m_maximum(maximum), m_value(minimum)
{
    setRange(0, kSteps);
    setTracking(true); // continuous
    setAttribute(Qt::WA_MacSmallSize);
    connect(this, &QSlider::valueChanged, this, &GridSlider::positionChanged);
}

int GridSlider::positionOf(double value) const
{
    const double fraction = (value - m_minimum) / (m_maximum - m_minimum);
    // 0 / 0 from an empty range, or a NaN value, would otherwise reach lround().
    if (std::isnan(fraction))
        return 0;
    return int(std::lround(std::clamp(fraction, 0.0, 1.0) * kSteps));
}

void GridSlider::setDoubleValue(double value)
{
    m_value = value;
    // setValue() calls positionChanged() at once; unguarded, 0.12344 on a 0 to 1 slider would
    // become the knob's 0.1234.
    m_settingFromCode = true;
    setValue(positionOf(value));
    m_settingFromCode = false;
}

void GridSlider::positionChanged(int position)
{
    if (m_settingFromCode)
        return;
    // Multiplying before dividing keeps positions of decimal values on those values (7040 -> 0.704).
    m_value = m_minimum + (m_maximum - m_minimum) * position / kSteps;
    emit moved();
}
