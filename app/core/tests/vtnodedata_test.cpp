/*
 * Pins down how a VTNodeData record behaves by itself, in an archive, on the pasteboard and under
 * concurrent access, and how NSTreeNode and PluginGroup behave around it. Records hold optional
 * values, so several tests keep an absent value apart from an empty one. Tree nodes carry records
 * and must keep a single parent, while plugin groups travel inside records through copying and
 * archiving. The clipboard test needs a QGuiApplication to exist before it runs.
 */
#include "nstreenode.h"
#include "plugingroup.h"
#include "vtnodedata.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

// A null pointer becomes an absent value and "" becomes a present but empty one. Equality treats
// the two differently, so the tables below need a way to write both.
std::shared_ptr<VTNodeData> record(const char *name, const char *display, const char *type)
{
    auto r = VTNodeData::create();
    r->setName(name ? std::optional<QString>(QString::fromUtf8(name)) : std::nullopt);
    r->setDisplayName(display ? std::optional<QString>(QString::fromUtf8(display)) : std::nullopt);
    r->setImageNodeType(type ? std::optional<QString>(QString::fromUtf8(type)) : std::nullopt);
    return r;
}

// One solid colour, so a single pixel is enough to tell whether the image survived encoding and
// decoding.
QImage redSquare()
{
    QImage img(4, 4, QImage::Format_ARGB32);
    img.fill(Qt::red);
    return img;
}

} // namespace

TEST(VTNodeData, newRecordHasTheDefaults)
{
    const auto r = VTNodeData::create();
    EXPECT_EQ(r->name(), QStringLiteral("Untitled"));
    EXPECT_EQ(r->displayName(), QStringLiteral("Untitled"));
    EXPECT_EQ(r->imageNodeType(), QString());
    // The difference matters for equality: two new records both hold Untitled, Untitled and an
    // empty type and so are equal, whereas an absent type would make them unequal.
    EXPECT_TRUE(r->imageNodeType().has_value()); // empty, not none
    EXPECT_TRUE(r->isExpandable());
    EXPECT_TRUE(r->isContainer());
    EXPECT_TRUE(r->isVisible());
    EXPECT_FALSE(r->isHidden());
    EXPECT_FALSE(r->isImageNodeContainPlistPath());
    EXPECT_TRUE(r->IsNodeVisible());
    EXPECT_TRUE(r->image().isNull());
    EXPECT_TRUE(r->colorNameRef().isNull());
    EXPECT_FALSE(r->keyPaths());
    EXPECT_FALSE(r->imageCollection());
    EXPECT_FALSE(r->trackGridSettings());
    EXPECT_TRUE(r->backupColorNameRef().isNull());
    EXPECT_FALSE(r->pluginGroups());
    EXPECT_FALSE(r->isImageNode());
}

TEST(VTNodeData, equalityAndHashFollowNameDisplayNameAndType)
{
    struct Case
    {
        // The three strings are name, display name and image node type, in the order record()
        // takes them.
        const char *a[3];
        const char *b[3];
        bool equal;
    };
    const Case cases[] = {
        {{"n", "d", "t"}, {"n", "d", "t"}, true},
        {{"n", "d", ""}, {"n", "d", ""}, true},
        {{"n", "d", "t"}, {"N", "d", "t"}, false},
        {{"n", "d", "t"}, {"n", "D", "t"}, false},
        {{"n", "d", "t"}, {"n", "d", "x"}, false},
        {{nullptr, "d", "t"}, {nullptr, "d", "t"}, false}, // absent values are equal to nothing
        {{"n", "d", nullptr}, {"n", "d", nullptr}, false},
    };
    for (const Case &c : cases) {
        const auto a = record(c.a[0], c.a[1], c.a[2]);
        const auto b = record(c.b[0], c.b[1], c.b[2]);
        // Set on b alone, so the rows that expect equality also prove that colour and key paths
        // take no part in it.
        b->setColorNameRef(PlistValue("sRGBColor:{1,2,3,100}"));
        b->setKeyPaths(QStringList{"Colors.X"});
        EXPECT_EQ(a->isEqual(b.get()), c.equal) << c.a[0] << c.b[0];
        // Equal records must hash alike, but unequal ones are allowed to collide, so nothing is
        // asserted for them.
        if (c.equal) {
            EXPECT_EQ(a->hash(), b->hash());
        }
    }
    // An object is equal to itself even without a name, because identity is enough. Its copy holds
    // the same values but is another object, and there the absent name makes the comparison fail.
    const auto nameless = record(nullptr, "d", "t");
    EXPECT_TRUE(nameless->isEqual(nameless.get()));
    EXPECT_FALSE(nameless->isEqual(nameless->copy().get()));
    EXPECT_FALSE(nameless->isEqual(nullptr));
}

