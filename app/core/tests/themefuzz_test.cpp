// Theme files come from outside (imports, the store): whatever they hold, reading and loading them
// gives a tree or none, never a crash.
#include "foundation/bundle.h"
#include "testsupport/modelfixture.h"

#include <gtest/gtest.h>
#include <random>

using namespace modeltest;

namespace {

// Sanitized code runs these cases 150 to 250 times slower. There each takes an even sample of the
// same inputs (every kind of input still met), so that each stays near a minute.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// GCC announces the address sanitizer with a macro, Clang through __has_feature, hence the two
// branches. Other sanitizers do not set this flag and run the full set.
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// Takes every n-th input under the sanitizers, every input otherwise.
constexpr int sampleStep(int sanitizedStep)
{
    // The result serves as a loop step or as a divisor: sampleStep(12) turns 300 files into 25
    // under the address sanitizer and leaves 300 otherwise, so it must not be zero.
    return kSanitized ? sanitizedStep : 1;
}

// Key paths that old-format loading looks at closely, so the value steps meet the odd values.
const char *const kKeys[] = {
    "Colors.TrackHeader.GradientTop",
    "Colors.TrackHeader.TakesTrack_GradientTop",
    "Colors.Mixer.ChannelStrip_SelectedBG",
    "Colors.Regions.Values.groups",
    "Colors.PianoRoll.RegionBackgroundHighlight",
    "Colors.Divider.Line3",
    "Colors.CSSetup.SelectionFillColor",
    "Asset_Car_GI.GIEditorStepOff",
    "AudioPlugin.useTrackColorAsStripBackground",
    "AudioPlugin.useTrackColorAsArrangeStripBackground",
    "AudioPlugin.useSharedPanner?audio",
    "AssetSets:Global:Global  button:Global blue buttons:global blue buttons off",
    "AssetSets:Windows:Mixer:channel strip Components:Fader:Level Indicators - Vu meter:vu meter background",
    "AssetSets:Windows:Mixer:channel strip Components:Peak Level Display db:background:normal range",
    "AssetSets:Windows:Plugins:PluginWindow:plugins buttons:on/off buttons:Off",
    "Asset Sets:Track Grids",
    "Asset Sets:PluginGroups",
};

// Sets up an application whose default tree has a leaf for every path in kKeys, so that odd theme
// values meet a real node. The backup dictionary makes GradientTop refer to itself, so references
// to that path can also run into a loop on the host side.
QString fuzzApplication()
{
    const QString resources = useScratchBundle();
    std::vector<PlistDict> leaves;
    for (const char *k : kKeys)
        leaves.push_back(leaf(QString::fromUtf8(k), PlistValue(srgb(9, 9, 9, 100))));
    writeDefaultTree(resources, group("root", {group("G", leaves)}));
    startWithHost("12.0.1");
    NSTreeNodeUtility::sharedInstance().setDictFromBackup(PlistDict{
        {"AssetSets",
         PlistValue(PlistDict{
             {"Colors",
              PlistValue(PlistDict{
                  {"TrackHeader",
                   PlistValue(PlistDict{
                       {"GradientTop", PlistValue("AssetRef:Colors.TrackHeader.GradientTop")}})}})}})}});
    return resources;
}

// Makes random theme-like data from a seed. value() and node() call each other to build nested
// structures, with text() supplying the strings. Each call draws from the one generator, so adding
// or reordering draws changes all the data that follows.
class Fuzzer
{
public:
    // The same seed gives the same files on each run with one standard library; another library
    // may map the generator's numbers to ranges differently.
    explicit Fuzzer(unsigned seed) : m_random(seed) {}

    // Gives 0 to n - 1, so n must be at least 1.
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }

    QString text()
    {
        switch (below(8)) {
        case 0:
            return QString::fromUtf8(kKeys[below(std::size(kKeys))]);
        case 1:
            return QStringLiteral("AssetRef:") + QString::fromUtf8(kKeys[below(std::size(kKeys))]);
        case 2:
            // Red runs from -20 to 279 and alpha from 0 to 129, so some strings hold numbers
            // outside the valid range on either side.
            return srgb(below(300) - 20, below(256), below(256), below(130));
        case 3:
            return QStringLiteral("AssetRef:Colors.TrackHeader.GradientTop#x");
        case 4:
            return QStringLiteral("GrayColor:{");
        case 5:
            // Up to 1999 copies of one character between U+0001 and U+D7FF, which leaves out the
            // null character and stays below the surrogates, so the string is valid Unicode.
            return QString(below(2000), QChar(below(0xD7FF) + 1));
        case 6:
            return QStringLiteral("4.%1").arg(below(20));
        default:
            return QString();
        }
    }

