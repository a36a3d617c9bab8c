// Loading a theme over the default tree, against the floor of the work it cannot avoid: parsing
// the default tree resource and gunzipping and parsing the theme file.
//
// Runs in a private HOME and application bundle. The default tree is the built one when the build
// has it, else a synthetic tree of a few hundred leaves. Arg 0: binary property list, 1: XML.
#include "crypto/crypto.h"
#include "foundation/json.h"
#include "foundation/memoryreuse.h"
#include "foundation/plistio.h"
#include "nstreenodeutility.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdlib>

namespace {

// Set by main before the benchmarks run: the private bundle's Resources folder, where useFormat
// writes data.bin.
QString g_resources;
QString g_themePath;
// The default tree stays parsed here, so that useFormat can write the same content as binary or as
// XML.
PlistDict g_tree;

QByteArray readAll(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

PlistValue keyPaths(const QString &k)
{
    return PlistValue(PlistArray{PlistValue(k)});
}

// A default tree shaped like the real one: sixteen windows of groups of leaves, some image nodes.
PlistDict syntheticTree(PlistDict &hostColors)
{
    PlistArray windows;
    // Runs on across groups and windows, 0 to 479 (16 x 5 x 6), so leaf display names differ
    // throughout the tree although the item names repeat in every group.
    int n = 0;
    for (int w = 0; w < 16; ++w) {
        PlistArray groups;
        for (int g = 0; g < 5; ++g) {
            PlistArray leaves;
            PlistDict hostGroup;
            for (int l = 0; l < 6; ++l, ++n) {
                const QString item = QStringLiteral("Item%1").arg(l);
                // Leaf 37 is window 1, group 1, item 1: its key path is Colors.W1G1.Item1 and its
                // colour sRGBColor:{37,3,225,100}, from 37, 259 % 256 and 481 % 256.
                const QString keyPath = QStringLiteral("Colors.W%1G%2.%3").arg(w).arg(g).arg(item);
                const QString color = QStringLiteral("sRGBColor:{%1,%2,%3,100}")
                                          .arg(n % 256)
                                          .arg((n * 7) % 256)
                                          .arg((n * 13) % 256);
                hostGroup.insert(item, PlistValue(color));
                PlistDict leaf{{"name", PlistValue(item)},
                               {"displayName", PlistValue(QStringLiteral("Item %1").arg(n))},
                               {"imageNodeType", PlistValue("")},
                               {"keyPaths", keyPaths(keyPath)},
                               {"colorNameRef", PlistValue(color)}};
                // The last leaf of a group also carries an image collection with a plain and an
                // @2x name, which makes 80 image nodes among the 480 leaves.
                if (l == 5)
                    leaf.insert(
                        "imageCollection",
                        PlistValue(PlistDict{{QStringLiteral("image_%1.tif").arg(n), PlistValue(color)},
                                             {QStringLiteral("image_%1@2x.tif").arg(n), PlistValue(color)}}));
                leaves.append(PlistValue(leaf));
            }
            // The group is stored under the same W and G numbers as in the key paths, so
            // Colors.W1G1.Item1 has its colour in hostColors under W1G1, then Item1.
            hostColors.insert(QStringLiteral("W%1G%2").arg(w).arg(g), PlistValue(hostGroup));
            groups.append(PlistValue(PlistDict{{"name", PlistValue(QStringLiteral("Group %1").arg(g))},
                                               {"displayName", PlistValue(QStringLiteral("Group %1").arg(g))},
                                               {"children", PlistValue(leaves)}}));
        }
        windows.append(PlistValue(PlistDict{{"name", PlistValue(QStringLiteral("Window %1").arg(w))},
                                            {"displayName", PlistValue(QStringLiteral("Window %1").arg(w))},
                                            {"children", PlistValue(groups)}}));
    }
    // Two nodes without children follow the sixteen windows; their key paths name Asset Sets
    // entries instead of colours, and this one also carries settings.
    windows.append(PlistValue(
        PlistDict{{"name", PlistValue("Track Grids")},
                  {"keyPaths", keyPaths("Asset Sets:Track Grids")},
                  {"trackGridSettings", PlistValue(PlistDict{{"TracksBackgroundMode", PlistValue(1)}})}}));
    windows.append(PlistValue(PlistDict{{"name", PlistValue("Plug-in Groups")},
                                        {"keyPaths", keyPaths("Asset Sets:PluginGroups")}}));
    return PlistDict{
        {"name", PlistValue("Root")}, {"displayName", PlistValue("Root")}, {"children", PlistValue(windows)}};
}

// A user theme giving every leaf of the tree a value, in the current format.
void writeTheme(const PlistDict &tree)
{
    PlistDict collection;
    // Fills the collection with the tree's key paths. As it is a dictionary, a key path shared by
    // several leaves is held once and gives one theme entry.
    NSTreeNodeUtility::GetCollectionOfColorAndKeyPath(collection, tree, nullptr);
    PlistArray leaves;
    int n = 0;
    for (const auto &[keyPath, value] : collection) {
        // The tree's own colour is dropped; the theme entry gets one whose red counts 1, 2 and so
        // on to 255, then 0 at the 256th.
        Q_UNUSED(value);
        leaves.append(PlistValue(PlistDict{
            {"keyPaths", keyPaths(keyPath)},
            {"colorNameRef", PlistValue(QStringLiteral("sRGBColor:{%1,40,80,100}").arg(++n % 256))}}));
    }
    const PlistDict theme{{"children", PlistValue(leaves)}, {"Version", PlistValue("5.19")}};
    QFile f(g_themePath);
    f.open(QIODevice::WriteOnly);
    f.write(crypto::gzipCompress(json::serialize(PlistValue(theme))).value());
}

// Called before the timed loops, so writing the tree is not part of a measured time. Both
// benchmarks rewrite data.bin, so neither depends on the format the previous run left.
void useFormat(const benchmark::State &state)
{
    const auto format = state.range(0) == 0 ? plist::Format::Binary : plist::Format::Xml;
    QFile f(g_resources + "/data.bin");
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(plist::serialize(PlistValue(g_tree), format));
}

void BM_TreeFromTheme(benchmark::State &state)
{
    useFormat(state);
    NSTreeNodeUtility &u = NSTreeNodeUtility::sharedInstance();
    for (auto _ : state) {
        NSTreeNode::Ptr tree = u.treeFromTheme(g_themePath);
        if (!tree)
            state.SkipWithError("no tree");
        benchmark::DoNotOptimize(tree);
    }
}

void BM_ParseFloor(benchmark::State &state)
{
    useFormat(state);
    for (auto _ : state) {
        // Both files are read again in every iteration, so the floor includes file access as well
        // as gunzipping and parsing, but no merging of theme and tree.
        auto tree = plist::parse(readAll(g_resources + "/data.bin"));
        auto theme = json::parse(crypto::gzipDecompress(readAll(g_themePath)).value_or(QByteArray()));
        if (!tree || !theme)
            state.SkipWithError("unreadable input");
        benchmark::DoNotOptimize(tree);
        benchmark::DoNotOptimize(theme);
    }
}

// Registration happens before main; the functions run from RunSpecifiedBenchmarks, when main has
// filled the globals they read.
BENCHMARK(BM_TreeFromTheme)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseFloor)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    foundation::retainFreedMemory(); // as the application does
    // Never the real home: the theme utility fills a theme folder on first use.
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/tintora-bench-XXXXXX"));
    const QByteArray base = QFile::encodeName(root.path());
    // These have to be in place before the first sharedInstance() call below; the 1 passed to
    // setenv replaces values inherited from the shell.
    for (const auto &[var, sub] : {std::pair{"HOME", "home"},
                                   {"XDG_DATA_HOME", "home/.local/share"},
                                   {"XDG_CONFIG_HOME", "home/.config"},
                                   {"XDG_CACHE_HOME", "home/.cache"},
                                   {"TINTORA_APPLICATIONS_DIR", "Applications"}}) {
        QDir().mkpath(QString::fromLocal8Bit(base + "/" + sub));
        setenv(var, base + "/" + sub, 1);
    }
    const QString app = root.path() + QStringLiteral("/Tintora.app");
    g_resources = app + QStringLiteral("/Contents/Resources");
    QDir().mkpath(g_resources);
    if (!plist::writeFile(app + QStringLiteral("/Contents/Info.plist"),
                          PlistValue(PlistDict{{"CFBundleIdentifier", PlistValue("com.veltrosa.Tintora")}})))
        std::abort();
    setenv("TINTORA_BUNDLE_DIR", QFile::encodeName(app).constData(), 1);
    g_themePath = root.path() + QStringLiteral("/User Theme.qorvt");

    PlistDict hostColors;
    // The folder is a string literal fixed at compile time; when the file cannot be read there,
    // the synthetic tree takes its place.
    const auto built =
        plist::readDictionaryFile(QStringLiteral(TINTORA_BUILT_BUNDLE_DIR "/Contents/Resources/data.bin"));
    g_tree = built ? *built : syntheticTree(hostColors);
    std::fprintf(stderr, "default tree: %s\n", built ? "the built data.bin" : "synthetic");
    // Nests the colours so that Colors.W1G1.Item1 can be followed down from AssetSets. With the
    // built tree hostColors is still empty, as syntheticTree alone fills it.
    NSTreeNodeUtility::sharedInstance().setDictFromBackup(
        PlistDict{{"AssetSets", PlistValue(PlistDict{{"Colors", PlistValue(hostColors)}})}});
    writeTheme(g_tree);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
