#pragma once

#include <QWidget>

// The base of the editor's tabs: a click (left or right) on the tab's own background is swallowed,
// so it does not fall through to the views behind it. Its child widgets get their events as usual.
class NonInteractiveView : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NonInteractiveView)

public:
    explicit NonInteractiveView(QWidget *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
};