TEST(VTNodeData, comparesByNameAndPutsOtherObjectsAfter)
{
    // Both display names are the same, so the order can come only from the names.
    const auto a = record("Alpha", "x", "");
    const auto b = record("Beta", "x", "");
    EXPECT_EQ(a->compare(b.get()), VTNodeData::OrderedAscending);
    EXPECT_EQ(b->compare(a.get()), VTNodeData::OrderedDescending);
    EXPECT_EQ(a->compare(a->copy().get()), VTNodeData::OrderedSame);
    // A null argument sorts after the record, which makes the record ascending against it whatever
    // its name.
    EXPECT_EQ(b->compare(nullptr), VTNodeData::OrderedAscending);
}

TEST(VTNodeData, copyIsDetachedButSharesPluginGroups)
{
    auto r = record("n", "d", "t");
    r->setKeyPaths(QStringList{"Colors.A"});
    r->setColorNameRef(PlistValue("sRGBColor:{1,2,3,100}"));
    // The flags are set to the opposite of a new record's defaults, so a copy that forgot one of
    // them would show the default and fail.
    r->setIsHidden(true);
    r->setIsVisible(false);
    r->setContainer(false);
    r->setIsImageNodeContainPlistPath(true);
    r->setImageCollection(PlistDict{{"img.tif", PlistValue("sRGBColor:{0,0,0,100}")}});
    r->setTrackGridSettings(PlistDict{{"TracksGridAutomatic", PlistValue(true)}});
    r->setBackupColorNameRef(PlistValue("sRGBColor:{9,9,9,100}"));
    auto group = PluginGroup::initWithId(QUuid::createUuid(), "G", {}, 2, {});
    r->setPluginGroups(PluginGroupList{group});
    r->setImage(redSquare());

    const auto c = r->copy();
    // Changed after the copy was taken: the original now lists Colors.A and Colors.B, and the copy
    // must still list Colors.A alone.
    r->setKeyPathValue("Colors.B");
    EXPECT_EQ(c->keyPaths(), QStringList{"Colors.A"});
    EXPECT_EQ(c->colorNameRef(), PlistValue("sRGBColor:{1,2,3,100}"));
    EXPECT_TRUE(c->isHidden());
    EXPECT_FALSE(c->isVisible());
    EXPECT_FALSE(c->isContainer());
    EXPECT_TRUE(c->isImageNodeContainPlistPath());
    EXPECT_EQ(c->imageCollection(), r->imageCollection());
    EXPECT_EQ(c->trackGridSettings(), r->trackGridSettings());
    EXPECT_EQ(c->backupColorNameRef(), r->backupColorNameRef());
    EXPECT_EQ(c->image(), r->image());
    ASSERT_TRUE(c->pluginGroups());
    // Compares pointers, not contents. The copy's list refers to the same group object, so a
    // change made to that group through one record is seen through the other.
    EXPECT_EQ(c->pluginGroups()->front().get(), group.get());
    EXPECT_TRUE(c->isEqual(r.get()));
}

TEST(VTNodeData, setKeyPathValueStartsAndExtendsTheList)
{
    const auto r = VTNodeData::create();
    // A new record has no list at all, so the first call has to create it. The second appends,
    // which keeps A as the first key path, the one a leaf is looked up by.
    r->setKeyPathValue("A");
    r->setKeyPathValue("B");
    EXPECT_EQ(r->keyPaths(), (QStringList{"A", "B"}));
    EXPECT_EQ(r->firstKeyPath(), QStringLiteral("A"));
}

