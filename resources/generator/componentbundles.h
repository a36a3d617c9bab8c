#pragma once

#include <QString>

// Audio component bundles for trying and measuring the plug-in groups tab: plug-ins of made-up
// makers in the layout platform/components reads.
namespace componentbundles {

// A few effect plug-ins of two makers, and one instrument the tab leaves out.
bool writeDemo(const QString &folder);

// `bundles` bundles of `perBundle` effect entries each, codes all distinct.
bool writeMany(const QString &folder, int bundles, int perBundle);

} // namespace componentbundles
