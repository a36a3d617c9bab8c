#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

class PreviewModel;

// The content of the use-track-colour popover, scene "UseTrackColorPopoverVC" of the storyboard
// "Preview". The popover's own controls come with later work; the editor window sets what is here.
class UseTrackColorPopoverVC : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UseTrackColorPopoverVC)

public:
    explicit UseTrackColorPopoverVC(QWidget *parent = nullptr) : QWidget(parent) {}

    PreviewModel *previewModel = nullptr;
    // The popover window that shows this content.
    QPointer<QWidget> popover;
    // Called after each change of a use-track-colour option.
    std::function<void()> onValueChange;
};
