#pragma once

// Drives a real slider with QTest mouse events: its knob dragged to a value, a click in its groove.
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

namespace sliderdrag {

inline QRect handleRect(QSlider *slider)
{
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = slider->orientation();
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = slider->sliderPosition();
    option.sliderValue = slider->value();
    option.upsideDown = slider->invertedAppearance();
    option.subControls = QStyle::SC_All;
    return slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
}

// The point of a horizontal slider's groove where the knob's centre stands at `value`.
inline QPoint pointFor(QSlider *slider, int value)
{
    const QRect handle = handleRect(slider);
    const int span = slider->width() - handle.width();
    const int x = QStyle::sliderPositionFromValue(slider->minimum(), slider->maximum(), value, span);
    return {x + handle.width() / 2, handle.center().y()};
}

inline void pressKnob(QSlider *slider)
{
    QTest::mousePress(slider, Qt::LeftButton, {}, handleRect(slider).center());
}

// Moves the pressed knob so that it stands at `value`.
inline void moveKnobTo(QSlider *slider, int value)
{
    QTest::mouseMove(slider, pointFor(slider, value));
}

inline void releaseKnob(QSlider *slider)
{
    QTest::mouseRelease(slider, Qt::LeftButton, {}, handleRect(slider).center());
}

// Presses, drags through `values` and lets go.
inline void drag(QSlider *slider, std::initializer_list<int> values)
{
    pressKnob(slider);
    for (int v : values)
        moveKnobTo(slider, v);
    releaseKnob(slider);
}

// A click in the groove well right of the knob.
inline void clickGrooveRightOfKnob(QSlider *slider)
{
    const QRect handle = handleRect(slider);
    const QPoint at(std::min(slider->width() - 2, handle.right() + (slider->width() - handle.right()) / 2),
                    handle.center().y());
    QTest::mouseClick(slider, Qt::LeftButton, {}, at);
}

} // namespace sliderdrag
