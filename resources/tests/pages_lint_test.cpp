// Lints the preview pages of the built bundle against the page protocol: variable names are
// indices of the key path list, click bodies route, every page shares one root block, templates
// can be laid out and load without a base, and nothing reaches outside the page folder.
#include "foundation/bundle.h"
#include "foundation/plistio.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace {

QString resources()
{
    return Bundle::main().resourcePath();
}

QString pagesFolder()
{
    return resources() + QStringLiteral("/WindowTabViewResources");
}

// A file that cannot be opened reads as empty text, so callers notice it by the missing root block
// or match.
QString readText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// An element that is not a string becomes an empty one instead of being dropped, because an
// entry's position is its variable number. An unreadable file gives an empty list.
QStringList readList(const QString &name)
{
    QStringList out;
    const std::optional<PlistValue> v = plist::readFile(resources() + QLatin1Char('/') + name);
    if (v && v->isArray())
        for (const PlistValue &e : v->toArray())
            out.append(e.isString() ? e.toString() : QString());
    return out;
}

// The page files, relative to the page folder.
QStringList pageFiles()
{
    QStringList files;
    const QDir dir(pagesFolder());
    for (QDirIterator it(dir.path(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        files.append(dir.relativeFilePath(it.next()));
    // The directory iterator promises no order; sorting keeps failures in the same sequence from
    // run to run.
    files.sort();
    return files;
}

// The text of an attribute as the page builder escapes it.
QString unescapedAttribute(QString text)
{
    // "&amp;" has to come last. The escaped text "&amp;lt;" stands for "&lt;"; replacing the
    // ampersand first would turn it into "<".
    return text.replace(QLatin1String("&#39;"), QLatin1String("'"))
        .replace(QLatin1String("&lt;"), QLatin1String("<"))
        .replace(QLatin1String("&amp;"), QLatin1String("&"));
}

// The text between ":root {" and the first "}" after it, or none.
std::optional<std::pair<qsizetype, QString>> rootBlock(const QString &page)
{
    // The first value returned is the offset of ":root {" in the page, the second the block
    // including its closing brace. The search ends at the first brace, so the block must not
    // contain nested ones.
    const qsizetype open = page.indexOf(QLatin1String(":root {"));
    if (open < 0)
        return std::nullopt;
    const qsizetype close = page.indexOf(QLatin1Char('}'), open);
    if (close < 0)
        return std::nullopt;
    return std::make_pair(open, page.mid(open, close - open + 1));
}

// The window pages of the window types that show a page, with the tree's group of that window.
const std::pair<const char *, const char *> kWindows[] = {
    {"arrange", "Arrange"},
    {"mixer", "Mixer"},
    {"smartControls", "Smart Controls"},
    {"pianoRoll", "Piano Roll"},
    {"scoreEditor", "Score Editor"},
    {"stepEditor", "Step Editor"},
    {"library", "Library"},
    {"stepSequencer", "Step Sequencer"},
    {"events", "Events"},
    {"loopbrowser", "Loop Browser"},
    {"toolbar", "Toolbar"},
    {"sessionplayer", "Session Player"},
    {"liveloops", "Live Loops"},
    {"globaltracks", "Global Tracks"},
};

class PagesLint : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can rely on the
        // folder and a filled key path list.
        ASSERT_TRUE(QDir(pagesFolder()).exists()) << pagesFolder().toStdString();
        ASSERT_FALSE(keyPaths.isEmpty());
    }
    // Loaded when the fixture is constructed, before SetUp checks it. An index into this list is
    // the number after "--" in the pages.
    const QStringList keyPaths = readList(QStringLiteral("keyPathList.plist"));
    const QStringList svgKeyPaths = readList(QStringLiteral("svgKeyPathList.plist"));
};

TEST_F(PagesLint, keyPathList_holdsVariantsOnlyFrom2400_eachWithItsBase)
{
    // The list has three stretches: named entries from 0, empty ones up to 2399, and track type
    // variants from 2400. The fixed start leaves room for new names without renumbering the
    // variants.
    ASSERT_GT(keyPaths.size(), 2400);
    const QSet<QString> options{"audio", "aux", "master", "stereo_out", "instrument", "bus", "folder"};
    // There must be at least one gap, and not at the very start.
    const qsizetype firstEmpty = keyPaths.indexOf(QString());
    ASSERT_GT(firstEmpty, 0);
    for (qsizetype i = 0; i < keyPaths.size(); ++i) {
        const QString &e = keyPaths.at(i);
        SCOPED_TRACE(i);
        // Once the gap has begun no name may follow below 2400; a stray one would sit outside the
        // contiguous stretch.
        if (i >= firstEmpty && i < 2400) {
            ASSERT_TRUE(e.isEmpty()) << e.toStdString();
            continue;
        }
        ASSERT_FALSE(e.isEmpty());
        const qsizetype mark = e.indexOf(QLatin1Char('?'));
        // A variant is a listed name plus "?" and a known track type. A question mark alone does
        // not make one: the part before it must be an entry too.
        const bool variant =
            mark > 0 && options.contains(e.mid(mark + 1)) && keyPaths.indexOf(e.left(mark)) >= 0;
        // Checked both ways: no variant below 2400, and nothing but variants from there on.
        EXPECT_EQ(variant, i >= 2400) << e.toStdString();
        if (i >= 2400) {
            // Rules out a variant whose base is itself found in the variant stretch.
            EXPECT_LT(keyPaths.indexOf(e.left(mark)), 2400) << e.toStdString();
        }
    }
}

TEST_F(PagesLint, everyVariableAndClickBody_namesAListedEntry)
{
    // Matches uses such as var(--12) as well as declarations such as --12:#0A141EFF.
    static const QRegularExpression variable(QStringLiteral(R"(--(\d+)\b)"));
    // The attribute is delimited by single quotes, so it ends at the next one; apostrophes inside
    // are expected in their escaped form.
    static const QRegularExpression click(QStringLiteral(R"re(data-click='([^']*)')re"));
    // Takes the first value from the raw text, because QJsonObject keeps its keys sorted and loses
    // the written order. The title part steps over escaped quotes.
    static const QRegularExpression firstValue(QStringLiteral(R"re(^\{"(?:[^"\\]|\\.)*":"([^"]*)")re"));
    const QStringList gridNames{"Grid.vertical", "Grid.horizontal", "Colors.Arrange.Grid.Background"};
    QStringList gridVariables;
    // The colon and quotes belong to the search text, so that index 12 is not found inside "112"
    // or "120".
    for (const QString &name : gridNames)
        gridVariables.append(QStringLiteral(":\"%1\"").arg(keyPaths.indexOf(name)));
    for (const QString &file : pageFiles()) {
        SCOPED_TRACE(file.toStdString());
        const QString text = readText(pagesFolder() + QLatin1Char('/') + file);
        // A marker still in the built page means its name was never turned into a number.
        EXPECT_FALSE(text.contains(QLatin1String("--{")) || text.contains(QLatin1String("%{")) ||
                     text.contains(QLatin1String("data-keys")))
            << "a symbolic name was left";
        for (auto it = variable.globalMatch(text); it.hasNext();) {
            const qsizetype index = it.next().captured(1).toLongLong();
            // The range is checked with a fatal assertion because the next line indexes the list.
            // A number that falls in the gap is an error as well.
            ASSERT_LT(index, keyPaths.size());
            EXPECT_FALSE(keyPaths.at(index).isEmpty()) << index;
        }
        for (auto it = click.globalMatch(text); it.hasNext();) {
            const QString json = unescapedAttribute(it.next().captured(1));
            // A grid colour element names the grid first: the editor opens the grid popover then.
            if (std::any_of(gridVariables.begin(), gridVariables.end(),
                            [&](const QString &v) { return json.contains(v); })) {
                // Whichever of the three grid names the body holds, its first value must be the
                // index of Grid.vertical.
                EXPECT_EQ(firstValue.match(json).captured(1),
                          QString::number(keyPaths.indexOf(gridNames.front())))
                    << json.toStdString();
            }
            // Parsed after unescaping, as the attribute's entities are not part of the JSON.
            const QJsonDocument body = QJsonDocument::fromJson(json.toUtf8());
            ASSERT_TRUE(body.isObject()) << json.toStdString();
            const QJsonObject entries = body.object();
            EXPECT_FALSE(entries.isEmpty());
            for (auto e = entries.begin(); e != entries.end(); ++e) {
                ASSERT_TRUE(e.value().isString());
                const QString value = e.value().toString();
                // Image entries stay as names and are looked up in the image list; any other value
                // has to be a number pointing at a filled entry.
                if (value.startsWith(QLatin1String("SVGImages"))) {
                    EXPECT_TRUE(svgKeyPaths.contains(value)) << value.toStdString();
                } else {
                    bool number = false;
                    const qsizetype index = value.toLongLong(&number);
                    // toLongLong reports text that is no number through the flag, so a leftover
                    // name fails here instead of passing as index 0.
                    ASSERT_TRUE(number && index >= 0 && index < keyPaths.size()) << value.toStdString();
                    EXPECT_FALSE(keyPaths.at(index).isEmpty());
                }
            }
        }
    }
}

TEST_F(PagesLint, everyWindowPage_carriesArrangesRootBlockAtTheSameOffset)
{
    // Arrange serves as the reference: its block is checked against the list once, and the other
    // pages are then only compared with it.
    const std::optional<std::pair<qsizetype, QString>> arrange =
        rootBlock(readText(pagesFolder() + QStringLiteral("/arrange.html")));
    ASSERT_TRUE(arrange);
    // The block declares every named entry below 2400 and every variant.
    QSet<QString> declared;
    // The colon limits this to declarations; a var(--12) does not count as one.
    static const QRegularExpression name(QStringLiteral(R"(--(\d+):)"));
    for (auto it = name.globalMatch(arrange->second); it.hasNext();)
        declared.insert(it.next().captured(1));
    // Empty places need no declaration, so the gap is skipped.
    for (qsizetype i = 0; i < keyPaths.size(); ++i)
        if (!keyPaths.at(i).isEmpty()) {
            EXPECT_TRUE(declared.contains(QString::number(i))) << i;
        }
    for (const auto &[page, group] : kWindows) {
        SCOPED_TRACE(page);
        const auto block = rootBlock(
            readText(pagesFolder() + QLatin1Char('/') + QLatin1String(page) + QStringLiteral(".html")));
        ASSERT_TRUE(block);
        // Offset and text are both compared. Equal blocks after openings of different length would
        // still fail.
        EXPECT_EQ(block->first, arrange->first);
        EXPECT_EQ(block->second, arrange->second);
    }
}

TEST_F(PagesLint, everyImageEntry_hasATreeNodeAndADefaultTemplate_withViewBoxAndRootBlock)
{
    // Without entries the loop below would check nothing and pass.
    ASSERT_FALSE(svgKeyPaths.isEmpty());
    const std::optional<PlistValue> tree = plist::readFile(resources() + QStringLiteral("/data.bin"));
    ASSERT_TRUE(tree && tree->isDict());
    QSet<QString> treeKeyPaths;
    // A std::function, because the lambda calls itself by name. It gathers all the key paths of a
    // node, not just the first, so an image entry may be listed as a secondary one.
    const std::function<void(const PlistDict &)> walk = [&](const PlistDict &node) {
        for (const PlistValue &k : node.value("keyPaths").toArray())
            treeKeyPaths.insert(k.toString());
        for (const PlistValue &child : node.value("children").toArray())
            walk(child.toDict());
    };
    walk(tree->toDict());
    for (const QString &entry : svgKeyPaths) {
        SCOPED_TRACE(entry.toStdString());
        EXPECT_TRUE(treeKeyPaths.contains(entry));
        // Drops the track type: variants share the template of their base entry.
        const QString base = entry.section(QLatin1Char('?'), 0, 0);
        // An entry with "#" names one part of a set: SVGImages/set#play needs
        // SVGImages/set/default/play.html, while SVGImages/knob?audio needs
        // SVGImages/knob/default.html.
        const QString page = base.contains(QLatin1Char('#'))
                                 ? base.section(QLatin1Char('#'), 0, 0) + QStringLiteral("/default/") +
                                       base.section(QLatin1Char('#'), -1) + QStringLiteral(".html")
                                 : base + QStringLiteral("/default.html");
        EXPECT_TRUE(QFile::exists(pagesFolder() + QLatin1Char('/') + page)) << page.toStdString();
        // A default and at least two other symbols to choose from.
        EXPECT_GE(QDir(pagesFolder() + QLatin1Char('/') + base.section(QLatin1Char('#'), 0, 0))
                      .entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)
                      .size(),
                  3);
    }
    // Expects four numbers with one space between them. Only the origin may be negative.
    static const QRegularExpression viewBox(
        QStringLiteral(R"re(viewBox="\s*(-?[0-9.]+) (-?[0-9.]+) ([0-9.]+) ([0-9.]+)\s*")re"));
    for (const QString &file : pageFiles()) {
        // Window pages are left out here, since they need no viewBox.
        if (!file.startsWith(QLatin1String("SVGImages/")))
            continue;
        SCOPED_TRACE(file.toStdString());
        const QString text = readText(pagesFolder() + QLatin1Char('/') + file);
        const QRegularExpressionMatch m = viewBox.match(text);
        ASSERT_TRUE(m.hasMatch());
        // The pattern accepts a width or height of 0, which would leave nothing to scale to, so
        // both are checked as numbers.
        EXPECT_GT(m.captured(3).toDouble(), 0);
        EXPECT_GT(m.captured(4).toDouble(), 0);
        const auto block = rootBlock(text);
        ASSERT_TRUE(block);
        // At least one colour must be declared with eight upper-case hex digits, the form in which
        // default colours are written.
        EXPECT_TRUE(block->second.contains(QRegularExpression(QStringLiteral(R"(--\d+:#[0-9A-F]{8};)"))));
        // Loaded without a base: nothing relative (or absolute) to fetch.
        EXPECT_FALSE(text.contains(QLatin1String("src=")) || text.contains(QLatin1String("href=")) ||
                     text.contains(QLatin1String("url(")));
    }
}

