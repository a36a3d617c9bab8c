// Colorize onto a generated stand-in host with a theme that chooses the "slim" fader: the host's
// fader images are drawn from that template by the editor's renderer (pixel probes on the written
// files); with no editor window the request completes at once and the files stay as they were.
#include "colorizethemehelper.h"
#include "crypto/crypto.h"
#include "editorbridge.h"
#include "foundation/atomicfile.h"
#include "foundation/dispatch.h"
#include "foundation/json.h"
#include "imagefile.h"
#include "keypathlist.h"
#include "svgtemplaterenderer.h"
#include "testsupport/applyhostfixture.h"
#include "testsupport/engineinit.h"
#include "testsupport/webtesthelpers.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

const QString kThemeFile = QStringLiteral("Slim Fader.qorvt");
const QString kFaderImages[] = {QStringLiteral("MAMixer:mixer_fader_scale.png"),
                                QStringLiteral("MAMixer:mixer_fader_scale@2x.png")};
// Ends with a colon so that a leaf name can be appended directly to form the full key path.
const QString kKnob = QStringLiteral("AssetSets:Windows:Mixer:channel strip Components:Fader:Fader knob:");

// A theme that changes nothing but the fader's template.
bool writeSlimFaderTheme(const QString &folder)
{
    // The leaf ties the fader's key path to the template name "slim". It sits two levels of
    // children deep, and the whole theme is written as gzip-compressed JSON; a failed compression
    // or write returns false, which SetUp asserts on.
    const PlistValue leaf(
        PlistDict{{QStringLiteral("keyPaths"),
                   PlistValue(PlistArray{PlistValue(QStringLiteral("SVGImages/mixer_fader"))})},
                  {QStringLiteral("colorNameRef"), PlistValue(QStringLiteral("slim"))}});
    const PlistDict theme{{QStringLiteral("children"),
                           PlistValue(PlistArray{PlistValue(
                               PlistDict{{QStringLiteral("children"), PlistValue(PlistArray{leaf})}})})},
                          {QStringLiteral("Version"), PlistValue(QStringLiteral("5.19"))}};
    const std::optional<QByteArray> bytes = crypto::gzipCompress(json::serialize(PlistValue(theme)));
    return bytes && atomicfile::write(folder + QLatin1Char('/') + kThemeFile, *bytes);
}

// The editor window's side of the bridge: its renderer over a view of its own.
class RendererBridge final : public EditorBridge
{
public:
    // The renderer asks for its view and its variables through callbacks. The variables are copied
    // into the callback, so the map passed in may go away afterwards.
    explicit RendererBridge(CssVariables css) : renderer([this] { return &container; }, [css] { return css; })
    {
        container.resize(300, 200);
        container.show();
    }
    void collectNSImageForSVGWithSvgCollections(const PlistDict &svgCollections,
                                                std::function<void()> completion) override
    {
        // Counted when the request arrives, before any drawing, so the test can tell that one
        // theme makes one request.
        ++requests;
        // Drawing is put on the main queue instead of running inside the caller. The collections
        // are captured by copy because the reference may not outlive this call, and the bridge
        // itself must live until the queued work has run.
        dispatch::mainAsync([this, svgCollections, completion = std::move(completion)] {
            renderer.renderSVGCollections(svgCollections, completion);
        });
    }

    // Must be declared before the renderer: members are destroyed in reverse order, so the view
    // outlives the renderer that points to it.
    QWidget container;
    SVGTemplateRenderer renderer;
    int requests = 0;
};

// A file that cannot be opened reads as empty bytes, which also counts as changed; the drawing
// test therefore decodes the image as well.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class TemplatesEndToEnd : public ::testing::Test
{
protected:
    // The host is generated anew for each test. The paths and original bytes are stored in the
    // order of kFaderImages, so one index serves all three lists.
    void SetUp() override
    {
        Utility &u = applyfixture::startGeneratedHost(QStringLiteral("12.0.1"));
        ASSERT_TRUE(writeSlimFaderTheme(u.getThemeFolderPath()));
        for (const QString &name : kFaderImages) {
            const std::optional<QString> path = u.GetResourceImagePathForName(name);
            ASSERT_TRUE(path && QFileInfo::exists(*path)) << name.toStdString();
            m_paths << *path;
            m_before << fileBytes(*path);
        }
    }

    // Objects released with deleteLater wait for an event loop, and none runs between tests, so
    // their deletion is forced here.
    void TearDown() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    QStringList m_paths;
    QList<QByteArray> m_before;
};

} // namespace

