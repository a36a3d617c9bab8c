/*
 * Shows a strip of host window tabs above either an HTML page in a web view or one of two native
 * widgets, and keeps the page coloured from the model. A tab click runs through selectTabItem to
 * selectTab, which registers an undo step, then loads a page or shows a native widget. Theme
 * changes reach the page as scripts, and a full theme push waits while a page loads. Clicks in the
 * page return as script messages, pass through a serial queue and reach handlePreviewClick on the
 * main thread. Until setupTabsCollectionView and setupWebView have run, strip updates and scripts
 * are dropped.
 */
#include "windowstabview.h"

#include "clickmessage.h"
#include "foundation/bundle.h"
#include "foundation/dispatch.h"
#include "foundation/undomanager.h"
#include "keypathlist.h"
#include "previewcontroller.h"
#include "previewediting.h"
#include "previewmodel.h"
#include "previewscripts.h"
#include "symbollists.h"
#include "tabscollectionviewitem.h"
#include "utility.h"
#include "web/webview.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <utility>

double ZoomFilter::zoomAfterWheel(double current, int angleDeltaY)
{
    // One wheel notch is 120, so 240 at zoom 1.0 gives 2 lines and 1.10, while -120 at 1.0 gives
    // 0.95, which is clamped back to 1.0. Finer wheels work too: 30 adds 0.0125.
    const double lines = angleDeltaY / 120.0;
    return std::clamp(current + lines * 0.05, kMinimumMagnification, kMaximumMagnification);
}

bool ZoomFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Wheel) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        if (wheel->modifiers() & Qt::ControlModifier) {
            // The filter sits on both the view and its focus proxy, so the view to zoom is the
            // filter's parent, not the watched object. A filter without a web view as parent zooms
            // nothing.
            if (auto *view = qobject_cast<QWebEngineView *>(parent())) {
                view->setZoomFactor(zoomAfterWheel(view->zoomFactor(), wheel->angleDelta().y()));
                // Consuming the event keeps the page from also scrolling or zooming by itself.
                return true;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

namespace {

// The engine makes the view's focus proxy when a page first shows; the zoom filter follows it.
class FocusProxyWatcher final : public QObject
{
public:
    // The view owns the watcher, so it needs no other owner. The filter is held as a plain pointer
    // and must live as long as the view, which holds when the view is its parent too.
    FocusProxyWatcher(QWebEngineView *view, ZoomFilter *filter) : QObject(view), m_filter(filter)
    {
        view->installEventFilter(this);
        view->installEventFilter(filter);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildPolished) {
            if (QWidget *proxy = static_cast<QWidget *>(watched)->focusProxy())
                proxy->installEventFilter(m_filter); // installing again moves it to the front
        }
        return false;
    }

private:
    ZoomFilter *m_filter;
};

// A tab of the strip that reports its clicks.
class ClickableTab final : public QObject
{
public:
    // The tab owns this object, so deleting the tab ends the click reports. The callback must
    // therefore leave the tab alive: it runs from inside this filter.
    ClickableTab(TabsCollectionViewItem *item, std::function<void()> clicked)
        : QObject(item), m_clicked(std::move(clicked))
    {
        item->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonRelease) {
            m_clicked();
            return true;
        }
        return false;
    }

private:
    std::function<void()> m_clicked;
};

// Shared by the tab labels and by tabItemSize, so the measured widths match the text as drawn.
QFont tabFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSizeF(14);
    return font;
}

} // namespace

