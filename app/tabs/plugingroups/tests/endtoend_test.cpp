// A plug-in group made in the tab of a real editor window and applied with Colorize to a generated
// stand-in host: the mixer strip's insert slot holding the group's plug-in is drawn in the group's
// colour, rendered through the host's control socket and probed by pixel.
#include "colorizerun.h"
#include "colorpickerpopover.h"
#include "common/pluginid.h"
#include "control/hostprocess.h"
#include "foundation/standardpaths.h"
#include "hostcontrol/controlclient.h"
#include "model/song.h"
#include "model/songfile.h"
#include "plugingrouptab.h"
#include "previewmodel.h"
#include "previewwindow.h"
#include "testsupport/applyhostfixture.h"
#include "testsupport/componentfixture.h"
#include "testsupport/controllerrunwindow.h"
#include "testsupport/manualclock.h"
#include "testsupport/modalresponder.h"
#include "testsupport/windowfixture.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

constexpr int kRunBoundMilliseconds = 180000; // the apply recolours every image of the host

// The fixture plug-in: an effect ("aufx") of subtype "echo" by "Acme".
constexpr std::uint32_t kEffect = 0x61756678;
constexpr std::uint32_t kEcho = 0x6563686F;
constexpr std::uint32_t kAcme = 0x41636D65;

// Where the stand-in's mixer window puts the first strip's top insert slot, in points of its
// content (y up).
constexpr double kContentHeight = 520;
constexpr double kTitleBar = 22;
constexpr double kFirstStripX = 71;
constexpr double kSlotX = kFirstStripX + 4, kSlotY = 456, kSlotWidth = 62, kSlotHeight = 16;

using ObservedWindow = editortest::ControllerRunWindow;

using editortest::runUntil;

// One audio strip whose top insert holds the fixture plug-in, switched on.
QString writeSong()
{
    hostmodel::Song song;
    song.name = QStringLiteral("Groups");
    hostmodel::MixerStrip strip;
    strip.name = QStringLiteral("Bass");
    strip.kind = hostmodel::TrackKind::Audio;
    strip.number = 1;
    strip.inserts.push_back({QStringLiteral("Echo Box"), kEffect, kEcho, kAcme, true});
    song.strips = {strip};
    const QString document = QDir::home().filePath(QStringLiteral("groups.logicx"));
    EXPECT_TRUE(songfile::write(song, document));
    return document;
}

QImage mixerImage(const QString &bundlePath, const QString &document)
{
    HostProcess host(bundlePath);
    HostProcess::Options options;
    options.arguments = {document};
    if (!host.start(options)) {
        ADD_FAILURE() << "the host did not start: " << host.standardError().toStdString();
        return {};
    }
    const std::optional<QJsonObject> reply =
        host.request(QStringLiteral("render"), {{QStringLiteral("window"), QStringLiteral("mixer")}}, 120000);
    EXPECT_TRUE(host.quit());
    return reply ? controlclient::imageOf(*reply) : QImage();
}

// Whether the slot holds a pixel of the group's red: the apply keeps the shading of the host's
// insert image as it recolours it, so the red is strong but not pure.
bool slotHoldsRed(const QImage &image)
{
    for (int py = int(kTitleBar + kContentHeight - (kSlotY + kSlotHeight));
         py < int(kTitleBar + kContentHeight - kSlotY); ++py)
        for (int px = int(kSlotX); px < int(kSlotX + kSlotWidth); ++px) {
            const QColor p = image.pixelColor(px, py);
            if (p.red() >= 200 && p.green() <= 64 && p.blue() <= 64)
                return true;
        }
    return false;
}

class PluginGroupsEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testsupport::ModalResponder::current().reset();
        Utility &u = applyfixture::startGeneratedHost(QStringLiteral("11.0.1"));
        u.verifyAudioPlugin();
        // The helper application's install notice is start-up's, not the edit's.
        testsupport::ModalResponder::current().reset();
        componentfixture::writeBundle(standardpaths::audioComponents(), "acme",
                                      {componentfixture::entry("aufx", "echo", "Acme", "Acme: Echo Box")});
        windowtest::writeUserTheme(QStringLiteral("Mine"));
        EditorViews views = doubles.views();
        views.pluginGroupsTab = std::make_unique<PluginGroupTabSlot>();
        slot = static_cast<PluginGroupTabSlot *>(views.pluginGroupsTab.get());
        auto controller = std::make_unique<PreviewViewController>(std::move(views));
        controller->setPermissionQuestions(windowtest::permissions(true, true, true, true));
        window = std::make_unique<PreviewWindow>(std::move(controller));
        c = window->controller();
        tab = slot->tab();
        ASSERT_NE(tab, nullptr);
        ASSERT_TRUE(c->selectTheme(QStringLiteral("Mine")));
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        tab->loadPlugins();
        tab->reloadGroups();
    }
    void TearDown() override
    {
        KDColorPickerPopover::shared().performClose();
        KDColorPickerPopover::shared().changeColor = nullptr;
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QModelIndex catalogueRow(const QString &name) const
    {
        const QAbstractItemModel *m = tab->leftOutlineView()->model();
        for (int r = 0; r < m->rowCount(); ++r)
            for (int p = 0; p < m->rowCount(m->index(r, 0)); ++p)
                if (m->index(p, 0, m->index(r, 0)).data().toString() == name)
                    return m->index(p, 0, m->index(r, 0));
        return {};
    }

    windowtest::Doubles doubles;
    std::unique_ptr<PreviewWindow> window;
    PreviewViewController *c = nullptr;
    PluginGroupTabSlot *slot = nullptr;
    PluginGroupTab *tab = nullptr;
};

} // namespace

TEST_F(PluginGroupsEndToEnd, groupOfOnePlugIn_colorsItsInsertSlotInTheHostsMixer)
{
    Utility &u = Utility::sharedInstance();
    const QString bundle = u.logicProApplicationPath();
    const QString document = writeSong();
    const QImage before = mixerImage(bundle, document);
    ASSERT_FALSE(before.isNull());
    ASSERT_FALSE(slotHoldsRed(before));

    // The plug-in dropped into "Group 1", whose marker colour (on) becomes red.
    ASSERT_TRUE(catalogueRow(QStringLiteral("Echo Box")).isValid());
    ASSERT_TRUE(tab->writeDraggedPlugins({catalogueRow(QStringLiteral("Echo Box"))}));
    ASSERT_TRUE(tab->acceptGroupsDrop(0, false));
    tab->groupColorButtonAction(tab->onColorButton());
    KDColorPickerPopover &popover = KDColorPickerPopover::shared();
    ASSERT_FALSE(popover.varColorInfoCollection.empty());
    VarColorInfo marker = popover.varColorInfoCollection.front();
    marker.color = Color::srgb(1, 0, 0);
    popover.changeColor(marker);
    popover.performClose();
    const PluginGroupList stored =
        c->previewModel()->pluginGroups(QString(PluginGroupTab::kPluginGroupsKeyPath));
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]->onColor(), "sRGBColor:{255,0,0,100}");
    EXPECT_EQ(stored[0]->pluginIDs(), QSet<QString>({pluginIDString(kEcho, kEffect, kAcme)}));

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

    const QImage after = mixerImage(bundle, document);
    ASSERT_FALSE(after.isNull());
    EXPECT_TRUE(slotHoldsRed(after)) << "the grouped insert in the group's colour";
}
