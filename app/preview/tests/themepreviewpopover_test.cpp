// The theme menu's hover preview: the arrange page loaded once, the values pushed after each
// configure and each finished load, and a window that leaves the open menu its grab.
#include "previewpopovers.h"
#include "testsupport/webtesthelpers.h"
#include "themepreviewpopover.h"
#include "web/webview.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QWebEnginePage>
#include <gtest/gtest.h>

namespace {

// Runs a script in the page and waits for its answer.
QVariant evaluateInPage(web::WebView *view, const QString &script)
{
    QVariant result;
    bool done = false;
    // The answer arrives later through the event loop, so returning without the wait would give an
    // empty variant. The callback writes to the locals by reference.
    view->page()->runJavaScript(script, [&](const QVariant &value) {
        result = value;
        done = true;
    });
    webtest::waitUntil([&] { return done; });
    return result;
}

// Reads the computed value on the root element, where the page keeps its colours. It is trimmed
// because a custom property can keep the space after its colon; an unset variable reads as an
// empty string.
QString rootVariable(web::WebView *view, const char *name)
{
    return evaluateInPage(
               view,
               QStringLiteral("getComputedStyle(document.documentElement).getPropertyValue('%1').trim()")
                   .arg(QLatin1String(name)))
        .toString();
}

PlistValue texts(const QStringList &list)
{
    PlistArray array;
    for (const QString &text : list)
        array.append(PlistValue(text));
    return PlistValue(array);
}

class ThemePreview : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_controller = std::make_unique<ThemePreviewViewController>();
        // Records the exact text of each script as the controller sends it, which lets a test
        // check the calls without waiting for the page.
        m_controller->scriptSent = [this](const QString &script) {
            m_scripts << script;
        };
        // Connected before the controller is shown, so the first load is counted too. The two
        // counters later prove that new values do not reload the page.
        QObject::connect(m_controller->webView(), &QWebEngineView::loadStarted, [this] { ++m_loadsStarted; });
        QObject::connect(m_controller->webView(), &QWebEngineView::loadFinished,
                         [this](bool) { ++m_loadsFinished; });
        m_controller->resize(ThemePreviewViewController::kWidth, ThemePreviewViewController::kHeight);
        m_controller->show();
    }

    void TearDown() override
    {
        // The controller goes first, since its callbacks write into this fixture; whatever it
        // released with deleteLater is then removed before the next test.
        m_controller.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    std::unique_ptr<ThemePreviewViewController> m_controller;
    QStringList m_scripts;
    int m_loadsStarted = 0;
    int m_loadsFinished = 0;
};

} // namespace