TEST(VTNodeData, archiveRoundTripLeavesTheRecordInvisible)
{
    auto r = record("Name", "Shown", "image");
    r->setKeyPaths(QStringList{"Colors.A", "Colors.B"});
    // A boolean rather than a colour string, so the archive has to keep the value's type as well
    // as its content.
    r->setColorNameRef(PlistValue(true));
    r->setContainer(false);
    r->setIsHidden(true);
    r->setImage(redSquare());
    r->setTrackGridSettings(PlistDict{{"TracksBackgroundMode", PlistValue(1)}});
    r->setPluginGroups(PluginGroupList{PluginGroup::initWithId(
        QUuid::createUuid(), "G", {"a", "b", "c", "d", "e", "f", "g"}, 3, {"0x1:0x2:0x3"})});

    const PlistDict archive = r->encodeWithCoder();
    EXPECT_FALSE(archive.contains("isImageNodeContainPlistPath")); // false is not written
    // Visibility is left out of the archive although it is true here. A decoded record therefore
    // comes back with isVisible false, and code that wants it shown has to set the flag after
    // decoding.
    EXPECT_FALSE(archive.contains("isVisible"));
    const auto d = VTNodeData::initWithCoder(archive);
    EXPECT_EQ(d->name(), r->name());
    EXPECT_EQ(d->displayName(), r->displayName());
    EXPECT_EQ(d->imageNodeType(), r->imageNodeType());
    EXPECT_EQ(d->keyPaths(), r->keyPaths());
    EXPECT_EQ(d->colorNameRef(), PlistValue(true));
    EXPECT_FALSE(d->isContainer());
    EXPECT_TRUE(d->isExpandable());
    EXPECT_TRUE(d->isHidden());
    EXPECT_FALSE(d->isImageNodeContainPlistPath());
    EXPECT_FALSE(d->isVisible());
    EXPECT_FALSE(d->IsNodeVisible());
    // The image is compared through a pixel, as it has been through an encoded form and need not
    // be the same QImage.
    EXPECT_EQ(d->image().pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(d->trackGridSettings(), r->trackGridSettings());
    ASSERT_TRUE(d->pluginGroups());
    // Decoding builds new group objects, so they are compared by their dictionaries and not by
    // pointer as in the copy test.
    EXPECT_EQ(d->pluginGroups()->front()->toPlistDictionary(),
              r->pluginGroups()->front()->toPlistDictionary());

    // The flag is written only when true, so both directions are needed: a missing entry decodes
    // as false and a written one as true.
    r->setIsImageNodeContainPlistPath(true);
    EXPECT_TRUE(VTNodeData::initWithCoder(r->encodeWithCoder())->isImageNodeContainPlistPath());
    // An empty archive decodes from a plain object: nothing is at its default.
    const auto empty = VTNodeData::initWithCoder({});
    EXPECT_FALSE(empty->name());
    EXPECT_FALSE(empty->isExpandable());
    EXPECT_FALSE(empty->isContainer());
}

TEST(VTNodeData, describesItselfWithNameAndFlags)
{
    const auto r = record("Track", "x", "");
    r->setExpandable(false);
    // The address differs from run to run, so only the fixed start and the end of the text are
    // compared. The flags print as 0 and 1, and the name shown is name(), not the display name.
    EXPECT_TRUE(r->description().startsWith("<VTNodeData: 0x"));
    EXPECT_TRUE(r->description().endsWith(" - 'Track' expandable: 0, container: 1"));
}

TEST(VTNodeDataPasteboard, writesNameFirstThenTheImageTypes)
{
    auto r = record("Arrange", "x", "");
    // Without an image the name is the only thing on offer, so a record never announces image
    // types it could not deliver.
    EXPECT_EQ(r->writableTypesForPasteboard(), QStringList{VTNodeData::kPlainTextType});
    EXPECT_EQ(r->pasteboardPropertyListForType(VTNodeData::kPlainTextType), PlistValue("Arrange"));
    EXPECT_EQ(r->writingOptionsForType(VTNodeData::kPlainTextType), 0);

    r->setImage(redSquare());
    const QStringList types = r->writableTypesForPasteboard();
    // Stops the test here if no image type was added. Beyond image/png the exact list is left
    // open, but plain text has to stay first.
    ASSERT_GT(types.size(), 1);
    EXPECT_EQ(types.first(), VTNodeData::kPlainTextType);
    ASSERT_TRUE(types.contains("image/png"));
    const PlistValue png = r->pasteboardPropertyListForType("image/png");
    // The bytes are decoded again as PNG, which proves that the data really is in the format its
    // type announces.
    ASSERT_TRUE(png.isData());
    EXPECT_EQ(QImage::fromData(png.toData(), "PNG").pixelColor(1, 1), QColor(Qt::red));
}

TEST(VTNodeDataPasteboard, readsURLsAndPlainText)
{
    // The order is a preference, not just a set: the clipboard test below depends on the URL
    // coming before the text.
    EXPECT_EQ(VTNodeData::readableTypesForPasteboard(),
              (QStringList{VTNodeData::kURLType, VTNodeData::kPlainTextType}));
    EXPECT_EQ(VTNodeData::readingOptionsForType(VTNodeData::kURLType), VTNodeData::ReadingOption::AsString);
    EXPECT_EQ(VTNodeData::readingOptionsForType(VTNodeData::kPlainTextType),
              VTNodeData::ReadingOption::AsString);
    EXPECT_EQ(VTNodeData::readingOptionsForType("image/png"), VTNodeData::ReadingOption::AsData);

    // Real entries on disk are needed, because the URL of My Themes without a trailing slash looks
    // no different from that of a file, yet has to give a container.
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("My Themes");
    QFile file(dir.path() + "/theme.qorvt");
    file.open(QIODevice::WriteOnly);
    file.close();

    struct Case
    {
        QString url;
        QString name;
        bool folder;
    };
    // A trailing slash must not leave the name empty, so both forms give My Themes. The web URL
    // takes its last path component, b, and counts as a leaf. The root has no component and is
    // named by the slash itself, and a URL without a path falls back to Untitled.
    const Case cases[] = {
        {QUrl::fromLocalFile(dir.path() + "/My Themes").toString(), "My Themes", true},
        {QUrl::fromLocalFile(dir.path() + "/My Themes/").toString(), "My Themes", true},
        {QUrl::fromLocalFile(dir.path() + "/theme.qorvt").toString(), "theme.qorvt", false},
        {"https://example.invalid/a/b", "b", false},
        {"file:///", "/", true},
        {"mailto:", "Untitled", false},
    };
    for (const Case &c : cases) {
        const auto r = VTNodeData::initWithPasteboardPropertyList(PlistValue(c.url), VTNodeData::kURLType);
        ASSERT_TRUE(r) << c.url.toStdString();
        EXPECT_EQ(r->name(), c.name) << c.url.toStdString();
        EXPECT_EQ(r->isContainer(), c.folder) << c.url.toStdString();
        EXPECT_EQ(r->isExpandable(), c.folder) << c.url.toStdString();
        EXPECT_FALSE(r->isVisible()); // plain construction, not the defaults
    }
    // For plain text the whole string becomes the name, and the record is a leaf since text says
    // nothing about a folder.
    const auto text =
        VTNodeData::initWithPasteboardPropertyList(PlistValue("Mixer"), VTNodeData::kPlainTextType);
    EXPECT_EQ(text->name(), QStringLiteral("Mixer"));
    EXPECT_FALSE(text->isContainer());
    // A type outside the readable ones gives no record at all, so callers have to check for null.
    EXPECT_FALSE(VTNodeData::initWithPasteboardPropertyList(PlistValue("x"), "image/png"));
}

TEST(VTNodeDataPasteboard, roundTripThroughTheClipboard)
{
    // The record is a temporary that is gone after this statement, so what the clipboard offers
    // must not depend on it staying alive.
    record("Track Header", "x", "")->writeToPasteboard();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Track Header"));
    const auto back = VTNodeData::readFromPasteboard();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->name(), QStringLiteral("Track Header"));

    // A URL list wins over plain text, as the readable types are ordered.
    QTemporaryDir dir;
    // The clipboard takes ownership in setMimeData, so the object is allocated with new and must
    // not be deleted here.
    auto *data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(dir.path())});
    data->setText("ignored");
    QGuiApplication::clipboard()->setMimeData(data);
    const auto folder = VTNodeData::readFromPasteboard();
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->name(), QFileInfo(dir.path()).fileName());
    EXPECT_TRUE(folder->isContainer());
}