    // Beyond depth 4 the draw is limited to the first six cases, which are all scalars or text.
    // That bounds the recursion: nesting stops there however the numbers fall.
    PlistValue value(int depth)
    {
        switch (below(depth > 4 ? 6 : 9)) {
        case 0:
            return PlistValue();
        case 1:
            return PlistValue(below(2) == 1);
        case 2:
            // Spreads evenly over negative and positive numbers, from -2^29 to 2^29 - 1.
            return PlistValue(qint64(below(1 << 30)) - (1 << 29));
        case 3:
            return PlistValue(double(below(1000)) / 7.0 - 50);
        case 4:
        case 5:
            return PlistValue(text());
        case 6: {
            PlistArray a;
            // Mixes dictionaries with values of other types in one list, so code that walks a list
            // of children meets entries that are not nodes.
            for (int i = below(6); i > 0; --i)
                a.append(below(2) ? PlistValue(node(depth + 1)) : value(depth + 1));
            return PlistValue(a);
        }
        default:
            return PlistValue(node(depth + 1));
        }
    }

    PlistDict node(int depth)
    {
        static const char *const fields[] = {
            "children",          "keyPaths",     "colorNameRef", "backupColorNameRef",
            "trackGridSettings", "pluginGroups", "name",         "imageCollection",
            "isHidden",          "id",           "style",        "pluginIDs"};
        PlistDict d;
        // Up to four draws. A field drawn twice is overwritten, so the dictionary may end up
        // smaller than the number of draws.
        for (int i = below(5); i > 0; --i) {
            const QString key = QString::fromUtf8(fields[below(std::size(fields))]);
            // Half of the key path fields get a proper list of strings. With wrong types alone,
            // most nodes would be dropped early and the code behind that check would hardly run.
            if (key == QLatin1String("keyPaths") && below(2))
                d.insert(key, PlistValue(strings({text(), text()})));
            else
                d.insert(key, value(depth));
        }
        return d;
    }

private:
    std::mt19937 m_random;
};

// Wraps a one-value theme in the given number of nameless nodes: nested(2) is {children:
// [{children: [theme]}]}. The version has to be added by the caller afterwards, because it belongs
// in the outermost dictionary.
PlistDict nested(int depth)
{
    PlistDict d = themeDict({{kKeys[0], PlistValue(srgb(1, 1, 1, 100))}}, {});
    for (int i = 0; i < depth; ++i)
        d = PlistDict{{"children", PlistValue(PlistArray{PlistValue(d)})}};
    return d;
}

} // namespace

TEST(ThemeFuzz, wellFormedFilesWithWrongTypesLoadOrGiveNone)
{
    fuzzApplication();
    NSTreeNodeUtility &u = NSTreeNodeUtility::sharedInstance();
    const QString path = QDir::tempPath() + "/fuzz.qorvt";
    // Covers versions as text and as numbers, as well as empty, extreme and wrongly typed ones, so
    // that the choice between old and new format is tried with each.
    const PlistValue versions[] = {PlistValue("1.0"),  PlistValue(1.0),         PlistValue("3.3"),
                                   PlistValue("4.13"), PlistValue("4.0"),       PlistValue(""),
                                   PlistValue("nan"),  PlistValue("-1e308"),    PlistValue(1e308),
                                   PlistValue(true),   PlistValue(PlistArray{})};
    const PlistValue oddValues[] = {PlistValue(PlistDict{}),
                                    PlistValue(PlistArray{PlistValue(1)}),
                                    PlistValue(true),
                                    PlistValue(qint64(-1)),
                                    PlistValue(1e300),
                                    PlistValue(""),
                                    PlistValue("AssetRef:"),
                                    PlistValue("AssetRef:Colors."),
                                    PlistValue("AssetRef:Colors.TrackHeader.GradientTop"),
                                    PlistValue("sRGBColor:{999999999999,-1,x}")};
    // Under the sanitizers each version meets two of the odd values, each odd value two or three versions.
    constexpr int step = sampleStep(5);
    int trees = 0;
    for (size_t v = 0; v < std::size(versions); ++v) {
        const PlistValue &version = versions[v];
        for (size_t o = 0; o < std::size(oddValues); ++o) {
            // With a step of 5, version 0 meets odd values 0 and 5, version 1 meets 4 and 9, and
            // so on along the diagonals. A step of 1 lets every pair through.
            if ((v + o) % step != 0)
                continue;
            const PlistValue &odd = oddValues[o];
            std::vector<std::pair<QString, PlistValue>> values;
            for (const char *k : kKeys)
                values.emplace_back(QString::fromUtf8(k), odd);
            PlistDict theme = themeDict(values, version);
            PlistArray children = theme.value("children").toArray();
            // One node has the odd value in all its fields at once, and the line after it adds the
            // odd value itself in place of a node.
            children.append(PlistValue(PlistDict{{"keyPaths", odd},
                                                 {"colorNameRef", odd},
                                                 {"backupColorNameRef", odd},
                                                 {"trackGridSettings", odd},
                                                 {"pluginGroups", odd},
                                                 {"children", odd}}));
            children.append(odd);
            theme.insert("children", PlistValue(children));
            writeTheme(path, theme);
            trees += bool(u.treeFromTheme(path));
        }
    }
    // Guards the test itself: if every file were refused early, the loading code would not be
    // reached and the absence of crashes would prove nothing.
    EXPECT_GT(trees, 0);
}

