#include "colorizethemehelper.h"

#include "foundation/bundle.h"
#include "foundation/plistio.h"
#include "foundation/standardpaths.h"
#include "foundation/userdefaults.h"
#include "hostfiles.h"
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

void ColorizeThemeHelper::UpdateTrackGridPreferences(std::optional<PlistDict> settings,
                                                     AssetCarColorCollection *collection,
                                                     const QString &contentBarBGColor, PlistDict *dictionary,
                                                     const PlistDict *backupDict, NSTreeNode *rootTreeNode)
{
    Q_UNUSED(contentBarBGColor);
    Q_UNUSED(dictionary);
    Q_UNUSED(backupDict);
    Q_UNUSED(rootTreeNode);
    const QString file = hostPreferencesFile();
    auto host = plist::readDictionaryFile(file);
    if (!host)
        return; // nothing to change: the host has not written its preferences yet

    UserDefaults &defaults = UserDefaults::standard();
    if (settings) {
        host->insert(QStringLiteral("PianoRollColor"), PlistValue(0));
    } else {
        const PlistValue saved = defaults.object(QStringLiteral("trackGridSettings"));
        const PlistValue pianoRoll = defaults.object(QStringLiteral("PianoRollColor"));
        if (!pianoRoll.isNull())
            host->insert(QStringLiteral("PianoRollColor"), pianoRoll);
        if (!saved.isDict()) {
            hostfiles::writeAtomically(file, plist::serialize(PlistValue(*host)));
            return;
        }
        PlistDict s = saved.toDict();
        s.remove(QStringLiteral("arrangeWorkspaceBrightColor"));
        s.remove(QStringLiteral("arrangeWorkspaceDarkColor"));
        settings = s;
    }

    const PlistValue mode = settings->value(QStringLiteral("TracksBackgroundMode"));
    // A dark workspace is written as the host's bright mode, whose colour slot the theme fills.
    if (collection && mode.toInteger() == 0)
        host->insert(QStringLiteral("TracksBackgroundMode"), PlistValue("1"));
    else
        setOrRemove(*host, QStringLiteral("TracksBackgroundMode"), mode);
    for (const char *key : kCopiedKeys)
        setOrRemove(*host, QLatin1String(key), settings->value(QLatin1String(key)));
    hostfiles::writeAtomically(file, plist::serialize(PlistValue(*host)));
}
