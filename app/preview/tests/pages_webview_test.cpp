// The built preview pages in the editor's tab view, headless: each loads, shows the theme's
// colours after the full push, hands the image elements their templates with the track type's
// colours, and every clickable element answers a real mouse click with its own body.
#include "foundation/bundle.h"
#include "foundation/undomanager.h"
#include "keypathlist.h"
#include "nstreenode.h"
#include "nstreenodeutility.h"
#include "previewcontroller.h"
#include "previewmodel.h"
#include "testsupport/engineinit.h"
#include "testsupport/webtesthelpers.h"
#include "web/webview.h"
#include "windowstabview.h"
#include "windowtype.h"

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMouseEvent>
#include <QWebEnginePage>
#include <algorithm>
#include <gtest/gtest.h>
#include <string_view>

namespace {

class ThemeController final : public PreviewController
{
public:
    QString selectedThemeName() const override { return name; }
    bool isStoreThemeSelected() const override { return false; }
    NSTreeNode *rootTreeNode() const override { return root.get(); }
    QString themeFilePath() const override { return {}; }
    UndoManager *undoManager() const override { return undo.get(); }

    QString name;
    NSTreeNode::Ptr root;
    std::unique_ptr<UndoManager> undo = std::make_unique<UndoManager>();
};

// "#RRGGBBAA" or a chain of "var(--N)" references to one, as the page resolves them.
std::optional<QColor> resolve(const CssVariables &map, QString value)
{
    for (int hops = 0; hops < 8 && value.startsWith(QLatin1String("var(--")); ++hops)
        value = map.value(value.mid(6).chopped(1));
    if (value.size() != 9 || !value.startsWith(u'#'))
        return std::nullopt;
    bool ok = false;
    const uint rgba = value.mid(1).toUInt(&ok, 16);
    if (!ok)
        return std::nullopt;
    return QColor(int(rgba >> 24), int((rgba >> 16) & 0xFF), int((rgba >> 8) & 0xFF), int(rgba & 0xFF));
}

// "rgb(r, g, b)" or "rgba(r, g, b, a)", as computed styles give colours.
std::optional<QColor> computed(const QString &css)
{
    static const QRegularExpression form(
        QStringLiteral(R"(rgba?\((\d+),\s*(\d+),\s*(\d+)(?:,\s*([0-9.]+))?\))"));
    const QRegularExpressionMatch m = form.match(css);
    if (!m.hasMatch())
        return std::nullopt;
    const double alpha = m.captured(4).isEmpty() ? 1.0 : m.captured(4).toDouble();
    return QColor(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), qRound(alpha * 255));
}

// A press and a release at the point, as the window system delivers them to the page's view.
void click(QWidget *input, const QPoint &at)
{
    const QPointF local(at);
    const QPointF global(input->mapToGlobal(at));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(input, &press);
    QApplication::sendEvent(input, &release);
}

bool near(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) <= 1 && std::abs(a.green() - b.green()) <= 1 &&
           std::abs(a.blue() - b.blue()) <= 1 && std::abs(a.alpha() - b.alpha()) <= 1;
}

struct Theme
{
    const char *name;
    const char *file; // below the resources' "theme" folder; none for Default
};
// Test listings (and so CTest's names) show a theme by its name, not by its bytes, which hold
// addresses that change with every build.
void PrintTo(const Theme &theme, std::ostream *out)
{
    *out << theme.name;
}
const Theme kThemes[] = {{"Default", nullptr}, {"Ocean", "Ocean.qorvt"}, {"Ember", "Ember.qorvt"}};
// Every window type that shows a page (Color Palette and Plugin Groups show native views).
std::vector<quint8> pageTypes()
{
    std::vector<quint8> types;
    for (quint8 t = 0; t < 16; ++t)
        if (windowtype::pageName(t) != QLatin1String("comingSoon"))
            types.push_back(t);
    return types;
}

