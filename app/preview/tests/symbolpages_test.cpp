// The symbol pages' text work: the folder listing's order, the cells and their escaping, the
// declared defaults of a page and the body replacement.
#include "symbolpages.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The ASSERT macro returns from this helper alone, which is why it must be void; the calling test
// goes on after a failure. The bytes reach the disk when the QFile is destroyed at the end of the
// scope.
void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

struct Cell
{
    QString label;
    bool selected;
    bool operator==(const Cell &) const = default;
};

// Reads the cells back from the built HTML, in their order on the page. Markup that differs from
// the pattern yields no cell, so a changed layout shows up as a missing entry. The label is taken
// as written, with its entities still escaped.
std::vector<Cell> cellsOf(const QString &html)
{
    static const QRegularExpression cell(
        QStringLiteral("<div class=\"cell( selected)?\"><iframe [^>]*></iframe><div class=\"filename\" "
                       "src=\"[^\"]*\">([^<]*)</div><div class=\"box\"></div></div>"));
    std::vector<Cell> cells;
    for (QRegularExpressionMatchIterator it = cell.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // The optional first group is empty for a plain cell and holds " selected" for the chosen
        // one.
        cells.push_back({m.captured(2), !m.captured(1).isEmpty()});
    }
    return cells;
}

} // namespace

TEST(SymbolPages, folderListsNumbersByValueIgnoringCase_andOnlyTheChosenCellIsSelected)
{
    QTemporaryDir root;
    // The files are created out of order. Plain text sorting would put knob10 before knob2, and
    // case-sensitive sorting would put Knob3 first.
    for (const char *name : {"knob10.html", "knob2.html", "knob1.html", "Knob3.html"})
        writeFile(root.filePath(QStringLiteral("SVGImages/knobs/") + QLatin1String(name)), "<html></html>");
    // The "?audio" option belongs to the value but not to the path on disk, so it has to be gone
    // from the relative path before the folder is listed.
    const symbolpages::SymbolFolder folder =
        symbolpages::symbolFolder(QStringLiteral("SVGImages/knobs?audio"));
    EXPECT_EQ(folder.relativePath, QStringLiteral("SVGImages/knobs"));
    EXPECT_FALSE(folder.folderMode);
    const std::optional<QStringList> names = symbolpages::listSymbolFolder(root.path(), folder);
    ASSERT_TRUE(names);
    EXPECT_EQ(*names, (QStringList{QStringLiteral("knob1.html"), QStringLiteral("knob2.html"),
                                   QStringLiteral("Knob3.html"), QStringLiteral("knob10.html")}));

    // The chosen symbol is given without ".html" while the listed names carry it; the labels drop
    // the suffix and the frame source keeps it.
    const QString cells = symbolpages::collectionCells(*names, QStringLiteral("knob2"), false);
    EXPECT_EQ(cellsOf(cells), (std::vector<Cell>{{QStringLiteral("knob1"), false},
                                                 {QStringLiteral("knob2"), true},
                                                 {QStringLiteral("Knob3"), false},
                                                 {QStringLiteral("knob10"), false}}));
    EXPECT_TRUE(cells.contains(QStringLiteral(
        "<iframe src=\"./knob2.html\" width=\"41px\" height=\"86px\" frameBorder=\"0\" scrolling=\"no\">")));
}

