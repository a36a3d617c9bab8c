// The text work on image template pages: the theme's declarations in the ":root {" block, the
// option variant of a page's variables, the drawing's size and which page files are read.
#include "svgtemplatepage.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A key path list with entries at the positions a test names; the rest are distinct fillers.
QStringList keyPaths(std::initializer_list<std::pair<int, const char *>> entries)
{
    QStringList list;
    // 2500 entries cover the highest position the tests name, 2410, and leave 9999 outside the
    // list.
    for (int i = 0; i < 2500; ++i)
        list << QStringLiteral("Filler:%1").arg(i);
    // Assigning by index needs an existing entry, so the fillers must be in place first.
    for (const auto &[index, text] : entries)
        list[index] = QString::fromUtf8(text);
    return list;
}

void writeFile(const QString &path, const QByteArray &text)
{
    // Opening a file for writing does not create its folders, so they are made first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A failed ASSERT leaves only this helper, not the calling test, and compiles only in a
    // function returning void.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

} // namespace

TEST(SvgTemplatePage, cssDeclarationList_isOneDeclarationPerVariable)
{
    EXPECT_TRUE(svgtemplatepage::cssDeclarationList({}).isEmpty());
    EXPECT_EQ(svgtemplatepage::cssDeclarationList({{QStringLiteral("12"), QStringLiteral("#FF0000FF")}}),
              QStringList{QStringLiteral("--12:#FF0000FF;")});
    QStringList two =
        svgtemplatepage::cssDeclarationList({{QStringLiteral("3"), QStringLiteral("var(--4)")},
                                             {QStringLiteral("4"), QStringLiteral("#00000080")}});
    // Sorted so that the check does not depend on the order in which the declarations are listed.
    two.sort();
    EXPECT_EQ(two, (QStringList{QStringLiteral("--3:var(--4);"), QStringLiteral("--4:#00000080;")}));
}

TEST(SvgTemplatePage, replaceRootBlock_putsExactlyTheThemeTextInTheBlock)
{
    // Holds 5 and 6 but not 9, so the first case shows that a declaration the theme lacks is
    // dropped.
    const QString css = QStringLiteral("--5:#3366CCFF;--6:#000000FF;");
    // The whole content between the braces goes, white space included, unlike
    // RootVariableRewriter, which keeps unknown declarations. Without both the opening ":root {"
    // and a brace after it, the page comes back untouched.
    const struct
    {
        const char *name;
        const char *page;
        const char *expected;
    } cases[] = {
        {"own declarations replaced", "<style>:root {\n--5:red;\n--9:blue;\n}\nsvg{}</style>",
         "<style>:root {--5:#3366CCFF;--6:#000000FF;}\nsvg{}</style>"},
        {"first block only", ":root {--1:a;} :root {--2:b;}",
         ":root {--5:#3366CCFF;--6:#000000FF;} :root {--2:b;}"},
        {"no block", "<svg><rect fill=\"#123456\"/></svg>", "<svg><rect fill=\"#123456\"/></svg>"},
        {"no closing brace", ":root { --1:a;", ":root { --1:a;"},
        {"brace before the block only", "} :root --1:a;", "} :root --1:a;"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(svgtemplatepage::replaceRootBlock(QString::fromUtf8(c.page), css),
                  QString::fromUtf8(c.expected));
    }
}

TEST(SvgTemplatePage, redirectOptionVariables_renamesWholeNamesToTheVariant)
{
    // A variable's number is a position in this list, and its variant is the entry with the same
    // text plus "?" and the option. With "slim", 12 is Mixer:Fader, Mixer:Fader?slim stands at
    // 2405, so --12 becomes --2405. Mixer:Meter has only a "classic" variant, so "slim" leaves 120
    // alone.
    const QStringList list = keyPaths({{12, "Mixer:Fader"},
                                       {24, "Mixer:Knob"},
                                       {120, "Mixer:Meter"},
                                       {2405, "Mixer:Fader?slim"},
                                       {2407, "Mixer:Knob?slim"},
                                       {2410, "Mixer:Meter?classic"}});
    // Names must be matched whole and replaced in one go. After --12 has become --2405, a plain
    // text replacement of --24 by --2407 would turn it into --240705; likewise --12 must not match
    // the start of --120. The last two cases show that only names declared in the block are
    // renamed: var(--12) outside it stays when the block is absent or empty.
    const struct
    {
        const char *name;
        const char *page;
        const char *option;
        const char *expected;
    } cases[] = {
        {"the variant replaces every occurrence, the block included",
         ":root {\n--12:#FF0000FF;\n}\n<rect fill=\"var(--12)\"/><rect stroke=\"var(--12)\"/>", "slim",
         ":root {\n--2405:#FF0000FF;\n}\n<rect fill=\"var(--2405)\"/><rect stroke=\"var(--2405)\"/>"},
        {"without an option the names stay", ":root {\n--12:#FF0000FF;\n}\nvar(--12)", "",
         ":root {\n--12:#FF0000FF;\n}\nvar(--12)"},
        {"a longer name is not touched",
         ":root {\n--12:#FF0000FF;\n--120:#00FF00FF;\n}\nvar(--12) var(--120)", "slim",
         ":root {\n--2405:#FF0000FF;\n--120:#00FF00FF;\n}\nvar(--2405) var(--120)"},
        {"a new name is never renamed again",
         ":root {\n--12:#FF0000FF;\n--24:#00FF00FF;\n}\nvar(--12) var(--24)", "slim",
         ":root {\n--2405:#FF0000FF;\n--2407:#00FF00FF;\n}\nvar(--2405) var(--2407)"},
        {"an option without a variant", ":root {\n--120:#FF0000FF;\n}\nvar(--120)", "slim",
         ":root {\n--120:#FF0000FF;\n}\nvar(--120)"},
        {"names outside the list and not numbers",
         ":root {\n--9999:#FF0000FF;\n--fg:#00FF00FF;\n}\nvar(--9999)", "slim",
         ":root {\n--9999:#FF0000FF;\n--fg:#00FF00FF;\n}\nvar(--9999)"},
        {"no block", "<rect fill=\"var(--12)\"/>", "slim", "<rect fill=\"var(--12)\"/>"},
        {"an empty block", ":root {}var(--12)", "slim", ":root {}var(--12)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(svgtemplatepage::redirectOptionVariables(QString::fromUtf8(c.page),
                                                           QString::fromUtf8(c.option), list),
                  QString::fromUtf8(c.expected));
    }
}

