#pragma once

#include "usetrackcolorpopovervc.h"

#include <QString>
#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;
class QSlider;

// The use-track-colour popover's controls: the Arrange and Mixer switches and ten opacities from 0
// to 100, each written into the open theme with undo through the editor window. Every display comes
// from the tree. A slider drag undoes as one step: the values written while dragging join the step
// registered at the release.
class UseTrackColorPopover final : public UseTrackColorPopoverVC
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UseTrackColorPopover)

public:
    static constexpr int kGroups = 10;
    static constexpr int kArrangeGroups = 4; // the first four; the Mixer has the last six

    // The opacity key paths, in the order of the groups.
    static const std::array<QString, kGroups> &keyPaths();

    explicit UseTrackColorPopover(QWidget *parent = nullptr);
    ~UseTrackColorPopover() override;

    QCheckBox *arrangeCheckBox = nullptr;
    QCheckBox *mixerCheckBox = nullptr;
    struct Group
    {
        QLabel *title = nullptr;
        QSlider *slider = nullptr;
        QLineEdit *valueTextField = nullptr;
    };
    std::array<Group, kGroups> groups;

    void updateControls();
    void arrangeActionUseTrackColor();
    void mixerActionUseTrackColor();
    // `final`: a slider's value at release (or a click or key), false while the knob is dragged.
    void userAction(QObject *sender, bool final = true);
    void onCloseButtonClick();

    // The popover's delegate.
    void popoverDidShow();
    void popoverWillClose();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void endDrag();

    bool m_dragGroupOpen = false;
    bool m_closed = false;
    QPointer<QWidget> m_watched;
};
