/*
 * Lets the editor window run with views absent: slots left null receive default objects, and the
 * default renderer finishes without rendering. Views already set are kept, so custom ones must be
 * assigned before fillEmptySlots; calling it again changes nothing.
 */
#include "editorviews.h"

#include "thememenu.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcEditorViews, "tintora.editor.views")

void TemplateRenderer::renderSVGCollections(const PlistDict &svgCollections, std::function<void()> completion)
{
    for (const PlistDict::Entry &page : svgCollections)
        qCInfo(lcEditorViews) << "no template renderer: page left unrendered:" << page.first;
    // Runs before this function returns. An empty std::function would throw when called, hence the
    // test.
    if (completion)
        completion();
}

void EditorViews::fillEmptySlots()
{
    if (!treeTab)
        treeTab = std::make_unique<TreeTabView>();
    if (!preview)
        preview = std::make_unique<PreviewView>();
    if (!paletteTab)
        paletteTab = std::make_unique<PaletteTabView>();
    if (!pluginGroupsTab)
        pluginGroupsTab = std::make_unique<PluginGroupsTabView>();
    if (!themeMenu)
        themeMenu = std::make_unique<ThemeMenu>();
    if (!popovers)
        popovers = std::make_unique<SharedPopovers>();
    if (!renderer)
        renderer = std::make_unique<TemplateRenderer>();
}
