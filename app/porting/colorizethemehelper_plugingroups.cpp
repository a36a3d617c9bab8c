// Plug-in groups into the host: an insert-button image and an asset set per group, and the map
// from plug-in to group look that the bundle reads.
#include "colorizethemehelper.h"
#include "common/hostversion.h"
#include "foundation/dispatch.h"
#include "hostfiles.h"
#include "nstreenode.h"
#include "nstreenodeutility.h"
#include "portinglogging.h"
#include "utility.h"
#include "vtnodedata.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

namespace {

// Everything a key path holds after this prefix is the bare part name, because the prefix ends in
// the colon before it. The two literals join into one string, so the space at the end of the first
// belongs to the path.
const QLatin1String kInsertButton("AssetSets:Windows:Mixer:channel strip Components:Audio FX:audio Insert "
                                  "Button:audio Insert Button Elements:");
// isGroupSetName spells this prefix again in its pattern. Change both together, or sets added
// under the new prefix won't be recognised and removed by the next apply.
const QLatin1String kGroupSetPrefix("AudioPlugIn_");
// The key under which an asset set names its own image. A group's set is the template with just
// this value changed.
const QLatin1String kSelf("#SELF");

// Which element of the insert button a node colours. Other covers every node that is passed on as
// a plain copy.
enum class Part { Symbols, On, Off, Other };

Part partOf(const VTNodeData &node)
{
    // A node without a key path yields an empty string, which fails the prefix test and so counts
    // as Other.
    const QString first = node.firstKeyPath().value_or(QString());
    if (!first.startsWith(kInsertButton))
        return Part::Other;
    // The view points into `first`, so `first` has to stay a named local for as long as `rest` is
    // used.
    const QStringView rest = QStringView(first).mid(kInsertButton.size());
    if (rest == QLatin1String("Symbols"))
        return Part::Symbols;
    if (rest == QLatin1String("On"))
        return Part::On;
    if (rest == QLatin1String("Off"))
        return Part::Off;
    return Part::Other;
}

// Only the sets an apply adds: "AudioPlugIn_" and the group number.
bool isGroupSetName(const QString &name)
{
    // Anchoring makes the whole name match: "AudioPlugIn_12" does, while "AudioPlugIn" and
    // "AudioPlugIn_12x" don't. The bare "AudioPlugIn" must survive the removal, since
    // updatePluginGroups copies it as its template afterwards.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("AudioPlugIn_[0-9]+")));
    return pattern.match(name).hasMatch();
}

// The "Buttons" map of the mixer's asset sets, else of the MAGUI part's; none when neither has one.
PlistDict *buttonsIn(PlistDict &dictionary)
{
    // The search moves on to MAGUI whenever any level is absent or not a dictionary under MAMixer,
    // not only when MAMixer itself is absent. The pointer returned leads into `dictionary`, so
    // edits through it change the caller's data.
    for (const char *part : {"MAMixer", "MAGUI"}) {
        PlistValue *p = dictionary.find(QLatin1String(part));
        PlistValue *sets = p && p->isDict() ? p->dict().find(QStringLiteral("AssetSets")) : nullptr;
        PlistValue *buttons = sets && sets->isDict() ? sets->dict().find(QStringLiteral("Buttons")) : nullptr;
        if (buttons && buttons->isDict())
            return &buttons->dict();
    }
    return nullptr;
}

// The folder the group images go into; empty when the host has none.
QString groupImageFolder()
{
    const std::optional<QString> folderPath = Utility::sharedInstance().GetResourceImagePathForName(
        Utility::sharedInstance().getLogicProversion() < hostversion::k10_7_0 ? QStringLiteral("MAGUI:")
                                                                              : QStringLiteral("MAMixer:"));
    // cleanPath drops a trailing slash, so a file path can be built later as folder, "/" and name.
    return folderPath ? QDir::cleanPath(*folderPath) : QString();
}

// Removes the images an earlier apply wrote for groups (never the host's own
// "mixer_insert_audio_…" style images). A failure names each image left.
Result<void> removePreviousGroupImages(const QString &folder)
{
    ResultCollector removals;
    // No folder, or one that doesn't exist, counts as success: there is nothing to remove.
    if (!folder.isEmpty() && QFileInfo::exists(folder)) {
        QDir dir(folder);
        // An unreadable folder would give an empty list and look like one without group images, so
        // it is reported as a failure of its own.
        if (!dir.isReadable()) {
            qCWarning(lcPorting).noquote()
                << QStringLiteral("Failed to list folder %1 — %2").arg(folder, "not readable");
            removals.addFailure(
                QStringLiteral("Cannot list “%1”: an earlier theme's plug-in group images may be left.")
                    .arg(folder));
        }
        const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
        for (const QString &name : names) {
            if (!hostfiles::isPluginGroupImageName(name))
                continue;
            QFile file(dir.filePath(name));
            // A failed removal is recorded and the loop goes on, so one stuck file doesn't keep
            // the others in place.
            if (!file.remove()) {
                qCWarning(lcPorting).noquote()
                    << QStringLiteral("❌ Failed to delete %1 — %2").arg(file.fileName(), file.errorString());
                removals.addFailure(
                    QStringLiteral("Cannot remove “%1”: %2.").arg(file.fileName(), file.errorString()));
            }
        }
    }
    return removals.result();
}

// Removes the asset sets an earlier apply added for groups.
void removePreviousGroupSets(PlistDict *buttons)
{
    if (!buttons)
        return;
    for (const QString &name : buttons->keys()) {
        if (isGroupSetName(name))
            buttons->remove(name);
    }
}

// What groupImageNodes hands back: the nodes in the order they are to be applied, and whether an
// On or Off node was among them. Symbols nodes alone leave hasOnOff false, and the group then gets
// no image.
struct GroupImage
{
    VTNodeList nodes;
    bool hasOnOff = false;
};

// The nodes that recolour one group's image: copies of the insert-button nodes with the group's
// colours, each with the extra copies it needs placed before it. Copies, so the theme's own nodes,
// which the parallel image step reads later, never change.
GroupImage groupImageNodes(const VTNodeList &insertNodes, const PluginGroup &g, int code)
{
    GroupImage out;
    // A non-zero style takes effect here only from 10.7.0. In a styled group the copies of the
    // theme's nodes keep their own colours, and the group's On and Off colours go into extra
    // marker nodes instead.
    const bool styled = code >= hostversion::k10_7_0 && g.style() != 0;
    // An empty colour means the group doesn't set it, so the copy keeps the theme's colour.
    auto setColour = [](VTNodeData &node, const QString &colour) {
        if (!colour.isEmpty())
            node.setColorNameRef(PlistValue(colour));
    };
    // Adds an extra copy tied to the given source colour. Unlike setColour it always assigns a
    // colour, falling back to a fixed green when the group has none.
    auto marker = [&](const VTNodeData &n, const char *source, const QString &colour) {
        std::shared_ptr<VTNodeData> d = n.copy();
        g.updateImageCollectionSourceColor(*d, QLatin1String(source));
        d->setColorNameRef(PlistValue(colour.isEmpty() ? QStringLiteral("sRGBColor:{0,255,0,100}") : colour));
        out.nodes.push_back(d);
    };
    // On, Off and Symbols nodes, one each, become four nodes when unstyled (On, Off, extra
    // Symbols, Symbols) and five when styled (marker, On, marker, Off, Symbols).
    for (const std::shared_ptr<VTNodeData> &n : insertNodes) {
        if (!n)
            continue;
        std::shared_ptr<VTNodeData> c = n->copy();
        switch (partOf(*n)) {
        case Part::Symbols:
            // An unstyled group needs two symbol colours from one theme node: the plain copy takes
            // the on colour, and the extra copy, bound to a near-white source colour, takes the
            // off colour. A styled group's symbols stay as the theme has them.
            if (!styled) {
                setColour(*c, g.onIconColor());
                std::shared_ptr<VTNodeData> d = n->copy();
                g.updateImageCollectionSourceColor(*d, QStringLiteral("sRGBColor:{254,254,254,100}"));
                setColour(*d, g.offIconColor());
                out.nodes.push_back(d);
            }
            break;
        case Part::On:
            if (styled)
                marker(*n, "sRGBColor:{103,255,127,100}", g.onColor());
            else
                setColour(*c, g.onColor());
            out.hasOnOff = true;
            break;
        case Part::Off:
            // This source colour differs from the On marker's only in its first number, 102
            // against 103. Keep them distinct, as that is what separates the two states.
            if (styled)
                marker(*n, "sRGBColor:{102,255,127,100}", g.offColor());
            else
                setColour(*c, g.offColor());
            out.hasOnOff = true;
            break;
        case Part::Other:
            break;
        }
        out.nodes.push_back(c);
    }
    return out;
}

} // namespace

