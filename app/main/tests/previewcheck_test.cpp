/*
 * Checks the two decisions behind the preview check: whether a grabbed picture shows a painted
 * page, and whether the command line asks for the check at all. Pictures are drawn in memory, so
 * no window or real page is needed.
 */
#include "previewcheck.h"

#include <QPainter>
#include <gtest/gtest.h>

TEST(PreviewCheck, aPageCountsAsPaintedOnlyWithContentBeyondOneColour)
{
    const auto blank = [](const QColor &colour) {
        QImage image(400, 300, QImage::Format_ARGB32);
        image.fill(colour);
        return image;
    };
    // Strips of many colours over a quarter of the page, as a page's rows and controls are.
    const auto page = [&](int strips) {
        // With 24 strips the last one ends at x 296, inside the 400 pixels, and together they
        // cover 36000 of 120000 pixels; 4 strips cover only 6000. The hue step of 23 gives each of
        // the 24 its own hue.
        QImage image = blank(QColor(0x24, 0x2D, 0x55));
        QPainter painter(&image);
        for (int i = 0; i < strips; ++i)
            painter.fillRect(10 + i * 12, 40, 10, 150, QColor::fromHsv((i * 23) % 360, 200, 220));
        return image;
    };
    struct Case
    {
        const char *name;
        QImage image;
        bool painted;
    };
    const Case cases[] = {
        {"nothing grabbed", QImage(), false},
        {"transparent view", blank(Qt::transparent), false},
        {"the page's background only", blank(QColor(0x24, 0x2D, 0x55)), false},
        {"a few colours", page(4), false},
        {"a page", page(24), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(previewcheck::looksPainted(c.image), c.painted);
    }
}

// No value means the check was not asked for, while an empty string means it was, without a
// folder. The argument with a trailing x guards against matching by prefix alone.
TEST(PreviewCheck, isAskedForByItsArgument_withAnOptionalFolder)
{
    EXPECT_EQ(previewcheck::requested({"Tintora"}), std::nullopt);
    EXPECT_EQ(previewcheck::requested({"Tintora", "--check-previewsx"}), std::nullopt);
    EXPECT_EQ(previewcheck::requested({"Tintora", "--check-previews"}), QString());
    EXPECT_EQ(previewcheck::requested({"Tintora", "--check-previews=/tmp/shots"}),
              QStringLiteral("/tmp/shots"));
}
