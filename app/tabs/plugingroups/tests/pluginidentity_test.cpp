// One plug-in, one identifier: the installed component, an entry of the built-in list without
// "id" and the stand-in host's insert slot holding it name it alike, so a stored group finds
// its slot in the host.
#include "foundation/standardpaths.h"
#include "hostapplication.h"
#include "hostinstaller.h"
#include "hostkit/hostservices.h"
#include "hostkit/testing.h"
#include "mixercolouring.h"
#include "model/songfile.h"
#include "plugincatalogue.h"
#include "testsupport/componentfixture.h"

#include <QDir>
#include <gtest/gtest.h>

using rt::operator""_sel;
using standin::Obj;

namespace {

// "Delay": type "aufx", subtype "dly1", manufacturer "stnd".
constexpr std::uint32_t kType = 0x61756678;
// Each code packs four ASCII characters with the first in the highest byte: 'd' 0x64, 'l' 0x6C,
// 'y' 0x79 and '1' 0x31 give 0x646C7931.
constexpr std::uint32_t kSubtype = 0x646C7931;
constexpr std::uint32_t kManufacturer = 0x73746E64;
// As existing themes store it: subtype, type, manufacturer.
const QString kIdentifier = QStringLiteral("0x646C7931:0x61756678:0x73746E64");

QString slotIdentifier()
{
    const hostinstaller::Result r =
        hostinstaller::install(QStringLiteral("12.0.1"), standardpaths::applications());
    EXPECT_TRUE(r);
    hk::setMainBundlePath(r.bundlePath);
    hostmodel::Song song = hostmodel::Song::demo();
    // The demo song's own inserts go first: the loop at the end keeps the last insert it meets, so
    // just one may be left on the strip for the answer to be unambiguous.
    for (hostmodel::MixerStrip &strip : song.strips)
        strip.inserts.clear();
    song.strips[0].inserts = {{QStringLiteral("Delay"), kType, kSubtype, kManufacturer, true}};
    const QString path = QDir::home().filePath(QStringLiteral("song.logicx"));
    songfile::write(song, path);
    HostApplication::Options options;
    options.documents = {path};
    HostApplication host(options);
    EXPECT_TRUE(host.launch());

    QString id;
    // The way down depends on order: the mixer is the last subview of the content view, and the
    // first child of its root node is the strip that should match song.strips[0].
    const Obj content = rt::send<Obj>(host.window(QStringLiteral("mixer")), "contentView"_sel);
    const Obj mixer = rt::send<Obj>(hk::items(rt::send<Obj>(content, "subviews"_sel)).back(), "rootNode"_sel);
    const Obj strip = hk::items(rt::send<Obj>(mixer, "childrenArray"_sel)).front();
    for (const Obj &child : hk::items(rt::send<Obj>(strip, "childrenArray"_sel))) {
        if (hk::qstr(rt::send<Obj>(child, "name"_sel)) != QLatin1String("insert"))
            continue;
        const Obj plugIn = rt::send<Obj>(child, "representedObject"_sel);
        // What the bundle's group lookup forms from the slot.
        id = bundle::makePluginID(std::uint32_t(rt::send<std::int64_t>(plugIn, "type"_sel)),
                                  std::uint32_t(rt::send<std::int64_t>(plugIn, "subType"_sel)),
                                  std::uint32_t(rt::send<std::int64_t>(plugIn, "manufacturer"_sel)));
    }
    // Work still queued on the main queue runs here, while the host is alive; it is destroyed on
    // return.
    hk::testing::drainMainQueue();
    return id;
}

} // namespace

// Forms the identifier in three ways and holds each against the same literal, so a change of field
// order or number format in just one of them shows up here.
TEST(PluginIdentity, installedBuiltInAndHostSlot_formOneIdentifier)
{
    componentfixture::writeBundle(standardpaths::audioComponents(), QStringLiteral("delay"),
                                  {componentfixture::entry("aufx", "dly1", "stnd", "Delay")});
    // The component written above carries the constants' codes as text, so this path has to turn
    // "dly1" into 0x646C7931 by itself.
    const plugincatalogue::Catalogue installed =
        plugincatalogue::buildCatalogue(plugincatalogue::installedEffectPlugins());
    // Stays empty when no group named after the manufacturer turns up, which the comparison below
    // reports as a mismatch.
    QString fromComponent;
    for (const auto &node : installed)
        if (node.name == QLatin1String("stnd") && !node.plugins.empty())
            fromComponent = node.plugins.front().id;
    EXPECT_EQ(fromComponent, kIdentifier);

    // With only the three numbers given, the catalogue has to build the identifier itself.
    PlistDict builtIn;
    builtIn.insert(QStringLiteral("name"), QStringLiteral("Delay"));
    builtIn.insert(QStringLiteral("type"), qint64(kType));
    builtIn.insert(QStringLiteral("subtype"), qint64(kSubtype));
    builtIn.insert(QStringLiteral("manufacturer"), qint64(kManufacturer));
    PlistDict list;
    list.insert(QStringLiteral("Logic"), PlistArray{builtIn});
    const plugincatalogue::Catalogue fallback = plugincatalogue::buildCatalogue(list);
    // The sizes are asserted, not just expected, because the lines below index into both lists.
    ASSERT_EQ(fallback.size(), 1u);
    ASSERT_EQ(fallback[0].plugins.size(), 1u);
    EXPECT_EQ(fallback[0].plugins[0].id, kIdentifier);

    EXPECT_EQ(slotIdentifier(), kIdentifier);
}
