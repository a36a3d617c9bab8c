/*
 * Turns clicks on the preview page into popovers and writes what those popovers report into the
 * open theme. An event filter records where the mouse was pressed, handlePreviewClick routes the
 * page's message, and one of three open functions fills a popover and hands it closures that call
 * back here. The report handlers change the theme through the controller, the model or the tree
 * node, then send the resulting CSS variables to the page or have the tab view update its symbols.
 * Model and controller are looked up afresh on each call, and the closures check m_alive before
 * touching this object.
 */
#include "previewediting.h"

#include "colorpickerpopover.h"
#include "common/hexstring.h"
#include "foundation/bundle.h"
#include "foundation/undomanager.h"
#include "gridedit.h"
#include "keypathlist.h"
#include "nstreenodeutility.h"
#include "popoverscenes.h"
#include "previewmodel.h"
#include "previewscripts.h"
#include "previewviewcontroller.h"
#include "sliderpopover.h"
#include "templatename.h"
#include "vtnodedata.h"
#include "widgets/popover.h"
#include "widgets/sceneregistry.h"
#include "windowstabview.h"

#include <QDir>
#include <QLabel>
#include <QMouseEvent>
#include <QWebEngineView>

namespace {

// Pairs the plain and the "_sel" image of a control in both directions, so that a symbol chosen
// for either one is also written to the other by symbolChanged.
const QHash<QString, QString> &symbolSiblings()
{
    static const QHash<QString, QString> table{
        {QStringLiteral("SVGImages/mixer_fader"), QStringLiteral("SVGImages/mixer_fader_sel")},
        {QStringLiteral("SVGImages/mixer_fader_sel"), QStringLiteral("SVGImages/mixer_fader")},
        {QStringLiteral("SVGImages/mixer_stereo_panner"),
         QStringLiteral("SVGImages/mixer_stereo_panner_sel")},
        {QStringLiteral("SVGImages/mixer_stereo_panner_sel"),
         QStringLiteral("SVGImages/mixer_stereo_panner")},
    };
    return table;
}

// The page's hex form; a colour without an sRGB form shows as white.
QString pageHex(const Color &color)
{
    return HexString::getRGBAHexadecimalValue(color).value_or(QStringLiteral("FFFFFFFF"));
}

// An image folder below the page folder named by a page message: every component must be a plain
// name, so the listing cannot leave the page folder.
bool isPlainFolderPath(const QString &path)
{
    // Splitting keeps empty parts, so "a//b" is tested with an empty name between the slashes, a
    // ".." is tested as a component of its own, and an empty path still yields one component to
    // test.
    const QStringList components = path.split(QLatin1Char('/'));
    return std::all_of(components.cbegin(), components.cend(),
                       [](const QString &c) { return isTemplateName(c); });
}

// Records where the last mouse press on the web view was. The engine makes the view's focus proxy
// (which gets the mouse) when a page first shows, so the recorder follows it there.
class PressRecorder final : public QObject
{
public:
    // The web view owns the recorder as its child. The tab view and the editing object are held
    // weakly because either may be destroyed first.
    PressRecorder(QWidget *webView, WindowsTabView *tabView, PreviewEditing *editing)
        : QObject(webView), m_tabView(tabView), m_editing(editing)
    {
        webView->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildPolished) {
            auto *view = qobject_cast<QWidget *>(watched);
            QWidget *proxy = view ? view->focusProxy() : nullptr;
            // Child events can arrive many times for the same proxy; the comparison installs the
            // filter again only when the engine has put a different widget in place.
            if (proxy && proxy != m_proxy) {
                m_proxy = proxy;
                proxy->installEventFilter(this);
            }
        } else if (event->type() == QEvent::MouseButtonPress && m_tabView && m_editing) {
            auto *press = static_cast<QMouseEvent *>(event);
            auto *widget = static_cast<QWidget *>(watched);
            // The press position is relative to the widget that received it, so it is mapped up to
            // the tab view, which must be an ancestor of that widget.
            m_editing->currentEventLocation = widget->mapTo(m_tabView, press->position().toPoint());
        }
        // The filter only observes: returning false lets the page receive the press as well.
        return false;
    }

private:
    QPointer<WindowsTabView> m_tabView;
    QPointer<PreviewEditing> m_editing;
    QPointer<QWidget> m_proxy;
};

} // namespace

PreviewEditing::PreviewEditing(WindowsTabView *view) : QObject(view), m_view(view)
{}

PreviewEditing::~PreviewEditing() = default;