Result<void> ColorizeThemeHelper::removePreviousGroupImages()
{
    // The leading "::" is needed: inside the class the unqualified name finds this member, which
    // hides the free function taking a folder.
    return ::removePreviousGroupImages(groupImageFolder());
}

PluginGroupList ColorizeThemeHelper::pluginGroupsOf(const NSTreeNode *rootTreeNode)
{
    const NSTreeNode *node =
        NSTreeNodeUtility::treeNodeForKeyPath(rootTreeNode, QStringLiteral("Asset Sets:PluginGroups"));
    // A theme without groups gives an empty list rather than an error, so an apply still clears
    // what an earlier theme left.
    if (!node || !node->representedObject())
        return {};
    return node->representedObject()->pluginGroups().value_or(PluginGroupList());
}

// Clears the earlier groups' images and sets, builds a set, two image writes and map entries per
// group, then runs or queues the writes. With `started` given, the returned result covers only the
// removal of old images. The referenced dictionaries, the tree and this object must then outlive
// the queued work.
Result<void> ColorizeThemeHelper::updatePluginGroups(const ImageNodeMap &imageNodes, NSTreeNode *rootTreeNode,
                                                     const PlistDict &svgKeyPaths, PlistDict &dictionary,
                                                     const PlistDict &backupDictionary,
                                                     StartedImages *started,
                                                     const Result<void> *previousImagesRemoved) const
{
    Utility &u = Utility::sharedInstance();
    const int code = u.getLogicProversion();
    PluginGroupList groups = pluginGroupsOf(rootTreeNode);
    if (qsizetype(groups.size()) > kMaxPluginGroups)
        groups.resize(size_t(kMaxPluginGroups)); // the apply refuses such a theme; never more files
    const QString folder = groupImageFolder();
    PlistDict *buttons = buttonsIn(dictionary);

    ResultCollector images;
    // A caller that has already removed the old images passes that result in, and the removal
    // isn't repeated. Otherwise it happens here, ahead of the writes, since the new images take
    // the same kind of name.
    images.add(previousImagesRemoved ? *previousImagesRemoved : ::removePreviousGroupImages(folder));
    // This has to precede the loop below, whose new sets match the same pattern. It also clears
    // higher numbers: going from five groups to two leaves no set 3, 4 or 5.
    removePreviousGroupSets(buttons);

    // Without a template naming its image by "#SELF", a group can have no asset set, so no image.
    const PlistValue templ = buttons ? buttons->value(QStringLiteral("AudioPlugIn")) : PlistValue();
    // True only if the template was found through `buttons`, which is why the loop uses `buttons`
    // without a null check.
    const bool canMakeSets = templ.isDict() && templ.toDict().value(kSelf).isString() && !folder.isEmpty();
    // Without nodes for this image the groups get an empty node list, hence no image, but they can
    // still get text colours in the map.
    const VTNodeList *insertNodes = findImageNodes(imageNodes, QStringLiteral("mixer_insert_audio.tif"));

    // The groups' images are written together on the pool once every group is seen.
    struct ImageWrite
    {
        QString source;
        VTNodeList nodes;
        QString dest;
        QString backup;
    };
    std::vector<ImageWrite> writes;
    PlistDict map;
    for (qsizetype index = 0; index < qsizetype(groups.size()); ++index) {
        // The third group uses "AudioPlugIn_3" and "mixer_insert_audio_3" even if the second is
        // skipped, so set and file numbers may have gaps.
        const int i = int(index) + 1; // every group takes its number, also one that is skipped
        const std::shared_ptr<PluginGroup> &g = groups[size_t(index)];
        if (!g || g->pluginIDs().isEmpty())
            continue;
        const GroupImage image = groupImageNodes(insertNodes ? *insertNodes : VTNodeList(), *g, code);
        bool hasImage = false;
        const QString setName = kGroupSetPrefix + QString::number(i);
        if (image.hasOnOff) {
            if (canMakeSets) {
                PlistDict set = templ.toDict();
                // With i = 3, a template value of "mixer_insert_audio" becomes
                // "mixer_insert_audio_3", the base name of the files written below.
                set.insert(kSelf,
                           PlistValue(set.value(kSelf).toString() + QLatin1Char('_') + QString::number(i)));
                buttons->insert(setName, PlistValue(set));
                const QString source = g->getSourceImageKey(code);
                const QString name = QStringLiteral("mixer_insert_audio_%1").arg(i);
                // Each group has two files, plain and "@2x", made from the matching source
                // variants. Both writes hold the same node objects and may run at once.
                for (const char *suffix : {"", "@2x"}) {
                    const QString sourceImage = source + QLatin1String(suffix) + QLatin1String(".tif");
                    const QString dest =
                        folder + QLatin1Char('/') + name + QLatin1String(suffix) + QLatin1String(".tif");
                    writes.push_back({sourceImage, image.nodes, dest,
                                      u.GetBackupImagePathForName(sourceImage).value_or(QString())});
                }
                hasImage = true;
            } else {
                qCWarning(lcPorting) << "no insert-button asset set to copy: plug-in group" << i
                                     << "gets no image";
            }
        } else if (g->offTextColor().isEmpty() && g->onTextColor().isEmpty() && g->dimTextColor().isEmpty()) {
            // Icon colours alone don't earn a map entry when there is no On or Off node; at least
            // one text colour is needed.
            continue;
        }

        PlistDict entry;
        // The entry names the asset set, not the image file; the set's "#SELF" value leads on to
        // the image.
        if (hasImage)
            entry.insert(QStringLiteral("image"), PlistValue(setName));
        if (g->style() == 0) {
            const std::pair<const char *, QString> colours[] = {{"offTextColorStr", g->offTextColor()},
                                                                {"onTextColorStr", g->onTextColor()},
                                                                {"dimTextColorStr", g->dimTextColor()},
                                                                {"onIconColor", g->onIconColor()},
                                                                {"offIconColor", g->offIconColor()}};
            for (const auto &[key, colour] : colours) {
                if (!colour.isEmpty())
                    entry.insert(QLatin1String(key), PlistValue(colour));
            }
        }
        // Reached, for example, by a group with a non-zero style whose image couldn't be made: it
        // has neither an image nor colours to record.
        if (entry.isEmpty())
            continue;
        // The file keeps one order whatever order the set hands the identifiers out in.
        QStringList ids = g->pluginIDs().values();
        ids.sort();
        for (const QString &id : ids) {
            // Entries aren't merged: a plug-in with entries from groups 2 and 5 ends up with group
            // 5's alone, even where group 2 set a colour that group 5 leaves empty.
            map.remove(id); // a plug-in in several groups keeps the last group's entry
            map.insert(id, PlistValue(entry));
        }
    }

    if (started) {
        // Queued work can run after this function returns, so the list moves to shared ownership
        // and the callback keeps it alive.
        auto queued = std::make_shared<std::vector<ImageWrite>>(std::move(writes));
        queueImageWork(
            *started, queued->size(),
            [this, queued, &svgKeyPaths, rootTreeNode, &backupDictionary](size_t i, HeldWrites *held) {
                const ImageWrite &w = (*queued)[i];
                return updateImage(w.source, w.nodes, std::nullopt, w.dest, w.backup, svgKeyPaths,
                                   rootTreeNode, backupDictionary, true, held);
            });
    } else {
        // Each parallel call fills only its own slot, so no lock is needed, and failures are then
        // collected in group order rather than in order of completion.
        std::vector<Result<void>> written(writes.size());
        dispatch::concurrentPerform(writes.size(), [&](size_t i) {
            const ImageWrite &w = writes[i];
            written[i] = updateImage(w.source, w.nodes, std::nullopt, w.dest, w.backup, svgKeyPaths,
                                     rootTreeNode, backupDictionary, true);
        });
        for (const Result<void> &image : written)
            images.add(image);
    }

    // Without an "AudioPlugin" dictionary the map has nowhere to go and is dropped, while the sets
    // and image writes made above still stand.
    PlistValue *plugin = dictionary.find(QStringLiteral("AudioPlugin"));
    if (!plugin || !plugin->isDict())
        return images.result();
    if (map.isEmpty())
        plugin->dict().remove(QStringLiteral("PluginGroupMapV2")); // no stale entries of an earlier theme
    else
        plugin->dict().insert(QStringLiteral("PluginGroupMapV2"), PlistValue(map));
    return images.result();
}
