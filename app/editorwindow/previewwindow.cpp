#include "previewwindow.h"

#include "foundation/undomanager.h"
#include "foundation/userdefaults.h"
#include "previewviewcontroller.h"
#include "widgets/darkappearance.h"
#include "widgets/windowmanager.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QVBoxLayout>

Q_DECLARE_LOGGING_CATEGORY(lcEditorWindow)

namespace {

// The window's place, size and maximised state between runs: a dictionary of the integers "x",
// "y", "width", "height" (its area without the frame, when not maximised) and "maximized".
const QString kFrameKey = QStringLiteral("EditorWindowFrame");
constexpr QSize kFirstSize(1200, 800);
// Far beyond any desktop; a stored number outside it is not a place.
constexpr qint64 kFarthest = 1 << 16;

std::optional<int> storedNumber(const PlistDict &frame, const char *key)
{
    const PlistValue &value = frame.value(QLatin1String(key));
    if (!value.isInteger() || value.toInteger() < -kFarthest || value.toInteger() > kFarthest)
        return std::nullopt;
    return int(value.toInteger());
}

} // namespace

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
    restoreFrame();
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

void PreviewWindow::closeEvent(QCloseEvent *event)
{
    if (m_controller->deferCloseUntilPortingEnds()) {
        event->ignore();
        return;
    }
    saveFrame();
    QWidget::closeEvent(event);
}

void PreviewWindow::restoreFrame()
{
    // The whole window, frame included, stays on the screen, whatever size was asked for or kept.
    const PlistDict frame = UserDefaults::standard().dictionary(kFrameKey);
    const std::optional<int> x = storedNumber(frame, "x");
    const std::optional<int> y = storedNumber(frame, "y");
    const std::optional<int> width = storedNumber(frame, "width");
    const std::optional<int> height = storedNumber(frame, "height");
    if (x && y && width > 0 && height > 0)
        setGeometry(windowmanager::fittedGeometry(this, QRect(*x, *y, *width, *height)));
    else
        windowmanager::fitAndCentre(this, kFirstSize);
    if (frame.value(QStringLiteral("maximized")).toBool())
        setWindowState(windowState() | Qt::WindowMaximized);
}

void PreviewWindow::saveFrame()
{
    const QRect normal = isMaximized() || isFullScreen() ? normalGeometry() : geometry();
    PlistDict frame;
    frame.insert(QStringLiteral("x"), PlistValue(qint64(normal.x())));
    frame.insert(QStringLiteral("y"), PlistValue(qint64(normal.y())));
    frame.insert(QStringLiteral("width"), PlistValue(qint64(normal.width())));
    frame.insert(QStringLiteral("height"), PlistValue(qint64(normal.height())));
    frame.insert(QStringLiteral("maximized"), PlistValue(isMaximized()));
    // Only the window's size is lost when this fails; the user's work is elsewhere.
    if (const Result<void> written = UserDefaults::standard().setObject(kFrameKey, PlistValue(frame));
        !written)
        qCWarning(lcEditorWindow) << "the editor window's frame was not kept:" << written.error();
}

void PreviewWindow::keyPressEvent(QKeyEvent *event)
{
    if (m_controller->keyDown(event)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}