TEST(VTNodeData, concurrentReadersSeeWholeValues)
{
    const auto r = VTNodeData::create();
    // Strings of 500 equal characters make a mixed read easy to spot: a whole value is all a or
    // all b, and anything else counts as torn.
    const QString a(500, QLatin1Char('a')), b(500, QLatin1Char('b'));
    // Set before the threads start, so the reader can never meet the default name Untitled and
    // count it as torn. The colour has no such start value, which is why the reader accepts an
    // empty one.
    r->setName(a);
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::thread writer([&] {
        for (int i = 0; i < 20000; ++i) {
            r->setName(i % 2 ? a : b);
            // Name and colour are two separate writes, so a reader may see the new name with the
            // old colour. Each value is checked by itself; the pair is not promised to match.
            r->setColorNameRef(PlistValue(i % 2 ? a : b));
        }
        stop = true;
    });
    std::thread reader([&] {
        while (!stop) {
            const QString n = r->name().value_or(QString());
            const QString v = r->colorNameRef().toString();
            if ((n != a && n != b) || (!v.isEmpty() && v != a && v != b))
                ++torn;
        }
    });
    // The writer sets stop as its last act, which ends the reader's loop. Both joins have to come
    // before torn is read and before the locals the threads capture go away.
    writer.join();
    reader.join();
    EXPECT_EQ(torn.load(), 0);
}

