/*
 * Shows the colour modes as exclusive buttons and, in one shared place, the setting row of the
 * current mode. A click goes to modeChanged, which first has GridSettings swap the stored values
 * and changes the view only when that save has worked. The rows then reload from the file, and the
 * owner's callback runs last.
 */
#include "gridcolormodesectionview.h"

#include "gridgrayrowview.h"
#include "gridrowstyle.h"
#include "gridsettings.h"
#include "gridsliderrowview.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>

using namespace gridrowstyle;

namespace {
constexpr int kHeight = 56;
// Indexed by the mode number, which is also the button's id and the value stored as "colorMode".
const char *const kModeLabels[GridColorModeSectionView::kModeCount] = {"Greyscale", "Adaptive", "Tint"};
} // namespace

GridColorModeSectionView::GridColorModeSectionView(std::function<void()> onModeSwitch, QWidget *parent)
    : QWidget(parent), m_onModeSwitch(std::move(onModeSwitch))
{
    // One button per mode in an exclusive group: a select-one segmented control.
    m_segView = new QWidget(this);
    m_seg = new QButtonGroup(this);
    m_seg->setExclusive(true);
    auto *segLayout = new QHBoxLayout(m_segView);
    segLayout->setContentsMargins(0, 0, 0, 0);
    segLayout->setSpacing(0);
    for (int mode = 0; mode < kModeCount; ++mode) {
        auto *button = new QPushButton(QLatin1String(kModeLabels[mode]), m_segView);
        button->setCheckable(true);
        button->setAttribute(Qt::WA_MacSmallSize);
        segLayout->addWidget(button, 1); // segments share the width equally
        m_seg->addButton(button, mode);
    }
    m_grayRow = new GridGrayRowView(this);
    m_strengthRow =
        new GridSliderRowView(QStringLiteral("Strength"), QStringLiteral("adaptiveStrength"), 0.5, this);
    m_vibRow = new GridSliderRowView(QStringLiteral("Vibrance"), QStringLiteral("tintVibrance"), 1.0, this);

    setFixedSize(kRowWidth, kHeight);
    // idClicked reports clicks but not setChecked, so neither the initial selection below nor the
    // undo in modeChanged starts a switch.
    connect(m_seg, &QButtonGroup::idClicked, this, &GridColorModeSectionView::modeChanged);
    place(m_segView, kHeight, 16, 31, 230, 20);
    for (QWidget *row : {static_cast<QWidget *>(m_grayRow), static_cast<QWidget *>(m_strengthRow),
                         static_cast<QWidget *>(m_vibRow)})
        place(row, kHeight, 0, 2, kRowWidth, 26); // stacked; one shows at a time

    // The file may hold any number: 7 becomes 2 and -1 becomes 0, so the button looked up next
    // exists.
    m_currentMode = std::clamp(GridSettings::intValue(QStringLiteral("colorMode"), 0), 0, kModeCount - 1);
    m_seg->button(m_currentMode)->setChecked(true);
    showSlider(m_currentMode);
}

int GridColorModeSectionView::selectedSegment() const
{
    return m_seg->checkedId();
}

QAbstractButton *GridColorModeSectionView::segment(int index) const
{
    return m_seg->button(index);
}

void GridColorModeSectionView::showSlider(int mode)
{
    m_grayRow->setHidden(mode != 0);
    m_strengthRow->setHidden(mode != 1);
    m_vibRow->setHidden(mode != 2);
}

void GridColorModeSectionView::modeChanged()
{
    const int mode = selectedSegment();
    // Clicking the segment already selected arrives here too, and checkedId gives -1 when none is
    // checked.
    if (mode < 0 || mode == m_currentMode)
        return;
    if (!GridSettings::noteSaveResult(GridSettings::switchMode(m_currentMode, mode))) {
        // The mode in use stays selected.
        m_seg->button(m_currentMode)->setChecked(true);
        return;
    }
    m_currentMode = mode;
    showSlider(mode);
    // The sliders still show what they read earlier, while switchMode has just put the new mode's
    // values in the file.
    m_grayRow->reloadValue();
    m_strengthRow->reloadValue();
    m_vibRow->reloadValue();
    if (m_onModeSwitch)
        m_onModeSwitch();
}

void GridColorModeSectionView::setGateEnabled(bool on)
{
    // Neither the mode nor the visible row changes with the gate.
    m_segView->setEnabled(on);
    m_grayRow->setGateEnabled(on);
    m_strengthRow->setGateEnabled(on);
    m_vibRow->setGateEnabled(on);
}
