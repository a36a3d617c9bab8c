// The fixture theme applied end to end to generated hosts of four versions: what lands in the
// asset lists and PluginHelper.plist, a second apply with fewer groups and the restore of "Default".
#include "applyfixture.h"
#include "colorizethemehelper.h"
#include "coreconstants.h"
#include "testsupport/applyfixture.h"

#include <gtest/gtest.h>

using applyfixture::startGeneratedHost;

namespace {

bool applyFixture(bool fewerGroups = false)
{
    const QString theme =
        testsupport::writeApplyFixtureTheme(Utility::sharedInstance().getThemeFolderPath(), fewerGroups);
    EXPECT_FALSE(theme.isEmpty());
    int completions = 0;
    const bool applied = ColorizeThemeHelper::sharedInstance().ApplyTheme(
        QLatin1String(testsupport::applyfixture::kFileName), [&] { ++completions; });
    EXPECT_EQ(completions, 1);
    return applied;
}

} // namespace

// The application's own values (names of its custom images) are no colours: with force they land
// in the host's asset lists all the same.
TEST(ApplyEndToEnd, programSuppliedImageNamesLandInTheAssetLists)
{
    Utility &u = startGeneratedHost("12.0.1");
    ASSERT_TRUE(applyFixture());
    const PlistDict written = u.GetAssetDictionary().value_or(PlistDict());
    const PlistValue mapping =
        ColorizeThemeHelper::sharedInstance().referenceImageCollection().value("customImageDataMapping");
    ASSERT_EQ(mapping.toDict().size(), 18);
    int landed = 0;
    for (const auto &[keyPath, value] : mapping.toDict()) {
        // The MAGUI part is not written from code 17 on.
        if (keyPath.startsWith(QLatin1String("MAGUI.")))
            continue;
        SCOPED_TRACE(keyPath.toStdString());
        EXPECT_EQ(u.objectAtKeyPath(keyPath, written), std::optional<PlistValue>(value));
        ++landed;
    }
    EXPECT_EQ(landed, 17);
}