TEST(NSTreeNode, indexPathsAndMovesKeepOneParent)
{
    auto root = NSTreeNode::treeNodeWithRepresentedObject(VTNodeData::create());
    auto a = NSTreeNode::treeNodeWithRepresentedObject(VTNodeData::create());
    auto b = NSTreeNode::treeNodeWithRepresentedObject(VTNodeData::create());
    auto c = NSTreeNode::treeNodeWithRepresentedObject(VTNodeData::create());
    root->appendChild(a);
    root->appendChild(b);
    b->appendChild(c);
    // Read from the root downwards: b is child 1 of the root and c is child 0 of b. The root's own
    // path is empty.
    EXPECT_EQ(c->indexPath(), (QList<qsizetype>{1, 0}));
    EXPECT_EQ(root->descendantNodeAtIndexPath({1, 0}), c);
    // The root has children 0 and 1, so index 2 is out of range and gives null.
    EXPECT_FALSE(root->descendantNodeAtIndexPath({2}));
    EXPECT_TRUE(root->indexPath().isEmpty());

    // Appending a node that already has a parent takes it out of the old one first. b loses its
    // only child and becomes a leaf, and c's path changes from 1,0 to 0,0.
    a->appendChild(c); // moves
    EXPECT_TRUE(b->isLeaf());
    EXPECT_EQ(c->parentNode(), a.get());
    EXPECT_EQ(c->indexPath(), (QList<qsizetype>{0, 0}));

    // b goes from index 1 to index 0. The count must stay at two, since a node listed twice under
    // one parent would break the single-parent rule.
    root->insertChild(0, b); // reorder within the same parent
    EXPECT_EQ(root->childNodes().front(), b);
    EXPECT_EQ(root->childNodes().size(), 2u);

    // The root is an ancestor of c through a, so the call is refused and returns false. Without
    // that check a recursive walk would never end. A node appended to itself is the shortest such
    // cycle.
    EXPECT_FALSE(c->appendChild(root)); // would make a cycle
    EXPECT_FALSE(a->appendChild(a));

    // Removal hands back the child and clears its parent link, leaving the caller as an owner.
    EXPECT_EQ(a->removeChildAt(0), c);
    EXPECT_EQ(c->parentNode(), nullptr);
    a->appendChild(c);
    // The parent link is a raw pointer and does not keep a alive. With the root gone, resetting a
    // destroys it while c is still held here, so a has to clear c's link on its way out or it
    // would dangle.
    root.reset();
    a.reset();
    EXPECT_EQ(c->parentNode(), nullptr) << "a child kept elsewhere outlives its parent safely";
}

