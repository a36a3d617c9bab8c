#pragma once

#include <QWidget>
#include <functional>

class GridGrayRowView;
class GridSliderRowView;
class QAbstractButton;
class QButtonGroup;

// The colour-mode section of the grid submenu: three mode segments and, below them, the one setting
// of the chosen mode.
class GridColorModeSectionView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GridColorModeSectionView)

public:
    static constexpr int kModeCount = 3;

    // Reads "colorMode"; writes nothing. onModeSwitch runs after each completed switch.
    explicit GridColorModeSectionView(std::function<void()> onModeSwitch, QWidget *parent = nullptr);

    void setGateEnabled(bool on);

    int currentMode() const { return m_currentMode; }
    int selectedSegment() const;
    QAbstractButton *segment(int index) const;
    GridGrayRowView *grayRow() const { return m_grayRow; }
    GridSliderRowView *strengthRow() const { return m_strengthRow; }
    GridSliderRowView *vibRow() const { return m_vibRow; }

private:
    void showSlider(int mode);
    void modeChanged();

    QWidget *m_segView = nullptr;
    QButtonGroup *m_seg = nullptr;
    GridGrayRowView *m_grayRow = nullptr;
    GridSliderRowView *m_strengthRow = nullptr;
    GridSliderRowView *m_vibRow = nullptr;
    int m_currentMode = 0;
    std::function<void()> m_onModeSwitch;
};
