// The use-track-colour popover through its real controls, opened by the editor window's button.
#include "previewediting_fixture.h"
#include "testsupport/sliderdrag.h"
#include "usetrackcolorpopover.h"

#include <QAbstractEventDispatcher>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>

using namespace previewedittest;

namespace {

const QString kMixerOpacity = QStringLiteral("AudioPlugin.UseTrackColor_MixerOpacity");
const QString kArrangeFolderOpacity = QStringLiteral("AudioPlugin.UseTrackColor_ArrangeFolderOpacity");
const QString kMixerOption = QStringLiteral("AudioPlugin.useTrackColorAsStripBackground");
const QString kArrangeOption = QStringLiteral("AudioPlugin.useTrackColorAsArrangeStripBackground");

// What the event loop tells as it is about to wait for the next event: the undo group of the event
// before ends. (Running the loop itself would let the popup window close on stray events.)
void waitForNextEvent()
{
    // Emitting the dispatcher's own signal runs whatever is connected to it without handling any
    // pending event.
    Q_EMIT QAbstractEventDispatcher::instance()->aboutToBlock();
}

class UseTrackColor : public PreviewEditingFixture
{
protected:
    std::vector<std::pair<QString, PlistValue>> themeValues() const override
    {
        std::vector<std::pair<QString, PlistValue>> values{{kMixerOption, PlistValue(true)},
                                                           {kArrangeOption, PlistValue(true)}};
        // Each opacity gets its own value, counting down from 100 in the order of keyPaths():
        // group 2 starts at 98 and group 4 at 96. A control bound to the wrong key path therefore
        // shows a wrong number.
        qint64 v = 100;
        for (const QString &keyPath : UseTrackColorPopover::keyPaths())
            values.emplace_back(keyPath, PlistValue(v--));
        return values;
    }

    void SetUp() override
    {
        // The base fixture has to run first, since it provides the controller that opens the
        // popover.
        PreviewEditingFixture::SetUp();
        controller->showUseTrackColorPopover();
        ASSERT_TRUE(controller->useTrackColorPopover);
        vc = controller->useTrackColorPopover->findChild<UseTrackColorPopover *>();
        ASSERT_NE(vc, nullptr);
        // Set after the popover has been filled, so the count covers the changes a test makes.
        vc->onValueChange = [this] {
            ++changes;
        };
    }

    // Counts the steps by undoing them all, so the values are back at their start afterwards.
    // Tests read the edited values before calling it and the restored ones after it.
    int undoGroups()
    {
        int steps = 0;
        while (undo.canUndo()) {
            undo.undo();
            ++steps;
        }
        return steps;
    }

    UseTrackColorPopover *vc = nullptr;
    int changes = 0;
};

} // namespace

TEST_F(UseTrackColor, showsTheTreesValues_onADarkBackground)
{
    EXPECT_TRUE(vc->arrangeCheckBox->isChecked());
    EXPECT_TRUE(vc->mixerCheckBox->isChecked());
    for (int i = 0; i < UseTrackColorPopover::kGroups; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(vc->groups[size_t(i)].slider->value(), 100 - i);
        EXPECT_EQ(vc->groups[size_t(i)].valueTextField->text(), QString::number(100 - i));
        EXPECT_TRUE(vc->groups[size_t(i)].slider->isEnabled());
    }
    EXPECT_EQ(vc->palette().color(QPalette::Window), QColor(40, 40, 40));
    EXPECT_TRUE(vc->autoFillBackground());
}