TEST(SymbolPages, folderModeCellsFramePreviewImagePages_andFoldersOutsideThePagesAreNotListed)
{
    QTemporaryDir root;
    writeFile(root.filePath(QStringLiteral("SVGImages/caps/round/PreviewImage.html")), "<html></html>");
    // Both the "#Cap" part and the "?aux" option are cut from the path, and this value selects
    // folder mode. A symbol is then a subfolder holding a PreviewImage.html, and its name is
    // "round" without any suffix.
    const symbolpages::SymbolFolder folder =
        symbolpages::symbolFolder(QStringLiteral("SVGImages/caps#Cap?aux"));
    EXPECT_EQ(folder.relativePath, QStringLiteral("SVGImages/caps"));
    EXPECT_TRUE(folder.folderMode);
    const std::optional<QStringList> names = symbolpages::listSymbolFolder(root.path(), folder);
    ASSERT_TRUE(names);
    const QString cells = symbolpages::collectionCells(*names, QStringLiteral("round"), true);
    EXPECT_EQ(cellsOf(cells), (std::vector<Cell>{{QStringLiteral("round"), true}}));
    EXPECT_TRUE(
        cells.contains(QStringLiteral("src=\"./round/PreviewImage.html\" width=\"60px\" height=\"60px\"")));
    EXPECT_TRUE(symbolpages::isSymbolOfFolder(root.path(), folder, QStringLiteral("round")));

    // None of these gives a list, not even an empty one: a folder that does not exist, a climb out
    // with "..", an absolute path, and a doubled slash. The last is refused although
    // SVGImages/caps exists, so paths are not tidied up first.
    for (const char *value : {"SVGImages/missing", "SVGImages/../..", "/etc", "SVGImages//caps"}) {
        SCOPED_TRACE(value);
        EXPECT_FALSE(
            symbolpages::listSymbolFolder(root.path(), symbolpages::symbolFolder(QLatin1String(value))));
    }
}

TEST(SymbolPages, namesAreEscapedInTheBuiltHtml)
{
    // The name holds the characters that matter in HTML. The apostrophe stays as it is, which is
    // enough because the attributes are in double quotes.
    const QString name = QStringLiteral("a<b>&\"c'.html");
    const QString cells = symbolpages::collectionCells({name}, QStringLiteral("x"), false);
    EXPECT_FALSE(cells.contains(QStringLiteral("<b>")));
    EXPECT_TRUE(cells.contains(QStringLiteral("src=\"./a&lt;b&gt;&amp;&quot;c'.html\"")));
    // The label loses ".html" and is escaped as well as the source. The reader finds the cell at
    // all because no raw ">" ends the iframe tag early.
    EXPECT_EQ(cellsOf(cells), (std::vector<Cell>{{QStringLiteral("a&lt;b&gt;&amp;&quot;c'"), false}}));
    // The preview takes a bare symbol name and adds ".html" itself, with a frame of 44 by 92
    // pixels against 41 by 86 in the cells.
    const QString preview = symbolpages::previewContent(QStringLiteral("<x>"), false);
    EXPECT_TRUE(preview.contains(QStringLiteral("src=\"./&lt;x&gt;.html\" width=\"44px\" height=\"92px\"")));
    EXPECT_TRUE(preview.contains(QStringLiteral("&#9660; </span>")));
}

TEST(SymbolPages, symbolsArePlainNamesOfTheFolder)
{
    QTemporaryDir root;
    writeFile(root.filePath(QStringLiteral("SVGImages/knobs/knob1.html")), "");
    // This page really exists one level above the folder, so "../secret" is refused for its form
    // and not because the file is missing.
    writeFile(root.filePath(QStringLiteral("SVGImages/secret.html")), "");
    const symbolpages::SymbolFolder folder = symbolpages::symbolFolder(QStringLiteral("SVGImages/knobs"));
    // A usable symbol is a bare name whose page exists in the folder. The suffix must be left off,
    // a leading space is not trimmed, and "knob1/.." is refused for having a path in it.
    const struct
    {
        const char *symbol;
        bool usable;
    } cases[] = {{"knob1", true}, {"knob2", false},  {"../secret", false}, {"knob1.html", false},
                 {"", false},     {" knob1", false}, {"knob1/..", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.symbol);
        EXPECT_EQ(symbolpages::isSymbolOfFolder(root.path(), folder, QLatin1String(c.symbol)), c.usable);
    }
}

