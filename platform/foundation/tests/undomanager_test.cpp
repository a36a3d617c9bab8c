// The undo manager: steps grouped per event, undo and redo feeding each other, and the flags the
// steps see while they run.

#include "foundation/undomanager.h"
#include "testsupport/oneevent.h"

#include <QString>
#include <gtest/gtest.h>

namespace {

using testsupport::runAsOneEvent;

// A value with undo registered the way the editor does it: the step is the inverse write, which
// registers its own inverse when run.
struct Cell
{
    UndoManager &undo;
    QString value;
    QString log;

    void set(const QString &next)
    {
        // Copied before the write: the closure runs long after value has changed and must still
        // hold what was there.
        const QString old = value;
        // The closure keeps this, so the cell must stay alive at its address for as long as the
        // step can still run.
        undo.registerUndo([this, old] { set(old); });
        value = next;
        // The log strings together each written value, which lets a test read off the order in
        // which steps ran.
        log += next;
    }
};

TEST(UndoManager, stepsOfOnePostedEvent_undoTogetherLastFirst)
{
    UndoManager undo;
    Cell cell{undo, QStringLiteral("a"), {}};
    runAsOneEvent([&] {
        cell.set(QStringLiteral("b"));
        cell.set(QStringLiteral("c"));
        cell.set(QStringLiteral("d"));
    });
    // The group opened by the first set has closed by now, so the write of e lands in a group of
    // its own.
    EXPECT_EQ(undo.groupingLevel(), 0);
    runAsOneEvent([&] { cell.set(QStringLiteral("e")); });

    cell.log.clear();
    undo.undo();
    EXPECT_EQ(cell.value, QStringLiteral("d"));
    undo.undo();
    EXPECT_EQ(cell.value, QStringLiteral("a"));
    // The first undo writes d back over e. The second runs the other group backwards and writes c,
    // b and a, which gives dcba.
    EXPECT_EQ(cell.log, QStringLiteral("dcba"));
    EXPECT_FALSE(undo.canUndo());
}

TEST(UndoManager, stepRegisteredDuringUndo_becomesRedo_andDuringRedoGoesBackToUndo)
{
    UndoManager undo;
    Cell cell{undo, QStringLiteral("a"), {}};
    runAsOneEvent([&] {
        cell.set(QStringLiteral("b"));
        cell.set(QStringLiteral("c"));
    });

    undo.undo();
    EXPECT_EQ(cell.value, QStringLiteral("a"));
    // The steps registered during the undo went to the redo stack, so the only undo group is used
    // up.
    EXPECT_FALSE(undo.canUndo());
    ASSERT_TRUE(undo.canRedo());

    cell.log.clear();
    // The undo wrote b while the cell held c, then a while it held b, so the redo group is "write
    // c, write b". Run backwards it writes b, then c, and ends on the value held before the undo.
    undo.redo();
    EXPECT_EQ(cell.value, QStringLiteral("c"));
    EXPECT_EQ(cell.log, QStringLiteral("bc")); // the redo group also runs last first
    EXPECT_FALSE(undo.canRedo());
    ASSERT_TRUE(undo.canUndo());

    undo.undo();
    EXPECT_EQ(cell.value, QStringLiteral("a"));
    undo.redo();
    EXPECT_EQ(cell.value, QStringLiteral("c"));
}

TEST(UndoManager, newRegistration_clearsRedo)
{
    UndoManager undo;
    Cell cell{undo, QStringLiteral("a"), {}};
    runAsOneEvent([&] { cell.set(QStringLiteral("b")); });
    undo.undo();
    ASSERT_TRUE(undo.canRedo());

    runAsOneEvent([&] { cell.set(QStringLiteral("x")); });
    EXPECT_FALSE(undo.canRedo());
    // With an empty redo stack this does nothing, so x stays.
    undo.redo();
    EXPECT_EQ(cell.value, QStringLiteral("x"));
    // The group for b left the undo stack when it was undone, so the step for x leads straight
    // back to a.
    undo.undo();
    EXPECT_EQ(cell.value, QStringLiteral("a"));
}

TEST(UndoManager, flagsSeenInsideSteps_areUndoingThenRedoing)
{
    UndoManager undo;
    std::vector<std::pair<bool, bool>> seen;
    // A named std::function can capture itself by reference and register itself again. It has to
    // outlive each registered copy, since the copies refer back to it.
    std::function<void()> step = [&] {
        seen.emplace_back(undo.isUndoing(), undo.isRedoing());
        // Without this registration the undo would leave nothing to redo, and seen would end with
        // one entry.
        undo.registerUndo(step);
    };
    runAsOneEvent([&] { undo.registerUndo(step); });
    EXPECT_FALSE(undo.isUndoing());
    undo.undo();
    undo.redo();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], std::make_pair(true, false));
    EXPECT_EQ(seen[1], std::make_pair(false, true));
    EXPECT_FALSE(undo.isUndoing());
    EXPECT_FALSE(undo.isRedoing());
}

