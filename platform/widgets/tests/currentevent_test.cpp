/*
 * Checks the record of the input event being handled: empty after a clear, replaced and restored
 * by a Scope, and filled from real widget input once installed. The record is shared by the whole
 * program, so the fixture clears it around each test.
 */
#include "testsupport/sendinput.h"
#include "widgets/currentevent.h"

#include <QPushButton>
#include <gtest/gtest.h>

namespace {

class CurrentEvent : public ::testing::Test
{
protected:
    // Cleared on both sides: before, so that an event left by other code cannot fail the empty
    // check, and after, so that nothing set here reaches a later test.
    void SetUp() override { currentevent::clear(); }
    void TearDown() override { currentevent::clear(); }
};

} // namespace

TEST_F(CurrentEvent, isNone_beforeAnyEvent)
{
    EXPECT_FALSE(currentevent::current());
}

TEST_F(CurrentEvent, scopeSetsTheEventAndBringsBackTheOneBefore)
{
    // The outer event differs from the inner one in type and modifiers, so the checks after the
    // block can tell a restored record from one merely left in place.
    currentevent::set({QEvent::KeyPress, Qt::ShiftModifier, {}, Qt::NoButton});
    {
        currentevent::Scope scope(
            {QEvent::MouseButtonPress, Qt::ControlModifier, QPointF(12, 34), Qt::LeftButton});
        ASSERT_TRUE(currentevent::current());
        EXPECT_EQ(currentevent::current()->modifiers, Qt::ControlModifier);
        EXPECT_EQ(currentevent::current()->globalPosition, QPointF(12, 34));
    }
    ASSERT_TRUE(currentevent::current());
    EXPECT_EQ(currentevent::current()->type, QEvent::KeyPress);
    EXPECT_EQ(currentevent::current()->modifiers, Qt::ShiftModifier);
}

TEST_F(CurrentEvent, recordsTheClickBeingHandled_withItsModifiersAndPoint)
{
    currentevent::install();
    currentevent::install(); // a second install records nothing twice
    QPushButton button;
    button.resize(80, 30);
    button.show();
    std::optional<currentevent::Event> seen;
    // The slot copies the record while the press is still being handled, which is when a widget's
    // own code would read it.
    QObject::connect(&button, &QPushButton::pressed, [&] { seen = currentevent::current(); });

    sendinput::press(&button, Qt::LeftButton, Qt::AltModifier, QPoint(5, 6));
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->type, QEvent::MouseButtonPress);
    EXPECT_EQ(seen->modifiers, Qt::AltModifier);
    EXPECT_EQ(seen->button, Qt::LeftButton);
    // The press point is given in the button's coordinates, whereas the record holds it in screen
    // coordinates.
    EXPECT_EQ(seen->globalPosition, QPointF(button.mapToGlobal(QPoint(5, 6))));

    sendinput::key(&button, Qt::Key_E, Qt::ControlModifier, QStringLiteral("e"));
    // Read after the key call has returned: an installed record keeps the last event rather than
    // emptying itself.
    ASSERT_TRUE(currentevent::current());
    EXPECT_EQ(currentevent::current()->type, QEvent::KeyPress);
    EXPECT_EQ(currentevent::current()->modifiers, Qt::ControlModifier);
    // Ends the press begun above, so that the button is not destroyed while still held down.
    sendinput::release(&button, Qt::LeftButton, Qt::AltModifier, QPoint(5, 6));
}
