// The Mixer page of a real editor window driven through a real X server: a click on a channel
// strip opens the colour popover, a colour pasted into the docked panel's hex field is written
// into the theme, and Colorize onto a generated stand-in host puts it into the host's asset list and
// its rendered mixer window. Undo and a second Colorize bring the old colour back. Runs on the xcb
// platform under Xvfb (ctest starts one with xvfb-run); on any other platform it is skipped.
#include "colorizerun.h"
#include "colorpanel/widgets/dockablecolorpanel.h"
#include "colorpickerpopover.h"
#include "control/hostprocess.h"
#include "editorpreviewviews.h"
#include "hostcontrol/controlclient.h"
#include "previewviewcontroller.h"
#include "previewwindow.h"
#include "testsupport/applyhostfixture.h"
#include "testsupport/controllerrunwindow.h"
#include "testsupport/engineinit.h"
#include "testsupport/manualclock.h"
#include "testsupport/modalresponder.h"
#include "testsupport/windowactivation.h"
#include "testsupport/windowfixture.h"
#include "web/webview.h"
#include "windowstabview.h"
#include "windowtype.h"
#include "xinput.h"

#include <QAbstractSpinBox>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonArray>
#include <QLineEdit>
#include <QTest>
#include <QWebEnginePage>
#include <gtest/gtest.h>

namespace {

constexpr int kRunBoundMilliseconds = 180000; // the apply recolours every image of the host
const QString kStripKey = QStringLiteral("Colors.Mixer.ChannelStrip_BG");
// The strip background's entry in the host's mixer asset list.
const QString kHostStripKey = QStringLiteral("MAMixer.Colors.ChannelStrip_BG");
const char *const kOldColour = "sRGBColor:{20,70,64,100}";
const char *const kNewColour = "sRGBColor:{51,102,204,100}"; // #3366CC, alpha kept
// The stand-in's mixer window: a strip's background, in points of its 520-point content (y down).
constexpr int kStripProbeX = 82;
constexpr int kStripProbeY = 270;
constexpr int kMixerContentHeight = 520;

using ObservedWindow = editortest::ControllerRunWindow;

using editortest::runUntil;

// Lets the window system deliver what was sent before.
void settle()
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 200)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

void clickAt(const QPoint &global)
{
    xinput::moveTo(global.x(), global.y());
    settle();
    xinput::click(1);
    settle();
}

QColor stripPixel(const QString &bundlePath)
{
    HostProcess host(bundlePath);
    if (!host.start()) {
        ADD_FAILURE() << "the host did not start: " << host.standardError().toStdString();
        return {};
    }
    const std::optional<QJsonObject> reply =
        host.request(QStringLiteral("render"), {{QStringLiteral("window"), QStringLiteral("mixer")}}, 120000);
    EXPECT_TRUE(host.quit());
    const QImage image = reply ? controlclient::imageOf(*reply) : QImage();
    if (image.isNull()) {
        ADD_FAILURE() << "no mixer image";
        return {};
    }
    // The image holds the title bar above the content.
    return image.pixelColor(kStripProbeX, image.height() - kMixerContentHeight + kStripProbeY);
}

class MixerEndToEnd : public testing::Test
{
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb") || !xinput::open())
            GTEST_SKIP() << "needs an X server (xcb platform)";
        testsupport::ModalResponder::current().reset();
        Utility &u = applyfixture::startGeneratedHost(QStringLiteral("11.0.1"));
        u.verifyAudioPlugin();
        // The helper application's install notice is start-up's, not the edit's.
        testsupport::ModalResponder::current().reset();
        windowtest::writeUserTheme(QStringLiteral("Mine"), {{kStripKey, PlistValue(kOldColour)}});

