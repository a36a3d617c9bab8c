#pragma once

#include <QSlider>

// A continuous horizontal slider over a range of doubles. A value set from code (or read from the
// file) is kept exactly; the knob shows it to the nearest of kSteps positions. moved() is sent for
// the user's changes only, on every change while dragging.
class GridSlider final : public QSlider
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GridSlider)

public:
    static constexpr int kSteps = 10000;

    GridSlider(double minimum, double maximum, QWidget *parent = nullptr);

    double minimumValue() const { return m_minimum; }
    double maximumValue() const { return m_maximum; }
    double doubleValue() const { return m_value; }
    void setDoubleValue(double value);
    // The knob position that shows a value.
    int positionOf(double value) const;

signals:
    void moved();

private:
    void positionChanged(int position);

    double m_minimum;
    double m_maximum;
    double m_value;
    bool m_settingFromCode = false;
};
