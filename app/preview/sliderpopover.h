#pragma once

#include <QWidget>
#include <functional>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QSlider;

// The opacity popover's content (scene "SliderPopoverViewController" of "Preview"): a title, a slider
// and a number field from 0 to 100 kept in step, and two reports to the owner, which shows it.
class SliderPopoverViewController : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SliderPopoverViewController)

public:
    explicit SliderPopoverViewController(QWidget *parent = nullptr);
    ~SliderPopoverViewController() override;

    QLabel *popoverTitle = nullptr;
    QSlider *slider = nullptr;
    QLineEdit *valueTextField = nullptr;
    QAbstractButton *useTrackColorButton = nullptr; // the scene's two-state use-track-colour button

    std::function<void(int)> onValueChange;
    std::function<void(bool)> onUseTrackColorChange;

    // The owner sets the starting value on both controls.
    void setValue(int value);

    // The action of the slider (every dragged value, and once more at release) and of the field.
    void actionSliderChanged(QObject *sender);
    void actionUseTrackColor(QAbstractButton *sender);
};
