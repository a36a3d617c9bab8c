#include "tracklayoutcache.h"

#include "arrangeviewcolouring.h"
#include "hostkit/functions.h"
#include "hostkit/hostservices.h"
#include "hostkit/objects.h"
#include "versionswitched.h"

#include <cstring>
#include <exception>
#include <vector>

namespace helperbuilds {

namespace {

using rt::operator""_sel;

// Keys of the per-view associations: the cache block and the refresh-scheduled flag.
const char kCachedTrackDataKey = 0;
const char kRefreshScheduledKey = 0;

// Main thread only, as all of the drawing and the queued refreshes.
double g_lastDragSeenTime = 0;

// While the button is held the refresh looks again after this long; after the last drag it waits
// for the quiet time, looking again at the longer interval.
constexpr double kDragRetry = 0.05;
constexpr double kQuietTime = 0.4;
constexpr double kQuietRetry = 0.1;

hk::Obj cachedTrackData(rt::Id self, rt::Sel)
{
    return rt::associatedObject(self, &kCachedTrackDataKey);
}

void setCachedTrackData(rt::Id self, rt::Sel, rt::Id data)
{
    rt::setAssociatedObject(self, &kCachedTrackDataKey, data, rt::AssociationPolicy::RetainNonatomic);
}

hk::Obj encode(const std::vector<bundle::TrackRow> &rows)
{
    std::vector<unsigned char> block(kTrackCacheHeaderSize + kTrackCacheRecordSize * rows.size(), 0);
    const std::uint64_t count = rows.size();
    std::memcpy(block.data(), &count, sizeof count);
    unsigned char *record = block.data() + kTrackCacheHeaderSize;
    for (const bundle::TrackRow &row : rows) {
        std::memcpy(record, &row.height, sizeof row.height);
        record[8] = row.selected ? 1 : 0;
        record[9] = row.folder ? 1 : 0;
        record += kTrackCacheRecordSize;
    }
    return rt::send<hk::Obj>(rt::lookUpClass("NSData"), "dataWithBytes:length:"_sel,
                             static_cast<const void *>(block.data()), std::int64_t(block.size()));
}

// The cached rows; none when there is no cache or it holds no row. A count beyond the block's
// length reads only the records the block holds.
std::optional<std::vector<bundle::TrackRow>> cachedRows(rt::Id self)
{
    const hk::Obj data = rt::send<hk::Obj>(self, "qorvCachedTrackData"_sel);
    if (!data)
        return std::nullopt;
    const std::size_t length = std::size_t(rt::send<std::int64_t>(data, "length"_sel));
    if (length < kTrackCacheHeaderSize)
        return std::nullopt;
    const auto *bytes = static_cast<const unsigned char *>(rt::send<const void *>(data, "bytes"_sel));
    std::uint64_t count = 0;
    std::memcpy(&count, bytes, sizeof count);
    if (count == 0)
        return std::nullopt;
    const std::size_t held = (length - kTrackCacheHeaderSize) / kTrackCacheRecordSize;
    std::vector<bundle::TrackRow> rows(std::size_t(std::min<std::uint64_t>(count, held)));
    const unsigned char *record = bytes + kTrackCacheHeaderSize;
    for (bundle::TrackRow &row : rows) {
        std::memcpy(&row.height, record, sizeof row.height);
        row.selected = record[8] != 0;
        row.folder = record[9] != 0;
        record += kTrackCacheRecordSize;
    }
    return rows;
}

void sendLater(double seconds, rt::Id view)
{
    hk::dispatchAfter(seconds, hk::mainQueue(),
                      [view = hk::Obj(view)] { rt::send(view, "qorvRefreshTrackLayout"_sel); });
}

void scheduleTrackRefresh(rt::Id self, rt::Sel)
{
    // Many draws before the queued refresh runs make one refresh.
    if (rt::associatedObject(self, &kRefreshScheduledKey))
        return;
    rt::setAssociatedObject(self, &kRefreshScheduledKey, hk::number(true).get(),
                            rt::AssociationPolicy::RetainNonatomic);
    hk::mainQueue()->async([view = hk::Obj(self)] { rt::send(view, "qorvRefreshTrackLayout"_sel); });
}

void refreshTrackLayout(rt::Id self, rt::Sel)
{
    const double now = hk::systemUptime();
    // The flag stays set while the refresh is put off, so draws meanwhile queue nothing more.
    if (hk::pressedMouseButtons() & 1) {
        g_lastDragSeenTime = now;
        sendLater(kDragRetry, self);
        return;
    }
    if (now - g_lastDragSeenTime < kQuietTime) {
        sendLater(kQuietRetry, self);
        return;
    }
    rt::setAssociatedObject(self, &kRefreshScheduledKey, nullptr, rt::AssociationPolicy::RetainNonatomic);
    hk::Obj block;
    try {
        block = encode(bundle::accessibilityTrackRows(self));
    } catch (const rt::Exception &e) {
        // The old cache stays; the flag is clear, so the next draw schedules again.
        NSLog(QStringLiteral(
                  "[Tintora] qorvRefreshTrackLayout: caught exception while building track cache: %@ — %@"),
              {hk::str(QString::fromStdString(e.name())), hk::str(QString::fromStdString(e.reason()))});
        return;
    } catch (const std::exception &e) {
        NSLog(QStringLiteral(
                  "[Tintora] qorvRefreshTrackLayout: caught exception while building track cache: %@ — %@"),
              {hk::str("std::exception"), hk::str(QString::fromUtf8(e.what()))});
        return;
    }
    const hk::Obj old = rt::send<hk::Obj>(self, "qorvCachedTrackData"_sel);
    const bool changed = !old || !rt::send<bool>(old, "isEqualToData:"_sel, block.get());
    rt::send(self, "setQorvCachedTrackData:"_sel, block.get());
    if (changed)
        rt::send(self, "setNeedsDisplay:"_sel, true);
}

qint64 getXOffsetinTrackShowTrackNum(rt::Id self, rt::Sel, bool *colorBarShown, bool *trackNumbersShown)
{
    return bundle::getXOffsetinTrack(self, colorBarShown, trackNumbersShown);
}

// The cache form: nothing is read from the accessibility elements in the draw.
hk::Obj verifyColorFromCache(rt::Id self, rt::Rect dirty)
{
    bool colorBarShown = false;
    bool trackNumbersShown = false;
    const qint64 column =
        rt::send<qint64>(self, "getXOffsetinTrack:showTrackNumP:"_sel, static_cast<void *>(&colorBarShown),
                         static_cast<void *>(&trackNumbersShown));
    bundle::logIfContextFlipped();
    if (column < 1 && colorBarShown)
        return hk::mutableArray();
    return bundle::stripColorList(self, dirty, column, [self] {
        rt::send(self, "qorvScheduleTrackRefresh"_sel);
        return cachedRows(self);
    });
}

hk::Obj verifyColor(rt::Id self, rt::Sel, rt::Rect dirty)
{
    if (hostIsAtLeast(QStringLiteral("12.3")))
        return verifyColorFromCache(self, dirty);
    return rt::send<hk::Obj>(self, "verifyColorOld:"_sel, dirty);
}

hk::Obj verifyColorOld(rt::Id self, rt::Sel, rt::Rect dirty)
{
    return bundle::verifyColorFromAccessibility(self, dirty);
}

} // namespace

void registerTrackLayoutMethods()
{
    static rt::OnceToken token;
    rt::once(token, [] {
        static const rt::MethodDefinition methods[] = {
            rt::def<&verifyColor>("verifyColor:"),
            rt::def<&verifyColorOld>("verifyColorOld:"),
            rt::def<&getXOffsetinTrackShowTrackNum>("getXOffsetinTrack:showTrackNumP:"),
            rt::def<&scheduleTrackRefresh>("qorvScheduleTrackRefresh"),
            rt::def<&refreshTrackLayout>("qorvRefreshTrackLayout"),
            rt::def<&cachedTrackData>("qorvCachedTrackData"),
            rt::def<&setCachedTrackData>("setQorvCachedTrackData:"),
        };
        rt::addCategory({"MAView", "ThemeSupport11", methods});
    });
}

double lastDragSeenTime()
{
    return g_lastDragSeenTime;
}

void setLastDragSeenTimeForTesting(double uptime)
{
    g_lastDragSeenTime = uptime;
}

} // namespace helperbuilds
