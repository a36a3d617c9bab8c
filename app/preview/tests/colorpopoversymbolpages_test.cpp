// The colour popover with image entries: the symbol preview and collection documents, the track
// information, the style popup, the tabs that a symbol page declares, Apply Default from the page
// and the "imageChanged" messages.
#include "colorpickerpopover.h"
#include "colorpopoversymbolpages.h"
#include "foundation/bundle.h"
#include "keypathlist.h"
#include "testsupport/engineinit.h"
#include "testsupport/webtesthelpers.h"
#include "web/webview.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QWebEnginePage>
#include <gtest/gtest.h>

namespace {

// CSS variable names past the end of the key path list: no option variant renames them.
const QString kFill = QStringLiteral("900001");
// The element's own Line variable. The default symbol's page declares it as a reference to kFill
// and not as a colour.
const QString kLine = QStringLiteral("900002");
const QString kSharedFill = QStringLiteral("900004");
// No page declares this name, so the Line entry has no tab while the shared style is in use.
const QString kSharedLine = QStringLiteral("900005");

const Color kRed = Color::srgb(1, 0, 0);
const Color kGreen = Color::srgb(0, 1, 0);
const Color kBlue = Color::srgb(0, 0, 1);

bool near(const Color &a, const Color &b)
{
    const double e = 1.0 / 255;
    return std::abs(a.r - b.r) <= e && std::abs(a.g - b.g) <= e && std::abs(a.b - b.b) <= e &&
           std::abs(a.a - b.a) <= e;
}

QString pagesRoot()
{
    return QDir::tempPath() + QStringLiteral("/symbolpages");
}

void writeFile(const QString &relativePath, const QByteArray &content)
{
    const QString path = pagesRoot() + QLatin1Char('/') + relativePath;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// Each symbol is one small page whose :root block lists declarations such as
// "--900001:#FF000080;". That block decides which tabs the popover offers.
QByteArray symbolPage(const QStringList &declarations)
{
    return ":root {\n" + declarations.join(QLatin1Char('\n')).toUtf8() +
           "\n}\n<html><body><svg viewBox=\"0 0 10 10\"></svg></body></html>";
}

// The page folder: the application's collection template and a symbol folder "SVGImages/knob".
// The temporary folder is emptied before every case, so it is written again each time.
void writePages()
{
    QFile collection(Bundle::main().resourcePath() +
                     QStringLiteral("/WindowTabViewResources/svgcollection.html"));
    ASSERT_TRUE(collection.open(QIODevice::ReadOnly)) << "TINTORA_BUNDLE_DIR must name the built bundle";
    writeFile(QStringLiteral("svgcollection.html"), collection.readAll());
    // The default symbol declares both of the element's variables, so both colours get a tab. Only
    // Fill has a hex value, while Line refers to Fill through var(), and Apply Default treats the
    // two differently.
    writeFile(QStringLiteral("SVGImages/knob/default.html"),
              symbolPage({QStringLiteral("--%1:#FF000080;").arg(kFill),
                          QStringLiteral("--%1:var(--%2);").arg(kLine, kFill)}));
    // Declares only the shared Fill, so the shared style shows one tab.
    writeFile(QStringLiteral("SVGImages/knob/knob1.html"),
              symbolPage({QStringLiteral("--%1:#00FF00FF;").arg(kSharedFill)}));
    // The variable belongs to no entry, so this symbol gives no tabs although its page does
    // declare a colour.
    writeFile(QStringLiteral("SVGImages/knob/knob2.html"),
              symbolPage({QStringLiteral("--900003:#00FF00FF;")}));
    // Declares nothing, and its name tests the order of the collection: by number it comes after
    // knob2, by plain text before it.
    writeFile(QStringLiteral("SVGImages/knob/knob10.html"), symbolPage({}));
}

// Made once and never deleted, so it outlives each fixture and its web views.
web::Profile &pagesProfile()
{
    QDir().mkpath(pagesRoot());
    static web::Profile *profile = new web::Profile(pagesRoot());
    return *profile;
}

class SymbolPagesPopover : public testing::Test
{
protected:
    void SetUp() override
    {
        writePages();
        // The variable names above have to lie past the end of the list. A longer list could make
        // 900001 a real key path.
        ASSERT_LT(keypathlist::keyPathList().size(), 900000);
        pages = std::make_unique<ColorPopoverSymbolPages>(&pagesProfile());
        // Both web views report here. The object name tells their documents apart, while bases
        // takes the folder of either, so bases.last() belongs to the latest load.
        pages->documentLoaded = [this](web::WebView *view, const QString &html, const QString &base) {
            (view->objectName() == QLatin1String("previewWebView") ? previewDocs : collectionDocs) << html;
            bases << base;
        };
        KDPopoverViewController::setImageEntries(pages.get());
        KDPopoverViewController::setSchedulerForTesting(
            [this](int, QObject *, std::function<void()> call) { pending.push_back(std::move(call)); });
        // Made with the image handler and the scheduler already in place. A plain member would be
        // built before SetUp runs.
        popover = std::make_unique<KDColorPickerPopover>();
        window.setGeometry(
            QRect(QGuiApplication::primaryScreen()->availableGeometry().topLeft() + QPoint(20, 20),
                  QSize(200, 100)));
        window.show();
    }
    void TearDown() override
    {
        // Takes things down against the order of SetUp, so the popover is gone before the pages
        // object that serves it.
        popover->performClose();
        popover.reset();
        // No event loop runs here, so widgets waiting on deleteLater are destroyed now, while the
        // pages object still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        KDPopoverViewController::setImageEntries(nullptr);
        KDPopoverViewController::setSchedulerForTesting({});
        pages.reset();
    }

    // The image of a fader on a stereo out track, its style entry and two colours.
    static std::vector<VarColorInfo>
    faderEntries(const QString &value = QStringLiteral("SVGImages/knob?stereo_out"), bool shared = false,
                 const QString &symbol = QStringLiteral("default"))
    {
        // The key path holds the folder and the track type, split at the question mark:
        // "SVGImages/knob?stereo_out" gives the shared path "SVGImages/knob" and, for the style
        // entry, "AudioPlugin.useSharedFader?stereo_out".
        VarColorInfo image;
        image.title = QStringLiteral("Select Image");
        image.keyPath = value;
        image.symbol = symbol;
        image.sharedKeyPath = value.section(QLatin1Char('?'), 0, 0);
        image.sharedSymbol = QStringLiteral("knob1");
        VarColorInfo style;
        style.title = QStringLiteral("Use Shared Style");
        style.keyPath = QStringLiteral("AudioPlugin.useSharedFader?") + value.section(QLatin1Char('?'), 1);
        style.useSharedStyle = shared;
        VarColorInfo fill;
        fill.title = QStringLiteral("Fill");
        fill.varID = kFill;
        fill.sharedVarID = kSharedFill;
        fill.color = kBlue;
        fill.sharedColor = kGreen;
        // A copy, so the Line entry keeps the green shared colour of Fill; the title, the two
        // variables and its own colour are replaced.
        VarColorInfo line = fill;
        line.title = QStringLiteral("Line");
        line.varID = kLine;
        line.sharedVarID = kSharedLine;
        line.color = kRed;
        return {image, style, fill, line};
    }

    void show(std::vector<VarColorInfo> entries)
    {
        popover->varColorInfoCollection = std::move(entries);
        popover->changeColor = [this](VarColorInfo e) {
            changes.push_back(e);
        };
        // Records the request and leaves the entry's colour as it is, so a new colour in a case
        // can only come from the page.
        popover->onApplyDefaultColor = [this](VarColorInfo &e) {
            defaultsAsked.push_back(e);
        };
        popover->onUseTrackColorChange = [](VarColorInfo) {
        };
        popover->onsvgSymbolChange = [this](VarColorInfo e) {
            symbolChanges.push_back(e);
        };
        popover->onUseSharedStyleChange = [this](VarColorInfo e) {
            styleChanges.push_back(e);
        };
        popover->showRelativeTo(QRect(90, 40, 4, 4), &window, Popover::MaxYEdge);
    }
    void runDockings()
    {
        std::vector<std::function<void()>> due;
        due.swap(pending);
        for (auto &call : due)
            call();
    }
    QStringList tabs()
    {
        QStringList titles;
        for (int i = 0; i < vc().tabPopupButton->count(); ++i)
            titles << vc().tabPopupButton->itemText(i);
        return titles;
    }
    KDPopoverViewController &vc() { return *popover->contentViewController(); }
    VarColorInfo &image() { return popover->varColorInfoCollection[0]; }

    std::unique_ptr<ColorPopoverSymbolPages> pages;
    std::unique_ptr<KDColorPickerPopover> popover;
    QWidget window;
    std::vector<std::function<void()>> pending;
    std::vector<VarColorInfo> changes, defaultsAsked, symbolChanges, styleChanges;
    QStringList previewDocs, collectionDocs, bases;
};

} // namespace

TEST_F(SymbolPagesPopover, showingAnImage_previewsItsSymbol_andOffersTheColoursItsPageDeclares)
{
    show(faderEntries());
    EXPECT_EQ(tabs(), (QStringList{QStringLiteral("Fill"), QStringLiteral("Line")}));
    EXPECT_FALSE(vc().imagePreviewView->isHidden());
    EXPECT_FALSE(vc().contentView->isHidden());
    EXPECT_TRUE(vc().svgCollectionWebView->isHidden());
    EXPECT_FALSE(vc().trackInfoView->isHidden());
    // Index 0 of the popup is the shared style and index 1 the element's own.
    EXPECT_EQ(vc().stylePopupButton->currentIndex(), 1);
    ASSERT_FALSE(previewDocs.isEmpty());
    EXPECT_TRUE(previewDocs.last().contains(
        QStringLiteral("<iframe src=\"./default.html\" width=\"44px\" height=\"92px\"")));
    EXPECT_EQ(bases.last(), QStringLiteral("SVGImages/knob"));
    EXPECT_TRUE(collectionDocs.isEmpty());
    EXPECT_EQ(pending.size(), 1u); // the colour panel docks over the tabs' colours
}

// The type comes from the text after the question mark and the state from the folder name:
// "SVGImages/knob_sel?instrument" gives "Midi/Instrument" and "Selected". An unknown type such as
// "surround" leaves the label as it was, which the text "kept" makes visible.
TEST_F(SymbolPagesPopover, trackInformationNamesTheTrackTypeAndTheSelectionState)
{
    const struct
    {
        const char *value;
        const char *type;
        const char *status;
    } cases[] = {
        {"SVGImages/knob?stereo_out", "Stereo Out", "Unselected"},
        {"SVGImages/knob_sel?instrument", "Midi/Instrument", "Selected"},
        {"SVGImages/knob?folder", "Folder/Summing", "Unselected"},
        {"SVGImages/knob?surround", "kept", "Unselected"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        popover->performClose();
        vc().trackTypeValue->setText(QStringLiteral("kept"));
        show(faderEntries(QLatin1String(c.value)));
        EXPECT_EQ(vc().trackTypeValue->text(), QLatin1String(c.type));
        EXPECT_EQ(vc().statusValue->text(), QLatin1String(c.status));
    }
}

TEST_F(SymbolPagesPopover, choosingTheSharedStyle_switchesPreviewTabsAndPanelWithoutAColourChange)
{
    show(faderEntries());
    runDockings();
    changes.clear();
    previewDocs.clear();
    // Setting the index from code does not send the combo box's activated signal, so the handler
    // is called by hand in the next line.
    vc().stylePopupButton->setCurrentIndex(0);
    vc().stylePopupBtnDidChange();

    ASSERT_EQ(styleChanges.size(), 1u);
    EXPECT_TRUE(styleChanges[0].useSharedStyle);
    EXPECT_TRUE(popover->usesSharedStyle());
    ASSERT_EQ(previewDocs.size(), 1);
    EXPECT_TRUE(previewDocs[0].contains(QStringLiteral("src=\"./knob1.html\"")));
    EXPECT_EQ(tabs(), QStringList{QStringLiteral("Fill")});
    // The panel is already docked, so it has to take the shared colour of Fill at once, without
    // another runDockings.
    EXPECT_TRUE(near(DockableColorPanel::shared()->color(), kGreen));
    // Loading a colour into the panel must not come back as an edit by the user.
    EXPECT_TRUE(changes.empty());
}

TEST_F(SymbolPagesPopover, aSymbolDeclaringNoColourOfTheElement_leavesNoTabsAndDocksNoPanel)
{
    show(faderEntries(QStringLiteral("SVGImages/knob?audio"), false, QStringLiteral("knob2")));
    EXPECT_EQ(vc().tabPopupButton->count(), 0);
    EXPECT_TRUE(vc().contentView->isHidden());
    EXPECT_TRUE(pending.empty());
    // Nothing can then be edited through the panel.
    DockableColorPanel::shared()->setColor(kRed);
    EXPECT_TRUE(changes.empty());
}

// In the first row Fill is declared as #FF000080, with the alpha in the last byte, so the entry
// becomes red with alpha 128/255 and the caller is not asked. Line holds var(--900001), which is
// no colour, and knob2 offers no tab, so both of these go to the caller.
TEST_F(SymbolPagesPopover, applyDefault_takesTheColourThePageDeclares_elseAsksTheCaller)
{
    const struct
    {
        const char *name;
        const char *symbol;
        int tab;
        bool fromPage;
    } cases[] = {
        {"declared as page hex", "default", 0, true},
        {"declared as no colour", "default", 1, false},
        {"not declared (no tabs)", "knob2", -1, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        popover->performClose();
        changes.clear();
        defaultsAsked.clear();
        show(faderEntries(QStringLiteral("SVGImages/knob?audio"), false, QLatin1String(c.symbol)));
        if (c.tab >= 0)
            vc().tabPopupButton->setCurrentIndex(c.tab);
        // The button is passed along because the same handler serves both Apply Default buttons
        // and tells them apart by it.
        vc().onApplyDefaultBtnClick(vc().btnApplyDefault);
        if (c.fromPage) {
            ASSERT_EQ(changes.size(), 1u);
            EXPECT_TRUE(near(changes[0].color, Color::srgb(1, 0, 0, 128 / 255.0)));
            EXPECT_TRUE(near(popover->varColorInfoCollection[2].color, changes[0].color));
            EXPECT_TRUE(defaultsAsked.empty());
        } else {
            EXPECT_TRUE(changes.empty());
            EXPECT_EQ(defaultsAsked.size(), 1u);
        }
    }
}

// Just one half goes back to "default". With the own style knob2 becomes default and the shared
// knob1 stays; with the shared style knob2 stays and knob1 becomes default.
TEST_F(SymbolPagesPopover, applyDefaultOfTheSymbol_resetsTheHalfInUse)
{
    for (const bool shared : {false, true}) {
        SCOPED_TRACE(shared);
        popover->performClose();
        symbolChanges.clear();
        show(faderEntries(QStringLiteral("SVGImages/knob?audio"), shared, QStringLiteral("knob2")));
        vc().onApplyDefaultBtnClick(vc().btnApplyDefaultStyle);
        ASSERT_EQ(symbolChanges.size(), 1u);
        EXPECT_EQ(symbolChanges[0].symbol, shared ? QStringLiteral("knob2") : QStringLiteral("default"));
        EXPECT_EQ(symbolChanges[0].sharedSymbol,
                  shared ? QStringLiteral("default") : QStringLiteral("knob1"));
        EXPECT_EQ(image(), symbolChanges[0]);
    }
}

// The same message carries two things: "open" shows the collection, and while it is open a symbol
// name chooses that symbol and closes it again.
TEST_F(SymbolPagesPopover, imageChanged_opensTheCollection_thenTakesOnlyASymbolOfTheFolder)
{
    show(faderEntries());
    pages->handleImageChanged(vc(), QStringLiteral("open"));
    EXPECT_TRUE(vc().showsvgCollectionView);
    EXPECT_FALSE(vc().svgCollectionWebView->isHidden());
    EXPECT_TRUE(vc().contentView->isHidden());
    ASSERT_EQ(collectionDocs.size(), 1);
    const QString &cells = collectionDocs[0];
    // The angle brackets keep ">knob1<" from matching knob10. The three positions prove the order
    // by number; in text order knob10 would stand before knob2.
    const qsizetype k1 = cells.indexOf(QStringLiteral(">knob1<"));
    const qsizetype k2 = cells.indexOf(QStringLiteral(">knob2<"));
    const qsizetype k10 = cells.indexOf(QStringLiteral(">knob10<"));
    EXPECT_TRUE(k1 > 0 && k1 < k2 && k2 < k10);
    EXPECT_EQ(cells.count(QStringLiteral("class=\"cell selected\"")), 1);
    EXPECT_TRUE(
        cells.contains(QStringLiteral("<div class=\"cell selected\"><iframe src=\"./default.html\"")));

    // Each is refused for its own reason: "open" is no symbol, knob3 is not in the folder, the
    // next two are a path and a file name, and svgcollection is a page outside the symbol folder.
    for (const char *refused : {"open", "knob3", "../knob/knob1", "knob1.html", "svgcollection"}) {
        SCOPED_TRACE(refused);
        pages->handleImageChanged(vc(), QLatin1String(refused));
        EXPECT_TRUE(symbolChanges.empty());
        EXPECT_TRUE(vc().showsvgCollectionView);
        EXPECT_EQ(image().symbol, QStringLiteral("default"));
    }
    pages->handleImageChanged(vc(), QStringLiteral("knob10"));
    ASSERT_EQ(symbolChanges.size(), 1u);
    EXPECT_EQ(symbolChanges[0].symbol, QStringLiteral("knob10"));
    EXPECT_FALSE(vc().showsvgCollectionView);
    EXPECT_TRUE(vc().svgCollectionWebView->isHidden());
    EXPECT_TRUE(previewDocs.last().contains(QStringLiteral("src=\"./knob10.html\"")));
    EXPECT_EQ(vc().tabPopupButton->count(), 0); // knob10 declares no colour
}

TEST_F(SymbolPagesPopover, aClickInTheShownCollection_choosesThatSymbolThroughTheMessageQueue)
{
    show(faderEntries());
    auto *collection = qobject_cast<web::WebView *>(vc().svgCollectionWebView);
    ASSERT_NE(collection, nullptr);
    pages->handleImageChanged(vc(), QStringLiteral("open"));
    bool loaded = false;
    QObject scope; // ends the connection with the case
    QObject::connect(collection, &QWebEngineView::loadFinished, &scope, [&](bool ok) { loaded = ok; });
    ASSERT_TRUE(webtest::waitUntil([&] { return loaded; }));

    QVariant labels;
    bool answered = false;
    // The answer comes later through the callback, so the case waits for it before looking. The
    // star marks the selected cell, hence "default*".
    collection->page()->runJavaScript(
        QStringLiteral(
            "Array.from(document.querySelectorAll('.cell')).map(c => "
            "c.querySelector('.filename').textContent + (c.classList.contains('selected') ? '*' : ''))"
            ".join(',')"),
        [&](const QVariant &v) {
            labels = v;
            answered = true;
        });
    ASSERT_TRUE(webtest::waitUntil([&] { return answered; }));
    EXPECT_EQ(labels.toString(), QStringLiteral("default*,knob1,knob2,knob10"));

    // Index 2 in the order just checked is knob2. The click runs the page's own script and no
    // handler is called from here, so the result has to be waited for.
    collection->page()->runJavaScript(QStringLiteral("document.querySelectorAll('.cell')[2].click()"));
    ASSERT_TRUE(webtest::waitUntil([&] { return !symbolChanges.empty(); }));
    EXPECT_EQ(symbolChanges[0].symbol, QStringLiteral("knob2"));
    EXPECT_FALSE(vc().showsvgCollectionView);
}
