// The write side of the colour model: what one node write stores, its undo and redo, the colour
// list counts, the guards (Default theme, invalid and hidden nodes), the colour popover and saving.
#include "colorlistutility.h"
#include "common/hexstring.h"
#include "testsupport/editorfixture.h"
#include "testsupport/modalresponder.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

using editortest::openTheme;
using editortest::srgb;

class NodeWrites : public ::testing::Test
{
protected:
    // The assertion makes a failed start fatal, so the test body does not run without its host.
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(editortest::startWithStandinHost()); }

    // Opens a theme with the given values set at their key paths. The root check is non-fatal
    // because a function that returns a value can't use the ASSERT macros.
    std::shared_ptr<editortest::TreeHolder>
    open(const std::vector<std::pair<QString, PlistValue>> &values = {})
    {
        auto theme = openTheme(values);
        EXPECT_TRUE(theme->root);
        return theme;
    }
    // Returns the table by value, so a result kept in a variable is a snapshot that later writes
    // don't change.
    static QHash<QString, qint64> counts() { return ColorListUtility::sharedInstance().themeColors(); }
    static std::optional<Color> colorOf(const PlistValue &v)
    {
        return HexString::fromString(v.toString(), true);
    }
};

// The key paths where a fully transparent colour is stored with an alpha of 1 percent instead of
// 0. The match is on the whole path: Colors.Ruler.GradientTop ends like the first entry and still
// keeps its 0.
const char *const kMinimumAlpha[] = {
    "Colors.TrackHeader.GradientTop",
    "Colors.TrackHeader.GradientBottom",
    "Colors.TrackHeader.SelectedGradientTop",
    "Colors.TrackHeader.SelectedGradientBottom",
    "Colors.TrackHeader.TakesTrack_GradientTop",
    "Colors.TrackHeader.TakesTrack_GradientBottom",
    "Colors.TrackHeader.TakesTrack_SelectedGradientTop",
    "Colors.TrackHeader.TakesTrack_SelectedGradientBottom",
};

TEST_F(NodeWrites, storedValues_referencesUnchangedAndTransparencyFloored)
{
    auto theme = open();
    PreviewModel model(theme);

    // A reference is stored as it is and leaves the counts alone.
    ColorListUtility::sharedInstance().addColorHexOccurence(QStringLiteral("123456"));
    // Taken after one colour has been counted, so the comparison below is not between two empty
    // tables.
    const auto before = counts();
    const auto node = theme->node("Colors.TrackHeader.GradientBottom");
    model.setNodeValue(node, PlistValue("AssetRef:Colors.TrackHeader.GradientTop"), true);
    EXPECT_EQ(node->colorNameRef(), PlistValue("AssetRef:Colors.TrackHeader.GradientTop"));
    EXPECT_EQ(counts(), before);

    // A fully transparent colour: 0.01 in the eight track header paths, 0 elsewhere.
    for (const char *keyPath : kMinimumAlpha) {
        SCOPED_TRACE(keyPath);
        // Only the alpha is raised; 10, 20 and 30 must come back unchanged. When GradientBottom
        // has its turn it still holds the reference stored above, so that round also covers a
        // colour written over a reference.
        model.setNodeValue(theme->node(QLatin1String(keyPath)), PlistValue(srgb(10, 20, 30, 0)), true);
        EXPECT_EQ(theme->value(QLatin1String(keyPath)), PlistValue(srgb(10, 20, 30, 1)));
    }
    for (const char *keyPath : {"Colors.Mixer.ChannelStrip_BG", "Colors.Ruler.GradientTop"}) {
        SCOPED_TRACE(keyPath);
        model.setNodeValue(theme->node(QLatin1String(keyPath)), PlistValue(srgb(10, 20, 30, 0)), true);
        EXPECT_EQ(theme->value(QLatin1String(keyPath)), PlistValue(srgb(10, 20, 30, 0)));
    }
}