        EditorViews views;
        editorpreviewviews::fill(views);
        tab = dynamic_cast<WindowsTabView *>(views.preview.get());
        ASSERT_NE(tab, nullptr);
        auto controller = std::make_unique<PreviewViewController>(std::move(views));
        controller->setPermissionQuestions(windowtest::permissions(true, true, true, true));
        window = std::make_unique<PreviewWindow>(std::move(controller));
        c = window->controller();
        ASSERT_TRUE(c->selectTheme(QStringLiteral("Mine")));
        window->resize(1600, 1000);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        ASSERT_TRUE(testsupport::activateWindow(window.get()));
    }

    void TearDown() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            return;
        KDColorPickerPopover::shared().performClose();
        if (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
        window.reset();
        // The web engine deletes parts of a page later: let that happen before the next case.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        xinput::close();
    }

    QJsonValue run(const QString &script)
    {
        QJsonValue result;
        bool done = false;
        tab->webView()->page()->runJavaScript(script, [&](const QVariant &v) {
            result = QJsonValue::fromVariant(v);
            done = true;
        });
        EXPECT_TRUE(runUntil([&] { return done; }));
        return result;
    }

    // Chooses the Mixer tab and waits for its page with the theme's colours pushed.
    bool showMixerPage()
    {
        bool finished = false;
        const auto connection =
            QObject::connect(tab->webView(), &QWebEngineView::loadFinished, [&](bool ok) { finished = ok; });
        tab->selectTab(windowtype::kMixer);
        const bool loaded = runUntil([&] { return finished; }, 30000);
        QObject::disconnect(connection);
        if (!loaded)
            return false;
        tab->initializeVarColors();
        return true;
    }

    // A point of the first channel strip where the strip itself is under the mouse, in screen
    // coordinates.
    std::optional<QPoint> stripPoint()
    {
        const QJsonArray at = run(QStringLiteral(R"((() => {
            const e = document.querySelector('.strip'), r = e.getBoundingClientRect();
            for (let j = 1; j < 40; ++j) for (let i = 1; i < 8; ++i) {
                const x = Math.floor(r.left + r.width * i / 8), y = Math.floor(r.bottom - r.height * j / 40);
                if (document.elementFromPoint(x, y) === e)
                    return [x, y];
            }
            return []; })())"))
                                  .toArray();
        if (at.size() != 2)
            return std::nullopt;
        QWidget *input = tab->webView()->focusProxy();
        const qreal zoom = tab->webView()->zoomFactor();
        return input->mapToGlobal(
            QPoint(qRound(at.at(0).toDouble() * zoom), qRound(at.at(1).toDouble() * zoom)));
    }

    // Colorize as the window's button runs it, to its end.
    void colorize()
    {
        ObservedWindow observed(*c);
        testsupport::ImmediateClock clock; // the host's half second is not waited out
        ColorizeRun::Services services = ColorizeRun::platformServices();
        services.host.clock = &clock;
        services.quitApplication = [] {
        };
        ColorizeRun run(observed, services);
        run.colorizeLogicPro();
        ASSERT_TRUE(runUntil([&] { return observed.ended; }, kRunBoundMilliseconds));
        EXPECT_TRUE(testsupport::ModalResponder::current().alerts.empty());
    }

    std::optional<PlistValue> hostValue() const
    {
        Utility &u = Utility::sharedInstance();
        return u.objectAtKeyPath(kHostStripKey, u.GetAssetDictionary().value_or(PlistDict()));
    }
    PlistValue themeValue() const { return nodeValueAtKeyPath(kStripKey, c->rootTreeNode()); }

    std::unique_ptr<PreviewWindow> window;
    PreviewViewController *c = nullptr;
    WindowsTabView *tab = nullptr;
};

bool sameRgb(const QColor &shown, int r, int g, int b)
{
    return std::abs(shown.red() - r) <= 1 && std::abs(shown.green() - g) <= 1 &&
           std::abs(shown.blue() - b) <= 1;
}

} // namespace

TEST_F(MixerEndToEnd, stripColourSetInThePanel_colorizesTheHostsMixer_andUndoBringsTheOldBack)
{
    const QString bundle = Utility::sharedInstance().logicProApplicationPath();
    ASSERT_TRUE(showMixerPage());

    // A click on the strip opens the colour popover with the panel docked in it.
    const std::optional<QPoint> strip = stripPoint();
    ASSERT_TRUE(strip);
    clickAt(*strip);
    KDColorPickerPopover &popover = KDColorPickerPopover::shared();
    ASSERT_TRUE(runUntil([&] { return popover.isShown(); }));
    KDPopoverViewController &vc = *popover.contentViewController();
    DockableColorPanel &panel = *DockableColorPanel::shared();
    ASSERT_TRUE(runUntil([&] { return panel.isDockedIn(vc.contentView); }));

    // The strip background's entry, chosen in the popover's entry popup with the keyboard.
    const auto &entries = popover.varColorInfoCollection;
    const auto entry = std::find_if(entries.cbegin(), entries.cend(),
                                    [](const VarColorInfo &e) { return e.keyPath == kStripKey; });
    ASSERT_NE(entry, entries.cend());
    QComboBox *popup = vc.tabPopupButton;
    const int target = popup->findText(entry->title);
    ASSERT_GE(target, 0);
    if (popup->currentIndex() != target) {
        clickAt(popup->mapToGlobal(popup->rect().center()));
        for (int i = popup->currentIndex(); i < target; ++i)
            xinput::keys({"Down"});
        for (int i = popup->currentIndex(); i > target; --i)
            xinput::keys({"Up"});
        xinput::keys({"Return"});
        ASSERT_TRUE(runUntil([&] { return popup->currentIndex() == target; }));
        settle();
    }

    // A colour pasted into the panel's hex field.
    QLineEdit *hex = nullptr;
    for (QLineEdit *field : panel.dialog()->findChildren<QLineEdit *>())
        if (!qobject_cast<QAbstractSpinBox *>(field->parentWidget()) && field->isVisible())
            hex = field;
    ASSERT_NE(hex, nullptr);
    QGuiApplication::clipboard()->setText(QStringLiteral("#3366CC"));
    clickAt(hex->mapToGlobal(hex->rect().center()));
    xinput::keys({"Control_L", "a"});
    xinput::keys({"Control_L", "v"});
    ASSERT_TRUE(runUntil([&] { return themeValue() == PlistValue(kNewColour); }))
        << themeValue().toString().toStdString();
    popover.performClose();
    settle();

    const QColor before = stripPixel(bundle);
    ASSERT_NO_FATAL_FAILURE(colorize());
    EXPECT_EQ(hostValue(), std::optional<PlistValue>(PlistValue(kNewColour)));
    const QColor after = stripPixel(bundle);
    EXPECT_NE(after, before);
    EXPECT_TRUE(sameRgb(after, 51, 102, 204)) << after.name().toStdString();

    // Undo, then Colorize again: the theme's own colour is back in the host.
    c->UndoMenuAction();
    EXPECT_EQ(themeValue(), PlistValue(kOldColour));
    ASSERT_NO_FATAL_FAILURE(colorize());
    EXPECT_EQ(hostValue(), std::optional<PlistValue>(PlistValue(kOldColour)));
    EXPECT_TRUE(sameRgb(stripPixel(bundle), 20, 70, 64));
}
