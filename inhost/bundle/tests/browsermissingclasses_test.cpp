// The rows whose host classes are looked up by name, in a host that lacks them at the entry's send
// and registers them later: the text field cells and the library controller are looked up again at
// a later send, the controls view and the mixer contents view never. A process of its own: which classes
// exist, and what was installed, is the process's.

#include "bundlefixture.h"
#include "categorytable.h"
#include "loaderclass.h"

#include <gtest/gtest.h>

namespace {

using rt::operator""_sel;
using namespace bundletest;

void noAttributes(rt::Id, rt::Sel, rt::Id)
{}
void noUpdate(rt::Id, rt::Sel, bool)
{}
void noDrawing(rt::Id, rt::Sel, rt::Rect)
{}
hk::Obj noColour(rt::Id, rt::Sel)
{
    return {};
}
void noMove(rt::Id, rt::Sel, rt::Id)
{}

void sendRows()
{
    for (const char *cls : {"MATextFieldCell", "NSViewController", "MAKitView", "MANodeView"})
        rt::send(rt::lookUpClass(cls), "addSwizzleMethod"_sel);
}

TEST(BrowserMissingClasses, namedClassesMissingAtFirstSend_areSkippedAndLaterFoundButTheControlsView)
{
    hk::ensureRegistered();
    bundle::registerLoaderClass();
    rt::ClassBuilder("MATextFieldCell", "NSTextFieldCell")
        .method(rt::def<&noAttributes>("setTextAttributes:"))
        .registerClass();
    rt::ClassBuilder("MAKitView", "NSView").registerClass();
    rt::ClassBuilder("MANodeView", "NSView").registerClass();
    writeSelectedTheme(QStringLiteral("Night"));
    bundle::registerRows(bundle::categoryTable());

    rt::clearSwapLog();
    sendRows();
    EXPECT_EQ(swaps(),
              QStringList{QStringLiteral("exchange -[MATextFieldCell setTextAttributes:] -[MATextFieldCell "
                                         "customSetTextAttributes:]")});

    rt::ClassBuilder("BinTextFieldCell", "MATextFieldCell").registerClass();
    rt::ClassBuilder("BinProEditableInfoFieldCell", "MATextFieldCell")
        .method(rt::def<&noAttributes>("setAttributesPlain:"))
        .method(rt::def<&noAttributes>("setAttributesBold:"))
        .registerClass();
    rt::ClassBuilder("CLgLibraryViewController", "NSViewController")
        .method(rt::def<&noUpdate>("_updateUIWithAvailableDataSource:"))
        .registerClass();
    rt::ClassBuilder("CLgDocwControlsView", "MAKitView")
        .method(rt::def<&noDrawing>("drawRect:"))
        .registerClass();
    rt::ClassBuilder("CLgRupertContentsView", "MANodeView")
        .method(rt::def<&noColour>("backgroundColor"))
        .method(rt::def<&noMove>("viewWillMoveToWindow:"))
        .registerClass();

    rt::clearSwapLog();
    sendRows();
    const QStringList second = swaps();
    const QString joined = second.join(QLatin1Char('\n'));
    // The text field cells have no once token: a second send swaps their own pair back and finds
    // the two named cells now.
    EXPECT_TRUE(joined.contains(QLatin1String("-[MATextFieldCell setTextAttributes:]")))
        << joined.toStdString();
    EXPECT_TRUE(joined.contains(QLatin1String("-[BinTextFieldCell setTextColor:]"))) << joined.toStdString();
    EXPECT_TRUE(joined.contains(QLatin1String("-[BinProEditableInfoFieldCell setAttributesPlain:]")))
        << joined.toStdString();
    EXPECT_TRUE(joined.contains(QLatin1String("-[BinProEditableInfoFieldCell setAttributesBold:]")))
        << joined.toStdString();
    // The library controller is looked up on every send.
    EXPECT_TRUE(
        joined.contains(QLatin1String("-[CLgLibraryViewController _updateUIWithAvailableDataSource:]")))
        << joined.toStdString();
    // The controls view was looked up once, at the first send, when it was missing.
    EXPECT_FALSE(joined.contains(QLatin1String("CLgDocwControlsView"))) << joined.toStdString();
    // So was the mixer contents view.
    EXPECT_FALSE(joined.contains(QLatin1String("CLgRupertContentsView"))) << joined.toStdString();

    // Later sends install nothing more for the library controller, the controls view or the mixer
    // contents.
    rt::clearSwapLog();
    rt::send(rt::lookUpClass("NSViewController"), "addSwizzleMethod"_sel);
    rt::send(rt::lookUpClass("MAKitView"), "addSwizzleMethod"_sel);
    rt::send(rt::lookUpClass("MANodeView"), "addSwizzleMethod"_sel);
    EXPECT_TRUE(swaps().isEmpty()) << swaps().join(QLatin1Char('\n')).toStdString();
}

} // namespace