// Nothing is kept here, since the recorder belongs to the web view. Call it once per web view, as
// each call adds another recorder.
void PreviewEditing::watchWebView(QWidget *webView)
{
    if (webView && m_view)
        new PressRecorder(webView, m_view, this);
}

PreviewModel *PreviewEditing::model() const
{
    return m_view ? m_view->previewModel() : nullptr;
}

// Returns null when the view, the model or the controller is gone, or when the controller is of
// another type. The pointer carries no ownership, so use it within the current call and don't
// store it.
PreviewViewController *PreviewEditing::controller() const
{
    PreviewModel *m = model();
    const std::shared_ptr<PreviewController> owner = m ? m->previewVC.lock() : nullptr;
    return dynamic_cast<PreviewViewController *>(owner.get());
}

void PreviewEditing::send(const QString &script)
{
    if (m_view)
        m_view->runScript(script);
}

// ---- click routing ----

void PreviewEditing::handlePreviewClick(const PlistDict &body)
{
    PreviewModel *m = model();
    PreviewViewController *c = controller();
    // With a theme that cannot be edited, clicks open nothing and are not passed to the recorder
    // either.
    if (!m || !c || !m->isThemeEditable())
        return;
    const clickrouting::Route route =
        clickrouting::routeClick(body, c->rootTreeNode(), keypathlist::keyPathList());
    if (routeRecorder) {
        if (route.kind != clickrouting::Route::Kind::Nothing)
            routeRecorder(route);
        return;
    }
    if (route.kind == clickrouting::Route::Kind::Grid)
        showGridEditPopover();
    else if (route.kind == clickrouting::Route::Kind::Slider)
        openSliderPopover(route);
    else if (route.kind == clickrouting::Route::Kind::Color)
        openColorPopover(route);
}

void PreviewEditing::openSliderPopover(const clickrouting::Route &route)
{
    popoverscenes::registerScenes();
    // The registry is asked for a fresh controller on each call; if it gives none of this type, no
    // popover is made.
    std::unique_ptr<SliderPopoverViewController> vc =
        SceneRegistry::shared().instantiateAs<SliderPopoverViewController>(
            QStringLiteral("Preview"), QStringLiteral("SliderPopoverViewController"));
    if (!vc || !m_view)
        return;
    // It lives while it shows; one never shown goes with the tab view.
    auto *popover = new Popover(m_view);
    popover->setAttribute(Qt::WA_DeleteOnClose);
    const QSize size = vc->size();
    // Ownership leaves the unique_ptr here and the raw pointer is used for the rest of the setup.
    SliderPopoverViewController *content = vc.release();
    popover->setContentWidget(content);
    popover->setContentSize(size);
    // The starting value is set before the callbacks are assigned, so filling in the slider does
    // not reach sliderValueChanged and write to the theme.
    content->setValue(int(route.value));
    content->popoverTitle->setText(route.title);
    const std::weak_ptr<int> alive = m_alive;
    const QPointer<Popover> shown(popover);
    const QString key = route.opacityKey;
    // The key is captured by value because the route is only a reference for the length of this
    // call. The popover is captured weakly because it deletes itself on closing.
    content->onUseTrackColorChange = [this, alive, key, shown](bool on) {
        if (!alive.expired())
            sliderUseTrackColorChanged(on, key, shown);
    };
    content->onValueChange = [this, alive, key](int value) {
        if (!alive.expired())
            sliderValueChanged(value, key);
    };
    // The anchor is a strip 50 wide and 1 high that starts at the press: a press at (200, 120)
    // gives x 200 to 249 at y 120.
    if (currentEventLocation)
        popover->showRelativeTo(QRect(*currentEventLocation, QSize(50, 1)), m_view, Popover::MaxXEdge);
}

