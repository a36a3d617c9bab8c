/*
 * Turns the grid settings file on disk into a record other code can copy at any moment, and keeps
 * it current while the process runs. Starting the watch reads the file once, then arms a file
 * event source on a private serial queue; a missing file is retried on a timer. Each event leads
 * to a fresh read, which is handed to the main thread, stored under a mutex and announced by a
 * notification. The watch source and its descriptor are touched only on the serial queue, so they
 * need no lock.
 */
#include "gridsettingsreader.h"

#include "common/exchangepaths.h"

#include <algorithm>

namespace {

using rt::operator""_sel;

// Delete, write, extend and rename.
constexpr unsigned kWatchMask = hk::FileDelete | hk::FileWrite | hk::FileExtend | hk::FileRename;
// After these the watched descriptor names the old file.
constexpr unsigned kReplacedMask = hk::FileDelete | hk::FileRename;

// Atomic because it can be set on one thread while the watcher queue reads it; a new value counts
// from the next retry scheduled.
std::atomic<double> g_retryInterval{2.0};

// Null when the file is missing or doesn't hold a property list dictionary.
hk::Obj readDictionary(const QString &path)
{
    return rt::send<hk::Obj>(rt::lookUpClass("NSDictionary"), "dictionaryWithContentsOfFile:"_sel,
                             hk::str(path));
}

// The selector test lets both numbers and strings through and keeps a value of another type, such
// as an array, from raising an exception.
bool boolOr(rt::Id dict, const char *key, bool fallback)
{
    const hk::Obj value = hk::objectForKey(dict, QLatin1String(key));
    return value && rt::respondsToSelector(value, "boolValue"_sel) ? rt::send<bool>(value, "boolValue"_sel)
                                                                   : fallback;
}

// The fallback covers a missing key or an unsuitable type only: a string such as "abc" answers
// doubleValue with 0, so it gives 0 and not the fallback.
double doubleOr(rt::Id dict, const char *key, double fallback)
{
    const hk::Obj value = hk::objectForKey(dict, QLatin1String(key));
    return value && rt::respondsToSelector(value, "doubleValue"_sel)
               ? rt::send<double>(value, "doubleValue"_sel)
               : fallback;
}

hk::Obj readerSharedReader(rt::Class *, rt::Sel)
{
    return hk::Obj(QorvGridSettingsReader::sharedReader().object());
}
void readerStartWatching(rt::Id, rt::Sel)
{
    QorvGridSettingsReader::sharedReader().startWatching();
}
void readerReloadSettings(rt::Id, rt::Sel)
{
    QorvGridSettingsReader::sharedReader().reloadSettings();
}

// Looks the name up before building, since the runtime holds just one class per name.
rt::Class *readerClass()
{
    static rt::OnceToken token;
    static rt::Class *cls = nullptr;
    rt::once(token, [] {
        hk::ensureRegistered();
        cls = rt::lookUpClass("QorvGridSettingsReader");
        if (!cls)
            cls = rt::ClassBuilder("QorvGridSettingsReader", "NSObject")
                      .classMethod(rt::def<&readerSharedReader>("sharedReader"))
                      .method(rt::def<&readerStartWatching>("startWatching"))
                      .method(rt::def<&readerReloadSettings>("reloadSettings"))
                      .registerClass();
    });
    return cls;
}

} // namespace

QorvGridSettingsReader &QorvGridSettingsReader::sharedReader()
{
    // Never destroyed: the watch lives as long as the host process.
    static QorvGridSettingsReader *reader = new QorvGridSettingsReader;
    return *reader;
}

QorvGridSettingsReader::QorvGridSettingsReader()
    : m_queue(hk::createSerialQueue(QStringLiteral("com.veltrosa.qorvgrid.settingswatcher"))),
      m_object(rt::createInstance(readerClass()))
{}

void QorvGridSettingsReader::setRetryInterval(double seconds)
{
    g_retryInterval.store(seconds);
}

QorvGridSettings QorvGridSettingsReader::settings() const
{
    const std::lock_guard lock(m_mutex);
    return m_settings;
}

