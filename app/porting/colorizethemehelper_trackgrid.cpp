/*
 * Brings the host application's preference file, and the colour catalogue when one is passed, in
 * line with a theme's track grid settings. Settings handed in by the caller are applied; without
 * them, the ones saved in the user defaults are put back. Either way gaps are filled first, then
 * the workspace colours are stored, and the host's file is written last. The colour step comes
 * before the file step because it can change the background mode that the file receives.
 */
#include "colorizethemehelper.h"
#include "common/defaultskeys.h"
#include "coreconstants.h"
#include "foundation/bundle.h"
#include "foundation/plistio.h"
#include "foundation/standardpaths.h"
#include "foundation/userdefaults.h"
#include "hostfiles.h"
#include "nstreenodeutility.h"
#include "utility.h"

namespace {

// Copied to the host unchanged. TracksBackgroundMode is handled apart from these because its
// stored value can differ from the setting.
const char *const kCopiedKeys[] = {"TracksBackgroundCustomBrightness", "TracksGridHorizontalOpacity",
                                   "TracksGridVerticalOpacity",        "TracksGridAutomatic",
                                   "TracksGridHorizontalBlack",        "TracksGridVerticalBlack"};

// A setting the settings lack is seeded as at start-up: the host's own value, else the fallback.
// Removing the key instead would leave the host without a value it always has.
void fillMissingSettings(PlistDict &settings, const std::optional<PlistDict> &host)
{
    for (const auto &[key, fallback] : core::trackGridSettingFallbacks()) {
        if (!settings.value(key).isNull())
            continue;
        settings.insert(key, host && host->contains(key) ? host->value(key) : fallback);
    }
}

} // namespace

// The path is derived from the identifier in the application's bundle, so it follows whichever
// application the configured path points to.
QString ColorizeThemeHelper::hostPreferencesFile()
{
    QString identifier;
    if (const auto host = Bundle::fromPath(Utility::sharedInstance().logicProApplicationPath()))
        identifier = host->identifier();
    // Covers both a bundle that could not be opened and one without an identifier.
    if (identifier.isEmpty())
        return {};
    return standardpaths::preferencesFile(identifier);
}

void ColorizeThemeHelper::UpdateTrackGridPreferences(const TrackGridUpdate &update)
{
    // A copy, since gaps are filled in below and the caller's update is const.
    std::optional<PlistDict> settings = update.settings;
    AssetCarColorCollection *const collection = update.collection;
    const QString &contentBarBGColor = update.contentBarBGColor;
    PlistDict *const dictionary = update.dictionary;
    const PlistDict *const backupDict = update.backupDict;
    NSTreeNode *const rootTreeNode = update.rootTreeNode;
    const QString file = hostPreferencesFile();
    // Without the host's file there is nothing to change in it; the colours still go in below.
    std::optional<PlistDict> host = plist::readDictionaryFile(file);
    // Captures the dictionary by reference, so it writes whatever edits were made up to the call.
    // Both ways out of the function must go through it, or those edits are lost.
    auto writeHost = [&] {
        if (host)
            (void)hostfiles::writeAtomically(file, plist::serialize(PlistValue(*host))); // logged there
    };

    UserDefaults &defaults = UserDefaults::standard();
    if (settings) {
        if (host)
            host->insert(QStringLiteral("PianoRollColor"), PlistValue(0));
    } else {
        const PlistValue saved = defaults.object(QLatin1String(defaultskeys::kTrackGridSettings));
        const PlistValue pianoRoll = defaults.object(QStringLiteral("PianoRollColor"));
        if (host && !pianoRoll.isNull())
            host->insert(QStringLiteral("PianoRollColor"), pianoRoll);
        // With nothing saved, the piano roll colour may still have been restored above, hence the
        // write before leaving. The catalogue stays untouched.
        if (!saved.isDict()) {
            writeHost();
            return;
        }
        PlistDict s = saved.toDict();
        // Without these two entries the lookups below fall back to the built-in greys, 178 and 46.
        s.remove(QStringLiteral("arrangeWorkspaceBrightColor"));
        s.remove(QStringLiteral("arrangeWorkspaceDarkColor"));
        settings = s;
    }

    fillMissingSettings(*settings, host);
    // Read after the gaps are filled, so a missing mode already has the host's value or the
    // fallback.
    const PlistValue mode = settings->value(QStringLiteral("TracksBackgroundMode"));
    PlistValue hostMode = mode;
    if (collection) {
        const PlistDict emptyDict;
        // Empty substitutes spare the lambdas null checks; values put into the scratch dictionary
        // are dropped on return.
        const PlistDict &backup = backupDict ? *backupDict : emptyDict;
        PlistDict scratch;
        PlistDict &dict = dictionary ? *dictionary : scratch;
        auto colourOf = [&](const PlistValue &v) {
            return NSTreeNodeUtility::colorForKey(v, backup, rootTreeNode, true);
        };
        auto workspace = [&](const char *carKey, const char *pluginKey, const PlistValue &value) {
            // A colour that cannot be resolved is left out of the catalogue, yet the plug-in key
            // is still attempted.
            if (const auto c = colourOf(value))
                collection->insert(QLatin1String(carKey), *c);
            SetValueForKeyPath(QLatin1String(pluginKey), value, dict, backup, rootTreeNode);
        };
        const PlistValue bright = settings->contains(QStringLiteral("arrangeWorkspaceBrightColor"))
                                      ? settings->value(QStringLiteral("arrangeWorkspaceBrightColor"))
                                      : PlistValue("sRGBColor:{178,178,178,100}");
        const PlistValue dark = settings->contains(QStringLiteral("arrangeWorkspaceDarkColor"))
                                    ? settings->value(QStringLiteral("arrangeWorkspaceDarkColor"))
                                    : PlistValue("sRGBColor:{46,46,46,100}");
        workspace("Asset_Car.Colors/ArrangeWorkspaceColor", "AudioPlugin.ArrangeWorkspaceColor",
                  PlistValue(contentBarBGColor));
        // Mode 0 with no dark colour set puts 46,46,46 in the bright slot and gives the host "1";
        // mode 2 touches neither and passes through as 2. Without a collection, 0 also stays 0.
        const qint64 m = mode.toInteger();
        if (m == 1) {
            workspace("Asset_Car.Colors/ArrangeWorkspaceBrightColor",
                      "AudioPlugin.ArrangeWorkspaceBrightColor", bright);
        } else if (m == 0) {
            // The host is switched to its bright mode, whose colour slot now holds the dark colour.
            workspace("Asset_Car.Colors/ArrangeWorkspaceBrightColor",
                      "AudioPlugin.ArrangeWorkspaceBrightColor", dark);
            hostMode = PlistValue("1");
        }
    }
    if (host) {
        host->insert(QStringLiteral("TracksBackgroundMode"), hostMode);
        for (const char *key : kCopiedKeys)
            host->insert(QLatin1String(key), settings->value(QLatin1String(key)));
    }
    writeHost();
}