WindowsTabView::WindowsTabView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("WindowsTabView"));
    hostVersionCode = [] {
        return Utility::sharedInstance().getLogicProversion();
    };
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The strip scrolls sideways inside its parent, so the window is not as wide as every tab.
    m_tabsCollectionViewParent = new QScrollArea(this);
    m_tabsCollectionViewParent->setObjectName(QStringLiteral("tabsCollectionViewParent"));
    m_tabsCollectionViewParent->setFrameShape(QFrame::NoFrame);
    m_tabsCollectionViewParent->setWidgetResizable(true);
    m_tabsCollectionViewParent->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tabsCollectionViewParent->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_tabsCollectionViewParent->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_tabsCollectionView = new QWidget;
    m_tabsCollectionView->setObjectName(QStringLiteral("tabsCollectionView"));
    m_tabsCollectionViewParent->setWidget(m_tabsCollectionView);
    m_tabsCollectionView->installEventFilter(this);
    m_webViewParent = new QWidget(this);
    m_webViewParent->setObjectName(QStringLiteral("webViewParent"));
    layout->addWidget(m_tabsCollectionViewParent);
    layout->addWidget(m_webViewParent, 1);
    m_editing = new PreviewEditing(this);
    // The guarded pointer turns a click into a no-op once the editing object is gone. Callers may
    // replace this default handler.
    handlePreviewClick = [editing = QPointer<PreviewEditing>(m_editing)](const PlistDict &body) {
        if (editing)
            editing->handlePreviewClick(body);
    };
}

WindowsTabView::~WindowsTabView()
{
    // This is the only strong reference, so dropping it first makes each block still in the queue
    // return before it posts anything to the main thread.
    m_alive.reset();
    m_eventQueue.reset(); // runs what is queued; those find the view gone
}

void WindowsTabView::setPreviewModel(PreviewModel *model)
{
    m_model = model;
}

void WindowsTabView::setNativeTabs(QWidget *palette, QWidget *pluginGroups)
{
    m_paletteTab = palette;
    m_pluginGroupsTab = pluginGroups;
    // The cast relies on the constructor having installed a QVBoxLayout.
    auto *column = static_cast<QVBoxLayout *>(layout());
    const std::pair<QWidget *, quint8> tabs[] = {{palette, windowtype::kColorPalette},
                                                 {pluginGroups, windowtype::kPluginGroups}};
    for (const auto &[tab, type] : tabs) {
        if (!tab)
            continue;
        column->addWidget(tab, 1);
        // Only the widget of the current tab stays shown: with the initial kArrange, both are
        // hidden.
        tab->setHidden(m_currentTabView != type);
    }
}

// ---- tab strip ----

void WindowsTabView::setupTabsCollectionView()
{
    // One row scrolling sideways: 5 between tabs (the flow's line spacing), 4 before the first.
    for (QWidget *w : {static_cast<QWidget *>(m_tabsCollectionViewParent), m_tabsCollectionView}) {
        w->setAutoFillBackground(true);
        QPalette palette = w->palette();
        palette.setColor(QPalette::Window, QColor(QStringLiteral("#242D55")));
        w->setPalette(palette);
    }
    m_tabsCollectionViewParent->viewport()->setAutoFillBackground(false);
    // A non-null m_tabsLayout is what tells the other strip methods that the strip exists. Call
    // this once, as a widget accepts only one layout.
    m_tabsLayout = new QHBoxLayout(m_tabsCollectionView);
    m_tabsLayout->setContentsMargins(kTabStripLeftInset, 0, 0, 0);
    m_tabsLayout->setSpacing(kTabStripLineSpacing);
    reloadTabStrip();
}