TEST(SvgTemplatePage, viewBoxSize_readsWidthAndHeight)
{
    // The value is cut at spaces and empty pieces are skipped, so extra spaces do no harm, but a
    // tab stays part of its piece. Exactly four pieces are needed, otherwise there is no size at
    // all; a piece that is not a number counts as 0 instead, which leaves the height of 18 usable.
    const struct
    {
        const char *name;
        const char *page;
        std::optional<QSizeF> expected;
    } cases[] = {
        {"four numbers", "<svg viewBox=\"0 0 24 18\">", QSizeF(24, 18)},
        {"extra spaces", "<svg viewBox=\" 0  0 24.5  18 \">", QSizeF(24.5, 18)},
        {"width not a number", "<svg viewBox=\"0 0 wide 18\">", QSizeF(0, 18)},
        {"leading white space is not a number", "<svg viewBox=\"0 0 \t24 18\">", QSizeF(0, 18)},
        {"three pieces", "<svg viewBox=\"0 0 24\">", std::nullopt},
        {"five pieces", "<svg viewBox=\"0 0 24 18 1\">", std::nullopt},
        {"single quotes", "<svg viewBox='0 0 24 18'>", std::nullopt},
        {"no view box", "<svg width=\"24\">", std::nullopt},
        {"first attribute counts", "<svg viewBox=\"0 0 10 20\"><svg viewBox=\"0 0 30 40\">", QSizeF(10, 20)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Compares optionals, so a missing size is told apart from a size with zero width.
        EXPECT_EQ(svgtemplatepage::viewBoxSize(QString::fromUtf8(c.page)), c.expected);
    }
}

TEST(SvgTemplatePage, buildSVGPage_readsOnlyPageFilesInsideTheFolder)
{
    QTemporaryDir dir;
    const QString root = dir.path() + QStringLiteral("/WindowTabViewResources");
    const QStringList list = keyPaths({{12, "Mixer:Fader"}, {2405, "Mixer:Fader?slim"}});
    writeFile(root + QStringLiteral("/SVGImages/fader/default.html"), ":root {\n--12:red;\n}\nvar(--12)");
    // This file exists and can be read, so a refusal below comes from its place and not from its
    // absence.
    writeFile(dir.path() + QStringLiteral("/outside.html"), "secret");
    // The link's own path lies inside the folder while its target does not; refusing it therefore
    // takes a look at where the link leads.
    ASSERT_TRUE(
        QFile::link(dir.path() + QStringLiteral("/outside.html"), root + QStringLiteral("/link.html")));

    const QString page = root + QStringLiteral("/SVGImages/fader/default.html");
    EXPECT_EQ(svgtemplatepage::buildSVGPage(page, root, list),
              QStringLiteral(":root {\n--12:red;\n}\nvar(--12)"));
    // No file has "?slim" in its name: the part after the question mark is taken off the path and
    // used as the option, which turns 12 into 2405 in the block and in its use.
    EXPECT_EQ(svgtemplatepage::buildSVGPage(page + QStringLiteral("?slim"), root, list),
              QStringLiteral(":root {\n--2405:red;\n}\nvar(--2405)"));
    // In order: no such file, a path that climbs out of the folder, a link leading out, a path
    // outside from the start, and a folder in place of a file.
    const QString refused[] = {
        root + QStringLiteral("/SVGImages/fader/missing.html"),
        root + QStringLiteral("/../outside.html"),
        root + QStringLiteral("/link.html"),
        dir.path() + QStringLiteral("/outside.html"),
        root + QStringLiteral("/SVGImages/fader"),
    };
    for (const QString &key : refused) {
        SCOPED_TRACE(key.toStdString());
        // A refused key gives no value at all, which differs from the empty text of an empty page.
        EXPECT_EQ(svgtemplatepage::buildSVGPage(key, root, list), std::nullopt);
    }
}
