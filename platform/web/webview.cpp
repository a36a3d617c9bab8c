/*
 * Shows pages in a web engine view, holds their requests and navigations to fixed rules, and
 * carries messages from page script to C++ handlers. Loads pass through loadUrl, which gives the
 * page a one-time permission that the page spends when the engine asks about the navigation.
 * Messages go the other way: the injected script queues them until the web channel connects, then
 * the bridge passes each to the view, which finds the handler by name. Since the script carries a
 * fixed list of names, handlers have to be added before the load that uses them.
 */
#include "webview.h"

#include "foundation/bundle.h"

#include <QFile>
#include <QRegularExpression>
#include <QWebChannel>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>

namespace web {

// This sees subresources such as images and scripts as well as navigations, so it covers requests
// that acceptNavigationRequest is not asked about.
void RequestInterceptor::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    const QString scheme = info.requestUrl().scheme();
    if (scheme != QLatin1String(kScheme) && scheme != QLatin1String("data"))
        info.block(true);
}

Profile::Profile(const QString &rootFolder)
    : m_handler(std::make_unique<ResourceSchemeHandler>(rootFolder)),
      m_interceptor(std::make_unique<RequestInterceptor>()),
      m_profile(std::make_unique<QWebEngineProfile>()) // no storage name: off the record
{
    m_profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    // The engine profile takes ownership of neither the interceptor nor the handler. Both are
    // declared before m_profile, so they are destroyed after it.
    m_profile->setUrlRequestInterceptor(m_interceptor.get());
    m_profile->installUrlSchemeHandler(kScheme, m_handler.get());
    QWebEngineSettings *settings = m_profile->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::AllowRunningInsecureContent, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
}

Profile::~Profile()
{
    m_profile->removeAllUrlSchemeHandlers();
    m_profile->setUrlRequestInterceptor(nullptr);
}

Profile &Profile::shared()
{
    // Created on first use and never deleted, so the engine profile is not torn down by a static
    // destructor after the application object has gone.
    static Profile *profile =
        new Profile(Bundle::main().resourcePath() + QStringLiteral("/WindowTabViewResources"));
    return *profile;
}

Page::Page(Profile &profile, QObject *parent) : QWebEnginePage(profile.profile(), parent)
{}

bool Page::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    if (isMainFrame) {
        // Only the load the view started; a page cannot move itself elsewhere.
        const bool allowed = !m_allowed.isEmpty() && url == m_allowed && type == NavigationTypeTyped;
        // The permission is spent here, so a second typed load of the same address needs another
        // allowNextLoad.
        if (allowed)
            m_allowed.clear();
        // A reload needs no permission, but only for the address already shown. A clicked link has
        // another navigation type and is refused even if its address matches.
        if (allowed || (type == NavigationTypeReload && url == this->url()))
            return true;
        emit navigationRefused(url, true);
        return false;
    }
    // Subframes need no permission from the view. A "data" frame is refused here although the
    // interceptor lets "data" requests through.
    if (url.scheme() == QLatin1String(kScheme) && url.host() == QLatin1String(kHost))
        return true;
    emit navigationRefused(url, false);
    return false;
}

QWebEnginePage *Page::createWindow(WebWindowType)
{
    // With no page returned, the engine drops the request for a new window.
    return nullptr;
}

// The object published to page script. A web channel exposes an object's public slots and
// properties, so registering the view itself would put all of its own within the page's reach.
class MessageBridge final : public QObject
{
    Q_OBJECT
public:
    explicit MessageBridge(WebView *view) : QObject(view), m_view(view) {}
    Q_INVOKABLE void post(const QString &name, const QString &body) { m_view->deliver(name, body); }

private:
    WebView *m_view;
};

