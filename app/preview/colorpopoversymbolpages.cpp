/*
 * Shows the image symbols of the colour popover in two web views and turns clicks in them into
 * edits of the popover's entries. Pages are put together from one HTML template and the folder
 * that the image's key path leads to, then handed to the preview or the collection view. A click
 * travels as a script message through a per-controller serial queue to the main thread, where it
 * either opens the collection or picks a symbol. The state lives in the popover's collection and
 * the controller's showsvgCollectionView flag. configureWebViews() has to run before the views can
 * be made, because ensureWebViews() gives up without the session it creates.
 */
#include "colorpopoversymbolpages.h"

#include "colorpanel/widgets/dockablecolorpanel.h"
#include "colorpickerpopover.h"
#include "foundation/bundle.h"
#include "foundation/dispatch.h"
#include "kdpopoverviewcontroller.h"
#include "keypathlist.h"
#include "symbolpages.h"
#include "web/webview.h"

#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <memory>

namespace {

// Both web views register their handler under this name, so the pages must post under it too.
const QString kMessageName = QStringLiteral("imageChanged");

// The per-controller part: the serial queue that script messages pass one at a time. Its tasks do
// nothing once the controller has gone.
class SymbolPagesSession final : public QObject
{
public:
    // Being a child of the controller ties the session's life to it.
    explicit SymbolPagesSession(QObject *parent) : QObject(parent)
    {
        // ensureWebViews() finds the session by this name, so the two strings must stay equal.
        setObjectName(QStringLiteral("symbolPagesSession"));
    }
    ~SymbolPagesSession() override
    {
        // The token has to expire before the queue is drained, or the drained tasks would still
        // post work to the main thread.
        alive.reset();
        eventQueue.reset(); // runs what is queued; those find the session gone
    }

    // Only the token's lifetime matters, not its number: the handlers keep a weak pointer and test
    // whether it has expired.
    std::shared_ptr<int> alive = std::make_shared<int>(0);
    // Stays null until the first text message arrives.
    std::unique_ptr<dispatch::SerialQueue> eventQueue;
};

// Points into the popover's live collection, so writes through it change what the popover holds.
// The pointer must not be used once the popover may have gone.
std::vector<VarColorInfo> *entriesOf(KDPopoverViewController &vc)
{
    return vc.popover ? &vc.popover->varColorInfoCollection : nullptr;
}

// Gives the position of the first match, or -1; a second entry with the same title is never
// reached.
std::ptrdiff_t indexOfTitle(const std::vector<VarColorInfo> &entries, const QString &title)
{
    const auto it =
        std::find_if(entries.begin(), entries.end(), [&](const VarColorInfo &e) { return e.title == title; });
    return it == entries.end() ? -1 : it - entries.begin();
}

// The first "Select Image" entry, or a neutral one.
VarColorInfo selectImageEntry(const std::vector<VarColorInfo> &entries)
{
    const std::ptrdiff_t i = indexOfTitle(entries, KDPopoverViewController::kSelectImage);
    if (i >= 0)
        return entries[size_t(i)];
    // The neutral entry names the default symbol for the own half only and has no key path set.
    VarColorInfo neutral;
    neutral.symbol = QStringLiteral("default");
    return neutral;
}

// Both strings come from the same half, so a shared key path is never paired with the track type's
// own symbol.
struct Half
{
    // The image's key path; it leads to the symbol folder and also tells the selected state from
    // the unselected one.
    QString value;
    QString symbol;
};

// The image value and symbol of the half in use.
Half activeHalf(KDPopoverViewController &vc)
{
    // The strings are copied, so the result stays usable after the entries change. Without a
    // popover both are empty.
    const std::vector<VarColorInfo> *entries = entriesOf(vc);
    if (!entries)
        return {};
    const VarColorInfo image = selectImageEntry(*entries);
    return vc.popover->usesSharedStyle() ? Half{image.sharedKeyPath, image.sharedSymbol}
                                         : Half{image.keyPath, image.symbol};
}

// The body of an "imageChanged" message when it is a text.
std::optional<QString> textBody(const QByteArray &bodyJson)
{
    // The brackets make a bare JSON value parseable as a document. A body of "a" in quotes becomes
    // a one-element array and yields a, while 5 is refused as no string, and two values separated
    // by a comma are refused by the size test.
    const QJsonDocument document = QJsonDocument::fromJson('[' + bodyJson + ']');
    const QJsonArray array = document.array();
    if (!document.isArray() || array.size() != 1 || !array.at(0).isString())
        return std::nullopt;
    return array.at(0).toString();
}

// Puts the view into the place of the old widget: same parent, same layout cell, same visibility.
// The caller's pointer is changed before the old widget is deleted, so it never dangles.
void replaceOutlet(QWidget *&outlet, QWidget *view)
{
    QWidget *old = outlet;
    if (QWidget *parent = old ? old->parentWidget() : nullptr) {
        view->setParent(parent);
        // replaceWidget() hands back the layout item of the old widget, which then belongs to the
        // caller and must be deleted here.
        if (QLayout *layout = parent->layout())
            delete layout->replaceWidget(old, view);
    }
    // isHidden() tells whether the widget itself was hidden; isVisible() would also be false while
    // the popover around it is not showing. Without an old widget the view stays hidden.
    view->setVisible(old && !old->isHidden());
    outlet = view;
    delete old;
}

} // namespace