// Without a readable file the record keeps its defaults, so the grid is off.
QorvGridSettings QorvGridSettingsReader::readSettingsFromDisk()
{
    QorvGridSettings s;
    const hk::Obj dict = readDictionary(exchange::gridSettingsFile());
    if (!dict)
        return s;
    s.enabled = boolOr(dict, "enabled", false);
    s.barEnabled = boolOr(dict, "barEnabled", true);
    s.beatEnabled = boolOr(dict, "beatEnabled", true);
    s.divEnabled = boolOr(dict, "divEnabled", true);
    s.barOpacity = doubleOr(dict, "barOpacity", 0.75);
    s.beatOpacity = doubleOr(dict, "beatOpacity", 0.4);
    s.divOpacity = doubleOr(dict, "divOpacity", 0.2);
    // A stored width of 4 becomes 2.5 and one of -1 becomes 0.
    s.barWidth = std::clamp(doubleOr(dict, "barWidth", 1.0), 0.0, 2.5);
    s.beatWidth = std::clamp(doubleOr(dict, "beatWidth", 1.0), 0.0, 2.5);
    s.divWidth = std::clamp(doubleOr(dict, "divWidth", 1.0), 0.0, 2.5);
    s.masterOpacity = std::clamp(doubleOr(dict, "masterOpacity", 1.0), 0.0, 1.0);
    s.lineGray = doubleOr(dict, "lineGray", 1.0);
    const hk::Obj mode = hk::objectForKey(dict, QStringLiteral("colorMode"));
    if (mode && rt::respondsToSelector(mode, "intValue"_sel))
        s.colorMode = std::int32_t(rt::send<qint64>(mode, "intValue"_sel));
    // An unknown mode falls back to 0 and not to the nearest valid one: 3 gives 0, not 2.
    if (s.colorMode < 0 || s.colorMode > 2)
        s.colorMode = 0;
    s.adaptiveStrength = std::clamp(doubleOr(dict, "adaptiveStrength", 0.5), 0.0, 1.0);
    s.tintVibrance = std::clamp(doubleOr(dict, "tintVibrance", 0.5), 0.0, 1.0);
    s.skipRegionStartLine = true;
    // The default theme overrides the user's switch. The theme file is read only when the grid is
    // on, and a missing one counts as another theme.
    if (s.enabled && isDefaultTheme())
        s.enabled = false;
    return s;
}

bool QorvGridSettingsReader::isDefaultTheme()
{
    const hk::Obj dict = readDictionary(exchange::themeStateFile());
    return dict && boolOr(dict, "isDefaultTheme", false);
}

void QorvGridSettingsReader::publish(const QorvGridSettings &record)
{
    {
        // The lock ends before the notification is posted: observers run inside the post, and one
        // calling settings() would deadlock on this mutex.
        const std::lock_guard lock(m_mutex);
        m_settings = record;
    }
    const hk::Obj center = rt::send<hk::Obj>(rt::lookUpClass("NSNotificationCenter"), "defaultCenter"_sel);
    rt::send(center, "postNotificationName:object:"_sel, hk::str(kQorvGridSettingsDidChangeNotification),
             m_object);
}

// The file is read on the calling thread. Off the main thread the call returns before settings()
// shows the new record.
void QorvGridSettingsReader::reloadSettings()
{
    const QorvGridSettings record = readSettingsFromDisk();
    if (hk::isMainThread())
        publish(record);
    else
        hk::mainQueue()->async([this, record] { publish(record); });
}

void QorvGridSettingsReader::startWatching()
{
    if (m_watching.exchange(true))
        return;
    reloadSettings();
    // Waits for the watcher queue, so calling this from that queue would deadlock.
    hk::dispatchSync(m_queue, [this] { armWatchSource(false); });
}

// Runs on the watcher queue. A file that appears while we wait was written before the watch
// began, so the first successful retry reads it.
void QorvGridSettingsReader::armWatchSource(bool reloadWhenArmed)
{
    tearDownSource();
    const QString path = exchange::gridSettingsFile();
    if (path.isEmpty())
        return;
    const int fd = hk::openForEvents(path);
    if (fd < 0) {
        // Not there yet: the helper application writes it when the user first sets the grid.
        hk::dispatchAfter(g_retryInterval.load(), m_queue, [this] { armWatchSource(true); });
        return;
    }
    m_fd = fd;
    std::shared_ptr<hk::FileEventSource> source = hk::createFileEventSource(fd, kWatchMask, m_queue);
    // No cancel handler exists yet to close the descriptor, so it is closed here.
    if (!source) {
        hk::closeDescriptor(fd);
        m_fd = -1;
        return;
    }
    // The source holds its handler, so a strong capture would form a cycle and keep the source
    // alive.
    std::weak_ptr<hk::FileEventSource> weak = source;
    // The locked pointer keeps this source alive while re-arming drops the member's reference. If
    // the file was deleted, re-arming starts the retries and the reload publishes the defaults.
    source->setEventHandler([this, weak] {
        const std::shared_ptr<hk::FileEventSource> self = weak.lock();
        const unsigned events = self ? self->pendingEvents() : 0;
        // Watch the file now at the path before reading it: a file written between a read and
        // the new watch would otherwise never be read.
        if (events & kReplacedMask)
            armWatchSource(false);
        // One reload for everything the batch reported.
        reloadSettings();
    });
    // Captures the number by value, because the member may already hold the next file's descriptor
    // when the cancel handler runs.
    source->setCancelHandler([fd] { hk::closeDescriptor(fd); });
    m_source = source;
    m_source->resume();
    if (reloadWhenArmed)
        reloadSettings();
}

// With a source, closing is left to its cancel handler; closing here too could hit an unrelated
// file that had been given the same number.
void QorvGridSettingsReader::tearDownSource()
{
    if (m_source) {
        m_source->cancel();
        m_source.reset();
    } else if (m_fd >= 0) {
        hk::closeDescriptor(m_fd);
    }
    m_fd = -1;
}

extern "C" void QorvBundleGridStart()
{
    QorvGridSettingsReader::sharedReader().startWatching();
}
