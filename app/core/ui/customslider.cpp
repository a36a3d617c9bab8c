/*
 * Passes the release of the slider on to a delegate, whose method is looked up by name each time.
 */
#include "customslider.h"

#include <QMetaMethod>

CustomSlider::CustomSlider(Qt::Orientation orientation, QWidget *parent) : QSlider(orientation, parent)
{
    connect(this, &QSlider::sliderReleased, this, &CustomSlider::trackingStopped);
}

CustomSlider::~CustomSlider() = default;

void CustomSlider::trackingStopped()
{
    // QPointer becomes null when the delegate is destroyed, so a dead delegate is skipped.
    if (!m_delegate)
        return;
    const QMetaObject *meta = m_delegate->metaObject();
    const int index = meta->indexOfMethod(QMetaObject::normalizedSignature("sliderValueChanged(QSlider*)"));
    if (index < 0)
        return;
    meta->method(index).invoke(m_delegate, Qt::DirectConnection, Q_ARG(QSlider *, this));
}
