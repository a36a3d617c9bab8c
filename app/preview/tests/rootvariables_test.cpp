/*
 * Checks how RootVariableRewriter puts the values of a variable map into the ":root {" block of a
 * page's text. A rewriter takes a page name, the text and the map, and can serve many pages in
 * turn, so the later tests keep one instance across calls to show that neither another page nor an
 * earlier text under the same name affects the result. Texts without a complete block come back
 * unchanged.
 */
#include "rootvariables.h"

#include <gtest/gtest.h>

namespace {

// Variable 999 is left out, so that a page can declare one the map lacks.
const CssVariables kMap{{QStringLiteral("12"), QStringLiteral("#11223344")},
                        {QStringLiteral("5"), QStringLiteral("#55555555")}};

TEST(RootVariableRewriter, rewrite_writesKnownVariablesAndKeepsOthers)
{
    struct Case
    {
        const char *name;
        const char *page;
        const char *expected;
    };
    // A replaced declaration loses the white space before it, a kept one does not. In the second
    // case 5 is in the map, yet its declaration, with a colon inside the value, stays as it is,
    // while 12 after it is still written.
    const Case cases[] = {
        {"known 12, unknown 999", "<style>:root {\n    --12:#FF0000FF;\n    --999:#00FF00FF;\n}</style>",
         "<style>:root {--12:#11223344;\n    --999:#00FF00FF;\n}</style>"},
        {"colon in value", ":root {\n  --5: url(a:b);\n  --12:#000;\n}",
         ":root {\n  --5: url(a:b);--12:#11223344;\n}"},
        {"no root block", "<p>no variables</p>", "<p>no variables</p>"},
        {"no closing brace", ":root {\n --12:#000;", ":root {\n --12:#000;"},
        {"brace right after opening", ":root {}", ":root {}"},
        {"one character", ":root { }", ":root { }"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one page name, so a fresh rewriter for each keeps anything learnt from
        // an earlier text out of the result.
        RootVariableRewriter rewriter;
        EXPECT_EQ(rewriter.rewrite(QStringLiteral("page"), QString::fromUtf8(c.page), kMap).toStdString(),
                  std::string(c.expected));
    }
}

// A later page whose root block lies elsewhere is rewritten at its own block, not at the first
// page's place (which corrupted it, or read past its end when it was shorter).
TEST(RootVariableRewriter, rewrite_findsEachPagesOwnBlock_whenPagesDiffer)
{
    RootVariableRewriter rewriter;
    const QString arrange = QStringLiteral("<html><head><title>Arrange window</title><style>:root {\n"
                                           "    --12:#000;\n}</style></head></html>");
    const QString mixer = QStringLiteral("<style>:root {\n  --5:#FFF;\n}</style>");
    // This text ends before the position where the block of the arrange page begins.
    const QString shortPage = QStringLiteral("<p>x</p>");
    EXPECT_EQ(rewriter.rewrite(QStringLiteral("arrange"), arrange, kMap),
              QStringLiteral("<html><head><title>Arrange window</title><style>:root "
                             "{--12:#11223344;\n}</style></head></html>"));
    EXPECT_EQ(rewriter.rewrite(QStringLiteral("mixer"), mixer, kMap),
              QStringLiteral("<style>:root {--5:#55555555;\n}</style>"));
    EXPECT_EQ(rewriter.rewrite(QStringLiteral("short"), shortPage, kMap), shortPage);
    // Loading a page again gives the same result, with the map of the moment.
    const CssVariables other{{QStringLiteral("12"), QStringLiteral("#ABCDEF01")}};
    EXPECT_EQ(rewriter.rewrite(QStringLiteral("arrange"), arrange, other),
              QStringLiteral("<html><head><title>Arrange window</title><style>:root "
                             "{--12:#ABCDEF01;\n}</style></head></html>"));
}

TEST(RootVariableRewriter, rewrite_looksAgain_whenPageUnderSameNameChanged)
{
    RootVariableRewriter rewriter;
    // Only prepares the rewriter under this name; the text of the next call has its block 12
    // characters further on.
    rewriter.rewrite(QStringLiteral("arrange"), QStringLiteral(":root {\n --12:#000;\n}"), kMap);
    EXPECT_EQ(rewriter.rewrite(QStringLiteral("arrange"),
                               QStringLiteral("<b>moved</b>:root {\n --5:#000;\n}"), kMap),
              QStringLiteral("<b>moved</b>:root {--5:#55555555;\n}"));
    // Two characters are fewer than the opening ":root {" itself, so no block can be found and the
    // text comes back as given.
    EXPECT_EQ(rewriter.rewrite(QStringLiteral("arrange"), QStringLiteral(":r"), kMap), QStringLiteral(":r"));
}

} // namespace