TEST(SymbolPages, pageDefaultsComeFromTheRootBlock_withOptionVariantsRenamed)
{
    QTemporaryDir root;
    // The block mixes the forms the parser must bear: spaces around a name, a line without a
    // colon, which is skipped, and --0 declared twice. The body rule after the closing brace must
    // not add an entry.
    writeFile(root.filePath(QStringLiteral("SVGImages/knobs/default.html")),
              ":root {\n--0:#FF0000FF;\n  --1 : #00FF00FF;\nnocolon;\n--7:#0000FFFF;\n--0:#111111FF;\n}\n"
              "body { color: red; }");
    writeFile(root.filePath(QStringLiteral("SVGImages/knobs/plain.html")), "<html>no block</html>");
    writeFile(root.filePath(QStringLiteral("SVGImages/knobs/open.html")), ":root {\n--0:#FF0000FF;");
    // The position in this list is the variable's number. With the option "audio", 0 (Fader)
    // becomes 2 because "Fader?audio" stands at index 2; 1 (Cap) stays, since Cap has a variant
    // for "aux" but none for "audio".
    const QStringList keyPaths{QStringLiteral("Fader"), QStringLiteral("Cap"), QStringLiteral("Fader?audio"),
                               QStringLiteral("Cap?aux")};
    using Map = QHash<QString, QString>;
    // Values keep the space after the colon, hence " #00FF00FF", while names are trimmed. A
    // missing block, a block that never closes and a folder that cannot be read all give an empty
    // map.
    const struct
    {
        const char *name;
        const char *value;
        const char *symbol;
        Map expected;
    } cases[] = {
        {"no option: names as declared, the later one wins", "SVGImages/knobs", "default",
         Map{{"0", "#111111FF"}, {"1", " #00FF00FF"}, {"7", "#0000FFFF"}}},
        {"option with a variant renames, others stay (7 is outside the list)", "SVGImages/knobs?audio",
         "default", Map{{"2", "#111111FF"}, {"1", " #00FF00FF"}, {"7", "#0000FFFF"}}},
        {"a theme symbol naming no page reads the default page", "SVGImages/knobs", "../../x",
         Map{{"0", "#111111FF"}, {"1", " #00FF00FF"}, {"7", "#0000FFFF"}}},
        {"no root block", "SVGImages/knobs", "plain", Map{}},
        {"no closing brace", "SVGImages/knobs", "open", Map{}},
        {"an unreadable folder", "SVGImages/none", "default", Map{}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(symbolpages::symbolPageDefaults(root.path(), QLatin1String(c.value),
                                                  QLatin1String(c.symbol), keyPaths),
                  c.expected);
    }
}

TEST(SymbolPages, declaredValuesReadAsHostStringsOrPageHex)
{
    // Page hex has alpha last, so 80 at the end is 128 of 255, and six digits mean opaque. The
    // leading space is accepted because the page defaults hand it on. In the host form the colours
    // run to 255 and alpha to 100. A variable reference or a wrong digit count gives no colour.
    const struct
    {
        const char *text;
        std::optional<Color> color;
    } cases[] = {
        {"#FF000080", Color::srgb(1, 0, 0, 128 / 255.0)},
        {" #00FF00FF", Color::srgb(0, 1, 0, 1)},
        {"#0000FF", Color::srgb(0, 0, 1, 1)},
        {"sRGBColor:{0,0,255,100}", Color::srgb(0, 0, 1, 1)},
        {"var(--12)", std::nullopt},
        {"#12345", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<Color> color = symbolpages::declaredColor(QLatin1String(c.text));
        // Must stop the test on a mismatch, because the comparisons below dereference both
        // optionals.
        ASSERT_EQ(color.has_value(), c.color.has_value());
        if (color) {
            EXPECT_NEAR(color->r, c.color->r, 1e-6);
            EXPECT_NEAR(color->g, c.color->g, 1e-6);
            EXPECT_NEAR(color->b, c.color->b, 1e-6);
            EXPECT_NEAR(color->a, c.color->a, 1e-6);
        }
    }
}

TEST(SymbolPages, bodyIsReplacedUpToTheCharacterBeforeItsEnd)
{
    const QString content = QStringLiteral("<p>cells</p>");
    // In the first case the text between the tags is "\nold\n": the new content takes the place of
    // "\nold" and the last newline stays before the end tag. An empty body has no such character
    // to keep. Without both tags the page comes back unchanged.
    const struct
    {
        const char *page;
        const char *expected;
    } cases[] = {
        {"<html><body>\nold\n</body></html>", "<html><body><p>cells</p>\n</body></html>"},
        {"<body></body>", "<body><p>cells</p></body>"},
        {"<html>no body</html>", "<html>no body</html>"},
        {"<body>unclosed", "<body>unclosed"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.page);
        EXPECT_EQ(symbolpages::replaceBody(QLatin1String(c.page), content), QLatin1String(c.expected));
    }
}