QString shimScript(const QStringList &names)
{
    QFile channelScript(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    QString script;
    if (channelScript.open(QIODevice::ReadOnly))
        script = QString::fromUtf8(channelScript.readAll());
    QStringList quoted;
    // Names are quoted without escaping, so a quote or backslash in one would break the script;
    // the pattern in addScriptMessageHandler admits neither. Names a and b yield "a","b" in place
    // of %1.
    for (const QString &name : names)
        quoted << QLatin1Char('"') + name + QLatin1Char('"');
    // arg() works on this literal before it is appended, so percent signs in the channel library
    // stay untouched. Messages posted before the channel connects wait in the queue and are sent
    // first, which keeps their order. An undefined body is sent as null, because JSON.stringify
    // would otherwise return no text.
    script += QStringLiteral(R"JS(
;(function () {
    var names = [%1];
    var queue = [];
    var bridge = null;
    function send(name, body) {
        var text = JSON.stringify(body === undefined ? null : body);
        if (bridge) bridge.post(name, text); else queue.push([name, text]);
    }
    var handlers = {};
    names.forEach(function (name) {
        handlers[name] = Object.freeze({ postMessage: function (body) { send(name, body); } });
    });
    Object.defineProperty(window, "webkit", {
        value: Object.freeze({ messageHandlers: Object.freeze(handlers) }), writable: false, configurable: false
    });
    function connect() {
        new QWebChannel(qt.webChannelTransport, function (channel) {
            bridge = channel.objects.tintoraBridge;
            queue.forEach(function (entry) { bridge.post(entry[0], entry[1]); });
            queue = [];
        });
    }
    if (typeof qt !== "undefined" && qt.webChannelTransport) connect();
    else document.addEventListener("DOMContentLoaded", connect);
})();
)JS")
                  .arg(quoted.join(QLatin1Char(',')));
    return script;
}

WebView::WebView(Profile &profile, QWidget *parent) : QWebEngineView(parent), m_profile(profile)
{
    m_page = new Page(profile, this);
    setPage(m_page);
    m_bridge = new MessageBridge(this);
    m_channel = new QWebChannel(this);
    // The shim looks the bridge up under this same name, so the two must change together.
    m_channel->registerObject(QStringLiteral("tintoraBridge"), m_bridge);
    // The transport object exists only in the world named here, so this has to be the world the
    // shim runs in.
    m_page->setWebChannel(m_channel, QWebEngineScript::MainWorld);
#ifdef NDEBUG
    // The page's menu offers the inspector and the page source: debug builds only.
    setContextMenuPolicy(Qt::NoContextMenu);
#endif
}

WebView::~WebView()
{
    // The profile can outlive the view, and its handler would otherwise keep the HTML in memory.
    if (!m_document.isEmpty())
        m_profile.schemeHandler()->forgetDocument(m_document);
}

bool WebView::addScriptMessageHandler(const QString &name, MessageHandler handler)
{
    static const QRegularExpression valid(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    // "save_1" passes and "2x" does not. An empty function is refused because calling it from
    // deliver would throw. A name added again replaces its earlier handler.
    if (!valid.match(name).hasMatch() || !handler)
        return false;
    m_handlers.insert(name, std::move(handler));
    installShim();
    return true;
}

void WebView::installShim()
{
    QWebEngineScriptCollection &scripts = m_page->scripts();
    // Only one shim may remain: it defines window.webkit as non-configurable, so a second one
    // would throw when defining it again.
    for (const QWebEngineScript &old : scripts.find(QStringLiteral("tintora-shim")))
        scripts.remove(old);
    QWebEngineScript script;
    script.setName(QStringLiteral("tintora-shim"));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setRunsOnSubFrames(false);
    script.setWorldId(QWebEngineScript::MainWorld);
    QStringList names = m_handlers.keys();
    // Hash order is unspecified; sorting gives the same script text for the same names.
    names.sort();
    script.setSourceCode(shimScript(names));
    scripts.insert(script);
}

void WebView::deliver(const QString &name, const QString &body)
{
    // The name comes from the page, so one without a handler is ignored.
    const auto handler = m_handlers.constFind(name);
    if (handler != m_handlers.cend())
        (*handler)(name, body.toUtf8());
}

void WebView::loadUrl(const QUrl &url)
{
    // Permission comes before the load, because the load is what makes the engine call
    // acceptNavigationRequest.
    m_page->allowNextLoad(url);
    m_page->load(url);
}

void WebView::loadPath(const QString &relativePath)
{
    loadUrl(urlForPath(relativePath));
}

void WebView::loadHtml(const QByteArray &html, const QString &baseFolder)
{
    ResourceSchemeHandler *handler = m_profile.schemeHandler();
    if (!m_document.isEmpty())
        handler->forgetDocument(m_document);
    // Each call gets a new address, even for identical HTML. loadPath and loadUrl leave the
    // document registered; the next loadHtml or the destructor drops it.
    m_document = handler->registerDocument(baseFolder, html);
    loadUrl(m_document);
}

void WebView::setDrawsBackground(bool draws)
{
    m_page->setBackgroundColor(draws ? QColor(Qt::white) : QColor(Qt::transparent));
}

} // namespace web

#include "webview.moc"
