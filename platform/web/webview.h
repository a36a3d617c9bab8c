#pragma once

#include "webscheme.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>
#include <functional>
#include <memory>

class QWebChannel;

namespace web {

// Refuses every request whose scheme is neither the application's nor "data".
class RequestInterceptor final : public QWebEngineUrlRequestInterceptor
{
    Q_OBJECT
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo &info) override;
};

// One off-the-record profile (nothing kept on disk) serving the application's pages from
// `rootFolder`.
class Profile final
{
public:
    explicit Profile(const QString &rootFolder);
    ~Profile();
    Profile(const Profile &) = delete;
    Profile &operator=(const Profile &) = delete;

    QWebEngineProfile *profile() const { return m_profile.get(); }
    ResourceSchemeHandler *schemeHandler() const { return m_handler.get(); }

    // The profile of the application: its folder is Contents/Resources/WindowTabViewResources.
    static Profile &shared();

private:
    std::unique_ptr<ResourceSchemeHandler> m_handler;
    std::unique_ptr<RequestInterceptor> m_interceptor;
    std::unique_ptr<QWebEngineProfile> m_profile;
};

// A page that follows the navigation rules: the main frame loads only what its view asked for,
// a subframe loads only from the application's scheme, and no window is ever opened.
class Page final : public QWebEnginePage
{
    Q_OBJECT
public:
    Page(Profile &profile, QObject *parent = nullptr);

    void allowNextLoad(const QUrl &url) { m_allowed = url; }

signals:
    void navigationRefused(const QUrl &url, bool isMainFrame);

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage *createWindow(WebWindowType type) override;

private:
    QUrl m_allowed;
};

class MessageBridge;

// A web view on the application's profile. Pages post to the handlers it registers with
// `window.webkit.messageHandlers.<name>.postMessage(body)`; the body reaches the handler as
// JSON text, in the order the page posted.
class WebView : public QWebEngineView
{
    Q_OBJECT
public:
    using MessageHandler = std::function<void(const QString &name, const QByteArray &bodyJson)>;

    explicit WebView(Profile &profile = Profile::shared(), QWidget *parent = nullptr);
    ~WebView() override;

    // Registers `name` (letters, digits and "_" only; others are refused). Takes effect for
    // documents created afterwards.
    bool addScriptMessageHandler(const QString &name, MessageHandler handler);

    // Loads a file under the served folder, or `html` in memory as if it were a file in `baseFolder`.
    void loadPath(const QString &relativePath);
    void loadHtml(const QByteArray &html, const QString &baseFolder);
    void loadUrl(const QUrl &url);

    // A transparent page background when false.
    void setDrawsBackground(bool draws);

    Page *webPage() const { return m_page; }
    Profile &webProfile() const { return m_profile; }

private:
    friend class MessageBridge;
    void installShim();
    void deliver(const QString &name, const QString &body);

    Profile &m_profile;
    Page *m_page = nullptr;
    QWebChannel *m_channel = nullptr;
    MessageBridge *m_bridge = nullptr;
    QHash<QString, MessageHandler> m_handlers;
    QUrl m_document; // the in-memory document shown, forgotten when another loads
};

// The script injected into every main frame: qwebchannel.js and the message handler objects for
// `names`.
QString shimScript(const QStringList &names);

} // namespace web