void PreviewEditing::openColorPopover(const clickrouting::Route &route)
{
    KDColorPickerPopover &popover = KDColorPickerPopover::shared();
    // The popover is shared, so one still open from an earlier click is closed while its own
    // entries and callbacks are in place, before they are replaced below.
    popover.performClose();
    popover.varColorInfoCollection = route.entries;
    popover.initialSelectedVarID = route.selectedVarID;
    // The shared popover can outlive this object, so each callback tests the weak pointer before
    // using the captured this.
    const std::weak_ptr<int> alive = m_alive;
    popover.changeColor = [this, alive](VarColorInfo e) {
        if (!alive.expired())
            colorChanged(e);
    };
    // Unlike the other callbacks this one takes the entry by reference, so that applyDefaultColor
    // can put the restored colour back into the caller's entry.
    popover.onApplyDefaultColor = [this, alive](VarColorInfo &e) {
        if (!alive.expired())
            applyDefaultColor(e);
    };
    popover.onUseSharedStyleChange = [this, alive](VarColorInfo e) {
        if (!alive.expired())
            useSharedStyleChanged(e);
    };
    popover.onUseTrackColorChange = [this, alive](VarColorInfo e) {
        if (!alive.expired())
            useTrackColorChanged(e);
    };
    popover.onsvgSymbolChange = [this, alive](VarColorInfo e) {
        if (!alive.expired())
            symbolChanged(e);
    };
    popover.setDarkAppearance(true);
    if (currentEventLocation && m_view)
        popover.showRelativeTo(QRect(*currentEventLocation, QSize(50, 1)), m_view, Popover::MaxXEdge);
}

void PreviewEditing::showGridEditPopover()
{
    PreviewModel *m = model();
    PreviewViewController *c = controller();
    if (!m || !c || !m_view)
        return;
    // The closure below shares ownership of this node, so reports keep going to the node found
    // now, even if the tree later drops it. The node may be null.
    const std::shared_ptr<VTNodeData> node = treeNodeForKeyPath(kGridKeyPath, c->rootTreeNode());
    if (gridEditPopover)
        gridEditPopover->deleteLater();
    auto *popover = new GridEditPopover(m, m_view);
    gridEditPopover = popover;
    // A drag left unfinished in the previous popover must not count as open here, or the first
    // change in the new one would register no undo step.
    m_gridDragOpen = false;
    popover->setDarkAppearance(true);
    const std::weak_ptr<int> alive = m_alive;
    // The popover's final flag becomes registerUndo: false for a provisional value during a drag,
    // true for the value at its release.
    popover->onValueChange = [this, alive, node](const PlistDict &settings, bool final) {
        if (!alive.expired())
            applyTrackGridSettings(node, settings, final);
    };
    if (currentEventLocation)
        popover->showRelativeTo(QRect(*currentEventLocation - QPoint(50, 0), QSize(100, 1)), m_view,
                                Popover::MaxXEdge);
}

// ---- slider popover ----

void PreviewEditing::pushTrackOpacity(const QString &keyPath, bool mixerOnlyWhenNamed)
{
    PreviewModel *m = model();
    PreviewViewController *c = controller();
    CssVariables map;
    if (m && c) {
        // "Arrange" is tested first. Any other key path gets the mixer variables when
        // mixerOnlyWhenNamed is false; when it is true the path must contain "Mixer", otherwise
        // the map stays empty. The variables are computed from the tree, so callers write their
        // change to the theme before calling this.
        if (keyPath.contains(QLatin1String("Arrange")))
            arrangeTrackColorVariables(map, c->rootTreeNode(), m->colorPaletteColorCollection);
        else if (!mixerOnlyWhenNamed || keyPath.contains(QLatin1String("Mixer")))
            mixerTrackColorVariables(map, c->rootTreeNode(), m->colorPaletteColorCollection);
    }
    send(previewscripts::setVarColorValues(previewscripts::encodeVariableMap(map)));
}

void PreviewEditing::sliderUseTrackColorChanged(bool on, const QString &opacityKey, Popover *popover)
{
    PreviewViewController *c = controller();
    if (!c)
        return;
    c->setOptionValue(on, opacityKey.contains(QLatin1String("Arrange"))
                              ? clickrouting::kArrangeUseTrackColorKey
                              : clickrouting::kMixerUseTrackColorKey);
    c->updateUseTrackColorButton();
    // The popover may already have been destroyed, in which case the weak pointer passed by the
    // closure arrives as null.
    if (popover)
        popover->performClose();
    pushTrackOpacity(opacityKey, true);
}

void PreviewEditing::sliderValueChanged(int value, const QString &opacityKey)
{
    PreviewViewController *c = controller();
    if (!c)
        return;
    // The opacity is stored as an integer value, and the page's variables are then recomputed from
    // the tree instead of being derived from the slider's number.
    c->applyColorValues({opacityKey}, PlistValue(qint64(value)), true);
    pushTrackOpacity(opacityKey, true);
}

// ---- colour popover ----