TEST_F(TemplatesEndToEnd, slimFader_isDrawnIntoTheHostsFaderImages)
{
    const QColor faderColor(32, 192, 64), shadow(16, 16, 16);
    CssVariables css;
    // The colours differ clearly, so a probe that lands on the wrong part of the drawing cannot
    // pass for the fader colour.
    const std::pair<QString, QColor> colours[] = {
        {QStringLiteral("Fader color"), faderColor},
        {QStringLiteral("Knob Shadow"), shadow},
        {QStringLiteral("Knob Indicator"), QColor(255, 255, 255)},
        {QStringLiteral("Volume Meter Background"), QColor(0, 0, 200)}};
    for (const auto &[leaf, colour] : colours) {
        const QString name = keypathlist::variableName(kKnob + leaf);
        // An unknown key path comes back as the kNotFound number in text form. Without this check
        // the colour would be stored under a useless name and the failure would appear much later,
        // as a wrong pixel.
        ASSERT_NE(name, QString::number(keypathlist::kNotFound)) << leaf.toStdString();
        // QColor names its colours "#20c040"; the hash is cut, the digits are raised and an opaque
        // alpha is added, giving "#20C040FF" for the fader.
        css.insert(name, QStringLiteral("#%1FF").arg(colour.name().mid(1).toUpper()));
    }
    RendererBridge bridge(css);
    EditorBridge::Registration registration(bridge);

    int completions = 0;
    ASSERT_TRUE(ColorizeThemeHelper::sharedInstance().ApplyTheme(kThemeFile, [&] { ++completions; }));
    // The callback comes after the queued drawing, so the event loop has to turn before the files
    // can be compared.
    ASSERT_TRUE(webtest::waitUntil([&] { return completions == 1; }, 120000));
    EXPECT_EQ(bridge.requests, 1);

    for (qsizetype i = 0; i < m_paths.size(); ++i) {
        SCOPED_TRACE(kFaderImages[i].toStdString());
        EXPECT_NE(fileBytes(m_paths[i]), m_before[i]);
        const std::optional<imagefile::File> file = imagefile::decode(fileBytes(m_paths[i]));
        ASSERT_TRUE(file);
        const QImage image = file->frames.front().image.convertToFormat(QImage::Format_ARGB32);
        // The drawing is 40 by 84 points, scaled onto the host's image.
        const auto at = [&](double x, double y) {
            return image.pixelColor(int(x * image.width() / 40.0), int(y * image.height() / 84.0));
        };
        const QColor knob = at(20, 46); // inside the slim knob, below its indicator
        // Small tolerances allow for rounding in scaling and encoding.
        EXPECT_NEAR(knob.red(), faderColor.red(), 2);
        EXPECT_NEAR(knob.green(), faderColor.green(), 2);
        EXPECT_NEAR(knob.blue(), faderColor.blue(), 2);
        EXPECT_GE(knob.alpha(), 253);
        // Inside the default knob, outside the slim one and its shadow: nothing is drawn there.
        EXPECT_LE(at(8.5, 40).alpha(), 2);
        EXPECT_LE(at(1, 2).alpha(), 2); // a corner
    }
}

TEST_F(TemplatesEndToEnd, withoutAnEditorWindow_theRequestCompletesAtOnceAndTheFilesStay)
{
    // A bridge left registered by another test would take the request and make the result here
    // meaningless.
    ASSERT_EQ(EditorBridge::shared(), nullptr);
    int completions = 0;
    ASSERT_TRUE(ColorizeThemeHelper::sharedInstance().ApplyTheme(kThemeFile, [&] { ++completions; }));
    // Checked straight after the call, with no turn of the event loop, so the completion must have
    // run inside ApplyTheme.
    EXPECT_EQ(completions, 1);
    for (qsizetype i = 0; i < m_paths.size(); ++i)
        EXPECT_EQ(fileBytes(m_paths[i]), m_before[i]) << kFaderImages[i].toStdString();
}