TEST_F(NodeWrites, keepingAlpha_colourCounts_andUndoRedoInTheStringsOwnKind)
{
    const struct
    {
        const char *name;
        QString old;
        PlistValue written;
        // True takes the alpha of the written colour. False keeps that of the old one: opaque red
        // written over blue at 50 is stored as red at 50.
        bool useNewAlpha;
        // Compared as exact text, because the old string decides the kind that is written. An
        // alpha of 100 percent in the sRGB text becomes 255 in the byte colour text.
        QString stored;
    } cases[] = {
        {"new alpha", srgb(0, 0, 255, 50), PlistValue(srgb(255, 0, 0, 100)), true, srgb(255, 0, 0, 100)},
        {"alpha kept", srgb(0, 0, 255, 50), PlistValue(srgb(255, 0, 0, 100)), false, srgb(255, 0, 0, 50)},
        {"byte colour kind kept", QStringLiteral("sRGBByteColor:{0,0,255,255}"),
         PlistValue(srgb(255, 0, 0, 100)), true, QStringLiteral("sRGBByteColor:{255,0,0,255}")},
        // The colour converter writes no grey kind: the edit stores sRGB, and undo brings the grey
        // text back as it was.
        {"grey undone as a grey", QStringLiteral("GrayColor:{128,100}"), PlistValue(srgb(64, 64, 64, 100)),
         true, srgb(64, 64, 64, 100)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one colour list. Without a fresh start, counts left by an earlier case
        // could spoil the expected 0 and 1.
        ColorListUtility::sharedInstance().deleteColorListForTheme();
        auto theme = open({{"Colors.Mixer.ChannelStrip_BG", PlistValue(c.old)}});
        PreviewModel model(theme);
        const auto node = theme->node("Colors.Mixer.ChannelStrip_BG");
        // The old text has to be in the node unchanged, or the comparison after undo would be
        // against a value the node did not start with.
        ASSERT_EQ(node->colorNameRef(), PlistValue(c.old));
        const QString oldHex = *model.hexColorForKey(PlistValue(c.old));
        // Opening the theme here does not count its colours, so the old one is entered by hand.
        // The write takes that single occurrence away and adds one for the new colour.
        ColorListUtility::sharedInstance().addColorHexOccurence(oldHex);

        model.setNodeValue(node, c.written, c.useNewAlpha);
        EXPECT_EQ(node->colorNameRef(), PlistValue(c.stored));
        const QString newHex = *model.hexColorForKey(PlistValue(c.stored));
        // value() gives 0 for a missing key, so this holds whether the entry is removed or left at
        // zero.
        EXPECT_EQ(counts().value(oldHex), 0);
        EXPECT_EQ(counts().value(newHex), 1);

        // Undo has to put back the original text and move the counts the other way too. Restoring
        // only the node would leave the colour list out of step with the theme.
        theme->undo->undo();
        EXPECT_EQ(node->colorNameRef(), PlistValue(c.old));
        EXPECT_EQ(counts().value(oldHex), 1);
        EXPECT_EQ(counts().value(newHex), 0);
        theme->undo->redo();
        EXPECT_EQ(node->colorNameRef(), PlistValue(c.stored));
        EXPECT_EQ(counts().value(newHex), 1);
    }
}

TEST_F(NodeWrites, optionsImagesAndGuardedNodes)
{
    auto theme = open({{"AudioPlugin.UseTrackColor_ArrangeOpacity", PlistValue(qint64(1))},
                       {"Colors.Mixer.ChannelStrip_BG", PlistValue("not a colour string")}});
    PreviewModel model(theme);

    // An option node holding the number 1 takes 0, no colour conversion.
    model.setNodeValue(theme->node("AudioPlugin.UseTrackColor_ArrangeOpacity"), PlistValue(qint64(0)), true);
    EXPECT_EQ(theme->value("AudioPlugin.UseTrackColor_ArrangeOpacity"), PlistValue(qint64(0)));
    // The kind is checked besides the number: an option has to stay an integer in the theme and
    // not turn into a text.
    EXPECT_TRUE(theme->value("AudioPlugin.UseTrackColor_ArrangeOpacity").isInteger());

    // A node whose value the host would not accept is left as it is, with its undo step.
    theme->undo->removeAllActions();
    model.setNodeValue(theme->node("Colors.Mixer.ChannelStrip_BG"), PlistValue(srgb(1, 2, 3, 100)), true);
    EXPECT_EQ(theme->value("Colors.Mixer.ChannelStrip_BG"), PlistValue("not a colour string"));
    EXPECT_TRUE(theme->undo->canUndo());

    // A colour node the installed host does not show (its place is not in the host's files), likewise.
    auto hidden = VTNodeData::create();
    // The node needs a path the host does not know. It is built by hand and hung under the root,
    // since the theme has no such place to look up.
    hidden->setKeyPaths(QStringList{QStringLiteral("Colors.NoSuchPlace.Background")});
    hidden->setColorNameRef(PlistValue(srgb(7, 7, 7, 100)));
    theme->root->appendChild(NSTreeNode::treeNodeWithRepresentedObject(hidden));
    // Shows that the value itself is acceptable. The refusal below therefore comes from showNode
    // alone and not from the colour check of the case before.
    ASSERT_TRUE(NSTreeNodeUtility::sharedInstance().isValidColor(hidden->colorNameRef(),
                                                                 "Colors.NoSuchPlace.Background"));
    ASSERT_FALSE(NSTreeNodeUtility::sharedInstance().showNode(*hidden));
    const PlistValue was = hidden->colorNameRef();
    theme->undo->removeAllActions();
    model.setNodeValue(hidden, PlistValue(srgb(1, 2, 3, 100)), true);
    EXPECT_EQ(hidden->colorNameRef(), was);
    EXPECT_TRUE(theme->undo->canUndo());

    // Without an undo manager (the window off screen) the write still happens.
    theme->undo.reset();
    model.setNodeValue(theme->node("Colors.Ruler.GradientTop"), PlistValue(srgb(9, 9, 9, 100)), true);
    EXPECT_EQ(theme->value("Colors.Ruler.GradientTop"), PlistValue(srgb(9, 9, 9, 100)));
}

TEST_F(NodeWrites, defaultTheme_alertsAndIsNeitherWrittenNorSaved)
{
    auto theme = open();
    // The name alone makes the theme read-only. It is changed to "Mine" further down under the
    // same model, so the model has to look at the name on each call and not remember the answer.
    theme->name = QStringLiteral("Default");
    PreviewModel model(theme);
    testsupport::ModalResponder &modal = testsupport::ModalResponder::current();

    // The question has a side effect: for the Default theme it also shows the alert. Code that
    // only wants to know whether a write would be refused must expect a dialog.
    EXPECT_FALSE(model.isThemeEditable());
    // Fatal on a mismatch, because the next lines read alerts[0].
    ASSERT_EQ(modal.alerts.size(), 1u);
    EXPECT_EQ(modal.alerts[0].title, QStringLiteral("Editing not allowed!"));
    EXPECT_EQ(modal.alerts[0].firstButton, QStringLiteral("OK"));
    EXPECT_EQ(modal.alerts[0].secondButton, QString());
    EXPECT_EQ(modal.alerts[0].informativeText,
              QStringLiteral("Default values are not editable, please select another theme."));

    const auto node = theme->node("Colors.Ruler.GradientTop");
    const PlistValue was = node->colorNameRef();
    model.setNodeValue(node, PlistValue(srgb(1, 2, 3, 100)), true);
    EXPECT_EQ(node->colorNameRef(), was);
    // Unlike the invalid and hidden nodes above, a refused write to the Default theme leaves no
    // undo step.
    EXPECT_FALSE(theme->undo->canUndo());
    EXPECT_EQ(modal.alerts.size(), 1u) << "writes are refused silently";

    // The opened theme has a file on disk. With that removed, a file at the path afterwards could
    // only come from saveTheme.
    QFile::remove(theme->path);
    model.saveTheme(false);
    EXPECT_FALSE(QFileInfo::exists(theme->path));

    theme->name = QStringLiteral("Mine");
    EXPECT_TRUE(model.isThemeEditable());
    EXPECT_EQ(modal.alerts.size(), 1u);
}

TEST_F(NodeWrites, colourPopover_closesOnlyDuringUndoAndRedo)
{
    // Takes the place of the shared popover and counts how often it is asked to close.
    editortest::PopoverSpy popover;
    ColorPopover::setShared(&popover);
    auto theme = open();
    PreviewModel model(theme);
    const auto node = theme->node("Colors.Ruler.GradientTop");
    model.setNodeValue(node, PlistValue(srgb(1, 2, 3, 100)), true);
    // A second write, to an option and not a colour, so that the group holds two different kinds
    // of step.
    model.setNodeValue(theme->node("AudioPlugin.UseTrackColor_ArrangeOpacity"), PlistValue(qint64(7)), true);
    EXPECT_EQ(popover.closes, 0);
    theme->undo->undo(); // one group, two steps
    // One close for each undone write, the option included, not one for the group. Redo adds two
    // more, which makes 4.
    EXPECT_EQ(popover.closes, 2);
    theme->undo->redo();
    EXPECT_EQ(popover.closes, 4);
    model.setNodeValue(node, PlistValue(srgb(4, 5, 6, 100)), true);
    // The count stays at 4: once redo is over, an ordinary write again leaves the popover open, so
    // a user can go on choosing colours in it.
    EXPECT_EQ(popover.closes, 4);
}

TEST_F(NodeWrites, saveTheme_writesOwnThemes_neverStoreThemes)
{
    for (const bool store : {false, true}) {
        SCOPED_TRACE(store ? "store theme" : "own theme");
        auto theme = open();
        theme->store = store;
        PreviewModel model(theme);
        model.setNodeValue(theme->node("Colors.Ruler.GradientTop"), PlistValue(srgb(1, 2, 3, 100)), true);
        // Removed after the write and before the saves, so the check below tells whether saveTheme
        // itself created the file.
        QFile::remove(theme->path);
        model.saveTheme(false);
        // Both values of the argument are tried, because a store theme must stay unwritten with
        // either.
        model.saveTheme(true);
        EXPECT_EQ(QFileInfo::exists(theme->path), !store);
        // The edit lives in the open tree either way.
        EXPECT_EQ(theme->value("Colors.Ruler.GradientTop"), PlistValue(srgb(1, 2, 3, 100)));
        if (!store) {
            // Builds a second tree from the saved file, so the value compared below comes from the
            // disk and not from the open tree.
            const NSTreeNode::Ptr reread = NSTreeNodeUtility::sharedInstance().treeFromTheme(theme->path);
            ASSERT_TRUE(reread);
            EXPECT_EQ(nodeValueAtKeyPath(QStringLiteral("Colors.Ruler.GradientTop"), reread.get()),
                      PlistValue(srgb(1, 2, 3, 100)));
        }
    }
}

} // namespace