TEST_F(PagesLint, noPage_reachesOutsideItsFolder)
{
    // Finds a scheme followed by "://" anywhere in the text, comments and scripts included.
    static const QRegularExpression absolute(QStringLiteral(R"(\b[a-zA-Z][a-zA-Z0-9+.-]*://)"));
    for (const QString &file : pageFiles()) {
        SCOPED_TRACE(file.toStdString());
        const QString text = readText(pagesFolder() + QLatin1Char('/') + file);
        EXPECT_FALSE(absolute.match(text).hasMatch()) << absolute.match(text).captured(0).toStdString();
        // Looked for separately because a file address can be written without the double slash.
        EXPECT_FALSE(text.contains(QLatin1String("file:"), Qt::CaseInsensitive));
        // The second pattern finds a quoted path that begins with two dots even where no slash
        // follows.
        EXPECT_FALSE(text.contains(QLatin1String("../")) || text.contains(QLatin1String("\"..")));
    }
}

// The share of each window's colour leaves its page colours.
TEST_F(PagesLint, coverage_ofEachWindowsColourLeaves)
{
    // The tree says which colours a window has, the page which of them it shows; the test compares
    // the two by index.
    const std::optional<PlistValue> tree = plist::readFile(resources() + QStringLiteral("/data.bin"));
    ASSERT_TRUE(tree && tree->isDict());
    for (const auto &[pageName, group] : kWindows) {
        SCOPED_TRACE(pageName);
        const QString page =
            readText(pagesFolder() + QLatin1Char('/') + QLatin1String(pageName) + QStringLiteral(".html"));
        // Counting starts after the style block, because the shared root block there declares
        // every entry and would make each leaf look used.
        const qsizetype bodyStart = page.indexOf(QLatin1String("</style>"));
        // What the page colours itself, and what the default templates of its image elements
        // colour; a track-type variant counts where the page shows that track type's image.
        QString used = page.mid(bodyStart);
        // Track types for which this page shows at least one image.
        QSet<QString> shownOptions;
        static const QRegularExpression image(
            QStringLiteral(R"re(data-image="(SVGImages[^"?]*)(?:\?([^"]*))?")re"));
        // The match iterator keeps its own copy of the text, so appending to it inside the loop is
        // harmless. Images named by the appended templates are not followed.
        for (auto it = image.globalMatch(used); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            used +=
                readText(pagesFolder() + QLatin1Char('/') + m.captured(1) + QStringLiteral("/default.html"));
            if (!m.captured(2).isEmpty())
                shownOptions.insert(m.captured(2));
        }
        QStringList leaves;
        // A leaf counts when it has a key path, refers to a colour and is not hidden. Only its
        // first key path is used.
        const std::function<void(const PlistDict &)> walk = [&](const PlistDict &node) {
            const PlistArray children = node.value("children").toArray();
            const PlistArray keys = node.value("keyPaths").toArray();
            if (children.isEmpty() && !keys.isEmpty() &&
                node.value("colorNameRef").toString().contains("Color:{") && !node.value("isHidden").toBool())
                leaves.append(keys.at(0).toString());
            for (const PlistValue &child : children)
                walk(child.toDict());
        };
        // Starts from the top-level group with the window's name, so colours that other groups
        // hold do not count against this page.
        for (const PlistValue &window : tree->toDict().value("children").toArray())
            if (window.toDict().value("name").toString() == QLatin1String(group))
                walk(window.toDict());
        // Catches a group name that the tree lacks, and keeps the share below from dividing by
        // zero.
        ASSERT_FALSE(leaves.isEmpty());
        int covered = 0;
        QStringList missing;
        const auto isUsed = [&](const QString &keyPath) {
            // The closing bracket or quote is part of the search: index 12 is found in var(--12)
            // or "12", not in --120.
            const qsizetype index = keyPaths.indexOf(keyPath);
            return index >= 0 && (used.contains(QStringLiteral("--%1)").arg(index)) ||
                                  used.contains(QStringLiteral("\"%1\"").arg(index)));
        };
        for (const QString &leaf : leaves) {
            // The leaf X?audio counts as shown when the page has some image of type audio and X
            // itself is used, even if the variant's own number appears nowhere.
            const qsizetype mark = leaf.lastIndexOf(QLatin1Char('?'));
            const bool variantShown =
                mark > 0 && shownOptions.contains(leaf.mid(mark + 1)) && isUsed(leaf.left(mark));
            if (variantShown || isUsed(leaf))
                ++covered;
            else
                missing.append(leaf);
        }
        const double share = double(covered) / leaves.size();
        // Goes into gtest's report file, so the share can be read for passing runs too.
        RecordProperty(std::string(pageName) + "_coverage", QString::number(share, 'f', 3).toStdString());
        std::printf("%s: %d of %lld colour leaves (%.1f %%)\n", pageName, covered,
                    static_cast<long long>(leaves.size()), share * 100);
        // Printed whatever the result, which shows the remaining leaves of a page that passes.
        for (const QString &m : missing)
            std::printf("  unused: %s\n", qPrintable(m));
        // One leaf in ten may be missing: of 50 leaves, 45 have to be used.
        EXPECT_GE(share, 0.9);
    }
}

