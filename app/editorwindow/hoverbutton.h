#pragma once

#include <QIcon>
#include <QPushButton>

// A button that shows `hoverImage` while the mouse is over it and `defaultImage` otherwise, while its
// window is the active one. An image that is not set shows no image.
class HoverButton final : public QPushButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HoverButton)

public:
    explicit HoverButton(QWidget *parent = nullptr);

    QIcon defaultImage;
    QIcon hoverImage;

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
};
