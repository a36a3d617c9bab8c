/*
 * Exercises theme files on disk: which byte forms the reader takes, the limits it puts on unpacked
 * data, and what the writers, import and export produce. Most tests write a file under the
 * temporary folder, pass it through NSTreeNodeUtility and compare the result with kTheme. Those
 * that need a default tree or the key setting call scratchApplication() first, since the utility
 * looks both up in the main bundle.
 */
#include "foundation/bundle.h"
#include "foundation/plistio.h"
#include "testsupport/modelfixture.h"

#include <QDirIterator>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <zlib.h>

using namespace modeltest;

namespace {

// Pads the key text with zero bytes to the 32 bytes AES-256 needs: the 16 characters of
// "0123456789abcdef" get 16 zeros. The text must not exceed 32 bytes in UTF-8, because nothing
// here shortens it.
QByteArray themeKeyBytes(const QString &text)
{
    QByteArray key = text.toUtf8();
    key.append(QByteArray(32 - key.size(), '\0'));
    return key;
}

// The key setting as the application ships it.
QByteArray shippedKey()
{
    // Looked up through the main bundle at the moment of the call, so the result depends on which
    // bundle is in place by then.
    const auto settings = plist::readDictionaryFile(Bundle::main().pathForResource("ThemeSettings", "plist"))
                              .value_or(PlistDict());
    return themeKeyBytes(settings.value("ThemeKey").toString());
}

// Compresses first and enciphers the result, the order the reader undoes. If encryption fails the
// bytes are empty, a form the reader refuses, so a case that expects success then fails visibly.
QByteArray enciphered(const PlistDict &dict, const QByteArray &key)
{
    return crypto::aes256Encrypt(gzipJson(dict), key).value_or(QByteArray());
}

// The smallest dictionary the import test accepts as a theme: a version and a list of nodes. That
// test derives its refused variants by spoiling one of these two entries.
const PlistDict kTheme{
    {"Version", PlistValue("5.19")},
    {"children", PlistValue(PlistArray{PlistValue(
                     PlistDict{{"keyPaths", PlistValue(PlistArray{PlistValue("Colors.Arrange.Background")})},
                               {"colorNameRef", PlistValue("sRGBColor:{10,20,30,100}")}})})}};

// Hidden files are included so that a leftover temporary file is noticed. Folders are not listed,
// so a test that cares about a stray empty folder has to check for it separately.
QStringList filesIn(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

// A scratch application with a default tree of two leaves and the shipped key setting.
QString scratchApplication()
{
    // The returned path is the resources folder of the scratch bundle. Both files written below go
    // there, so this call has to come first.
    const QString resources = useScratchBundle();
    writePlist(resources + "/ThemeSettings.plist", PlistDict{{"ThemeKey", PlistValue("0123456789abcdef")}});
    writeDefaultTree(resources,
                     group("root", {leaf("Colors.Arrange.Background", PlistValue(srgb(1, 1, 1, 100))),
                                    leaf("Colors.Mixer.Background", PlistValue(srgb(2, 2, 2, 100)))}));
    return resources;
}

} // namespace

TEST(ThemeFiles, readerAcceptsGzipJsonAndTheEncipheredFormOnly)
{
    const QString dir = QDir::tempPath() + "/forms";
    // Same deflate data as a gzip file but in a zlib wrapper, to show that the reader goes by the
    // gzip form and not by whether the data can be inflated.
    QByteArray bareZlib = qCompress(json::serialize(PlistValue(kTheme)));
    bareZlib.remove(0, 4); // qCompress prefixes the length
    QByteArray plainJson = json::serialize(PlistValue(kTheme));
    struct Case
    {
        const char *name;
        QByteArray bytes;
        bool reads;
    };
    // Each refused form differs from an accepted one in a single respect: the key, the
    // compression, the wrapper, the top-level type or the JSON syntax. The name serves both as
    // file name and as failure message, so it must be valid in a path.
    const Case cases[] = {
        {"gzip json", gzipJson(kTheme), true},
        {"enciphered with the theme key", enciphered(kTheme, shippedKey()), true},
        {"enciphered with another key", enciphered(kTheme, themeKeyBytes("fedcba9876543210")), false},
        {"plain json", plainJson, false},
        {"empty", QByteArray(), false},
        {"xml property list", plist::serialize(PlistValue(kTheme)), false},
        {"bare zlib stream", bareZlib, false},
        {"gzip of a json list", crypto::gzipCompress("[1,2,3]").value(), false},
        {"gzip of bad json", crypto::gzipCompress("{\"a\":").value(), false},
    };
    for (const Case &c : cases) {
        const QString path = dir + "/" + c.name + ".qorvt";
        writeBytes(path, c.bytes);
        const auto dict = NSTreeNodeUtility::readDictionaryFromFile(path);
        EXPECT_EQ(dict.has_value(), c.reads) << c.name;
        if (c.reads && dict) {
            EXPECT_EQ(*dict, kTheme) << c.name;
        }
    }
    EXPECT_FALSE(NSTreeNodeUtility::readDictionaryFromFile(dir + "/missing.qorvt"));
}

TEST(ThemeFiles, decompressedSizeIsCapped)
{
    // One byte more than the cap: refused although it is a well-formed gzip JSON dictionary, which
    // the same dictionary of a small size shows. The text is compressed as it is made, so the test
    // never holds it whole.
    const QString path = QDir::tempPath() + "/bomb.qorvt";
    // Writes a gzip file whose unpacked text is exactly totalSize bytes: {"a":"xxx..."}. Head and
    // tail take 6 and 2 bytes, so a total of 64 leaves 56 for the filler. ASSERT_EQ inside returns
    // from this lambda alone, not from the test.
    const auto writeStringTheme = [&](qint64 totalSize) {
        const QByteArray head = "{\"a\":\"";
        const QByteArray tail = "\"}";
        z_stream zs{};
        // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its
        // own wrapper; without it the reader would refuse the file for its form and the cap would
        // go untested.
        ASSERT_EQ(deflateInit2(&zs, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
        QByteArray out;
        QByteArray chunk(64 * 1024, 'x');
        const auto feed = [&](const QByteArray &in, int flush) {
            zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.constData()));
            zs.avail_in = uInt(in.size());
            char buffer[16 * 1024];
            // A full output buffer may mean that more output is pending, so deflate is called
            // again until it leaves room. Stopping earlier would lose data, above all at Z_FINISH.
            do {
                zs.next_out = reinterpret_cast<Bytef *>(buffer);
                zs.avail_out = sizeof buffer;
                deflate(&zs, flush);
                out.append(buffer, qsizetype(sizeof buffer - zs.avail_out));
            } while (zs.avail_out == 0);
        };
        feed(head, Z_NO_FLUSH);
        // The last chunk is cut to what is left before it is fed, and the step then subtracts that
        // shorter size, so the count ends at exactly zero. For 64 bytes in total the one chunk
        // shrinks from 65536 to 56.
        for (qint64 left = totalSize - head.size() - tail.size(); left > 0; left -= chunk.size()) {
            if (left < chunk.size())
                chunk.truncate(qsizetype(left));
            feed(chunk, Z_NO_FLUSH);
        }
        feed(tail, Z_FINISH);
        deflateEnd(&zs);
        writeBytes(path, out);
    };

    writeStringTheme(64);
    ASSERT_TRUE(NSTreeNodeUtility::readDictionaryFromFile(path));
    writeStringTheme(NSTreeNodeUtility::kMaxThemeSize + 1);
    // The packed file stays under 1 MiB, so a check of the size on disk would not catch it; the
    // reader has to count what it unpacks.
    EXPECT_LT(QFileInfo(path).size(), 1 << 20);
    EXPECT_FALSE(NSTreeNodeUtility::readDictionaryFromFile(path));
}

TEST(ThemeFiles, valueCountIsCappedNotOnlyBytes)
{
    // A few kilobytes of gzip that unpack to a list of empty dictionaries one past the values cap:
    // well under the size cap, yet each "{}" costs far more to hold than its three bytes.
    const qsizetype cap = json::ParseOptions().maxValues;
    // For three dictionaries the list is [{},{},{}]. Called with cap - 2, it yields cap - 2
    // dictionaries plus the three values counted below, which is cap + 1.
    const auto theme = [](qsizetype emptyDicts) {
        QByteArray text = R"({"Version":"5.19","children":[)";
        text.append(QByteArrayList(emptyDicts, "{}").join(','));
        return text.append("]}");
    };
    // The top dictionary, its version string and its list count as three values.
    const QByteArray bomb = crypto::gzipCompress(theme(cap - 2)).value();
    // Repeated text packs so well that the file stays under 64 KiB, far from suspicious by its
    // size alone.
    EXPECT_LT(bomb.size(), 1 << 16);
    const QString path = QDir::tempPath() + "/valuebomb.qorvt";
    writeBytes(path, bomb);
    EXPECT_FALSE(NSTreeNodeUtility::readDictionaryFromFile(path));

    // Deeper than the nesting cap is refused as well.
    const int depth = json::ParseOptions().maxDepth + 1;
    QByteArray deep = R"({"Version":"5.19","children":)";
    // Opening and closing brackets balance, so the JSON is well formed and the depth is the one
    // ground for refusing it.
    deep.append(QByteArray(depth, '[')).append(QByteArray(depth, ']')).append('}');
    writeBytes(path, crypto::gzipCompress(deep).value());
    EXPECT_FALSE(NSTreeNodeUtility::readDictionaryFromFile(path));
}

// The file name picks the parser. Under data.bin both property-list formats load and gzip JSON is
// refused, the reverse of what happens under a theme file's name.
TEST(ThemeFiles, dataBinIsAlwaysReadAsAPropertyList)
{
    const QString dir = QDir::tempPath() + "/tree";
    writeBytes(dir + "/data.bin", plist::serialize(PlistValue(kTheme), plist::Format::Binary));
    EXPECT_EQ(NSTreeNodeUtility::readDictionaryFromFile(dir + "/data.bin"), kTheme);
    writeBytes(dir + "/data.bin", plist::serialize(PlistValue(kTheme), plist::Format::Xml));
    EXPECT_EQ(NSTreeNodeUtility::readDictionaryFromFile(dir + "/data.bin"), kTheme);
    writeBytes(dir + "/data.bin", gzipJson(kTheme));
    EXPECT_FALSE(NSTreeNodeUtility::readDictionaryFromFile(dir + "/data.bin"));
    // The same property list under another name is not a theme file.
    writeBytes(dir + "/tree.qorvt", plist::serialize(PlistValue(kTheme), plist::Format::Binary));
    EXPECT_FALSE(NSTreeNodeUtility::readDictionaryFromFile(dir + "/tree.qorvt"));
}

TEST(ThemeFiles, writerProducesOneGzipMemberOfCompactJson)
{
    const QString path = QDir::tempPath() + "/out/theme.qorvt";
    // The test does not create the "out" folder, so the writer has to make missing parent folders
    // itself.
    ASSERT_TRUE(NSTreeNodeUtility::writeDictionary(kTheme, path));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    ASSERT_TRUE(crypto::isGzip(bytes));
    const QByteArray text = crypto::gzipDecompress(bytes).value();
    // Compact JSON has no line breaks between its elements, and kTheme has none in its strings, so
    // a single newline would mean indented output.
    EXPECT_FALSE(text.contains('\n'));
    EXPECT_EQ(json::parse(text)->toDict(), kTheme);
    EXPECT_EQ(filesIn(QDir::tempPath() + "/out"), QStringList{path}) << "no temporary file is left behind";
}

TEST(ThemeFiles, nothingIsWrittenInsideTheApplication)
{
    const QString resources = scratchApplication();
    const QString app = Bundle::main().bundlePath();
    // The folder must exist for the path through "outside/.." to resolve and for the link to have
    // a place.
    QDir().mkpath(QDir::tempPath() + "/outside");
    QFile::link(resources, QDir::tempPath() + "/outside/link");
    const QStringList before = filesIn(app);
    // Four ways to name a place inside the bundle: directly, through folders that do not exist
    // yet, through "..", and through a symbolic link. A plain comparison of path prefixes would
    // miss the last two, so paths have to be resolved before they are compared.
    const QString targets[] = {
        resources + "/theme.qorvt",
        resources + "/new/folder/theme.qorvt",
        QDir::tempPath() + "/outside/../Scratch/Tintora.app/Contents/theme.qorvt",
        QDir::tempPath() + "/outside/link/theme.qorvt",
    };
    for (const QString &target : targets) {
        EXPECT_FALSE(NSTreeNodeUtility::writeDictionary(kTheme, target)) << target.toStdString();
        // No result is checked for this writer, so the unchanged file list is what shows that it
        // refused.
        NSTreeNodeUtility::writeEncrypted(kTheme, target);
        EXPECT_EQ(filesIn(app), before) << target.toStdString();
    }
    // Creating the parent folders before refusing would already change the application, and the
    // file list would not show it.
    EXPECT_FALSE(QFileInfo::exists(resources + "/new"));
}

TEST(ThemeFiles, encipheredWriterIsReadBack)
{
    scratchApplication();
    const QString path = QDir::tempPath() + "/secret.qorvt";
    NSTreeNodeUtility::writeEncrypted(kTheme, path);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Proves that the file really is enciphered; the read below would succeed just as well had
    // plain gzip been written.
    EXPECT_FALSE(crypto::isGzip(f.readAll()));
    EXPECT_EQ(NSTreeNodeUtility::readDictionaryFromFile(path), kTheme);
}

TEST(ThemeFiles, savingATreeTwiceGivesEqualDictionaries)
{
    scratchApplication();
    NSTreeNodeUtility &u = NSTreeNodeUtility::sharedInstance();
    // The tree comes from the default tree that scratchApplication() wrote, hence the name "root"
    // expected below.
    const NSTreeNode::Ptr tree = u.defaultTree();
    ASSERT_TRUE(tree);
    const QString a = QDir::tempPath() + "/a.qorvt", b = QDir::tempPath() + "/b.qorvt";
    ASSERT_TRUE(u.saveTheme(tree.get(), a, true));
    ASSERT_TRUE(u.saveTheme(tree.get(), b, true));
    const auto da = NSTreeNodeUtility::readDictionaryFromFile(a);
    ASSERT_TRUE(da);
    // Compares the dictionaries rather than the bytes, so differences in the packed form would not
    // matter.
    EXPECT_EQ(da, NSTreeNodeUtility::readDictionaryFromFile(b));
    EXPECT_EQ(da->value("Version"), PlistValue("5.19"));
    EXPECT_EQ(da->value("name"), PlistValue("root"));
}

TEST(ThemeFiles, importTakesOnlyThemes_inAnyCaseOfTheExtension_andSaysWhyNot)
{
    scratchApplication();
    NSTreeNodeUtility &u = NSTreeNodeUtility::sharedInstance();
    const QString dst = QDir::tempPath() + "/imported.qorvt";
    const char *const unreadable = "cannot be read as a theme";
    const char *const noTheme = "does not hold a theme";
    // A fixed formula instead of a random source, so that a failure repeats: the first two bytes
    // are 13 and 151. The data is then properly compressed, so it passes the gzip layer and fails
    // at the JSON parser.
    QByteArray randomGzip(4096, '\0');
    for (int i = 0; i < randomGzip.size(); ++i)
        randomGzip[i] = char((i * 7919 + 13) % 251);
    // Copies of kTheme with one fault each: no node list, and a version of the wrong type. Both
    // read as dictionaries, so the refusal has to come from the check of the contents.
    PlistDict noNodes = kTheme;
    noNodes.remove("children");
    PlistDict badVersion = kTheme;
    badVersion.insert("Version", PlistValue(PlistArray{}));
    struct Case
    {
        const char *name;
        QByteArray bytes;
        const char *refusal; // none: imported
    };
    // The refusals fall into three stages, each with its own wording: the extension, then reading
    // the bytes, then the contents. theme.txt holds a good theme and is refused for its name
    // alone. The enciphered case must use the key that scratchApplication() put into the settings.
    const Case cases[] = {
        {"plain.qorvt", gzipJson(kTheme), nullptr},
        {"UPPER.QORVT", gzipJson(kTheme), nullptr},
        {"secret.qorvt", enciphered(kTheme, themeKeyBytes("0123456789abcdef")), nullptr},
        {"theme.txt", gzipJson(kTheme), "is not a theme file"},
        {"exported.qorvt", plist::serialize(PlistValue(kTheme)), unreadable},
        {"broken.qorvt", QByteArray("\x1f\x8b garbage"), unreadable},
        {"notes.qorvt", QByteArray("Colours I like: teal, amber.\n"), unreadable},
        {"noise.qorvt", crypto::gzipCompress(randomGzip).value_or(QByteArray()), unreadable},
        {"list.qorvt", crypto::gzipCompress("[1, 2, 3]").value_or(QByteArray()), unreadable},
        {"other.qorvt", gzipJson(PlistDict{{"window", PlistValue("main")}, {"zoom", PlistValue(2)}}),
         noTheme},
        {"nonodes.qorvt", gzipJson(noNodes), noTheme},
        {"badversion.qorvt", gzipJson(badVersion), noTheme},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, a file left by an earlier successful case would make a refused import look
        // as if it had written something.
        QFile::remove(dst);
        const QString src = QDir::tempPath() + "/import/" + c.name;
        writeBytes(src, c.bytes);
        const Result<void> imported = u.importTheme(src, dst);
        EXPECT_EQ(bool(imported), !c.refusal);
        EXPECT_EQ(QFileInfo::exists(dst), !c.refusal);
        if (c.refusal) {
            // The reason is shown to the user: it names the file.
            EXPECT_TRUE(imported.error().contains(src)) << imported.error().toStdString();
            EXPECT_TRUE(imported.error().contains(QLatin1String(c.refusal)))
                << imported.error().toStdString();
        } else {
            QFile f(dst);
            f.open(QIODevice::ReadOnly);
            // An enciphered source comes out as plain gzip JSON too, so import rewrites the theme
            // and does not just copy the file.
            EXPECT_TRUE(crypto::isGzip(f.readAll())) << c.name << ": written as gzip JSON";
            EXPECT_EQ(NSTreeNodeUtility::readDictionaryFromFile(dst), kTheme) << c.name;
        }
    }
}

TEST(ThemeFiles, importIntoTheApplicationIsNotReportedAsDone)
{
    const QString resources = scratchApplication();
    const QString src = QDir::tempPath() + "/ok.qorvt";
    writeBytes(src, gzipJson(kTheme));
    // The source is a valid theme, so the destination is the reason for the failure. Import has to
    // pass on the writer's refusal instead of reporting success.
    EXPECT_FALSE(NSTreeNodeUtility::sharedInstance().importTheme(src, resources + "/ok.qorvt"));
    EXPECT_FALSE(QFileInfo::exists(resources + "/ok.qorvt"));
}

TEST(ThemeFiles, exportWritesTheShortFormCompressedOrAsAPropertyList)
{
    scratchApplication();
    startWithHost("12.0.1");
    NSTreeNodeUtility &u = NSTreeNodeUtility::sharedInstance();
    const QString themes = Utility::sharedInstance().getThemeFolderPath();
    // The theme sets one of the two leaves of the default tree, so the export shows whether it is
    // filled up from the defaults.
    writeTheme(themes + "/Night.qorvt",
               themeDict({{"Colors.Mixer.Background", PlistValue(srgb(9, 9, 9, 100))}}, PlistValue("5.19")));

    const QString packed = QDir::tempPath() + "/export/Night Shared.qorvt";
    ASSERT_TRUE(u.exportTheme("Night", packed, true));
    const auto dict = NSTreeNodeUtility::readDictionaryFromFile(packed);
    ASSERT_TRUE(dict);
    // The name is taken from the exported file, not from the theme that was asked for: "Night"
    // saved as "Night Shared.qorvt" is called "Night Shared".
    EXPECT_EQ(dict->value("ThemeName"), PlistValue("Night Shared"));
    EXPECT_EQ(dict->value("Version"), PlistValue("5.19"));
    EXPECT_FALSE(dict->contains("name")) << "short form";
    const PlistArray &leaves = dict->value("children").toArray();
    // One leaf comes from the default tree and one from the theme. They keep the order of the
    // default tree, so index 1 is the mixer background with the theme's 9,9,9.
    ASSERT_EQ(leaves.size(), 2);
    EXPECT_EQ(leaves.at(1).toDict().value("colorNameRef"), PlistValue(srgb(9, 9, 9, 100)));
    EXPECT_FALSE(leaves.at(1).toDict().contains("displayName"));

    const QString plain = QDir::tempPath() + "/export/Night.qorvt";
    ASSERT_TRUE(u.exportTheme("Night", plain, false));
    const auto xml = plist::readDictionaryFile(plain);
    ASSERT_TRUE(xml);
    EXPECT_EQ(xml->value("ThemeName"), PlistValue("Night"));
    // Both forms carry the same nodes; the last argument of exportTheme changes the container
    // alone.
    EXPECT_EQ(xml->value("children"), dict->value("children"));
    EXPECT_FALSE(NSTreeNodeUtility::readDictionaryFromFile(plain)) << "the reader does not take this form";
    EXPECT_FALSE(u.importTheme(plain, QDir::tempPath() + "/back.qorvt"));

    // An unknown theme name must fail before anything is created at the target.
    EXPECT_FALSE(u.exportTheme("Missing", QDir::tempPath() + "/export/none.qorvt", true));
    EXPECT_FALSE(QFileInfo::exists(QDir::tempPath() + "/export/none.qorvt"));
}

TEST(ThemeFiles, themeLoadsWithinOneGibibyteOfAddressSpace)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "sanitizers reserve far more address space than this limit";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
    GTEST_SKIP() << "sanitizers reserve far more address space than this limit";
#endif
#endif
    // Reading a file must cost what it holds, not its size limit: a 1 GiB address space (as under
    // "ulimit -v 1048576") is ample for a small theme over a small default tree.
    scratchApplication();
    const QString path = QDir::tempPath() + "/limited/Small.qorvt";
    writeTheme(path,
               themeDict({{"Colors.Mixer.Background", PlistValue(srgb(9, 9, 9, 100))}}, PlistValue("5.19")));
    // In this style the child process runs the test again from the start, so it builds its own
    // scratch application and does not inherit the parent's threads. The limit set below stays
    // within the child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto loadLimited = [&] {
        const rlimit limit{rlim_t(1) << 30, rlim_t(1) << 30};
        // Exit code 2 marks a limit that could not be set, apart from 1 for a theme that did not
        // load, so a failure tells which it was.
        if (setrlimit(RLIMIT_AS, &limit) != 0)
            std::_Exit(2);
        const NSTreeNode::Ptr tree = NSTreeNodeUtility::sharedInstance().treeFromTheme(path);
        // Ends the child at once without static destructors or exit handlers, which could fail
        // under the limit and hide the result.
        std::_Exit(tree ? 0 : 1);
    };
    EXPECT_EXIT(loadLimited(), testing::ExitedWithCode(0), "");
}
