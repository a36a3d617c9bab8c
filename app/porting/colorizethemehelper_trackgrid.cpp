#include "colorizethemehelper.h"
#include "foundation/bundle.h"
#include "foundation/plistio.h"
#include "foundation/standardpaths.h"
#include "foundation/userdefaults.h"
#include "hostfiles.h"
#include "nstreenodeutility.h"
#include "utility.h"

namespace {

const char *const kCopiedKeys[] = {"TracksBackgroundCustomBrightness", "TracksGridHorizontalOpacity",
                                   "TracksGridVerticalOpacity",        "TracksGridAutomatic",
                                   "TracksGridHorizontalBlack",        "TracksGridVerticalBlack"};

// The host's preference file: named by the identifier of the host bundle in use.
QString hostPreferencesFile()
{
    QString identifier;
    if (const auto host = Bundle::fromPath(Utility::sharedInstance().logicProApplicationPath()))
        identifier = host->identifier();
    if (identifier.isEmpty())
        return {};
    return standardpaths::preferencesFile(identifier);
}

// An absent setting removes the key, as storing nothing into the platform's dictionary does.
void setOrRemove(PlistDict &dict, const QString &key, const PlistValue &value)
{
    if (value.isNull())
        dict.remove(key);
    else
        dict.insert(key, value);
}

} // namespace

void ColorizeThemeHelper::UpdateTrackGridPreferences(const TrackGridUpdate &update)
{
    std::optional<PlistDict> settings = update.settings;
    AssetCarColorCollection *const collection = update.collection;
    const QString &contentBarBGColor = update.contentBarBGColor;
    PlistDict *const dictionary = update.dictionary;
    const PlistDict *const backupDict = update.backupDict;
    NSTreeNode *const rootTreeNode = update.rootTreeNode;
    const QString file = hostPreferencesFile();
    // Without the host's file there is nothing to change in it; the colours still go in below.
    std::optional<PlistDict> host = plist::readDictionaryFile(file);
    auto writeHost = [&] {
        if (host)
            (void)hostfiles::writeAtomically(file, plist::serialize(PlistValue(*host))); // logged there
    };

    UserDefaults &defaults = UserDefaults::standard();
    if (settings) {
        if (host)
            host->insert(QStringLiteral("PianoRollColor"), PlistValue(0));
    } else {
        const PlistValue saved = defaults.object(QStringLiteral("trackGridSettings"));
        const PlistValue pianoRoll = defaults.object(QStringLiteral("PianoRollColor"));
        if (host && !pianoRoll.isNull())
            host->insert(QStringLiteral("PianoRollColor"), pianoRoll);
        if (!saved.isDict()) {
            writeHost();
            return;
        }
        PlistDict s = saved.toDict();
        s.remove(QStringLiteral("arrangeWorkspaceBrightColor"));
        s.remove(QStringLiteral("arrangeWorkspaceDarkColor"));
        settings = s;
    }

    const PlistValue mode = settings->value(QStringLiteral("TracksBackgroundMode"));
    PlistValue hostMode = mode;
    if (collection) {
        const PlistDict emptyDict;
        const PlistDict &backup = backupDict ? *backupDict : emptyDict;
        PlistDict scratch;
        PlistDict &dict = dictionary ? *dictionary : scratch;
        auto colourOf = [&](const PlistValue &v) {
            return NSTreeNodeUtility::colorForKey(v, backup, rootTreeNode, true);
        };
        auto workspace = [&](const char *carKey, const char *pluginKey, const PlistValue &value) {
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
        setOrRemove(*host, QStringLiteral("TracksBackgroundMode"), hostMode);
        for (const char *key : kCopiedKeys)
            setOrRemove(*host, QLatin1String(key), settings->value(QLatin1String(key)));
    }
    writeHost();
}