TEST_F(ThemePreview, valuesOfTheWrongKind_sendAnEmptyMapAndListsOfOneEmptyText)
{
    const struct
    {
        const char *name;
        PlistDict data;
    } cases[] = {
        {"an unreadable theme", PlistDict()},
        {"values of other kinds",
         PlistDict{{"paletteColors", PlistValue(PlistDict{{"5", PlistValue(5)}})},
                   {"svgKeyPaths", PlistValue(QStringLiteral("SVGImages/mixer_fader"))},
                   {"svgKeyPathsValue", PlistValue(PlistArray{PlistValue("slim"), PlistValue(2)})},
                   {"svgColorMapping", PlistValue(PlistDict())}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // One controller serves both cases, so the scripts of the case before must be dropped.
        m_scripts.clear();
        m_controller->configure(c.data);
        // Both scripts are sent even with nothing to show; otherwise the preview would keep the
        // values of the theme shown before.
        EXPECT_EQ(m_scripts, (QStringList{QStringLiteral("        initializeVarColors(\"\");"),
                                          QStringLiteral("        updateSymbols([\"\"], [\"\"], [\"\"]);")}));
        EXPECT_FALSE(m_controller->allColorCollection.has_value());
    }
}

TEST_F(ThemePreview, configure_sendsTheColoursAsBase64JsonAndTheSymbolListsEscaped)
{
    m_controller->configure({{"paletteColors", PlistValue(PlistDict{{"5", PlistValue("#3366CCFF")},
                                                                    {"7", PlistValue("var(--5)")}})},
                             {"svgKeyPaths", texts({QStringLiteral("a\"b"), QStringLiteral("c\\d")})},
                             {"svgKeyPathsValue", texts({QStringLiteral("slim"), QStringLiteral("default")})},
                             {"svgColorMapping", texts({QStringLiteral("line\nbreak")})}});
    ASSERT_EQ(m_scripts.size(), 2);
    const QString prefix = QStringLiteral("        initializeVarColors(\"");
    ASSERT_TRUE(m_scripts[0].startsWith(prefix));
    ASSERT_TRUE(m_scripts[0].endsWith(QStringLiteral("\");")));
    // Cuts the call's opening and the three closing characters, leaving the base64 text alone.
    const QByteArray base64 = m_scripts[0].mid(prefix.size()).chopped(3).toLatin1();
    // A line break would end the JavaScript string literal in the middle and make the script
    // invalid.
    EXPECT_FALSE(base64.contains('\n'));
    const QJsonObject colours = QJsonDocument::fromJson(QByteArray::fromBase64(base64)).object();
    // Compared as objects, so the order of the keys does not matter. The reference "var(--5)" goes
    // through as text for the page to resolve.
    EXPECT_EQ(colours, (QJsonObject{{"5", "#3366CCFF"}, {"7", "var(--5)"}}));
    // The lists are written as JSON arrays inside the script: the quote, the backslash and the
    // line break each arrive escaped, so no entry can end its literal early.
    EXPECT_EQ(m_scripts[1],
              QStringLiteral("        updateSymbols([\"a\\\"b\",\"c\\\\d\"], [\"slim\",\"default\"], "
                             "[\"line\\nbreak\"]);"));
}

TEST_F(ThemePreview, firstPreviewBeforeTheLoad_andTwoThemesInTurn_showTheLatestColoursWithoutAReload)
{
    // Configured at once, before the page has loaded: the finished load pushes the values again.
    m_controller->configure({{"paletteColors", PlistValue(PlistDict{{"5", PlistValue("#112233FF")}})}});
    ASSERT_TRUE(webtest::waitUntil([&] { return m_loadsFinished == 1; }));
    // The load signal alone is not enough, because the script pushed after it still has to run in
    // the page.
    ASSERT_TRUE(webtest::waitUntil([&] {
        return rootVariable(m_controller->webView(), "--5") == "#112233FF";
    })) << rootVariable(m_controller->webView(), "--5").toStdString();

    m_controller->configure({{"paletteColors", PlistValue(PlistDict{{"5", PlistValue("#445566FF")}})}});
    // Sent with no turn of the event loop in between, as when the pointer moves quickly over the
    // menu. The query below is queued behind both scripts, so it sees the later colour without
    // polling.
    m_controller->configure({{"paletteColors", PlistValue(PlistDict{{"5", PlistValue("#778899FF")}})}});
    EXPECT_EQ(rootVariable(m_controller->webView(), "--5"), QStringLiteral("#778899FF"));
    EXPECT_EQ(m_loadsStarted, 1);
    EXPECT_EQ(m_loadsFinished, 1);
}

TEST(ThemePreviewPopoverWindow, showsBesideTheMenuWithoutTakingItsGrabOrTheFocus)
{
    ThemePreviewPopover &popover = ThemePreviewPopover::shared();
    // Asked after shared() has made the popover, so it must return that same object.
    EXPECT_EQ(ThemePreviewPopover::sharedIfMade(), &popover);
    EXPECT_TRUE(popover.windowFlags().testFlag(Qt::Tool));
    EXPECT_TRUE(popover.windowFlags().testFlag(Qt::FramelessWindowHint));
    // The type bits are compared as a whole because Qt::Tool contains the bits of Qt::Popup;
    // testFlag(Qt::Popup) would be true for a tool window as well.
    EXPECT_FALSE((popover.windowFlags() & Qt::WindowType_Mask) == Qt::Popup);
    EXPECT_TRUE(popover.testAttribute(Qt::WA_ShowWithoutActivating));
    ASSERT_NE(popover.contentViewController(), nullptr);
    EXPECT_EQ(popover.contentViewController()->popover, &popover);

    QWidget editor;
    editor.setGeometry(0, 0, 700, 500);
    editor.show();
    QMenu menu(&editor);
    menu.addAction(QStringLiteral("Ocean"));
    menu.popup(editor.mapToGlobal(QPoint(10, 10)));
    // The menu must hold the popup grab before the preview appears, or the checks below would
    // prove nothing.
    ASSERT_TRUE(webtest::waitUntil([&] { return QApplication::activePopupWidget() == &menu; }));

    PreviewPopovers popovers;
    popovers.showThemePreview({{"paletteColors", PlistValue(PlistDict{{"5", PlistValue("#112233FF")}})}},
                              QRect(QPoint(0, 0), QSize(100, 500)), &editor);
    EXPECT_TRUE(popover.isVisible());
    EXPECT_EQ(QApplication::activePopupWidget(), &menu);
    EXPECT_TRUE(menu.isVisible());
    // The popover's corner is at the right edge of the given rectangle, x = 0 + 100, turned from
    // the editor's coordinates into screen ones.
    EXPECT_EQ(popover.pos(), editor.mapToGlobal(QPoint(100, 0)));
    EXPECT_EQ(popover.contentViewController()->allColorCollection,
              (PlistDict{{"5", PlistValue("#112233FF")}}));

    popovers.closeThemePreviewPopover();
    // Closing hides the shared popover; it is not destroyed, and the reference stays usable.
    EXPECT_FALSE(popover.isVisible());
    menu.close();
}
