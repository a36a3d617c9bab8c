// What the control socket asks of the host: save (the save keystroke), quit or hold quitting, activate, open
// documents, render a window to PNG, set the mouse buttons and the clock, post a notification,
// report state, and the environment a child process of the host gets.

#include "browserclasses.h"
#include "hostapplication.h"
#include "hostcontrol/controlprotocol.h"
#include "hostkit/hostservices.h"
#include "hostkit/views.h"
#include "hostprogramlogging.h"
#include "model/songfile.h"
#include "notesarea.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QSet>
#include <QTimer>

using namespace standin;
using hostcontrol::errorReply;
using hostcontrol::okReply;

namespace {

// The shared objects mapped into this process, in the order they appear.
QStringList mappedLibraries()
{
    QStringList libraries;
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return libraries;
    QSet<QString> seen;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const int slash = line.indexOf('/');
        if (slash < 0)
            continue;
        const QString path = QString::fromLocal8Bit(line.mid(slash)).trimmed();
        const bool sharedObject =
            path.contains(QLatin1String(".so")) || path.contains(QLatin1String(".bundle/Contents/MacOS/"));
        if (sharedObject && !seen.contains(path)) {
            seen.insert(path);
            libraries.append(path);
        }
    }
    return libraries;
}

QJsonArray rectArray(const rt::Rect &r)
{
    return {r.origin.x, r.origin.y, r.size.width, r.size.height};
}

bool anyNeedsDisplay(rt::Id view)
{
    if (rt::send<bool>(view, "needsDisplay"_sel))
        return true;
    for (const Obj &subview : hk::items(rt::send<Obj>(view, "subviews"_sel)))
        if (anyNeedsDisplay(subview))
            return true;
    return false;
}

} // namespace

QJsonObject HostApplication::handle(const QJsonObject &request)
{
    const QString command = request.value(QStringLiteral("command")).toString();
    try {
        if (command == QLatin1String("state"))
            return stateReply();
        if (command == QLatin1String("save"))
            return saveFrontDocument();
        if (command == QLatin1String("quit"))
            return okReply({{QStringLiteral("quitting"), requestQuit()}});
        if (command == QLatin1String("holdQuit")) {
            const QJsonValue hold = request.value(QStringLiteral("hold"));
            if (!hold.isBool())
                return errorReply(QStringLiteral("holdQuit needs \"hold\": true or false"));
            m_holdQuit = hold.toBool();
            return okReply();
        }
        if (command == QLatin1String("activate")) {
            // Counted even when already active: a caller that should have left a frontmost host
            // alone shows in the count.
            m_active = true;
            ++m_activations;
            return okReply();
        }
        if (command == QLatin1String("open")) {
            for (const QJsonValue &path : request.value(QStringLiteral("paths")).toArray()) {
                QString error;
                if (!openDocument(path.toString(), &error))
                    return errorReply(error);
                postDocumentDidOpen();
            }
            if (m_options.showWindows)
                refreshShownWindows();
            return okReply();
        }
        if (command == QLatin1String("render"))
            return renderWindow(request);
        if (command == QLatin1String("mouse")) {
            hk::setPressedMouseButtons(quint64(request.value(QStringLiteral("buttons")).toInteger()));
            return okReply();
        }
        if (command == QLatin1String("clock")) {
            if (request.contains(QStringLiteral("uptime")))
                hk::useManualClock(request.value(QStringLiteral("uptime")).toDouble());
            if (request.contains(QStringLiteral("advance"))) {
                if (!hk::isManualClock())
                    return errorReply(QStringLiteral("the clock is not set; give \"uptime\" first"));
                hk::advanceClock(request.value(QStringLiteral("advance")).toDouble());
            }
            return okReply({{QStringLiteral("uptime"), hk::systemUptime()}});
        }
        if (command == QLatin1String("post")) {
            const QString name = request.value(QStringLiteral("name")).toString();
            if (name.isEmpty())
                return errorReply(QStringLiteral("post needs a notification name"));
            const Obj center = rt::send<Obj>(rt::lookUpClass("NSNotificationCenter"), "defaultCenter"_sel);
            rt::send(center, "postNotificationName:object:"_sel, hk::str(name).get(),
                     hk::sharedApplication().get());
            return okReply();
        }
        if (command == QLatin1String("childEnvironment"))
            return childEnvironment();
        if (command == QLatin1String("press"))
            return pressControl(request);
    } catch (const std::exception &e) {
        qCWarning(lcStandInHost) << "control request" << command << "failed:" << e.what();
        return errorReply(QString::fromUtf8(e.what()));
    }
    return errorReply(QStringLiteral("unknown command \"%1\"").arg(command));
}

bool HostApplication::requestQuit()
{
    if (m_holdQuit) {
        ++m_ignoredQuits;
        qCInfo(lcStandInHost) << "quit request ignored: quitting is held";
        return false;
    }
    // After the reply to a socket request has been written.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    return true;
}

