/*
 * Shows a web page with a theme's colours and symbols in a tool window that takes no focus.
 * configure() filters a dictionary into four fields, pushValues() turns them into two scripts, and
 * evaluate() runs these in the page. The same push is repeated after each load, so configuring
 * works both before and after the page is ready. The popover gets its controller from the scene
 * registry, and shared() makes one instance at first use and deletes it when the application ends.
 */
#include "themepreviewpopover.h"

#include "foundation/bundle.h"
#include "foundation/json.h"
#include "popoverscenes.h"
#include "previewscripts.h"
#include "web/webview.h"
#include "widgets/sceneregistry.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <QWebEnginePage>

namespace {

// All or nothing: one value that is not text rejects the whole map, so {"1": "a", "2": 5} gives
// none. An empty dictionary is accepted and stays distinct from none.
std::optional<PlistDict> textMap(const PlistValue &value)
{
    if (!value.isDict())
        return std::nullopt;
    for (const PlistDict::Entry &entry : value.toDict())
        if (!entry.second.isString())
            return std::nullopt;
    return value.toDict();
}

// Also all or nothing. Skipping just the bad item would move the later ones to other indexes.
QStringList textList(const PlistValue &value)
{
    if (!value.isArray())
        return {};
    QStringList list;
    const PlistArray array = value.toArray();
    for (const PlistValue &item : array) {
        if (!item.isString())
            return {};
        list << item.toString();
    }
    return list;
}

} // namespace

ThemePreviewViewController::ThemePreviewViewController(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ThemePreviewViewController"));
    resize(kWidth, kHeight);
    m_webView = new web::WebView(web::Profile::shared(), this);
    m_webView->setObjectName(QStringLiteral("webView"));
    m_webView->setContextMenuPolicy(Qt::NoContextMenu);
    m_webView->setDrawsBackground(false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_webView);
    // Each finished load shows the values configured so far; scripts sent before it were lost.
    connect(m_webView, &QWebEngineView::loadFinished, this, [this](bool) { pushValues(); });
    // Opened after loadFinished is connected, so the first load triggers a push. If the file
    // cannot be opened, no load is started here.
    QFile page(Bundle::main().resourcePath() + QStringLiteral("/WindowTabViewResources/arrange.html"));
    if (page.open(QIODevice::ReadOnly))
        m_webView->loadHtml(page.readAll(), QString());
}

ThemePreviewViewController::~ThemePreviewViewController() = default;

void ThemePreviewViewController::configure(const PlistDict &data)
{
    // Every call replaces all four fields, so an entry that is missing or malformed clears the old
    // value and nothing of the previous theme stays behind.
    allColorCollection = textMap(data.value(QStringLiteral("paletteColors")));
    svgKeyPaths = textList(data.value(QStringLiteral("svgKeyPaths")));
    svgKeyPathsValue = textList(data.value(QStringLiteral("svgKeyPathsValue")));
    svgColorMapping = textList(data.value(QStringLiteral("svgColorMapping")));
    pushValues();
}

void ThemePreviewViewController::pushValues()
{
    // Base64 keeps quotes and line breaks in the JSON from disturbing the script text around it.
    // No collection is sent as empty bytes, while an empty one is still serialized.
    const QByteArray colors =
        allColorCollection ? json::serialize(PlistValue(*allColorCollection)).toBase64() : QByteArray();
    evaluate(previewscripts::initializeVarColors(colors));
    evaluate(previewscripts::updateSymbols(svgKeyPaths, svgKeyPathsValue, svgColorMapping));
}

void ThemePreviewViewController::evaluate(const QString &script)
{
    if (scriptSent)
        scriptSent(script);
    m_webView->page()->runJavaScript(script);
}

ThemePreviewPopover::ThemePreviewPopover()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
{
    setObjectName(QStringLiteral("ThemePreviewPopover"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    // The scenes have to be registered before the lookup below can find one.
    popoverscenes::registerScenes();
    std::unique_ptr<ThemePreviewViewController> controller =
        SceneRegistry::shared().instantiateAs<ThemePreviewViewController>(
            QStringLiteral("KDPopoverView"), QStringLiteral("ThemePreviewViewController"));
    // Without a controller the popover stays empty, and contentViewController() returns null.
    if (!controller)
        return;
    controller->popover = this;
    // Read before the layout takes over the controller's geometry; the window is then fixed to
    // this size.
    const QSize size = controller->size();
    // The Qt parent becomes the owner in place of the unique_ptr.
    m_content = controller.release();
    m_content->setParent(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_content);
    setFixedSize(size);
}

ThemePreviewPopover::~ThemePreviewPopover() = default;

namespace {

// The QPointer turns null when the popover is deleted, so shared() makes a new one instead of
// returning a dangling reference.
QPointer<ThemePreviewPopover> &sharedPopover()
{
    static QPointer<ThemePreviewPopover> popover;
    return popover;
}

} // namespace

ThemePreviewPopover &ThemePreviewPopover::shared()
{
    QPointer<ThemePreviewPopover> &popover = sharedPopover();
    if (!popover) {
        popover = new ThemePreviewPopover;
        // Runs while the application object is being destroyed. A widget deleted later, among the
        // statics, would outlive the application it needs. Deleting null does nothing, so a
        // popover that is already gone does no harm.
        qAddPostRoutine([] { delete sharedPopover().data(); });
    }
    return *popover;
}

ThemePreviewPopover *ThemePreviewPopover::sharedIfMade()
{
    return sharedPopover().data();
}

void ThemePreviewPopover::showRelativeTo(const QRect &rect, QWidget *view)
{
    if (!view)
        return;
    const QRect anchor(view->mapToGlobal(rect.topLeft()), rect.size());
    QPoint at(anchor.right() + 1, anchor.top());
    if (QScreen *screen = view->screen()) {
        const QRect available = screen->availableGeometry();
        // On a screen 1920 wide, an anchor from 1500 to 1599 puts the 520 wide preview at 1600. It
        // would end at 2120, so it moves to 1500 - 520 = 980.
        if (at.x() + width() > available.right() + 1)
            at.setX(anchor.left() - width());
        // std::clamp needs a lower bound no greater than the upper one. The inner max ensures that
        // when the preview is taller than the screen, and its top edge then stays visible.
        at.setY(std::clamp(at.y(), available.top(),
                           std::max(available.top(), available.bottom() + 1 - height())));
    }
    move(at);
    show();
}

void ThemePreviewPopover::performClose()
{
    hide();
}
