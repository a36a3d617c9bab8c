#include "editorwindowentry.h"

#include "colorizerun.h"
#include "editorpreviewviews.h"
#include "launchlogging.h"
#include "logiccolorpalettetab.h"
#include "plugingrouptab.h"
#include "previewpopovers.h"
#include "previewviewcontroller.h"
#include "previewwindow.h"
#include "storewindowcontroller.h"
#include "svgtemplaterenderer.h"
#include "treeviewtab.h"
#include "widgets/currentevent.h"
#include "widgets/windowmanager.h"

#include <QLayout>
#include <QMenuBar>

EditorWindowEntry::EditorWindowEntry(const EditorMenu &menu)
    : m_window(std::make_unique<PreviewWindow>(std::make_unique<PreviewViewController>(previewViews())))
{
    // The theme menu pops up at the click being handled.
    currentevent::install();
    m_menuBar = std::make_unique<EditorMenuBar>(m_window.get(), *controller(), menu);
    m_window->layout()->setMenuBar(m_menuBar->menuBar());
    controller()->setStoreWindowShower([] { StoreWindowController::openStore(); });
    m_colorizeRun = std::make_unique<ColorizeRun>(*controller());
    controller()->setColorizeHandler([run = m_colorizeRun.get()] { run->colorizeLogicPro(); });
    // The shared colour popover is made with the window, so that an undo or redo can close it.
    controller()->views().popovers = std::make_unique<PreviewPopovers>();
    palettetab::attach(*controller());
    // Template pages are laid out behind the editor's content, coloured with the open theme.
    controller()->views().renderer = std::make_unique<SVGTemplateRenderer>(
        [c = controller()] { return c->middleContainerView; },
        [c = controller()] {
            return c->previewModel() ? c->previewModel()->cssVariableValues() : CssVariables();
        });
}

EditorWindowEntry::~EditorWindowEntry() = default;

EditorViews EditorWindowEntry::previewViews()
{
    EditorViews views;
    editorpreviewviews::fill(views);
    palettetab::fill(views);
    views.treeTab = std::make_unique<TreeViewTab>();
    views.pluginGroupsTab = std::make_unique<PluginGroupTabSlot>();
    return views;
}

PreviewViewController *EditorWindowEntry::controller() const
{
    return m_window->controller();
}

bool EditorWindowEntry::selectTheme(const QString &themeName)
{
    return controller()->selectTheme(themeName);
}

void EditorWindowEntry::showRestoreThemeDialog()
{
    controller()->showRestoreThemeDialog();
}

void EditorWindowEntry::renderSVGCollections(const PlistDict &svgCollections,
                                             std::function<void()> completion)
{
    controller()->views().renderer->renderSVGCollections(svgCollections, std::move(completion));
}

void EditorWindowEntry::refreshControls()
{
    controller()->refreshControls();
}

void EditorWindowEntry::show()
{
    m_window->show();
    m_window->raise();
}

void EditorWindowEntry::bringToFront()
{
    windowmanager::bringToFront(m_window.get());
}

void EditorWindowEntry::close()
{
    // Replaced by a new window: that is not the user closing the application's last window.
    m_window->setAttribute(Qt::WA_QuitOnClose, false);
    m_window->close();
}