TEST(PluginGroup, styleTableAndItsDefaults)
{
    struct Case
    {
        qint64 style;
        const char *icon, *label, *source, *button;
    };
    // Styles 5 and 7 share icon and label with 2 and 4 and differ only in source image and button.
    // Values outside the table, such as 0, 8 and -1, look like a dot but use the custom source
    // image.
    const Case cases[] = {
        {1, "icon_brakets", "Brakets", "MAMixer:mixer_insert_audio_brackets", "Plugin_brakets"},
        {2, "icon_dot", "Dot", "MAMixer:mixer_insert_audio_dot", "Plugin_dot"},
        {4, "icon_sidebar", "Sidebar", "MAMixer:mixer_insert_audio_sidebar", "Plugin_sidebar"},
        {5, "icon_dot", "Dot", "MAMixer:mixer_insert_audio_dot_left", "Plugin_dot_Left"},
        {7, "icon_sidebar", "Sidebar", "MAMixer:mixer_insert_audio_sidebar_left", "Plugin_sidebar_Left"},
        {0, "icon_dot", "Dot", "MAMixer:mixer_insert_audio_custom", "Plugin_dot"},
        {8, "icon_dot", "Dot", "MAMixer:mixer_insert_audio_custom", "Plugin_dot"},
        {-1, "icon_dot", "Dot", "MAMixer:mixer_insert_audio_custom", "Plugin_dot"},
    };
    for (const Case &c : cases) {
        const auto g = PluginGroup::initWithId(std::nullopt, "", {}, c.style, {});
        EXPECT_EQ(PluginGroup::iconNameForStyle(c.style), c.icon) << c.style;
        EXPECT_EQ(PluginGroup::nameOfStyle(c.style), c.label) << c.style;
        EXPECT_EQ(PluginGroup::colorButtonImageForStyle(c.style), c.button) << c.style;
        // For 17 the key depends on the group's style; for 16 it is the same whatever the style.
        EXPECT_EQ(g->getSourceImageKey(17), c.source) << c.style;
        EXPECT_EQ(g->getSourceImageKey(16), "mixer_insert_audio") << c.style;
    }
    EXPECT_TRUE(PluginGroup::supportsSecureCoding());
}

TEST(PluginGroup, dictionaryRoundTripKeepsEveryField)
{
    const QUuid id = QUuid::createUuid();
    const auto g = PluginGroup::initWithId(id, "Reverbs",
                                           {.onColor = "sRGBColor:{1,1,1,100}",
                                            .offColor = "sRGBColor:{2,2,2,100}",
                                            .onTextColor = "c3",
                                            .offTextColor = "",
                                            .dimTextColor = "c5",
                                            .onIconColor = "c6",
                                            .offIconColor = "c7"},
                                           6, {"0x61756678:0x72766232:0x6170706C", "0x1:0x2:0x3"});
    const PlistDict d = g->toPlistDictionary();
    // Seven colours plus id, name, style and pluginIDs make 11. The empty offTextColor is among
    // them, so an empty value is written and not skipped.
    EXPECT_EQ(d.size(), 11);
    EXPECT_EQ(d.value("id"), PlistValue(id.toString(QUuid::WithoutBraces).toUpper()));
    EXPECT_TRUE(d.value("style").isInteger());
    const auto back = PluginGroup::fromPlistDictionary(d);
    EXPECT_EQ(back->groupId(), id);
    EXPECT_EQ(back->toPlistDictionary(), d);
    EXPECT_EQ(back->pluginIDs(), g->pluginIDs());
    // The archive form has to carry the same content as the dictionary, so both are checked
    // against d.
    EXPECT_EQ(PluginGroup::initWithCoder(g->encodeWithCoder())->toPlistDictionary(), d);

    // The identifier is written as the platform writes UUIDs, whatever case it was read in.
    const auto lower = PluginGroup::fromPlistDictionary(
        PlistDict{{"id", PlistValue("6f9619ff-8b86-d011-b42d-00cf4fc964ff")}});
    EXPECT_EQ(lower->toPlistDictionary().value("id"), PlistValue("6F9619FF-8B86-D011-B42D-00CF4FC964FF"));
}

TEST(PluginGroup, readingTakesOnlyWellTypedValues)
{
    struct Case
    {
        PlistDict dict;
        qint64 style;
        qsizetype members;
        bool hasId;
    };
    // A badly typed entry is passed over and leaves its default, and the group is still built. The
    // text "3" is no style but the real 3.0 is, a repeated plugin ID is kept once, and a UUID in
    // braces is refused although the bare form is read.
    const Case cases[] = {
        {PlistDict{{"style", PlistValue("3")}}, 0, 0, false},
        {PlistDict{{"style", PlistValue(3.0)}}, 3, 0, false},
        {PlistDict{{"pluginIDs", PlistValue(PlistArray{PlistValue("a"), PlistValue("a")})}}, 0, 1, false},
        {PlistDict{{"pluginIDs", PlistValue("a")}}, 0, 0, false},
        {PlistDict{{"id", PlistValue("not-a-uuid")}}, 0, 0, false},
        {PlistDict{{"id", PlistValue("{6F9619FF-8B86-D011-B42D-00CF4FC964FF}")}}, 0, 0, false},
        {PlistDict{{"id", PlistValue("6f9619ff-8b86-d011-b42d-00cf4fc964ff")}}, 0, 0, true},
        {PlistDict{{"id", PlistValue(7)}, {"name", PlistValue(7)}}, 0, 0, false},
    };
    for (const Case &c : cases) {
        const auto g = PluginGroup::fromPlistDictionary(c.dict);
        EXPECT_EQ(g->style(), c.style);
        EXPECT_EQ(g->pluginIDs().size(), c.members);
        EXPECT_EQ(g->groupId().has_value(), c.hasId);
        EXPECT_EQ(g->name(), QString());
    }
    // The archive takes the style only as an integer.
    EXPECT_EQ(PluginGroup::initWithCoder(PlistDict{{"style", PlistValue(3.0)}})->style(), 0);
    EXPECT_EQ(PluginGroup::initWithCoder(PlistDict{{"style", PlistValue(3)}})->style(), 3);
}

