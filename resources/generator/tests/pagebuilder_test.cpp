/*
 * Builds short literal sources with one small PageBuilder and compares what comes back. A name's
 * place in the fixture's list is the number expected in the built text, so reordering that list
 * changes the expected strings. Good sources are compared as whole text; bad ones must give no
 * result and leave their reasons in the shared error list, which is cleared before a test counts
 * them.
 */
#include "pagebuilder.h"

#include <gtest/gtest.h>

namespace {

class PageBuilderTest : public ::testing::Test
{
protected:
    // Colors.A is 0, SVGImages/knob is 3 and Colors.A?audio is 4. The empty entry holds place 2,
    // so that the later ones keep their numbers.
    const PlistArray keyPaths{PlistValue("Colors.A"), PlistValue("AssetSets:Windows:Mixer:knob; cap"),
                              PlistValue(""), PlistValue("SVGImages/knob"), PlistValue("Colors.A?audio")};
    const PlistArray svg{PlistValue("SVGImages/knob"), PlistValue("SVGImages/knob?audio")};
    // Only Colors.A has a default colour, which leaves the other names for the cases without one.
    const PageBuilder builder{keyPaths, svg, {{QStringLiteral("Colors.A"), QStringLiteral("#0A141EFF")}}};
    QStringList errors;
};

TEST_F(PageBuilderTest, symbolicNames_becomeIndicesAndDefaults)
{
    struct Case
    {
        const char *source;
        const char *built;
    } cases[] = {
        {"a{color:var(--{Colors.A})}", "a{color:var(--0)}"},
        {"--{Colors.A?audio}:%{Colors.A};", "--4:#0A141EFF;"},
        {"x{fill:var(--{SVGImages/knob})}", "x{fill:var(--3)}"},
        {"no names { at: all }", "no names { at: all }"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.source);
        const std::optional<QString> built =
            builder.build(QString::fromUtf8(c.source), QStringLiteral("p"), errors);
        // Stops here on a failed build, because the next line dereferences the result.
        ASSERT_TRUE(built) << errors.join(u'\n').toStdString();
        EXPECT_EQ(*built, QString::fromUtf8(c.built));
    }
}

TEST_F(PageBuilderTest, clickBody_mapsTitlesToIndicesAndImageEntries)
{
    // Split at the semicolons, the titled entry ends at "knob" and "cap" becomes an entry of its
    // own; neither is in a list.
    const std::optional<QString> built = builder.build(
        QStringLiteral(
            R"(<div data-keys="Colors.A; Cap = AssetSets:Windows:Mixer:knob; cap; SVGImages/knob?audio">)"),
        QStringLiteral("p"), errors);
    // A ";" inside a key path cannot be told from the separator: the name is then unknown.
    EXPECT_FALSE(built);
    errors.clear();

    // Untitled entries are numbered among themselves: Colors.A?audio is third in the body but the
    // second without a title, hence "#usedefault 2".
    const std::optional<QString> ok = builder.build(
        QStringLiteral(R"(<div data-keys="Colors.A; Knob Style=SVGImages/knob?audio; Colors.A?audio">)"),
        QStringLiteral("p"), errors);
    ASSERT_TRUE(ok) << errors.join(u'\n').toStdString();
    // In the source's order, which the editor keeps: its first entry is the element's main one.
    EXPECT_EQ(*ok,
              QStringLiteral(R"(<div data-click='{"#usedefault 1":"0","Knob Style":"SVGImages/knob?audio",)"
                             R"("#usedefault 2":"4"}'>)"));

    // Zebra before A shows that titles are not sorted. The apostrophe is escaped for the
    // single-quoted attribute, the backslash for JSON.
    const std::optional<QString> quoted =
        builder.build(QStringLiteral(R"(<i data-keys="Zebra=Colors.A; A 'quoted' \ title=Colors.A?audio">)"),
                      QStringLiteral("p"), errors);
    ASSERT_TRUE(quoted) << errors.join(u'\n').toStdString();
    EXPECT_EQ(*quoted, QStringLiteral(R"(<i data-click='{"Zebra":"0","A &#39;quoted&#39; \\ title":"4"}'>)"));
}

TEST_F(PageBuilderTest, unknownNames_failWithTheirLine)
{
    // The bad name is on the second line of each source, so the reason must begin with
    // "page.html:2:".
    const char *sources[] = {
        "ok\nvar(--{Colors.Missing})",
        "ok\n%{SVGImages/knob}",                // no default colour
        "ok\n<i data-keys=\"SVGImages/dial\">", // not an image entry
        "ok\n<i data-keys=\"Colors.B\">",
        "ok\nvar(--{})",
        "ok\n<i data-keys=\"T=Colors.A; T=Colors.A?audio\">", // one title twice
    };
    for (const char *source : sources) {
        SCOPED_TRACE(source);
        errors.clear();
        EXPECT_FALSE(builder.build(QString::fromUtf8(source), QStringLiteral("page.html"), errors));
        // Also keeps front() from being called on an empty list.
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors.front().startsWith(QLatin1String("page.html:2:"))) << errors.front().toStdString();
    }
}

TEST_F(PageBuilderTest, prologue_opensEveryPage_withEveryNamedEntryDeclared)
{
    const std::optional<QString> a =
        builder.build(QStringLiteral("{{prologue}}<title>A</title>"), "a", errors);
    const std::optional<QString> b =
        builder.build(QStringLiteral("{{prologue}}<body>longer page</body>"), "b", errors);
    ASSERT_TRUE(a && b);
    const QString prologue = builder.prologue();
    EXPECT_TRUE(a->startsWith(prologue));
    EXPECT_TRUE(b->startsWith(prologue));
    const qsizetype open = prologue.indexOf(QLatin1String(":root {"));
    ASSERT_GE(open, 0);
    // The block stops before the closing brace. Number 2 is absent because its entry is empty, and
    // entries without a default colour are declared as #00000000.
    const QString block = prologue.mid(open, prologue.indexOf(u'}', open) - open);
    EXPECT_EQ(block,
              QStringLiteral(":root {\n--0:#0A141EFF;\n--1:#00000000;\n--3:#00000000;\n--4:#00000000;\n"));

    errors.clear();
    // The prologue is refused after other text, where its root block would start at another
    // offset.
    EXPECT_FALSE(builder.build(QStringLiteral("<x>{{prologue}}"), "late", errors));
}

} // namespace
