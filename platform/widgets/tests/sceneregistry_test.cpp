/*
 * Checks that scenes are found by both names, that an absent scene or a wrong class gives null,
 * and that nested registrations unwind. The tests share the one program-wide registry and enter
 * factories through Registration objects, so each test's entries are gone when its scope ends.
 */
#include "widgets/sceneregistry.h"

#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

TEST(SceneRegistry, instantiatesByStoryboardAndIdentifier)
{
    SceneRegistry::Registration label(QStringLiteral("Board"), QStringLiteral("Label"),
                                      [] { return std::make_unique<QLabel>(QStringLiteral("one")); });
    // Shares its identifier with the first scene but makes another class, so a lookup that ignored
    // the storyboard would show up as a wrong type.
    SceneRegistry::Registration other(QStringLiteral("Other"), QStringLiteral("Label"),
                                      [] { return std::make_unique<QPushButton>(); });

    std::unique_ptr<QLabel> made =
        SceneRegistry::shared().instantiateAs<QLabel>(QStringLiteral("Board"), QStringLiteral("Label"));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->text(), QStringLiteral("one"));
    // The same identifier in another storyboard is another scene.
    EXPECT_TRUE(qobject_cast<QPushButton *>(
        SceneRegistry::shared().instantiate(QStringLiteral("Other"), QStringLiteral("Label")).get()));
}

TEST(SceneRegistry, givesNothing_whenTheSceneIsAbsentOrOfAnotherClass)
{
    SceneRegistry::Registration button(QStringLiteral("Board"), QStringLiteral("Button"),
                                       [] { return std::make_unique<QPushButton>(); });
    struct Case
    {
        const char *storyboard, *identifier;
    };
    // The first pair is registered but makes a button, so the cast to QLabel fails and the object
    // is dropped. The others have no factory: one name differs, or both are empty.
    for (const Case &c :
         {Case{"Board", "Button"}, Case{"Board", "Missing"}, Case{"Missing", "Button"}, Case{"", ""}}) {
        SCOPED_TRACE(std::string(c.storyboard) + "/" + c.identifier);
        EXPECT_FALSE(SceneRegistry::shared().instantiateAs<QLabel>(QString::fromLatin1(c.storyboard),
                                                                   QString::fromLatin1(c.identifier)));
    }
}

TEST(SceneRegistry, registrationEnds_bringingBackTheEarlierFactory)
{
    const QString board = QStringLiteral("Board"), id = QStringLiteral("Scene");
    {
        SceneRegistry::Registration first(board, id,
                                          [] { return std::make_unique<QLabel>(QStringLiteral("first")); });
        {
            SceneRegistry::Registration second(
                board, id, [] { return std::make_unique<QLabel>(QStringLiteral("second")); });
            // The result is used without a null check, which relies on the registration above
            // still being alive. The temporary label is destroyed at the end of the statement.
            EXPECT_EQ(SceneRegistry::shared().instantiateAs<QLabel>(board, id)->text(),
                      QStringLiteral("second"));
        }
        EXPECT_EQ(SceneRegistry::shared().instantiateAs<QLabel>(board, id)->text(), QStringLiteral("first"));
    }
    // The outer registration found nothing to keep, so its end removes the key itself. Checking
    // `hasScene` as well as `instantiate` tells that apart from a factory that returns null.
    EXPECT_FALSE(SceneRegistry::shared().hasScene(board, id));
    EXPECT_FALSE(SceneRegistry::shared().instantiate(board, id));
}