TEST_F(UseTrackColor, aMixerSliderDragFrom100To40_writesEveryValue_andLeavesOneUndoStep)
{
    // The Mixer group starts at 96 here: bring it to 100 first, then drag.
    QSlider *slider = vc->groups[4].slider;
    QLineEdit *field = vc->groups[4].valueTextField;
    field->setText(QStringLiteral("100"));
    // Setting the text does not commit it; Return does, and the value is then written to the tree.
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_EQ(value(kMixerOpacity), PlistValue(qint64(100)));
    // The edit above may still have its undo group open. It is closed before the history is
    // cleared, so that the drag starts with an empty history and no group to join.
    while (undo.groupingLevel() > 0)
        undo.endUndoGrouping();
    undo.removeAllActions();

    // A fixed width gives the knob enough pixels to travel that the three targets land on clearly
    // different values.
    slider->resize(240, slider->height());
    std::vector<PlistValue> seen;
    sliderdrag::pressKnob(slider);
    for (int v : {80, 60, 40}) {
        sliderdrag::moveKnobTo(slider, v);
        waitForNextEvent(); // each move its own event, as when a person drags
        seen.push_back(value(kMixerOpacity));
        // Compared with the slider's own value and not with v, because a pixel position may round
        // to a neighbouring number.
        EXPECT_EQ(field->text(), QString::number(slider->value()));
    }
    sliderdrag::releaseKnob(slider);
    waitForNextEvent();
    EXPECT_EQ(value(kMixerOpacity), PlistValue(qint64(slider->value())));
    EXPECT_EQ(seen.back(), PlistValue(qint64(slider->value())));
    EXPECT_NE(seen.front(), PlistValue(qint64(100))); // written while dragging
    // One change comes from typing 100 and at least one from each of the three moves.
    EXPECT_GE(changes, 4);

    // Although an event ended after each move, a single undo goes from the final value straight
    // back to 100 and leaves nothing more to undo.
    undo.undo();
    EXPECT_EQ(value(kMixerOpacity), PlistValue(qint64(100)));
    EXPECT_FALSE(undo.canUndo());
}

TEST_F(UseTrackColor, typing55IntoTheArrangeFolderField_movesItsSlider_andWritesWithUndo)
{
    QLineEdit *field = vc->groups[2].valueTextField;
    field->clear();
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("55"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(vc->groups[2].slider->value(), 55);
    EXPECT_EQ(value(kArrangeFolderOpacity), PlistValue(qint64(55)));
    // The field moves the slider as well, yet the edit must count once and not a second time
    // through the slider.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(undoGroups(), 1);
    // Group 2 started at 100 - 2 = 98.
    EXPECT_EQ(value(kArrangeFolderOpacity), PlistValue(qint64(98)));
}

TEST_F(UseTrackColor, switchingArrangeOff_greysItsTitlesAndDisablesItsControlsOnly)
{
    vc->arrangeCheckBox->click();
    EXPECT_EQ(value(kArrangeOption), PlistValue(false));
    EXPECT_EQ(value(kMixerOption), PlistValue(true));
    EXPECT_EQ(changes, 1);
    for (int i = 0; i < UseTrackColorPopover::kGroups; ++i) {
        SCOPED_TRACE(i);
        const auto &g = vc->groups[size_t(i)];
        // The Arrange groups come first in the array, so the index alone tells which side a
        // control belongs to.
        const bool arrange = i < UseTrackColorPopover::kArrangeGroups;
        EXPECT_EQ(g.title->isEnabled(), !arrange);
        EXPECT_EQ(g.slider->isEnabled(), !arrange);
        EXPECT_EQ(g.valueTextField->isEnabled(), !arrange);
        // The title's colour is 85 percent opaque when enabled and 50 percent when greyed; the
        // tolerance covers the rounding of the stored alpha.
        EXPECT_NEAR(g.title->palette().color(g.title->foregroundRole()).alphaF(), arrange ? 0.5 : 0.85, 1e-3);
        EXPECT_EQ(g.slider->value(), 100 - i); // values stay
    }
    // Undo switches it back on.
    EXPECT_EQ(undoGroups(), 1);
    EXPECT_EQ(value(kArrangeOption), PlistValue(true));
}

TEST_F(UseTrackColor, closingSavesTheTheme_andLetsTheWindowOpenANewPopover)
{
    const auto bytes = [this] {
        QFile f(themePath);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // A change made without a save shows whether closing saves.
    treeNodeForKeyPath(kMixerOpacity, controller->rootTreeNode())->setColorNameRef(PlistValue(qint64(7)));
    const QByteArray before = bytes();
    // A QPointer turns null if the widget is deleted, so comparing it later is valid whether or
    // not the old popover still exists.
    const QPointer<QWidget> shown = controller->useTrackColorPopover;
    shown->close();
    EXPECT_NE(bytes(), before);
    // The controller's pointer must be clear as soon as close() returns, as the next call opens a
    // fresh popover.
    EXPECT_EQ(controller->useTrackColorPopover, nullptr);
    controller->showUseTrackColorPopover();
    ASSERT_TRUE(controller->useTrackColorPopover);
    EXPECT_NE(controller->useTrackColorPopover, shown);
    auto *again = controller->useTrackColorPopover->findChild<UseTrackColorPopover *>();
    ASSERT_NE(again, nullptr);
    // The new popover reads the value 7 from the tree, where it started at 96.
    EXPECT_EQ(again->groups[4].slider->value(), 7);
}