class PagesInTabView : public ::testing::TestWithParam<Theme>
{
protected:
    void SetUp() override
    {
        m_controller->name = QLatin1String(GetParam().name);
        m_controller->root = GetParam().file ? NSTreeNodeUtility::sharedInstance().treeFromTheme(
                                                   Bundle::main().resourcePath() + QStringLiteral("/theme/") +
                                                   QLatin1String(GetParam().file))
                                             : NSTreeNodeUtility::sharedInstance().defaultTree();
        ASSERT_TRUE(m_controller->root);
        m_model = std::make_unique<PreviewModel>(m_controller);
        m_model->loadRegionPaletteValues();
        m_model->loadGridSettings();
        m_view.setPreviewModel(m_model.get());
        m_view.resize(1900, 1300);
        m_view.setupWebView();
        m_view.show();
    }

    QJsonValue run(const QString &script)
    {
        QJsonValue result;
        bool done = false;
        m_view.webView()->page()->runJavaScript(script, [&](const QVariant &v) {
            result = QJsonValue::fromVariant(v);
            done = true;
        });
        EXPECT_TRUE(webtest::waitUntil([&] { return done; }));
        return result;
    }

    // Loads the page and pushes the theme as the editor does once a page has loaded.
    bool load(quint8 type)
    {
        bool finished = false;
        bool ok = false;
        const auto connection =
            QObject::connect(m_view.webView(), &QWebEngineView::loadFinished, [&](bool success) {
                finished = true;
                ok = success;
            });
        m_view.loadPage(type);
        const bool arrived = webtest::waitUntil([&] { return finished; });
        QObject::disconnect(connection);
        if (!arrived || !ok)
            return false;
        m_view.initializeVarColors();
        // The frames of the image elements have loaded their templates.
        return webtest::waitUntil([&] {
            return run(QStringLiteral("Array.from(document.querySelectorAll('iframe[data-image]')).every("
                                      "f => f.getAttribute('src') && f.contentDocument && "
                                      "f.contentDocument.readyState === 'complete' && "
                                      "f.contentDocument.querySelector('svg'))"))
                .toBool();
        });
    }

    // Every element coloured through one variable in its own style attribute shows the map's colour.
    void expectElementsShow(const CssVariables &map)
    {
        // Each such element with the variable and the computed value of its property.
        const QJsonArray samples =
            run(QStringLiteral(R"(Array.from(document.querySelectorAll('[style]')).flatMap(e => {
               const out = [];
               for (const m of e.getAttribute('style').matchAll(/(^|;\s*)(background|color):var\(--(\d+)\)/g))
                   out.push([m[3], getComputedStyle(e)[m[2] === 'color' ? 'color' : 'backgroundColor']]);
               return out; }))"))
                .toArray();
        ASSERT_GE(samples.size(), 5);
        int compared = 0;
        for (const QJsonValue &s : samples) {
            const QString name = s.toArray().at(0).toString();
            const std::optional<QColor> expected = resolve(map, map.value(name));
            if (!expected)
                continue; // not a colour of the map: the page keeps its Default value
            const std::optional<QColor> shown = computed(s.toArray().at(1).toString());
            ASSERT_TRUE(shown) << s.toArray().at(1).toString().toStdString();
            EXPECT_TRUE(near(*shown, *expected))
                << "--" << name.toStdString() << " "
                << keypathlist::keyPathList().value(name.toInt()).toStdString() << " shows "
                << shown->name(QColor::HexArgb).toStdString() << ", map "
                << expected->name(QColor::HexArgb).toStdString();
            ++compared;
        }
        EXPECT_GT(compared, samples.size() / 2);
    }

    // Each image frame shows, for every variable its template declares, the map's colour, or that of
    // the frame's track type where the list has a variant.
    void expectFramesShow(const CssVariables &map)
    {
        // Per frame: its image entry, its template, and each declared variable with the value it shows.
        const QJsonArray frames =
            run(QStringLiteral(R"(Array.from(document.querySelectorAll('iframe[data-image]')).map(f => {
            const d = f.contentDocument, names = [];
            for (const sheet of d.styleSheets) for (const r of sheet.cssRules)
                if (r.selectorText === ':root') for (const n of r.style) names.push(n);
            return [f.getAttribute('data-image'), f.getAttribute('src'),
                    names.map(n => [n, getComputedStyle(d.documentElement).getPropertyValue(n).trim()])]; }))"))
                .toArray();
        ASSERT_GE(frames.size(), 20);
        const QStringList &list = keypathlist::keyPathList();
        for (const QJsonValue &f : frames) {
            const QString entry = f.toArray().at(0).toString();
            SCOPED_TRACE(entry.toStdString());
            EXPECT_TRUE(f.toArray().at(1).toString().startsWith(QStringLiteral("./") +
                                                                entry.section(u'?', 0, 0) + u'/'));
            const QString option = entry.section(u'?', 1);
            for (const QJsonValue &v : f.toArray().at(2).toArray()) {
                const QString base = v.toArray().at(0).toString().mid(2);
                // A track type's frame shows that type's own colour where the list has a variant.
                qsizetype index = base.toLongLong();
                if (!option.isEmpty()) {
                    const qsizetype variant = list.indexOf(list.value(index) + u'?' + option);
                    if (variant >= 2400)
                        index = variant;
                }
                const std::optional<QColor> expected = resolve(map, map.value(QString::number(index)));
                ASSERT_TRUE(expected) << index;
                const std::optional<QColor> shown = resolve({}, v.toArray().at(1).toString().toUpper());
                ASSERT_TRUE(shown) << v.toArray().at(1).toString().toStdString();
                EXPECT_TRUE(near(*shown, *expected)) << list.value(index).toStdString();
            }
        }
    }

    std::shared_ptr<ThemeController> m_controller = std::make_shared<ThemeController>();
    std::unique_ptr<PreviewModel> m_model;
    WindowsTabView m_view;
};

