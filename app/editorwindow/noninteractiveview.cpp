#include "noninteractiveview.h"

#include <QContextMenuEvent>
#include <QMouseEvent>

NonInteractiveView::NonInteractiveView(QWidget *parent) : QWidget(parent)
{}

// Accepted events stop here: Qt would otherwise offer them to the parent widget.
void NonInteractiveView::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

void NonInteractiveView::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
}

void NonInteractiveView::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
}

void NonInteractiveView::contextMenuEvent(QContextMenuEvent *event)
{
    event->accept();
}