QJsonObject HostApplication::stateReply() const
{
    QJsonArray windows;
    for (const auto &[name, window] : m_windows) {
        windows.append(QJsonObject{
            {QStringLiteral("name"), name},
            {QStringLiteral("class"), QString::fromUtf8(rt::className(window))},
            {QStringLiteral("title"), hk::qstr(rt::send<Obj>(window, "title"_sel))},
            {QStringLiteral("frame"), rectArray(rt::send<rt::Rect>(window, "frame"_sel))},
            {QStringLiteral("visible"), rt::send<bool>(window, "isVisible"_sel)},
        });
    }
    QJsonArray documents;
    if (m_document) {
        documents.append(QJsonObject{{QStringLiteral("name"), m_document->song->name},
                                     {QStringLiteral("path"), m_document->song->filePath}});
    }
    const QStringList libraries = mappedLibraries();
    QStringList bundles;
    for (const QString &library : libraries) {
        const int at = library.indexOf(QLatin1String(".bundle/Contents/MacOS/"));
        if (at > 0)
            bundles.append(library.left(at + int(qstrlen(".bundle"))));
    }
    return okReply({
        {QStringLiteral("pid"), QCoreApplication::applicationPid()},
        {QStringLiteral("bundlePath"), m_appPath},
        {QStringLiteral("version"), m_version},
        {QStringLiteral("versionCode"), m_versionCode},
        {QStringLiteral("launched"), m_launched},
        {QStringLiteral("active"), m_active},
        {QStringLiteral("activations"), m_activations},
        {QStringLiteral("saves"), m_saves},
        {QStringLiteral("holdQuit"), m_holdQuit},
        {QStringLiteral("ignoredQuits"), m_ignoredQuits},
        {QStringLiteral("plugIns"), QJsonArray::fromStringList(m_plugIns)},
        {QStringLiteral("bundles"), QJsonArray::fromStringList(bundles)},
        {QStringLiteral("libraries"), QJsonArray::fromStringList(libraries)},
        {QStringLiteral("windows"), windows},
        {QStringLiteral("documents"), documents},
        {QStringLiteral("uptime"), hk::systemUptime()},
        {QStringLiteral("mouseButtons"), qint64(hk::pressedMouseButtons())},
    });
}

QJsonObject HostApplication::saveFrontDocument()
{
    // An untitled song has no file; the host would ask where to put it, which no one answers here.
    if (!m_document || m_document->song->filePath.isEmpty())
        return okReply({{QStringLiteral("saved"), false}});
    if (!songfile::write(*m_document->song, m_document->song->filePath))
        return errorReply(QStringLiteral("cannot save %1").arg(m_document->song->filePath));
    ++m_saves;
    return okReply({{QStringLiteral("saved"), true}});
}

QJsonObject HostApplication::renderWindow(const QJsonObject &request)
{
    const QString name = request.value(QStringLiteral("window")).toString();
    openBrowserWindow(name);
    // The notes area's window is made when first rendered; it is not shown.
    if (name == QLatin1String("notes") && !window(name) && m_document)
        m_windows[name] = makeNotesWindow(m_document->songDocument);
    const Obj w = window(name);
    if (!w)
        return errorReply(QStringLiteral("no window \"%1\"").arg(name));
    // The platform updates each window once per pass of its event loop, before drawing; a render
    // request is such a pass. It redraws the whole window unless "ifNeeded" asks for what the pass
    // itself draws: only what was marked, so a test sees whether the host asked for a redraw.
    rt::send(w, "update"_sel);
    const bool ifNeeded = request.value(QStringLiteral("ifNeeded")).toBool();
    const Obj content = rt::send<Obj>(w, "contentView"_sel);
    const Obj frame = content ? rt::send<Obj>(content, "superview"_sel) : Obj();
    const bool drawn = !ifNeeded || (frame && anyNeedsDisplay(frame));
    rt::send(w, ifNeeded ? "displayIfNeeded"_sel : "display"_sel);
    const QImage image = hk::windowImage(w);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // Tests compare pixels, not bytes: the fastest zlib level that still compresses. Qt takes a
    // PNG quality q as level (100 - q) * 9 / 91, so 85 is level 1.
    constexpr int kFastestCompressingQuality = 85;
    if (image.isNull() || !image.save(&buffer, "PNG", kFastestCompressingQuality))
        return errorReply(QStringLiteral("window \"%1\" could not be drawn").arg(name));
    return okReply({{QStringLiteral("png"), QString::fromLatin1(png.toBase64())},
                    {QStringLiteral("width"), image.width()},
                    {QStringLiteral("height"), image.height()},
                    {QStringLiteral("drawn"), drawn}});
}

QJsonObject HostApplication::childEnvironment()
{
    // The host's own program in its environment-printing mode: a child as the host starts them.
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--print-environment")});
    if (!child.waitForFinished(10000) || child.exitCode() != 0)
        return errorReply(QStringLiteral("the child process failed"));
    const QStringList lines =
        QString::fromLocal8Bit(child.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    return okReply({{QStringLiteral("environment"), QJsonArray::fromStringList(lines)}});
}

QJsonObject HostApplication::pressControl(const QJsonObject &request)
{
    const QString name = request.value(QStringLiteral("window")).toString();
    openBrowserWindow(name);
    const Obj w = window(name);
    if (!w)
        return errorReply(QStringLiteral("no window \"%1\"").arg(name));
    const QString identifier = request.value(QStringLiteral("control")).toString();
    const Obj control = controlNamed(rt::send<Obj>(w, "contentView"_sel), identifier);
    if (identifier.isEmpty() || !control || !rt::respondsToSelector(control, "performClick:"_sel))
        return errorReply(QStringLiteral("no control \"%1\" in window \"%2\"").arg(identifier, name));
    // A click as the user makes it: the control toggles its state where it shows one and sends its action.
    rt::send(control, "performClick:"_sel, rt::Value());
    return okReply({{QStringLiteral("state"), qint64(rt::send<std::int64_t>(control, "state"_sel))}});
}

void HostApplication::openBrowserWindow(const QString &name)
{
    if (m_windows.count(name))
        return;
    if (const Obj w = makeBrowserWindow(name)) {
        m_windows[name] = w;
        rt::send(w, "orderFront:"_sel, rt::Value());
    }
}