TEST(ThemeFuzz, randomStructuresLoadOrGiveNone)
{
    fuzzApplication();
    NSTreeNodeUtility &u = NSTreeNodeUtility::sharedInstance();
    Fuzzer fuzz(20240531);
    const QString path = QDir::tempPath() + "/random.qorvt";
    int trees = 0;
    const int files = 300 / sampleStep(12);
    for (int i = 0; i < files; ++i) {
        PlistDict theme = fuzz.node(0);
        // Two files in three get a version from "0.0" to "5.19", so that many get past the version
        // check; the rest get a value of random type.
        theme.insert("Version",
                     fuzz.below(3)
                         ? PlistValue(QStringLiteral("%1.%2").arg(fuzz.below(6)).arg(fuzz.below(20)))
                         : fuzz.value(3));
        writeTheme(path, theme);
        trees += bool(u.treeFromTheme(path));
        PlistDict collection;
        // These two are given the dictionary from memory, without the reader's checks in between,
        // so they have to cope with any structure on their own.
        NSTreeNodeUtility::GetCollectionOfColorAndKeyPath(collection, theme, nullptr);
        NSTreeNodeUtility::unflattenTree(theme);
    }
    // The structures reach both outcomes, so both paths were exercised.
    EXPECT_GT(trees, 0);
    EXPECT_LT(trees, files);
    // Nothing the random files did stays behind: a sound theme still loads with its own value.
    writeTheme(path, themeDict({{kKeys[0], PlistValue(srgb(1, 2, 3, 100))}}, PlistValue("5.19")));
    // The shared instance has been through all the random files by now, so a value or setting kept
    // from one of them would show here.
    EXPECT_EQ(valueAt(u.treeFromTheme(path), kKeys[0]), PlistValue(srgb(1, 2, 3, 100)));
}

TEST(ThemeFuzz, hugeListsAndDeepNesting)
{
    fuzzApplication();
    NSTreeNodeUtility &u = NSTreeNodeUtility::sharedInstance();
    const QString path = QDir::tempPath() + "/big.qorvt";

    // Lists far longer than any real theme's (a few hundred nodes, tens of plug-in groups), small
    // enough to stay cheap under the sanitizers.
    constexpr int kNodes = 5000;
    constexpr int kGroups = 1000;
    // Node i refers to the path of node i + 1, which makes one chain of 5000 references; the last
    // names K5000, which no node here defines.
    PlistArray many;
    for (int i = 0; i < kNodes; ++i)
        many.append(PlistValue(
            PlistDict{{"keyPaths", PlistValue(strings({QStringLiteral("Colors.K%1").arg(i)}))},
                      {"colorNameRef", PlistValue(QStringLiteral("AssetRef:Colors.K%1").arg(i + 1))}}));
    PlistArray paths;
    // The 17 key paths are repeated in turn to fill 5000 entries, so each occurs about 294 times
    // in one node. All carry the same colour, so the expected value does not depend on which
    // repeat counts.
    for (int i = 0; i < kNodes; ++i)
        paths.append(PlistValue(QString::fromUtf8(kKeys[i % std::size(kKeys)])));
    many.append(PlistValue(
        PlistDict{{"keyPaths", PlistValue(paths)}, {"colorNameRef", PlistValue(srgb(1, 2, 3, 100))}}));
    PlistArray groups;
    PlistArray ids;
    for (int i = 0; i < 50; ++i)
        ids.append(PlistValue(QStringLiteral("0x%1:0x2:0x3").arg(i)));
    // 1000 groups share the same 50 identifiers, which makes 50,000 entries for the loader to go
    // through and lets code that compares groups with each other show its cost.
    for (int i = 0; i < kGroups; ++i)
        groups.append(
            PlistValue(PlistDict{{"name", PlistValue(QString::number(i))}, {"pluginIDs", PlistValue(ids)}}));
    many.append(PlistValue(PlistDict{{"keyPaths", PlistValue(strings({"Asset Sets:PluginGroups"}))},
                                     {"pluginGroups", PlistValue(groups)}}));
    // The old version number sends the lists through the conversion of old formats as well.
    writeTheme(path, PlistDict{{"Version", PlistValue("4.0")}, {"children", PlistValue(many)}});
    const NSTreeNode::Ptr tree = u.treeFromTheme(path);
    ASSERT_TRUE(tree);
    EXPECT_EQ(valueAt(tree, kKeys[0]), PlistValue("sRGBColor:{1,2,3,100}"));

    // Nesting that JSON allows loads; deeper than the parser's limit reads as none.
    writeTheme(path, [] {
        // Each wrap adds two JSON levels, a dictionary and a list. 250 wraps come to 500 levels
        // and 400 wraps to 800, before those of the innermost theme; the parser's limit has to lie
        // between the two.
        PlistDict d = nested(250);
        d.insert("Version", PlistValue("5.19"));
        return d;
    }());
    EXPECT_EQ(valueAt(u.treeFromTheme(path), kKeys[0]), PlistValue(srgb(1, 1, 1, 100)));
    writeTheme(path, [] {
        PlistDict d = nested(400);
        d.insert("Version", PlistValue("5.19"));
        return d;
    }());
    EXPECT_FALSE(u.treeFromTheme(path));
}