// The layout request is passed on as well, so the layout still handles it, and the queued call
// fits the height afterwards.
bool WindowsTabView::eventFilter(QObject *watched, QEvent *event)
{
    // The strip follows its tabs' height, and the scroll bar when it shows.
    if (watched == m_tabsCollectionView && event->type() == QEvent::LayoutRequest)
        QMetaObject::invokeMethod(this, &WindowsTabView::fitTabStripHeight, Qt::QueuedConnection);
    // A plain wheel over the strip scrolls it sideways.
    if (watched == m_tabsCollectionView && event->type() == QEvent::Wheel) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        // Wheels with a sideways part, or with Control held, keep their normal handling.
        if (wheel->angleDelta().x() == 0 && !(wheel->modifiers() & Qt::ControlModifier)) {
            QScrollBar *bar = m_tabsCollectionViewParent->horizontalScrollBar();
            // One notch towards the user, -120, moves the strip 60 pixels to the right.
            bar->setValue(bar->value() - wheel->angleDelta().y() / 2);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void WindowsTabView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitTabStripHeight();
}

void WindowsTabView::fitTabStripHeight()
{
    if (!m_tabsLayout)
        return;
    const QScrollBar *bar = m_tabsCollectionViewParent->horizontalScrollBar();
    const int content = m_tabsCollectionView->sizeHint().height();
    // Whether the bar is needed is worked out from widths alone, not from its present visibility.
    // Setting the height causes another resize, which then gives the same answer, so the fitting
    // settles. Tabs 38 high with a bar hint of 14 give 52 when they overflow and 38 when they fit.
    const bool scrolls = m_tabsCollectionView->sizeHint().width() > m_tabsCollectionViewParent->width();
    m_tabsCollectionViewParent->setFixedHeight(content + (scrolls ? bar->sizeHint().height() : 0));
}

QScrollArea *WindowsTabView::tabStrip() const
{
    return m_tabsCollectionViewParent;
}

int WindowsTabView::numberOfItems() const
{
    // Leaving out a tab works by shortening the count, which drops index 15, kPluginGroups; that
    // entry has to stay last. An empty hostVersionCode counts as a new host and gives 16.
    return hostVersionCode && hostVersionCode() < 17 ? 15 : 16;
}

QSize WindowsTabView::tabItemSize(qint64 index) const
{
    const quint8 type = windowtype::fromIndex(index);
    if (type == windowtype::kNone)
        return QSize(100, 38);
    // The 18 is room around the text: a title 42 pixels wide makes a tab of 60 by 38.
    return QSize(QFontMetrics(tabFont()).horizontalAdvance(windowtype::title(type)) + 18, 38);
}

TabsCollectionViewItem *WindowsTabView::tabItem(qint64 index) const
{
    // The layout also holds the trailing stretch, which has no widget, so its index gives null as
    // well. With 15 tabs, index 15 is that stretch.
    if (!m_tabsLayout || index < 0 || index >= m_tabsLayout->count())
        return nullptr;
    return qobject_cast<TabsCollectionViewItem *>(m_tabsLayout->itemAt(int(index))->widget());
}

// Rebuilds every tab from numberOfItems and marks the one matching m_currentTabView, which must be
// up to date before the call.
void WindowsTabView::reloadTabStrip()
{
    if (!m_tabsLayout)
        return;
    while (QLayoutItem *item = m_tabsLayout->takeAt(0)) {
        // Deleting the tab also deletes its ClickableTab. The stretch has no widget, and deleting
        // null does nothing.
        delete item->widget();
        delete item;
    }
    const int count = numberOfItems();
    for (int index = 0; index < count; ++index) {
        auto *item = new TabsCollectionViewItem(m_tabsCollectionView);
        const quint8 type = windowtype::fromIndex(index);
        item->labelText()->setText(type == windowtype::kNone ? QStringLiteral("Untitled")
                                                             : windowtype::title(type));
        item->labelText()->setFont(tabFont());
        item->windowType = type;
        item->setSelected(type != windowtype::kNone && type == m_currentTabView);
        item->setFixedSize(tabItemSize(index));
        new ClickableTab(item, [this, index] { selectTabItem(index); });
        m_tabsLayout->addWidget(item);
    }
    // The stretch takes the spare width, so the tabs stay packed at the left.
    m_tabsLayout->addStretch(1);
}

void WindowsTabView::selectTabItem(qint64 index)
{
    const quint8 type = windowtype::fromIndex(index);
    if (type == windowtype::kNone || type == m_currentTabView)
        return;
    // Window types double as strip positions, so the current type serves as an index. This has to
    // come before selectTab, which overwrites m_currentTabView.
    if (TabsCollectionViewItem *current = tabItem(m_currentTabView))
        current->setSelected(false);
    if (TabsCollectionViewItem *chosen = tabItem(index)) {
        chosen->setSelected(true);
        m_tabsCollectionViewParent->ensureWidgetVisible(chosen, 0, 0);
    }
    selectTab(type);
}

// Switches the content without touching the highlight, except during undo and redo. Without a
// model, a live controller or an undo manager it changes nothing.
void WindowsTabView::selectTab(quint8 windowType)
{
    const std::shared_ptr<PreviewController> controller = m_model ? m_model->previewVC.lock() : nullptr;
    UndoManager *undo = controller ? controller->undoManager() : nullptr;
    if (!undo)
        return;
    // The old tab is captured before it is overwritten. Going from 0 to 1 registers selectTab(0),
    // and when that runs it registers selectTab(1) in turn, so the switch can be reversed again.
    undo->registerUndo([self = QPointer<WindowsTabView>(this), previous = m_currentTabView] {
        if (self)
            self->selectTab(previous);
    });
    if (windowType == windowtype::kColorPalette) {
        // The palette values are loaded before the tab that shows them appears.
        m_model->loadRegionPaletteValues();
        m_webViewParent->hide();
        if (m_pluginGroupsTab)
            m_pluginGroupsTab->hide();
        if (m_paletteTab)
            m_paletteTab->show();
    } else if (windowType == windowtype::kPluginGroups) {
        m_webViewParent->hide();
        if (m_paletteTab)
            m_paletteTab->hide();
        if (m_pluginGroupsTab)
            m_pluginGroupsTab->show();
    } else {
        loadPage(windowType);
    }
    m_currentTabView = windowType;
    // Undo and redo arrive here without selectTabItem, so the highlight has to be rebuilt. A click
    // has already moved it, and rebuilding then would delete the tab whose event filter is still
    // running.
    if (undo->isUndoing() || undo->isRedoing())
        reloadTabStrip();
}

// ---- web view and pages ----

void WindowsTabView::setupWebView()
{
    m_webView = new web::WebView(web::Profile::shared(), m_webViewParent);
    m_webView->setObjectName(QStringLiteral("webView"));
    m_webView->addScriptMessageHandler(
        QStringLiteral("onClick"),
        [this](const QString &name, const QByteArray &body) { enqueueScriptMessage(name, body); });
    m_webView->setDrawsBackground(false);
    // Both objects are children of the view and go away with it.
    new FocusProxyWatcher(m_webView, new ZoomFilter(m_webView));
    m_editing->watchWebView(m_webView);
    connect(m_webView, &QWebEngineView::loadFinished, this, [this](bool) {
        // This must be cleared before initializeVarColors runs, or that call would only postpone
        // the push again. The load result is ignored, so a failed load ends the wait too.
        m_pageLoading = false;
        // A theme pushed while the page loaded reached the page before it: it goes again now.
        if (std::exchange(m_pushAfterLoad, false))
            initializeVarColors();
        else
            updateSymbols();
    });
    auto *layout = new QVBoxLayout(m_webViewParent);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_webView);
}