void PreviewEditing::colorChanged(const VarColorInfo &entry)
{
    PreviewViewController *c = controller();
    if (!c)
        return;
    const bool shared = entry.useSharedStyle;
    // The key path written here and the variable sent to the page below must both follow the same
    // shared flag, or the page would recolour one item while the theme changed another.
    const Color &color = shared ? entry.sharedColor : entry.color;
    const QString &keyPath = shared ? entry.sharedKeyPath : entry.keyPath;
    c->applyColorValues({keyPath}, color, true);
    // The page follows the colour panel in the same event, with the colour the theme now holds: a
    // write the model refused (or changed, as the alpha floor does) never shows as made.
    const std::shared_ptr<VTNodeData> node = treeNodeForKeyPath(keyPath, c->rootTreeNode());
    if (const std::optional<Color> stored =
            node ? NSTreeNodeUtility::colorForKey(node->colorNameRef(), c->rootTreeNode()) : std::nullopt)
        send(previewscripts::setVarColorValue(shared ? entry.sharedVarID : entry.varID, pageHex(*stored)));
}

void PreviewEditing::applyDefaultColor(VarColorInfo &entry)
{
    const std::optional<Color> color = resetKeyPathToDefault(entry.keyPath);
    // Without a result, both the page and the caller's entry keep the colour they had.
    if (!color)
        return;
    send(previewscripts::setVarColorValue(entry.varID, pageHex(*color)));
    entry.color = *color;
}

std::optional<Color> PreviewEditing::resetKeyPathToDefault(const QString &keyPath)
{
    PreviewModel *m = model();
    PreviewViewController *c = controller();
    // The open theme is Default itself, so there is nothing to copy from.
    if (!m || !c || c->selectedThemeName() == PreviewViewController::kDefaultThemeName)
        return std::nullopt;
    // The Default theme's tree: the application's data.bin, read as the editor opens Default.
    const NSTreeNode::Ptr defaults = NSTreeNodeUtility::sharedInstance().defaultTree();
    if (!defaults)
        return std::nullopt;
    NSTreeNodeUtility::reloadColorForTheme(defaults.get());
    NSTreeNode *defaultNode = NSTreeNodeUtility::treeNodeForKeyPath(defaults.get(), keyPath);
    const std::shared_ptr<VTNodeData> defaultData = defaultNode ? defaultNode->representedObject() : nullptr;
    if (!defaultData)
        return std::nullopt;
    const std::optional<Color> defaultColor =
        NSTreeNodeUtility::colorForKey(defaultData->colorNameRef(), defaultNode);
    // The node is given the colour as text, so a default colour that has no text form ends the
    // reset before anything is written.
    const std::optional<QString> text = defaultColor ? HexString::toStringValue(*defaultColor) : std::nullopt;
    if (!text)
        return std::nullopt;
    const std::shared_ptr<VTNodeData> node = treeNodeForKeyPath(keyPath, c->rootTreeNode());
    // The target must be a leaf that already holds its colour as a string. This is the last check:
    // a return above the write leaves the open theme untouched.
    if (!node || node->isContainer() || !node->colorNameRef().isString())
        return std::nullopt;
    // The order matters: the save step is registered ahead of the change, and the save comes after
    // it so that it includes the new value.
    m->registerSaveStep();
    m->setNodeValue(node, PlistValue(*text), true);
    m->saveThemeAndColorList();
    // What the node holds now: a write the model refused leaves its old colour, which the page keeps.
    return NSTreeNodeUtility::colorForKey(node->colorNameRef(), c->rootTreeNode());
}

void PreviewEditing::useSharedStyleChanged(const VarColorInfo &entry)
{
    PreviewViewController *c = controller();
    if (!c)
        return;
    c->setOptionValue(entry.useSharedStyle, entry.keyPath);
    if (m_view)
        m_view->updateSymbols();
}

void PreviewEditing::useTrackColorChanged(const VarColorInfo &entry)
{
    PreviewViewController *c = controller();
    if (!c)
        return;
    // This entry only ever switches the option on.
    c->setOptionValue(true, entry.keyPath);
    c->updateUseTrackColorButton();
    pushTrackOpacity(entry.keyPath, false);
}