TEST(UndoManager, removeAllActions_emptiesUndoAndRedo)
{
    UndoManager undo;
    Cell cell{undo, QStringLiteral("a"), {}};
    runAsOneEvent([&] { cell.set(QStringLiteral("b")); });
    // Two separate groups, so that one undo leaves something on both stacks.
    runAsOneEvent([&] { cell.set(QStringLiteral("c")); });
    undo.undo();
    ASSERT_TRUE(undo.canUndo());
    ASSERT_TRUE(undo.canRedo());

    undo.removeAllActions();
    EXPECT_FALSE(undo.canUndo());
    EXPECT_FALSE(undo.canRedo());
    undo.undo();
    undo.redo();
    // b is what the single undo left; the calls after the clearing found no step to run.
    EXPECT_EQ(cell.value, QStringLiteral("b"));
}

TEST(UndoManager, undoInsideOpenEventGroup_closesTheGroupFirst)
{
    UndoManager undo;
    Cell cell{undo, QStringLiteral("a"), {}};
    runAsOneEvent([&] { cell.set(QStringLiteral("b")); });
    runAsOneEvent([&] {
        cell.set(QStringLiteral("c"));
        cell.set(QStringLiteral("d"));
        EXPECT_EQ(undo.groupingLevel(), 1);
        // The open group already counts as undoable, because undo() closes it before it looks at
        // the stack.
        EXPECT_TRUE(undo.canUndo());
        undo.undo(); // undoes this event's two steps, not the earlier one
        EXPECT_EQ(cell.value, QStringLiteral("b"));
        EXPECT_EQ(undo.groupingLevel(), 0);
    });
    EXPECT_TRUE(undo.canRedo());
    undo.undo();
    EXPECT_EQ(cell.value, QStringLiteral("a"));
}

TEST(UndoManager, explicitGroups_nestIntoOne_andEmptyGroupsAreDropped)
{
    UndoManager undo;
    Cell cell{undo, QStringLiteral("a"), {}};
    undo.beginUndoGrouping();
    undo.endUndoGrouping();
    EXPECT_FALSE(undo.canUndo());

    undo.beginUndoGrouping();
    cell.set(QStringLiteral("b"));
    undo.beginUndoGrouping();
    cell.set(QStringLiteral("c"));
    undo.undo(); // refused while nested
    EXPECT_EQ(cell.value, QStringLiteral("c"));
    // The first end merges the inner step into the outer group, the second puts both steps on the
    // undo stack as one group. One undo therefore goes from c straight to a.
    undo.endUndoGrouping();
    undo.endUndoGrouping();
    undo.endUndoGrouping(); // one too many is ignored

    undo.undo();
    EXPECT_EQ(cell.value, QStringLiteral("a"));
    EXPECT_FALSE(undo.canUndo());
}

// A batch the way the editor writes one: a step that saves what the cells hold, registered before
// the cells' own steps, then the writes. The saved text must match the cells after every undo and
// redo, whatever order the group's steps were registered in.
TEST(UndoManager, afterGroupSteps_runAfterTheOtherSteps_onUndoAndOnRedo)
{
    UndoManager undo;
    Cell first{undo, QStringLiteral("a"), {}};
    Cell second{undo, QStringLiteral("x"), {}};
    QString saved;
    std::function<void()> save = [&] {
        // Registering itself again with AfterGroup keeps the save last in the opposite direction
        // too.
        undo.registerUndo(save, UndoManager::StepOrder::AfterGroup);
        saved = first.value + second.value;
    };
    runAsOneEvent([&] {
        undo.registerUndo(save, UndoManager::StepOrder::AfterGroup);
        first.set(QStringLiteral("b"));
        second.set(QStringLiteral("y"));
        // Registered steps run only on undo and redo, so the first change has to save for itself.
        saved = first.value + second.value;
    });
    ASSERT_EQ(saved, QStringLiteral("by"));

    // The second round runs steps that the first round's undo and redo registered, so an order
    // lost on the way would show up here.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        undo.undo();
        EXPECT_EQ(first.value + second.value, QStringLiteral("ax"));
        EXPECT_EQ(saved, QStringLiteral("ax"));
        undo.redo();
        EXPECT_EQ(first.value + second.value, QStringLiteral("by"));
        EXPECT_EQ(saved, QStringLiteral("by")) << "the redo's save sees the redone writes";
    }
}

TEST(UndoManager, afterGroupSteps_ofANestedGroup_stayAfterTheWholeGroup)
{
    UndoManager undo;
    Cell cell{undo, QStringLiteral("a"), {}};
    QStringList order;
    std::function<void()> finish = [&] {
        undo.registerUndo(finish, UndoManager::StepOrder::AfterGroup);
        order << QStringLiteral("finish:") + cell.value;
    };
    undo.beginUndoGrouping();
    cell.set(QStringLiteral("b"));
    undo.beginUndoGrouping();
    // Registered between the writes of b and c, one level down. If it ran when the nested steps
    // do, it would see a value from the middle of the group instead of a or d.
    undo.registerUndo(finish, UndoManager::StepOrder::AfterGroup);
    cell.set(QStringLiteral("c"));
    undo.endUndoGrouping();
    cell.set(QStringLiteral("d"));
    undo.endUndoGrouping();

    undo.undo();
    undo.redo();
    EXPECT_EQ(order, (QStringList{QStringLiteral("finish:a"), QStringLiteral("finish:d")}));
}

} // namespace
