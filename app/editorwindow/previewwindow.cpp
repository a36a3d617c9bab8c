#include "previewwindow.h"

#include "foundation/undomanager.h"
#include "previewviewcontroller.h"
#include "widgets/darkappearance.h"

#include <QKeyEvent>
#include <QVBoxLayout>

PreviewWindow::PreviewWindow(std::unique_ptr<PreviewViewController> controller, QWidget *parent)
    : QWidget(parent), m_undoManager(std::make_unique<UndoManager>()), m_controller(std::move(controller))
{
    m_controller->viewDidLoad();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_controller->view());
    m_controller->setUndoManager(m_undoManager.get());
    // The window is dark like its previews, whatever the desktop's theme.
    darkappearance::apply(this);
    resize(1200, 800);
}

PreviewWindow::~PreviewWindow()
{
    // The controller (and its view) go before the undo manager it points at.
    m_controller->setUndoManager(nullptr);
    m_controller.reset();
}

void PreviewWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_controller->viewDidAppear();
}

void PreviewWindow::keyPressEvent(QKeyEvent *event)
{
    if (m_controller->keyDown(event)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}
