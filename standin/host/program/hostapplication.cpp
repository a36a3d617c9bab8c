#include "hostapplication.h"

#include "arrangewindow.h"
#include "common/hostversion.h"
#include "hostclasstable.h"
#include "hostcontrol/controlprotocol.h"
#include "hostcontrol/controlserver.h"
#include "hostkit/hostservices.h"
#include "hostkit/names.h"
#include "hostkit/views.h"
#include "hostprogramlogging.h"
#include "mainwindow.h"
#include "mixerwindow.h"
#include "model/songfile.h"
#include "recentlist.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QRasterWindow>
#include <QTimer>

using namespace standin;

namespace {

// Hosts up to 12.0.0 load the in-host bundle as one of their own plug-ins.
constexpr int kNewestPlugInHostCode = hostversion::k12_0_0;
constexpr char kDocumentDidOpen[] = "CLgDocumentControllerNotification_documentDidOpen";

Obj defaultCenter()
{
    return rt::send<Obj>(rt::lookUpClass("NSNotificationCenter"), "defaultCenter"_sel);
}

} // namespace

// A real window showing one host window's pixels, for --show. It lives as long as the program:
// opening a document shows the new song's window in it, so no window is unmapped and mapped again
// over the others (without a window manager that left a new window black until it was moved).
class ShownWindow final : public QRasterWindow
{
public:
    explicit ShownWindow(Obj window) { showHostWindow(std::move(window)); }
    void showHostWindow(Obj window)
    {
        m_window = std::move(window);
        setTitle(hk::qstr(rt::send<Obj>(m_window, "title"_sel)));
        resize(hk::windowImage(m_window).size());
        update();
    }
    void refresh()
    {
        rt::send(m_window, "displayIfNeeded"_sel);
        update();
    }

protected:
    // Every expose paints the whole window, whatever part the system says is damaged.
    void exposeEvent(QExposeEvent *event) override
    {
        QRasterWindow::exposeEvent(event);
        if (isExposed())
            update();
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.drawImage(0, 0, hk::windowImage(m_window));
    }

private:
    Obj m_window;
};

HostApplication::HostApplication(Options options, QObject *parent)
    : QObject(parent), m_options(std::move(options))
{}

HostApplication::~HostApplication()
{
    m_shownWindows.clear();
    closeWindows();
}

bool HostApplication::launch()
{
    // Settings: what the host's own bundle says it is.
    const Obj host = rt::send<Obj>(rt::lookUpClass("NSBundle"), "mainBundle"_sel);
    m_appPath = hk::qstr(rt::send<Obj>(host, "bundlePath"_sel));
    m_version = hk::qstr(
        rt::send<Obj>(host, "objectForInfoDictionaryKey:"_sel, hk::str("CFBundleShortVersionString").get()));
    m_versionCode = hostversion::codeForVersion(m_version);
    if (!m_appPath.endsWith(QLatin1String(".app")) || m_versionCode == 0) {
        qCCritical(lcStandInHost).noquote()
            << "the stand-in host runs from a host installation (see standin-host-install), not from"
            << m_appPath;
        return false;
    }
    m_assets = HostAssets::read(m_appPath);
    registerAssetManager(&m_assets);
    registerHostClasses(m_version, m_options.withoutClasses);
    hk::setBackingScaleFactor(m_options.backingScale);

    const QString folder = hostcontrol::ensureSocketFolder();
    m_server = std::make_unique<ControlServer>([this](const QJsonObject &r) { return handle(r); });
    if (folder.isEmpty() || !m_server->listen(hostcontrol::socketPath(QCoreApplication::applicationPid())))
        return false;

    if (m_versionCode <= kNewestPlugInHostCode)
        loadPlugIns();

    // Documents, then their windows; a document that cannot be read is skipped with a warning.
    bool opened = false;
    for (const QString &path : m_options.documents) {
        QString error;
        if (openDocument(path, &error))
            opened = true;
        else
            qCWarning(lcStandInHost).noquote() << error;
    }
    if (!opened)
        showDocument(std::make_shared<hostmodel::Song>(hostmodel::Song::demo()));

    // Launching is done once windows exist, so code loaded now meets them.
    rt::send(hk::sharedApplication(), "finishLaunching"_sel);
    m_launched = true;
    // The document's notice comes after whatever the launch queued on the main queue, as the
    // platform delivers it after the launch has been handled.
    hk::mainQueue()->async([this] { postDocumentDidOpen(); });
    if (m_options.showWindows)
        refreshShownWindows();
    return true;
}