ColorPopoverSymbolPages::ColorPopoverSymbolPages(web::Profile *profile) : m_profile(profile)
{}

ColorPopoverSymbolPages &ColorPopoverSymbolPages::shared()
{
    // Never deleted, so the `this` that the message handlers capture stays valid until the process
    // ends.
    static ColorPopoverSymbolPages *pages = new ColorPopoverSymbolPages(nullptr);
    return *pages;
}

web::Profile &ColorPopoverSymbolPages::profile() const
{
    // The application's profile starts the web engine: not before a symbol view is needed.
    return m_profile ? *m_profile : web::Profile::shared();
}

// A profile of its own brings its own folder, so the files listed here and the pages served
// through that profile have the same root.
QString ColorPopoverSymbolPages::pagesRoot() const
{
    return m_profile ? m_profile->schemeHandler()->rootFolder()
                     : Bundle::main().resourcePath() + QStringLiteral("/WindowTabViewResources");
}

void ColorPopoverSymbolPages::configureWebViews(KDPopoverViewController &vc)
{
    // The controller owns the session through the parent, so the pointer need not be kept.
    new SymbolPagesSession(&vc);
}

// The session class has no Q_OBJECT macro, so it is looked up as a plain QObject and narrowed with
// dynamic_cast.
void ColorPopoverSymbolPages::ensureWebViews(KDPopoverViewController &vc)
{
    // Made when an image entry first shows: the popover serves colour wells and tabs far more often.
    auto *session = dynamic_cast<SymbolPagesSession *>(
        vc.findChild<QObject *>(QStringLiteral("symbolPagesSession"), Qt::FindDirectChildrenOnly));
    // Once the preview outlet holds a web view the work is done, which makes repeated calls
    // harmless.
    if (!session || qobject_cast<web::WebView *>(vc.previewWebView))
        return;
    const QPointer<KDPopoverViewController> controller(&vc);
    // The handler holds the session as a raw pointer and may touch it only after this token has
    // been tested.
    const std::weak_ptr<int> alive = session->alive;
    auto handler = [this, controller, session, alive](const QString &name, const QByteArray &bodyJson) {
        if (name != kMessageName || alive.expired())
            return;
        const std::optional<QString> body = textBody(bodyJson);
        if (!body)
            return;
        if (!session->eventQueue)
            session->eventQueue =
                std::make_unique<dispatch::SerialQueue>(QStringLiteral("colorPopover.eventQueue"));
        // The queue keeps messages in order and the task itself only passes the text on. The token
        // is tested again at each hop, since the controller can go while a message waits.
        session->eventQueue->async([this, controller, alive, body = *body] {
            if (alive.expired())
                return;
            // Widgets may be used on the main thread only.
            dispatch::mainAsync([this, controller, alive, body] {
                if (!alive.expired() && controller)
                    handleImageChanged(*controller, body);
            });
        });
    };
    // Pointers to the outlets let the loop change the controller's own members. Both views share
    // one handler, so handleImageChanged() tells a preview click from a collection click by the
    // controller's flag, not by the sender.
    for (QWidget **outlet : {&vc.previewWebView, &vc.svgCollectionWebView}) {
        auto *view = new web::WebView(profile());
        view->setObjectName(outlet == &vc.previewWebView ? QStringLiteral("previewWebView")
                                                         : QStringLiteral("svgCollectionWebView"));
        view->setContextMenuPolicy(Qt::NoContextMenu); // no text selection or page menu
        view->addScriptMessageHandler(kMessageName, handler);
        replaceOutlet(*outlet, view);
    }
    // replaceOutlet() carries no sizes over from the old widgets, so they are set here.
    vc.previewWebView->setFixedSize(120, 100);
    // The collection takes the place of the colour panel's area.
    vc.svgCollectionWebView->setMinimumSize(vc.contentView->minimumSize());
}