TEST_P(PagesInTabView, pagesLoad_andSampledElementsShowTheMapsColours)
{
    const CssVariables map = m_model->cssVariableValues();
    ASSERT_FALSE(map.isEmpty());
    for (const quint8 type : pageTypes()) {
        SCOPED_TRACE(windowtype::pageName(type).toStdString());
        ASSERT_TRUE(load(type));
        expectElementsShow(map);
        const QString dir = QStringLiteral(TINTORA_PAGE_SCREENSHOTS_DIR);
        QDir().mkpath(dir);
        m_view.webView()->grab().save(
            dir +
            QStringLiteral("/%1-%2.png").arg(windowtype::pageName(type), QLatin1String(GetParam().name)));
    }
}

TEST_P(PagesInTabView, imageFrames_getTheirTemplates_withTheTrackTypesColours)
{
    const CssVariables map = m_model->cssVariableValues();
    ASSERT_TRUE(load(windowtype::kMixer));
    expectFramesShow(map);
}

TEST_P(PagesInTabView, everyClickableElement_answersAMouseClickWithItsBody)
{
    for (const quint8 type : pageTypes()) {
        SCOPED_TRACE(windowtype::pageName(type).toStdString());
        ASSERT_TRUE(load(type));
        QList<PlistDict> bodies;
        m_view.handlePreviewClick = [&](const PlistDict &body) {
            bodies.append(body);
        };
        // For each clickable element, a point of it where it is the innermost clickable element.
        const QJsonArray targets =
            run(QStringLiteral(R"(Array.from(document.querySelectorAll('[data-click]')).map(e => {
                const r = e.getBoundingClientRect();
                // Whole pixels, where the mouse lands.
                for (let i = 0; i < 8; ++i) for (let j = 0; j < 8; ++j) {
                    const x = Math.floor(r.left + r.width * ((i + 3) % 8) / 8), y = Math.floor(r.top + r.height * ((j + 3) % 8) / 8);
                    const hit = document.elementFromPoint(x, y);
                    if (hit && hit.closest('[data-click]') === e)
                        return [x, y, e.getAttribute('data-click')];
                }
                return [-1, -1, e.getAttribute('data-click')]; }))"))
                .toArray();
        ASSERT_FALSE(targets.isEmpty());
        for (const QJsonValue &t : targets)
            ASSERT_GE(t.toArray().at(0).toDouble(), 0)
                << "not reachable: " << t.toArray().at(2).toString().toStdString();
        QWidget *input = m_view.webView()->focusProxy();
        ASSERT_TRUE(input);
        const qreal zoom = m_view.webView()->zoomFactor();
        const QStringList &list = keypathlist::keyPathList();
        for (const QJsonValue &t : targets) {
            const QJsonArray target = t.toArray();
            const QPoint at(qRound(target.at(0).toDouble() * zoom), qRound(target.at(1).toDouble() * zoom));
            const qsizetype before = bodies.size();
            click(input, at);
            ASSERT_TRUE(webtest::waitUntil([&] { return bodies.size() > before; }))
                << target.at(2).toString().toStdString();
            const QJsonObject expected = QJsonDocument::fromJson(target.at(2).toString().toUtf8()).object();
            const PlistDict &body = bodies.back();
            ASSERT_EQ(body.size(), expected.size())
                << target.at(2).toString().toStdString() << " at " << at.x() << "," << at.y() << " got "
                << QStringList(body.keys()).join(u'|').toStdString() << " "
                << body.value(body.keys().value(0)).toString().toStdString();
            for (auto e = expected.begin(); e != expected.end(); ++e) {
                const QString value = body.value(e.key()).toString();
                EXPECT_EQ(value, e.value().toString());
                // It routes: a named entry of the list, or an image entry with a template.
                if (!value.startsWith(QLatin1String("SVGImages"))) {
                    EXPECT_FALSE(list.value(value.toLongLong()).isEmpty()) << value.toStdString();
                }
            }
        }
    }
}