// Reads the page's HTML from the resources, has the rewriter apply the model's current CSS values
// and hands the text to the web view, so the page starts out in the theme's colours. For example,
// type 1 reads mixer.html.
void WindowsTabView::loadPage(quint8 windowType)
{
    const QString name = windowtype::pageName(windowType);
    QFile file(Bundle::main().resourcePath() + QStringLiteral("/WindowTabViewResources/") + name +
               QStringLiteral(".html"));
    // A type that is no window has an empty page name; then, as with an unreadable file, the page
    // shown before stays.
    if (name.isEmpty() || !file.open(QIODevice::ReadOnly))
        return;
    const QString page = QString::fromUtf8(file.readAll());
    const CssVariables map = m_model ? m_model->cssVariableValues() : CssVariables();
    const QString text = m_rewriter.rewrite(name, page, map);
    if (m_webView) {
        // Set before the load starts, so that theme pushes from here on wait for loadFinished.
        m_pageLoading = true;
        m_webView->loadHtml(text.toUtf8(), QString());
    }
    showWebViewParent();
}

void WindowsTabView::showWebViewParent()
{
    m_webViewParent->show();
    if (m_paletteTab)
        m_paletteTab->hide();
    if (m_pluginGroupsTab)
        m_pluginGroupsTab->hide();
}

// ---- scripts ----

