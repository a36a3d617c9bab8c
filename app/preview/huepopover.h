#pragma once

#include "widgets/popover.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class QLineEdit;
class QSlider;
class HueSelectionPopover;

// The hue popover's content (scene "HueSelectionViewController" of "KDPopoverView"): a slider and a
// field for a hue in whole degrees, 0 to 359.
class HueSelectionViewController : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HueSelectionViewController)

public:
    explicit HueSelectionViewController(QWidget *parent = nullptr);
    ~HueSelectionViewController() override;

    QPointer<HueSelectionPopover> popover;
    QSlider *slider = nullptr;
    QLineEdit *textField = nullptr;

    // The user of the popover sets the starting hue on both controls.
    void setHue(int hue);

    // `final`: the slider was let go of (or changed without dragging), not dragged.
    void sliderAction(bool final);
    void textFieldAction();
};

// The shared hue popover: reports provisional hues while the slider is dragged and a final hue when
// it is released or the field is confirmed. The palette tab decides what the reports do.
class HueSelectionPopover final : public Popover
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HueSelectionPopover)

public:
    HueSelectionPopover();
    ~HueSelectionPopover() override;

    static HueSelectionPopover &shared();

    std::function<void(int)> didChangeToValue; // final
    std::function<void(int)> updateToValue;    // provisional

    HueSelectionViewController *contentViewController() const;
};