void HostApplication::loadPlugIns()
{
    const QString plugIns = m_appPath + QStringLiteral("/Contents/PlugIns");
    for (const QString &folder : {plugIns, plugIns + QStringLiteral("/MIDI Device Plug-ins")}) {
        const QFileInfoList entries = QDir(folder).entryInfoList(
            {QStringLiteral("*.bundle")}, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo &entry : entries) {
            const Obj bundle = rt::send<Obj>(rt::lookUpClass("NSBundle"), "bundleWithPath:"_sel,
                                             hk::str(entry.absoluteFilePath()).get());
            hk::ObjectOut error;
            if (bundle && rt::send<bool>(bundle, "loadAndReturnError:"_sel, &error))
                m_plugIns.append(entry.absoluteFilePath());
            else
                qCWarning(lcStandInHost).noquote() << "plug-in not loaded:" << hk::describe(error);
        }
    }
}

bool HostApplication::openDocument(const QString &path, QString *error)
{
    std::optional<hostmodel::Song> song = songfile::read(path, error);
    if (!song)
        return false;
    showDocument(std::make_shared<hostmodel::Song>(std::move(*song)));
    (void)recentlist::noteOpened(path); // logged there; the document is open all the same
    return true;
}

void HostApplication::showDocument(const SongRef &song)
{
    // Shown windows are kept; refreshShownWindows() gives them the new song's windows.
    closeWindows();
    auto doc = std::make_unique<Document>();
    doc->song = song;
    doc->songDocument = makeSongDocument(song, m_nextSongID++);
    doc->fenster = makeFenster(doc->songDocument);
    m_windows[QStringLiteral("arrange")] = makeArrangeWindow(doc->songDocument, doc->fenster);
    m_windows[QStringLiteral("mixer")] = makeMixerWindow(doc->songDocument, doc->fenster);
    // From 11.1 the host also has its single main window, open before launching ends, so code the
    // loader brings in afterwards meets it open.
    if (m_versionCode >= hostversion::k11_1_0) {
        MainWindow main = makeMainWindow(doc->songDocument, doc->fenster);
        m_windows[QStringLiteral("main")] = main.window;
        doc->mainWindowController = main.controller;
    }
    for (const auto &[name, window] : m_windows)
        rt::send(window, "orderFront:"_sel, rt::Value());
    m_document = std::move(doc);
}

void HostApplication::closeWindows()
{
    for (const auto &[name, window] : m_windows)
        rt::send(window, "close"_sel);
    m_windows.clear();
}

Obj HostApplication::window(const QString &name) const
{
    const auto found = m_windows.find(name);
    return found == m_windows.end() ? Obj() : found->second;
}

void HostApplication::postDocumentDidOpen()
{
    if (!m_document)
        return;
    const Obj info = hk::dictionary({{hk::str("CLgSongDocument"), m_document->songDocument}});
    rt::send(defaultCenter(), "postNotificationName:object:userInfo:"_sel, hk::str(kDocumentDidOpen).get(),
             m_document->songDocument.get(), info.get());
}

void HostApplication::refreshShownWindows()
{
    // One shown window per host window name, kept across documents.
    for (auto it = m_shownWindows.begin(); it != m_shownWindows.end();) {
        if (m_windows.count(it->first))
            ++it;
        else
            it = m_shownWindows.erase(it);
    }
    for (const auto &[name, window] : m_windows) {
        auto &shown = m_shownWindows[name];
        if (shown) {
            shown->showHostWindow(window);
        } else {
            shown = std::make_unique<ShownWindow>(window);
            shown->show();
        }
    }
    if (!m_refreshTimer) {
        m_refreshTimer = new QTimer(this);
        connect(m_refreshTimer, &QTimer::timeout, this, [this] {
            for (const auto &[name, shown] : m_shownWindows)
                shown->refresh();
        });
        m_refreshTimer->start(100);
    }
}