TEST_P(PagesInTabView, pushAfterTheLoad_showsAnotherThemesColours_andTheFirstOnesAgain)
{
    // A theme switch or an undo pushes a map into a page that was written with another; the page
    // takes only the values that differ, and the image frames follow them.
    const CssVariables first = m_model->cssVariableValues();
    ASSERT_TRUE(load(windowtype::kMixer));
    const char *other = std::string_view(GetParam().name) == "Ember" ? "Ocean.qorvt" : "Ember.qorvt";
    const NSTreeNode::Ptr own = m_controller->root;
    m_controller->root = NSTreeNodeUtility::sharedInstance().treeFromTheme(
        Bundle::main().resourcePath() + QStringLiteral("/theme/") + QLatin1String(other));
    ASSERT_TRUE(m_controller->root);
    const CssVariables second = m_model->cssVariableValues();
    ASSERT_NE(second, first);
    m_view.initializeVarColors();
    run(QStringLiteral("0")); // scripts run in order: the push has run
    {
        SCOPED_TRACE(other);
        expectElementsShow(second);
        expectFramesShow(second);
    }
    m_controller->root = own;
    m_view.initializeVarColors();
    run(QStringLiteral("0"));
    SCOPED_TRACE(GetParam().name);
    expectElementsShow(first);
    expectFramesShow(first);
}

TEST_P(PagesInTabView, pushWithTheThemeThePageIsWrittenWith_writesNoVariable)
{
    // The page is written with the theme before it loads, so the push that follows has nothing to
    // change, and every variable it sets anyway costs the page a full style pass. Among them are the
    // values that refer to another variable ("var(--2)"), which compute to that one's colour.
    const CssVariables map = m_model->cssVariableValues();
    EXPECT_TRUE(std::any_of(map.cbegin(), map.cend(),
                            [](const QString &value) { return value.startsWith(QLatin1String("var(")); }));
    for (const quint8 type : {windowtype::kArrange, windowtype::kMixer}) {
        SCOPED_TRACE(windowtype::pageName(type).toStdString());
        ASSERT_TRUE(load(type));
        EXPECT_EQ(run(QStringLiteral("document.documentElement.style.cssText")).toString().toStdString(), "");
        // Another push of the same theme writes neither the page's root nor a template frame's.
        run(QStringLiteral(R"(window.styleWrites = 0;
            const watch = new MutationObserver(records => { window.styleWrites += records.length; });
            [document, ...Array.from(document.querySelectorAll('iframe[data-image]'), f => f.contentDocument)]
                .forEach(d => watch.observe(d.documentElement, {attributes: true, attributeFilter: ['style']}));
            0)"));
        m_view.initializeVarColors();
        EXPECT_EQ(run(QStringLiteral("window.styleWrites")).toInt(), 0);
        expectElementsShow(map);
        if (type == windowtype::kMixer)
            expectFramesShow(map);
    }
}

INSTANTIATE_TEST_SUITE_P(BuiltInThemes, PagesInTabView, ::testing::ValuesIn(kThemes),
                         [](const ::testing::TestParamInfo<Theme> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