void PreviewEditing::symbolChanged(const VarColorInfo &entry)
{
    PreviewViewController *c = controller();
    if (!c)
        return;
    // A key path has the form base, then optionally "?" and an option. For
    // "SVGImages/mixer_fader?x" the base is "SVGImages/mixer_fader" and the option "x". The suffix
    // "?x" is put back on derived key paths unless the shared style is in use.
    const QStringList parts = entry.keyPath.split(QLatin1Char('?'));
    const QString option = parts.size() >= 2 ? parts[1] : QString();
    const QString base = parts.isEmpty() ? entry.keyPath : parts[0];
    const QString value = entry.useSharedStyle ? entry.sharedSymbol : entry.symbol;
    const QString suffix = !entry.useSharedStyle && !option.isEmpty() ? QLatin1Char('?') + option : QString();
    QStringList keyPaths;
    // A "#" means the symbol consists of several parts, one page file each. With
    // "SVGImages/mixer_fader#a?x" and symbol "S", the folders "SVGImages/mixer_fader/S" and
    // "SVGImages/mixer_fader_sel/S" are listed, and a file "thumb.html" in the first gives
    // "SVGImages/mixer_fader#thumb?x".
    if (base.contains(QLatin1Char('#'))) {
        const QString image = base.section(QLatin1Char('#'), 0, 0);
        // The symbol and the image come from a page message and name a folder: plain names only.
        if (!isTemplateName(entry.symbol) || !isPlainFolderPath(image))
            return;
        QStringList images{image};
        if (symbolSiblings().contains(image))
            images << symbolSiblings().value(image);
        const QString pages = Bundle::main().resourcePath() + QStringLiteral("/WindowTabViewResources/");
        for (const QString &each : images) {
            // A folder that does not exist lists no files and so adds no key paths.
            const QDir folder(pages + each + QLatin1Char('/') + entry.symbol);
            // The name is taken by value because its extension is stripped in place below.
            for (QString file : folder.entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name)) {
                if (file == QLatin1String("PreviewImage.html"))
                    continue;
                keyPaths << each + QLatin1Char('#') + file.remove(QStringLiteral(".html")) + suffix;
            }
        }
    } else {
        keyPaths << (entry.useSharedStyle ? entry.sharedKeyPath : entry.keyPath);
        // Without a "#", the sibling is found by the base alone, so the option does not get in the
        // way of the lookup.
        if (symbolSiblings().contains(base))
            keyPaths << symbolSiblings().value(base) + suffix;
    }
    // The key paths go in one call because they all receive the same symbol, which keeps a control
    // and its sibling in step.
    c->applyColorValues(keyPaths, PlistValue(value), true);
    if (m_view)
        m_view->updateSymbols();
}

// ---- grid popover ----

void PreviewEditing::applyTrackGridSettings(const std::shared_ptr<VTNodeData> &node,
                                            const std::optional<PlistDict> &settings, bool registerUndo)
{
    PreviewModel *m = model();
    PreviewViewController *c = controller();
    UndoManager *undo = c ? c->undoManager() : nullptr;
    if (!m || !undo)
        return;
    // Read before the node is changed below, since this is what the undo step restores.
    const std::optional<PlistDict> old = node ? node->trackGridSettings() : std::nullopt;
    // A slider drag is one undo step back to the settings from before it: registered at the drag's
    // first provisional value, none at the others or at its release.
    const bool replaying = undo->isUndoing() || undo->isRedoing();
    bool registers = true; // while replaying: the twin for the other direction
    if (!replaying) {
        // For a drag reporting false, false, true: the first call registers and marks the drag
        // open, the second registers nothing, and the third registers nothing and marks it closed.
        // A single change reported as true registers its own step and leaves no drag open.
        registers = !m_gridDragOpen;
        m_gridDragOpen = !registerUndo;
    }
    if (registers) {
        // The step shares ownership of the node and keeps a copy of the old settings. When it
        // runs, this function is entered again with replaying true, registers the opposite step
        // from the settings it is about to replace, and leaves the drag flag alone.
        undo->registerUndo([this, alive = std::weak_ptr<int>(m_alive), node, old] {
            if (!alive.expired())
                applyTrackGridSettings(node, old, true);
        });
    }
    if (node)
        node->setTrackGridSettings(settings);
    // The colours are read back from the node, not taken from the argument, so the model and the
    // page follow what the node holds. This also runs with a null node, where nothing was stored.
    const TrackGridColors colors = readTrackGridSettings(node.get());
    m->gridBackgroundColor = colors.background;
    m->horizontalGridColor = colors.horizontal;
    m->verticalGridColor = colors.vertical;
    CssVariables map;
    gridCSSVariables(map, m->gridBackgroundColor, m->horizontalGridColor, m->verticalGridColor);
    send(previewscripts::setVarColorValues(previewscripts::encodeVariableMap(map)));
    if (replaying) {
        // No popover is left to save the settings as it closes.
        m->saveTheme(false);
        if (gridEditPopover)
            gridEditPopover->performClose();
        gridEditPopover = nullptr;
    }
}
