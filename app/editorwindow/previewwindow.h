#pragma once

#include <QWidget>
#include <memory>

class PreviewViewController;
class UndoManager;

// The editor window: it holds its controller's view and owns the undo manager the controller's
// edits register with. The controller's view is loaded before it enters the window.
class PreviewWindow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PreviewWindow)

public:
    explicit PreviewWindow(std::unique_ptr<PreviewViewController> controller, QWidget *parent = nullptr);
    ~PreviewWindow() override;

    PreviewViewController *controller() const { return m_controller.get(); }
    UndoManager *undoManager() const { return m_undoManager.get(); }

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    // A close during a Colorize run waits for the run to end.
    void closeEvent(QCloseEvent *event) override;

private:
    // Its size and place: as the user left them, else a first size; always on the screen.
    void restoreFrame();
    void saveFrame();

    std::unique_ptr<UndoManager> m_undoManager;
    std::unique_ptr<PreviewViewController> m_controller;
};
