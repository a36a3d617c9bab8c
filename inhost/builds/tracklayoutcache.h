#pragma once

#include "runtime/runtime.h"

// The 11.1 build's track header strips. From host 12.3 on the strips are built from a per-view
// track-layout cache, filled outside drawing and never while the mouse drags, instead of asking
// the host's accessibility elements in each draw; earlier hosts keep the base build's reading
// (verifyColorOld:).
namespace helperbuilds {

// Gives MAView verifyColor: (by host version), verifyColorOld:, getXOffsetinTrack:showTrackNumP:,
// qorvScheduleTrackRefresh, qorvRefreshTrackLayout, qorvCachedTrackData and
// setQorvCachedTrackData: (idempotent). Sent after the base build's MAView category is in place.
void registerTrackLayoutMethods();

// The cache block: an 8-byte row count, then per row its height (a double), its selected and
// folder bytes and six reserved zero bytes, in the machine's byte order.
constexpr std::size_t kTrackCacheHeaderSize = 8;
constexpr std::size_t kTrackCacheRecordSize = 16;

// The uptime at which a refresh last found the left button down (0 until then); tests reset it.
double lastDragSeenTime();
void setLastDragSeenTimeForTesting(double uptime);

} // namespace helperbuilds
