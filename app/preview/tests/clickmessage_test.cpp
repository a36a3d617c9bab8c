/*
 * Checks which page messages clickMessageBody accepts and that an accepted body keeps the order of
 * its keys. Each case passes a handler name and raw JSON bytes straight to the parser.
 */
#include "clickmessage.h"

#include <gtest/gtest.h>

namespace {

TEST(ClickMessage, body_isAcceptedOnlyAsObjectOfTexts)
{
    struct Case
    {
        const char *name;
        const char *json;
        bool accepted;
    };
    // An empty object passes, while a single number, null or nested object among the values
    // rejects the whole body. The handler name is matched with its case.
    const Case cases[] = {
        {"onClick", R"({"Background":"12","KDPopover selected var":"12"})", true},
        {"onClick", "{}", true},
        {"other", R"({"Background":"12"})", false},
        {"onclick", R"({"Background":"12"})", false},
        {"onClick", R"("text")", false},
        {"onClick", "12", false},
        {"onClick", R"(["12"])", false},
        {"onClick", R"({"Background":12})", false},
        {"onClick", R"({"Background":{"inner":"12"}})", false},
        {"onClick", R"({"Background":null})", false},
        {"onClick", "{", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.json);
        EXPECT_EQ(clickMessageBody(QString::fromUtf8(c.name), QByteArray(c.json)).has_value(), c.accepted);
    }
}

TEST(ClickMessage, body_keepsKeysInPageOrder)
{
    const auto body =
        clickMessageBody(QStringLiteral("onClick"), R"({"Zeta":"3","Alpha":"SVGImages/knob?dark"})");
    // "Zeta" is written before "Alpha", so a dictionary that sorted its keys would fail here.
    ASSERT_TRUE(body);
    EXPECT_EQ(body->keys(), (QStringList{QStringLiteral("Zeta"), QStringLiteral("Alpha")}));
    EXPECT_EQ(body->value(QStringLiteral("Alpha")).toString(), QStringLiteral("SVGImages/knob?dark"));
}

} // namespace