TEST(PluginGroup, insertButtonEntriesTakeTheSourceColour)
{
    const auto g = PluginGroup::initWithId(std::nullopt, "", {}, 2, {});
    const auto node = VTNodeData::create();
    // Two entries are for the insert button, one of them with the @2x suffix, and one is not. Only
    // the first two may change.
    node->setImageCollection(
        PlistDict{{"MAMixer:mixer_insert_audio_dot.tif", PlistValue("sRGBColor:{1,1,1,100}")},
                  {"MAMixer:mixer_insert_audio@2x.tif", PlistValue("sRGBColor:{2,2,2,100}")},
                  {"mixer_send.tif", PlistValue("sRGBColor:{3,3,3,100}")}});
    g->updateImageCollectionSourceColor(*node, "sRGBColor:{254,254,254,100}");
    EXPECT_EQ(*node->imageCollection(),
              (PlistDict{{"MAMixer:mixer_insert_audio_dot.tif", PlistValue("sRGBColor:{254,254,254,100}")},
                         {"MAMixer:mixer_insert_audio@2x.tif", PlistValue("sRGBColor:{254,254,254,100}")},
                         {"mixer_send.tif", PlistValue("sRGBColor:{3,3,3,100}")}}));

    // With no insert button entry the collection has to come back as it was: no colour changed and
    // no entry added.
    const PlistDict others{{"mixer_send.tif", PlistValue("sRGBColor:{3,3,3,100}")}};
    node->setImageCollection(others);
    g->updateImageCollectionSourceColor(*node, "sRGBColor:{0,0,0,100}");
    EXPECT_EQ(*node->imageCollection(), others);
}

TEST(VTNodeData, snapshotHoldsEveryFieldAsSet)
{
    const auto d = VTNodeData::create();
    d->setName(QStringLiteral("Fader"));
    // Replaces the default Untitled with an absent value, which the snapshot must report as absent
    // and not turn back into the default.
    d->setDisplayName(std::nullopt);
    d->setImageNodeType(QStringLiteral("gradient"));
    d->setIsHidden(true);
    d->setContainer(false);
    d->setColorNameRef(PlistValue("sRGBColor:{1,2,3,100}"));
    d->setKeyPathValue(QStringLiteral("MAMixer.Colors.Strip"));
    d->setKeyPathValue(QStringLiteral("Colors.Strip"));

    // The snapshot is a plain struct of values, so it can be read field by field without going
    // back to the record.
    const VTNodeData::Record r = d->snapshot();
    EXPECT_EQ(r.name, QStringLiteral("Fader"));
    EXPECT_FALSE(r.displayName.has_value());
    EXPECT_EQ(r.imageNodeType, QStringLiteral("gradient"));
    EXPECT_TRUE(r.isHidden);
    EXPECT_FALSE(r.container);
    EXPECT_TRUE(r.expandable); // a new record's default
    EXPECT_TRUE(r.isVisible);
    EXPECT_EQ(r.colorNameRef, PlistValue("sRGBColor:{1,2,3,100}"));
    EXPECT_EQ(r.keyPaths, (QStringList{"MAMixer.Colors.Strip", "Colors.Strip"}));

    // Later writes leave a taken snapshot as it was.
    d->setName(QStringLiteral("Knob"));
    EXPECT_EQ(r.name, QStringLiteral("Fader"));
}