// A page whose own background is a theme colour offers it where nothing else lies on top.
TEST_F(PagesLint, aThemedPageBackground_isClickable)
{
    // Looks for a body rule at the start of a line; excluding "}" keeps the match inside that
    // rule.
    static const QRegularExpression background(QStringLiteral(R"(\nbody \{[^}]*background: var\(--(\d+)\))"));
    // Accepts only a body element whose click body has a single, numeric entry.
    static const QRegularExpression body(QStringLiteral(R"re(<body data-click='\{"[^"]*":"(\d+)"\}'>)re"));
    int themed = 0;
    for (const auto &[pageName, group] : kWindows) {
        SCOPED_TRACE(pageName);
        const QString page =
            readText(pagesFolder() + QLatin1Char('/') + QLatin1String(pageName) + QStringLiteral(".html"));
        const QRegularExpressionMatch colour = background.match(page);
        // A page with a fixed background colour has nothing to offer and is passed over.
        if (!colour.hasMatch())
            continue;
        ++themed;
        // Without a matching body element the left side is empty, so a missing click body fails
        // just like a wrong index.
        EXPECT_EQ(body.match(page).captured(1), colour.captured(1));
    }
    // Fails if no page matched, as a change in the style's layout would otherwise switch the test
    // off unnoticed.
    EXPECT_GT(themed, 0);
}

// The colour popover offers an image element's colours only where its click body names them: the
// tabs are the body's colours that the chosen symbol's template declares, for the element's track
// type where the list has a variant of its own.
TEST_F(PagesLint, imageElementBodies_offerEveryColourTheirTemplatesDeclare)
{
    // The iframe must follow the clickable element's opening tag with only white space between.
    // The captures are the click body, the image name and the track type, which may be absent.
    static const QRegularExpression element(QStringLiteral(
        R"re(data-click='([^']*)'[^>]*>\s*<iframe[^>]* data-image="(SVGImages[^"?]*)(?:\?([^"]*))?")re"));
    static const QRegularExpression declared(QStringLiteral(R"(--(\d+):)"));
    int elements = 0;
    for (const QString &file : pageFiles()) {
        // Files in subfolders are skipped; the window pages lie directly in the page folder.
        if (file.contains(QLatin1Char('/')))
            continue;
        SCOPED_TRACE(file.toStdString());
        const QString page = readText(pagesFolder() + QLatin1Char('/') + file);
        for (auto it = element.globalMatch(page); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            ++elements;
            const QString json = unescapedAttribute(m.captured(1));
            // Only the values matter here, so the order lost in QJsonObject does no harm.
            QSet<QString> offered;
            const QJsonObject body = QJsonDocument::fromJson(json.toUtf8()).object();
            for (auto e = body.begin(); e != body.end(); ++e)
                offered.insert(e.value().toString());
            const QString option = m.captured(3);
            const QDir symbols(pagesFolder() + QLatin1Char('/') + m.captured(2));
            // Takes the symbols stored as single files in the image's folder; symbols that are
            // subfolders are not visited.
            const QStringList templates = symbols.entryList({QStringLiteral("*.html")}, QDir::Files);
            ASSERT_FALSE(templates.isEmpty()) << m.captured(2).toStdString();
            // All symbols are checked, not just the default, because the element's body stays the
            // same whichever one is chosen.
            for (const QString &symbol : templates) {
                const std::optional<std::pair<qsizetype, QString>> block =
                    rootBlock(readText(symbols.filePath(symbol)));
                ASSERT_TRUE(block) << symbol.toStdString();
                for (auto d = declared.globalMatch(block->second); d.hasNext();) {
                    const qsizetype index = d.next().captured(1).toLongLong();
                    ASSERT_LT(index, keyPaths.size());
                    // If a template declares 12 and the element's type is audio, the body must
                    // offer the number of entry 12's name plus "?audio" where the list has it,
                    // otherwise 12 itself.
                    qsizetype wanted = index;
                    if (!option.isEmpty()) {
                        const qsizetype variant = keyPaths.indexOf(keyPaths.at(index) + u'?' + option);
                        if (variant >= 0)
                            wanted = variant;
                    }
                    // The check runs one way: a body may offer more than its templates declare.
                    EXPECT_TRUE(offered.contains(QString::number(wanted)))
                        << symbol.toStdString() << " declares " << keyPaths.at(wanted).toStdString()
                        << ", which the body does not offer: " << json.toStdString();
                }
            }
        }
    }
    // Proves that the long pattern above still finds image elements at all.
    EXPECT_GT(elements, 0);
}

// What the editor's own behaviour names of a window, so its page must offer it: the backgrounds
// whose track colour and opacity the editor computes and routes a click by, the grid colours that
// open the grid popover, the colours those backgrounds fall back to, the insert button colours the
// plug-in groups preview falls back to, and the images whose symbol a track type can choose.
struct NamedEntries
{
    // The page's file name without folder and ending; the test adds both.
    const char *page;
    // Drawn and clickable, and first in every body naming them: the editor routes a click by the
    // first entry (to the opacity slider while the window uses track colours).
    std::vector<const char *> routing;
    // Drawn by an element of the page through its variable, and named by a click body there.
    std::vector<const char *> drawn;
    // Named by a click body (the colour popover edits them; the page draws them through others).
    std::vector<const char *> offered;
    // Image entries a frame shows, and a click body names, as they are.
    std::vector<const char *> images;
    // Image entries a frame shows, and a click body names, with each track type.
    std::vector<const char *> typedImages;
};

// The track types an image can have a style of its own for.
const char *const kTrackTypes[] = {"audio", "aux", "master", "stereo_out", "instrument", "bus", "folder"};

// The groups are filled by position: routing, drawn, offered, images, typedImages. Empty braces
// hold the place of a group without names and cannot be dropped from the middle.
const NamedEntries kNamedEntries[] = {
    {"arrange",
     {"ArrangeTrackHeaderBackGround/ArrangeTrackHeader1BG_Selected",
      "ArrangeTrackHeaderBackGround/ArrangeTrackHeader2BG",
      "ArrangeTrackHeaderBackGround/ArrangeTrackHeader3BG",
      "ArrangeTrackHeaderBackGround/ArrangeTrackHeader4BG",
      "ArrangeTrackHeaderBackGround/ArrangeTrackHeader5BG",
      "ArrangeTrackHeaderBackGround/ArrangeTrackHeader6BG",
      "ArrangeTrackHeaderBackGround/ArrangeTrackHeader7BG_Selected_Folder",
      "ArrangeTrackHeaderBackGround/ArrangeTrackHeader8BG_Folder",
      "ArrangeTrackHeaderBackGround/ArrangeTrackHeader9BG",
      "ArrangeTrackHeaderBackGround/ArrangeTrackHeader10BG",
      "ArrangeTrackHeaderBackGround/ArrangeTrackHeader11BG",
      "ArrangeTrackHeaderBackGround/ArrangeTrackHeader12BG",
      "ArrangeTrackHeaderBackGround/ArrangeTrackHeader13BG",
      "ArrangeTrackHeaderBackGround/ArrangeTrackHeader14BG",
      "ArrangeTrackHeaderBackGround/ArrangeTrackHeader15BG"},
     {"Colors.Arrange.Grid.Background", "Grid.vertical", "Grid.horizontal", "Colors.TrackHeader.GradientTop",
      "Colors.TrackHeader.GradientBottom", "Colors.TrackHeader.SelectedGradientTop",
      "Colors.TrackHeader.SelectedGradientBottom", "Colors.TrackHeader.TakesTrack_GradientTop",
      "Colors.TrackHeader.TakesTrack_GradientBottom", "Colors.TrackHeader.TakesTrack_SelectedGradientTop",
      "Colors.TrackHeader.TakesTrack_SelectedGradientBottom", "AudioPlugin.arrangeFolderStripBackgroundColor",
      "AudioPlugin.arrangeFolderSelectedStripBackgroundColor"},
     {},
     {},
     {}},
    {"mixer",
     {"MixerChannelStripBackground/MixerChannelStrip1BG",
      "MixerChannelStripBackground/MixerChannelStrip2BG_Selected",
      "MixerChannelStripBackground/MixerChannelStrip3BG", "MixerChannelStripBackground/MixerChannelStrip4BG",
      "MixerChannelStripBackground/MixerChannelStrip5BG", "MixerChannelStripBackground/MixerChannelStrip6BG",
      "MixerChannelStripBackground/MixerChannelStrip7BG",
      "MixerChannelStripBackground/MixerChannelStrip8BG_Folder",
      "MixerChannelStripBackground/MixerChannelStrip9BG_Selected_Folder",
      "MixerChannelStripBackground/MixerChannelStrip10BG",
      "MixerChannelStripBackground/MixerChannelStrip11BG_Selected",
      "MixerChannelStripBackground/MixerChannelStripBG_Aux",
      "MixerChannelStripBackground/MixerChannelStripBG_Selected_Aux",
      "MixerChannelStripBackground/MixerChannelStripBG_Bus",
      "MixerChannelStripBackground/MixerChannelStripBG_Selected_Bus",
      "MixerChannelStripBackground/MixerChannelStripBG_Stereo_Out",
      "MixerChannelStripBackground/MixerChannelStripBG_Selected_Stereo_Out",
      "MixerChannelStripBackground/MixerChannelStripBG_Master",
      "MixerChannelStripBackground/MixerChannelStripBG_Selected_Master"},
     {"AssetSets:Windows:Mixer:channel strip Components:Audio FX:audio Insert Button:audio Insert Button "
      "Elements:On",
      "AssetSets:Windows:Mixer:channel strip Components:Audio FX:audio Insert Button:audio Insert Button "
      "Elements:Off",
      "AssetSets:Windows:Mixer:channel strip Components:Audio FX:audio Insert Button:audio Insert Button "
      "Elements:Symbols"},
     {"Colors.Mixer.ChannelStrip_BG", "Colors.Mixer.ChannelStrip_SelectedBG",
      "AudioPlugin.folderStripBackgroundColor", "AudioPlugin.folderStripHighlightBackgroundColor",
      "AudioPlugin.auxStripBackgroundColor", "AudioPlugin.auxStripHighlightBackgroundColor",
      "AttributedStringStyles.Mixer_CSInsertButtonTitle.NSColor",
      "AttributedStringStyles.Mixer_CSInsertButtonTitleBypass.NSColor",
      "AttributedStringStyles.Mixer_CSInsertButtonTitleDim.NSColor"},
     {"SVGImages/mixer_fader_sel", "SVGImages/mixer_stereo_panner_sel"},
     {"SVGImages/mixer_fader", "SVGImages/mixer_stereo_panner"}},
};

TEST_F(PagesLint, everyNamedEntry_isOfferedOnItsWindowsPage)
{
    static const QRegularExpression click(QStringLiteral(R"re(data-click='([^']*)')re"));
    // Needed for the routing group, where the order inside a body counts and the parsed object no
    // longer has it.
    static const QRegularExpression firstValue(QStringLiteral(R"re(^\{"(?:[^"\\]|\\.)*":"([^"]*)")re"));
    static const QRegularExpression frame(QStringLiteral(R"re(<iframe[^>]* data-image="([^"]*)")re"));
    for (const NamedEntries &window : kNamedEntries) {
        SCOPED_TRACE(window.page);
        const QString page =
            readText(pagesFolder() + QLatin1Char('/') + QLatin1String(window.page) + QStringLiteral(".html"));
        const std::optional<std::pair<qsizetype, QString>> block = rootBlock(page);
        ASSERT_TRUE(block);
        // The page's own text after the shared root block, which declares every entry.
        const QString own = page.mid(block->first + block->second.size());
        // The set answers whether some body names a value; the texts beside it are kept for the
        // check of the first entry.
        QSet<QString> bodyValues;
        QStringList bodies;
        for (auto it = click.globalMatch(own); it.hasNext();) {
            const QString json = unescapedAttribute(it.next().captured(1));
            bodies.append(json);
            const QJsonObject body = QJsonDocument::fromJson(json.toUtf8()).object();
            for (auto e = body.begin(); e != body.end(); ++e)
                bodyValues.insert(e.value().toString());
        }
        // Holds the attribute as written, track type included, so a plain image and its typed
        // forms are different entries.
        QSet<QString> frames;
        for (auto it = frame.globalMatch(own); it.hasNext();)
            frames.insert(it.next().captured(1));
        // A name missing from the list gives "-1", so its users check the position first.
        const auto index = [&](const char *name) {
            return QString::number(keyPaths.indexOf(QLatin1String(name)));
        };
        // A fatal assertion inside the lambda leaves only the lambda. After an unlisted name the
        // loop goes on with the next one.
        const auto expectDrawnAndClickable = [&](const char *name) {
            ASSERT_GE(keyPaths.indexOf(QLatin1String(name)), 0) << name;
            EXPECT_TRUE(own.contains(QStringLiteral("var(--%1)").arg(index(name)))) << "not drawn: " << name;
            EXPECT_TRUE(bodyValues.contains(index(name))) << "not clickable: " << name;
        };
        for (const char *name : window.routing) {
            expectDrawnAndClickable(name);
            const QString value = QStringLiteral(":\"%1\"").arg(index(name));
            // Every body naming the entry is checked, not just one: a single body with it in
            // second place is a failure.
            for (const QString &body : bodies)
                if (body.contains(value)) {
                    EXPECT_EQ(firstValue.match(body).captured(1), index(name)) << body.toStdString();
                }
        }
        for (const char *name : window.drawn)
            expectDrawnAndClickable(name);
        // No var() use is asked of these names, only a place in some click body.
        for (const char *name : window.offered) {
            ASSERT_GE(keyPaths.indexOf(QLatin1String(name)), 0) << name;
            EXPECT_TRUE(bodyValues.contains(index(name))) << "not clickable: " << name;
        }
        // Plain and typed names end up in one list with the same checks. For the mixer that is 2
        // plain images plus 2 times 7 track types, 16 in all.
        QStringList images;
        for (const char *name : window.images)
            images.append(QLatin1String(name));
        for (const char *name : window.typedImages) {
            // The name without a type has to be listed as well, but no frame is demanded for it.
            EXPECT_TRUE(svgKeyPaths.contains(QLatin1String(name))) << name;
            for (const char *type : kTrackTypes)
                images.append(QLatin1String(name) + u'?' + QLatin1String(type));
        }
        for (const QString &image : images) {
            // A variant the list lacks ends the test here, before the page is searched for it.
            ASSERT_TRUE(svgKeyPaths.contains(image)) << image.toStdString();
            EXPECT_TRUE(frames.contains(image)) << "not drawn: " << image.toStdString();
            EXPECT_TRUE(bodyValues.contains(image)) << "not clickable: " << image.toStdString();
        }
    }
}

} // namespace