// Read from disk on each call. Only a file that cannot be opened gives none; an empty file is
// still a page.
std::optional<QString> ColorPopoverSymbolPages::readTemplate() const
{
    QFile file(pagesRoot() + QStringLiteral("/svgcollection.html"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QString::fromUtf8(file.readAll());
}

// An outlet that still holds its placeholder is skipped, and then documentLoaded is not called
// either.
void ColorPopoverSymbolPages::load(QWidget *view, const QString &html, const QString &baseFolder)
{
    auto *webView = qobject_cast<web::WebView *>(view);
    if (!webView)
        return;
    webView->loadHtml(html.toUtf8(), baseFolder);
    if (documentLoaded)
        documentLoaded(webView, html, baseFolder);
}

void ColorPopoverSymbolPages::loadSymbolCollection(KDPopoverViewController &vc, const QString &value,
                                                   const QString &symbol)
{
    // Without the template the view keeps what it showed before.
    const std::optional<QString> page = readTemplate();
    if (!page)
        return;
    const symbolpages::SymbolFolder folder = symbolpages::symbolFolder(value);
    const std::optional<QStringList> names = symbolpages::listSymbolFolder(pagesRoot(), folder);
    // A folder that cannot be listed shows the bare template with no base folder.
    if (!names) {
        load(vc.svgCollectionWebView, *page, QString());
        return;
    }
    // An unknown symbol marks the default cell instead of leaving the collection without a mark.
    const QString chosen =
        symbolpages::isSymbolOfFolder(pagesRoot(), folder, symbol) ? symbol : QStringLiteral("default");
    load(vc.svgCollectionWebView,
         symbolpages::replaceBody(*page, symbolpages::collectionCells(*names, chosen, folder.folderMode)),
         folder.relativePath);
}

void ColorPopoverSymbolPages::loadImagePreview(KDPopoverViewController &vc, const QString &value,
                                               const QString &symbol)
{
    const std::optional<QString> page = readTemplate();
    if (!page)
        return;
    const symbolpages::SymbolFolder folder = symbolpages::symbolFolder(value);
    // The names are not needed for a single symbol; the listing only tests that the folder can be
    // read.
    if (!symbolpages::listSymbolFolder(pagesRoot(), folder)) {
        load(vc.previewWebView, *page, QString());
        return;
    }
    // A symbol from the theme that names no page of the folder shows the default page.
    const QString shown =
        symbolpages::isSymbolOfFolder(pagesRoot(), folder, symbol) ? symbol : QStringLiteral("default");
    load(vc.previewWebView,
         symbolpages::replaceBody(*page, symbolpages::previewContent(shown, folder.folderMode)),
         folder.relativePath);
}

// An empty result differs from none: empty means that the symbol offers no colours to edit, while
// none makes the popover fall back to the colour entries.
std::optional<std::vector<int>> ColorPopoverSymbolPages::tabEntries(KDPopoverViewController &vc)
{
    const std::vector<VarColorInfo> *entries = entriesOf(vc);
    if (!entries)
        return std::nullopt;
    const Half half = activeHalf(vc);
    const QHash<QString, QString> defaults =
        symbolpages::symbolPageDefaults(pagesRoot(), half.value, half.symbol, keypathlist::keyPathList());
    const bool shared = vc.popover->usesSharedStyle();
    std::vector<int> shown;
    // The results are positions in the collection, not tab numbers. If the entries are named a, b
    // and c and the page declares a and c, the result is 0 and 2.
    for (size_t i = 0; i < entries->size(); ++i) {
        const VarColorInfo &e = (*entries)[i];
        const QString &name = shared ? e.sharedVarID : e.varID;
        if (!name.isEmpty() && defaults.contains(name))
            shown.push_back(int(i));
    }
    return shown;
}

// Returns false before touching a widget when the popover has gone.
bool ColorPopoverSymbolPages::updateLayout(KDPopoverViewController &vc)
{
    const std::vector<VarColorInfo> *entries = entriesOf(vc);
    if (!entries)
        return false;
    // Must come before the loads below, which ignore an outlet that is not yet a web view.
    ensureWebViews(vc);
    const Half half = activeHalf(vc);
    vc.useTrackColorView->hide();
    if (DockableColorPanel *panel = DockableColorPanel::existing())
        panel->hide();
    vc.imagePreviewView->show();
    vc.stylePopupBox->show();
    // The collection and the colour area with its tab list exclude each other.
    if (vc.showsvgCollectionView) {
        vc.contentView->hide();
        vc.dropdownView->hide();
        vc.svgCollectionWebView->show();
        loadSymbolCollection(vc, half.value, half.symbol);
    } else {
        // Without a tab no entry is selected: the panel is not docked over an entry without a colour.
        const bool tabs = vc.tabPopupButton->count() >= 1;
        vc.contentView->setVisible(tabs);
        vc.dropdownView->setVisible(tabs);
        vc.svgCollectionWebView->hide();
    }
    // The preview is loaded in both modes, so it follows a newly picked symbol.
    loadImagePreview(vc, half.value, half.symbol);

    const std::ptrdiff_t style = indexOfTitle(*entries, KDPopoverViewController::kUseSharedStyle);
    vc.stylePopupButton->setVisible(style >= 0);
    vc.trackInfoView->setVisible(style >= 0);
    if (style >= 0) {
        const VarColorInfo &entry = (*entries)[size_t(style)];
        vc.statusValue->setText(half.value.contains(QLatin1String("_sel")) ? QStringLiteral("Selected")
                                                                           : QStringLiteral("Unselected"));
        // The track type is the piece after the first question mark: x?4?y gives 4. A key path
        // without one leaves the label as it was.
        const QStringList parts = entry.keyPath.split(QLatin1Char('?'));
        if (const std::optional<QString> name =
                parts.size() >= 2 ? symbolpages::trackTypeName(parts.at(1)) : std::nullopt)
            vc.trackTypeValue->setText(*name);
        // Item 0 is the shared style, matching how stylePopupBtnDidChange() reads the index.
        vc.stylePopupButton->setCurrentIndex(entry.useSharedStyle ? 0 : 1);
    }
    return true;
}

// Each false return comes before the first write, so the caller can apply its own default to an
// untouched entry.
bool ColorPopoverSymbolPages::applySymbolDefault(KDPopoverViewController &vc, int index)
{
    std::vector<VarColorInfo> *entries = entriesOf(vc);
    if (!entries || index < 0 || size_t(index) >= entries->size())
        return false;
    const Half half = activeHalf(vc);
    const bool shared = vc.popover->usesSharedStyle();
    const QHash<QString, QString> defaults =
        symbolpages::symbolPageDefaults(pagesRoot(), half.value, half.symbol, keypathlist::keyPathList());
    VarColorInfo entry = (*entries)[size_t(index)];
    const QString key = shared ? entry.sharedVarID : entry.varID;
    const auto declared = defaults.constFind(key);
    if (key.isEmpty() || declared == defaults.cend())
        return false;
    // A value that is no colour leaves the reset to the caller's default.
    const std::optional<Color> color = symbolpages::declaredColor(*declared);
    if (!color)
        return false;
    (shared ? entry.sharedColor : entry.color) = *color;
    (*entries)[size_t(index)] = entry;
    // The collection already holds the new colour when the closure runs, and the closure gets a
    // copy rather than a reference into it.
    if (vc.popover->changeColor)
        vc.popover->changeColor(entry);
    return true;
}

bool ColorPopoverSymbolPages::applyDefaultStyle(KDPopoverViewController &vc)
{
    std::vector<VarColorInfo> *entries = entriesOf(vc);
    const std::ptrdiff_t i = entries ? indexOfTitle(*entries, KDPopoverViewController::kSelectImage) : -1;
    if (i < 0)
        return false;
    VarColorInfo &image = (*entries)[size_t(i)];
    (vc.popover->usesSharedStyle() ? image.sharedSymbol : image.symbol) = QStringLiteral("default");
    // Copied first, because the closure may refill the collection and leave `image` dangling.
    const VarColorInfo copy = image;
    if (vc.popover->onsvgSymbolChange)
        vc.popover->onsvgSymbolChange(copy);
    // The default page may declare other variables than the previous symbol's page did, so the
    // tabs can change.
    vc.reloadTabs();
    return true;
}

void ColorPopoverSymbolPages::stylePopupBtnDidChange(KDPopoverViewController &vc)
{
    std::vector<VarColorInfo> *entries = entriesOf(vc);
    const std::ptrdiff_t i = entries ? indexOfTitle(*entries, KDPopoverViewController::kUseSharedStyle) : -1;
    if (i < 0)
        return;
    // Every entry follows the popover onto the half now in use: the handlers pick the half of the
    // entry they are given, so an entry left on the other half would write (and show) its old colour.
    const bool shared = vc.stylePopupButton->currentIndex() == 0;
    for (VarColorInfo &entry : *entries)
        entry.useSharedStyle = shared;
    const VarColorInfo copy = (*entries)[size_t(i)];
    if (vc.popover->onUseSharedStyleChange)
        vc.popover->onUseSharedStyleChange(copy);
    // The closure may have closed the popover, and `entries` points into it.
    if (!vc.popover)
        return;
    ensureWebViews(vc);
    const Half half = activeHalf(vc);
    loadImagePreview(vc, half.value, half.symbol);
    vc.reloadTabs();
    // While the collection is open the colour area stays hidden, whatever the tabs are.
    if (!vc.showsvgCollectionView) {
        const bool tabs = vc.tabPopupButton->count() >= 1;
        vc.contentView->setVisible(tabs);
        vc.dropdownView->setVisible(tabs);
        DockableColorPanel *panel = DockableColorPanel::existing();
        if (!tabs && panel)
            panel->hide();
    }
    if (entries->empty())
        return;
    // A negative index becomes a huge size_t and so falls back to the first entry, as does one
    // past the end.
    size_t selected = size_t(vc.selectedEntryIndex());
    if (selected >= entries->size())
        selected = 0;
    const VarColorInfo &entry = (*entries)[selected];
    // The panel shows the new half's colour; the change is no edit.
    vc.ignoreColorChangeMessage = true;
    DockableColorPanel::shared()->setColor(vc.popover->usesSharedStyle() ? entry.sharedColor : entry.color);
    vc.ignoreColorChangeMessage = false;
}

// One message does one of two things. With the collection closed any text just opens it; with it
// open the text is the picked symbol, which is stored, reported and followed by closing the
// collection.
void ColorPopoverSymbolPages::handleImageChanged(KDPopoverViewController &vc, const QString &body)
{
    std::vector<VarColorInfo> *entries = entriesOf(vc);
    if (!entries)
        return;
    if (!vc.showsvgCollectionView) {
        vc.showsvgCollectionView = true;
        vc.updateLayout();
        return;
    }
    const std::ptrdiff_t i = indexOfTitle(*entries, KDPopoverViewController::kSelectImage);
    if (i < 0)
        return;
    // The body forms paths: only a plain name of an entry of the symbol folder shown is taken.
    const Half half = activeHalf(vc);
    // A refused name leaves the collection open and the symbol unchanged.
    if (!symbolpages::isSymbolOfFolder(pagesRoot(), symbolpages::symbolFolder(half.value), body))
        return;
    VarColorInfo &image = (*entries)[size_t(i)];
    (vc.popover->usesSharedStyle() ? image.sharedSymbol : image.symbol) = body;
    vc.reloadTabs();
    if (vc.popover->onsvgSymbolChange)
        vc.popover->onsvgSymbolChange(selectImageEntry(*entries));
    // The closure may have closed the popover, and then there is nothing left to lay out.
    if (!vc.popover)
        return;
    // Changed before the layout, which reads the flag to choose between collection and colours.
    vc.showsvgCollectionView = false;
    vc.updateLayout();
}
