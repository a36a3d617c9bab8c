/*
 * Builds one row of the grid submenu from the keys it is given and saves each change at once. The
 * check box is there in every row, while the opacity and width parts exist only if their key was
 * passed, so their pointers are null otherwise. A handler saves first and updates its label
 * afterwards; if the save fails, the controls go back to the stored state. The gate and the check
 * box together decide whether the sliders can be used.
 */
#include "gridlevelrowview.h"

#include "gridrowstyle.h"
#include "gridsettings.h"
#include "gridslider.h"

#include <QCheckBox>
#include <QLabel>
#include <cmath>

using namespace gridrowstyle;

GridLevelRowView::GridLevelRowView(const QString &title, const QString &enableKey,
                                   const std::optional<QString> &opacityKey, bool defaultEnabled,
                                   double defaultOpacity, const std::optional<QString> &widthKey,
                                   double defaultWidth, QWidget *parent)
    : QWidget(parent), m_enableKey(enableKey), m_opacityKey(opacityKey), m_defaultOpacity(defaultOpacity),
      m_widthKey(widthKey), m_defaultWidth(defaultWidth)
{
    const bool hasWidth = m_widthKey.has_value();
    const bool hasOpacity = m_opacityKey.has_value();
    // A width line adds 22 to the height and lifts the check box line by as much, since y counts
    // from the bottom. The check box thus starts 4 below the top in both layouts: 48 - 26 - 18 and
    // 26 - 4 - 18.
    const int base = hasWidth ? 22 : 0;
    const int height = hasWidth ? 48 : 26;
    setFixedSize(kRowWidth, height);

    m_checkbox = new QCheckBox(title, this);
    m_checkbox->setChecked(GridSettings::boolValue(m_enableKey, defaultEnabled));
    connect(m_checkbox, &QCheckBox::clicked, this, &GridLevelRowView::toggle);
    // The narrow width ends at 112, just before the opacity slider at 116; without a slider the
    // title may use most of the row.
    place(m_checkbox, height, 16, base + 4, hasOpacity ? 96 : 224, 18);

    if (hasOpacity) {
        const double v = GridSettings::doubleValue(*m_opacityKey, m_defaultOpacity);
        m_slider = new GridSlider(0.0, 1.0, this);
        m_slider->setDoubleValue(v);
        connect(m_slider, &GridSlider::moved, this, &GridLevelRowView::slide);
        place(m_slider, height, 116, base + 3, 98, 19);
        m_pctLabel = new QLabel(percentText(v), this);
        m_pctLabel->setFont(smallFont());
        setLabelColor(m_pctLabel, secondaryLabelColor());
        m_pctLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        place(m_pctLabel, height, 218, base + 5, 36, 16);
    }

    if (hasWidth) {
        const double w = GridSettings::doubleValue(*m_widthKey, m_defaultWidth);
        auto *caption = new QLabel(QStringLiteral("Width"), this);
        caption->setFont(smallFont());
        setLabelColor(caption, secondaryLabelColor());
        place(caption, height, 34, 4, 78, 16);
        m_widthSlider = new GridSlider(widthMin, widthMax, this);
        m_widthSlider->setDoubleValue(w);
        connect(m_widthSlider, &GridSlider::moved, this, &GridLevelRowView::slideWidth);
        place(m_widthSlider, height, 116, 2, 98, 19);
        m_widthLabel = new QLabel(widthText(w), this);
        m_widthLabel->setFont(smallFont());
        setLabelColor(m_widthLabel, secondaryLabelColor());
        m_widthLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        place(m_widthLabel, height, 218, 4, 36, 16);
    }

    // Needs the check box and whichever sliders and labels exist, so it comes last.
    refreshEnabledState();
}

void GridLevelRowView::refreshEnabledState()
{
    // The check box itself depends on the gate alone; otherwise a row that is switched off could
    // not be switched on again.
    const bool active = m_gateEnabled && m_checkbox->isChecked();
    for (GridSlider *slider : {m_slider, m_widthSlider}) {
        if (slider)
            slider->setEnabled(active);
    }
    for (QLabel *label : {m_pctLabel, m_widthLabel}) {
        // The labels are dimmed by colour and are not disabled.
        if (label)
            setLabelColor(label, active ? secondaryLabelColor() : tertiaryLabelColor());
    }
}

void GridLevelRowView::toggle()
{
    // clicked, not toggled: undoing an unsaved click here does not come back as another click.
    if (!GridSettings::noteSaveResult(GridSettings::set(m_enableKey, m_checkbox->isChecked())))
        m_checkbox->setChecked(!m_checkbox->isChecked());
    refreshEnabledState();
}

void GridLevelRowView::slide()
{
    if (!m_opacityKey || !m_slider)
        return;
    if (!GridSettings::noteSaveResult(GridSettings::set(*m_opacityKey, m_slider->doubleValue())))
        return reloadValue();
    m_pctLabel->setText(percentText(m_slider->doubleValue()));
}

void GridLevelRowView::slideWidth()
{
    if (!m_widthKey || !m_widthSlider)
        return;
    // Whole steps, stored as the product n x step (not a decimal literal), so the bundle reads
    // exactly what the row computed.
    const double n = std::round(m_widthSlider->doubleValue() / widthStep);
    const double w = n * widthStep;
    if (!GridSettings::noteSaveResult(GridSettings::set(*m_widthKey, w)))
        return reloadValue();
    // Moves the knob from where it was dropped to the step that was saved, so the slider, the
    // label and the file agree.
    m_widthSlider->setDoubleValue(w);
    m_widthLabel->setText(widthText(w));
}

void GridLevelRowView::reloadValue()
{
    if (m_opacityKey && m_slider) {
        // The same defaults as in the constructor apply when a key is missing, so they are kept as
        // members.
        const double v = GridSettings::doubleValue(*m_opacityKey, m_defaultOpacity);
        m_slider->setDoubleValue(v);
        m_pctLabel->setText(percentText(v));
    }
    if (m_widthKey && m_widthSlider) {
        const double w = GridSettings::doubleValue(*m_widthKey, m_defaultWidth);
        m_widthSlider->setDoubleValue(w);
        m_widthLabel->setText(widthText(w));
    }
}

void GridLevelRowView::setGateEnabled(bool on)
{
    // Remembered because toggle calls refreshEnabledState later, without the gate at hand.
    m_gateEnabled = on;
    m_checkbox->setEnabled(on);
    refreshEnabledState();
}