void WindowsTabView::evaluate(const QString &script)
{
    if (!m_webView)
        return;
    // Observers see the script just before the page gets it; without a web view they are not told.
    if (scriptSent)
        scriptSent(script);
    m_webView->page()->runJavaScript(script);
}

// Pushes the whole theme, first the colours and then the symbols. Several calls during one load
// collapse into a single push at its end, which reads the model afresh.
void WindowsTabView::initializeVarColors()
{
    // A page still loading has no page functions yet; its load's end pushes the theme instead.
    if (m_pageLoading) {
        m_pushAfterLoad = true;
    } else {
        const CssVariables map = m_model ? m_model->cssVariableValues() : CssVariables();
        evaluate(previewscripts::initializeVarColors(previewscripts::encodeVariableMap(map)));
        updateSymbols();
    }
    // The native tabs in view show the same colours. They are reached by name: the tab view only
    // holds them as widgets, and either may be absent.
    if (m_paletteTab && !m_paletteTab->isHidden())
        QMetaObject::invokeMethod(m_paletteTab, "refreshControls");
    // isHidden() reports the tab's own state, so a chosen tab is refreshed even while the window
    // is off screen. The call finds its method by name at run time, so renaming reloadGroups or
    // refreshControls there breaks it without a compile error.
    if (m_pluginGroupsTab && !m_pluginGroupsTab->isHidden())
        QMetaObject::invokeMethod(m_pluginGroupsTab, "reloadGroups");
}

void WindowsTabView::updateSymbols()
{
    if (!m_webView)
        return;
    // Without a controller or a tree the lists stay empty and are still sent.
    SymbolLists lists;
    const std::shared_ptr<PreviewController> controller = m_model ? m_model->previewVC.lock() : nullptr;
    if (controller && controller->rootTreeNode()) {
        if (!m_options)
            m_options = std::make_unique<SymbolOptionTable>(keypathlist::keyPathList());
        symbollists::collectSymbolLists(
            controller->rootTreeNode(), symbollists::readSvgKeyPathList(),
            Bundle::main().resourcePath() + QStringLiteral("/WindowTabViewResources"), *m_options, lists);
    }
    evaluate(previewscripts::updateSymbols(lists.svgKeyPaths, lists.svgKeyPathsValue, lists.svgColorMapping));
}

// Sends only the track colour variables of the tab in view, a smaller update than
// initializeVarColors. On tabs other than Arrange and Mixer the map is empty.
void WindowsTabView::pushTrackOpacityValues()
{
    CssVariables map;
    const std::shared_ptr<PreviewController> controller = m_model ? m_model->previewVC.lock() : nullptr;
    if (controller && m_currentTabView == windowtype::kArrange)
        arrangeTrackColorVariables(map, controller->rootTreeNode(), m_model->colorPaletteColorCollection);
    else if (controller && m_currentTabView == windowtype::kMixer)
        mixerTrackColorVariables(map, controller->rootTreeNode(), m_model->colorPaletteColorCollection);
    evaluate(previewscripts::setVarColorValues(previewscripts::encodeVariableMap(map)));
}

void WindowsTabView::enqueueScriptMessage(const QString &name, const QByteArray &bodyJson)
{
    std::optional<PlistDict> body = clickMessageBody(name, bodyJson);
    // Messages that clickMessageBody does not accept are dropped here, before a queue is created.
    if (!body)
        return;
    if (!m_eventQueue)
        m_eventQueue = std::make_unique<dispatch::SerialQueue>(QStringLiteral("preview.eventQueue"));
    std::weak_ptr<int> alive = m_alive;
    QPointer<WindowsTabView> self(this);
    // The serial queue keeps the clicks in arrival order. Off the main thread the block tests only
    // the weak pointer; the QPointer is tested on the main thread, where the view lives and may
    // have been destroyed meanwhile.
    m_eventQueue->async([alive, self, body = std::move(*body)] {
        if (alive.expired())
            return;
        dispatch::mainAsync([self, body] {
            // The handler is looked up at delivery, so one replaced in the meantime receives the
            // clicks already waiting.
            if (self && self->handlePreviewClick)
                self->handlePreviewClick(body);
        });
    });
}