TEST(ThemeFuzz, damagedAndRandomBytesReadAsNone)
{
    fuzzApplication();
    NSTreeNodeUtility &u = NSTreeNodeUtility::sharedInstance();
    const QString path = QDir::tempPath() + "/bytes.qorvt";
    const QByteArray good =
        gzipJson(themeDict({{kKeys[0], PlistValue(srgb(1, 1, 1, 100))}}, PlistValue("5.19")));
    // Must be the setting's text padded to 32 bytes, as the reader does with the key written
    // below; otherwise the sealed inputs would all fail at the key and the damage would not be
    // tested.
    const QByteArray key = QByteArray("0123456789abcdef").append(QByteArray(16, '\0'));
    writePlist(Bundle::main().resourcePath() + "/ThemeSettings.plist",
               PlistDict{{"ThemeKey", PlistValue("0123456789abcdef")}});
    const QByteArray sealed = crypto::aes256Encrypt(good, key).value();

    constexpr int step = sampleStep(10);
    std::vector<QByteArray> inputs;
    // Starts with the empty file and stops one byte short of the whole, since the complete file
    // would be read as a theme.
    for (qsizetype n = 0; n < good.size(); n += step)
        inputs.push_back(good.left(n));
    for (qsizetype n = 0; n < sealed.size(); n += 3 * step)
        inputs.push_back(sealed.left(n));
    // Inputs before this index are cut-off files, which must be refused. Later ones carry no such
    // promise.
    const size_t truncations = inputs.size();
    std::mt19937 random(7);
    for (int i = 0; i < 400 / step; ++i) {
        QByteArray damaged = i % 2 ? good : sealed;
        // The new byte may equal the old one or fall where it does no harm, so a damaged file can
        // still be read. That is why the loop below checks cut-off files alone for refusal.
        damaged[qsizetype(random() % damaged.size())] = char(random());
        inputs.push_back(damaged);
        QByteArray noise(qsizetype(random() % 4096), Qt::Uninitialized);
        for (char &c : noise)
            c = char(random());
        // A third of the noise begins with the two gzip marker bytes, so that it gets as far as
        // the decompressor.
        if (i % 3 == 0 && noise.size() > 2)
            noise[0] = char(0x1f), noise[1] = char(0x8b);
        // Another third is cut to a multiple of the 16-byte AES block, 100 bytes to 96 for
        // example, so that its length does not rule it out as enciphered data.
        if (i % 3 == 1)
            noise.truncate(noise.size() - noise.size() % 16);
        inputs.push_back(noise);
    }
    for (size_t i = 0; i < inputs.size(); ++i) {
        writeBytes(path, inputs[i]);
        const auto dict = NSTreeNodeUtility::readDictionaryFromFile(path);
        if (i < truncations) {
            EXPECT_FALSE(dict) << "a cut-off file is never taken for a theme (" << i << ")";
        }
        // The results are ignored on purpose: for damaged bytes either outcome is allowed, as long
        // as loading and importing return.
        u.treeFromTheme(path);
        (void)u.importTheme(path, QDir::tempPath() + "/imported.qorvt");
    }
}
