/*
 * Builds a row with a title, a slider and a percentage, and keeps it in step with one key of the
 * settings file. A drag is saved at each step through slide(), while reloadValue() carries the
 * file's value back to the slider and the label.
 */
#include "gridsliderrowview.h"

#include "gridrowstyle.h"
#include "gridsettings.h"
#include "gridslider.h"

#include <QLabel>

using namespace gridrowstyle;

namespace {
constexpr int kHeight = 26;
}

GridSliderRowView::GridSliderRowView(const QString &title, const QString &key, double defaultValue,
                                     QWidget *parent)
    : QWidget(parent), m_key(key), m_defaultValue(defaultValue)
{
    m_slider = new GridSlider(0.0, 1.0, this);
    m_pctLabel = new QLabel(this);
    setFixedSize(kRowWidth, kHeight);
    const double v = GridSettings::doubleValue(m_key, m_defaultValue);

    auto *titleLabel = new QLabel(title, this);
    titleLabel->setFont(menuFont());
    place(titleLabel, kHeight, 16, 4, 70, 18);

    m_slider->setDoubleValue(v);
    connect(m_slider, &GridSlider::moved, this, &GridSliderRowView::slide);
    place(m_slider, kHeight, 90, 3, 120, 19);

    m_pctLabel->setFont(smallFont());
    setLabelColor(m_pctLabel, secondaryLabelColor());
    m_pctLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    place(m_pctLabel, kHeight, 218, 5, 36, 16);
    updateLabel();
}

void GridSliderRowView::updateLabel()
{
    m_pctLabel->setText(percentText(m_slider->doubleValue()));
}

void GridSliderRowView::slide()
{
    // A change that was not saved is not shown: the slider goes back to what the file holds.
    if (!GridSettings::noteSaveResult(GridSettings::set(m_key, m_slider->doubleValue())))
        return reloadValue();
    updateLabel();
}

void GridSliderRowView::reloadValue()
{
    // setDoubleValue() does not emit moved(), so going back after a failed save does not start
    // another save.
    m_slider->setDoubleValue(GridSettings::doubleValue(m_key, m_defaultValue));
    updateLabel();
}

// A disabled row keeps its value; the slider stops taking input and the percentage dims, while the
// title keeps its look.
void GridSliderRowView::setGateEnabled(bool on)
{
    m_slider->setEnabled(on);
    setLabelColor(m_pctLabel, on ? secondaryLabelColor() : tertiaryLabelColor());
}
