#pragma once

// The palette tab in a real editor window (the other views are recording doubles) over a user theme
// with known palette values, a stand-in host behind the edit guards, and the shared hue popover.
#include "common/exchangepaths.h"
#include "common/hexstring.h"
#include "foundation/bundle.h"
#include "foundation/plistio.h"
#include "foundation/undomanager.h"
#include "huepopover.h"
#include "logiccolorpalettetab.h"
#include "nstreenodeutility.h"
#include "previewwindow.h"
#include "regionpalettekeys.h"
#include "testsupport/editorfixture.h"
#include "testsupport/modalresponder.h"
#include "testsupport/windowfixture.h"

#include <QComboBox>
#include <QFile>
#include <QTableWidget>
#include <QTest>

namespace palettetest {

// The table's spelling is checked against the host's key paths in editor_test.
inline const QString kGroups = regionpalettekeys::keyPath(regionpalettekeys::Value::Groups);
inline const QString kBrightness = regionpalettekeys::keyPath(regionpalettekeys::Value::BaseBrightness);
inline const QString kSaturation = regionpalettekeys::keyPath(regionpalettekeys::Value::BaseSaturation);
inline const QString kBrightnessDiff = regionpalettekeys::keyPath(regionpalettekeys::Value::BrightnessDiff);
inline const QString kSaturationDiff = regionpalettekeys::keyPath(regionpalettekeys::Value::SaturationDiff);

inline QString hueKey(int columnNumber)
{
    return regionpalettekeys::baseHueKeyPath(columnNumber - 1);
}

inline QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline QString templatesFile()
{
    return exchange::supportFolder() + QStringLiteral("/ColorPaletteTheme");
}

inline PlistDict templatesOnDisk()
{
    return plist::readDictionaryFile(templatesFile()).value_or(PlistDict());
}

inline QStringList popupItems(const QComboBox *popup)
{
    QStringList items;
    for (int i = 0; i < popup->count(); ++i)
        items << popup->itemText(i);
    return items;
}

class PaletteWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testsupport::ModalResponder::current().reset();
        ASSERT_NO_FATAL_FAILURE(startHost());
        path = writeTheme();
        EditorViews views = doubles.views();
        views.paletteTab = std::make_unique<PaletteTab>();
        slot = static_cast<PaletteTab *>(views.paletteTab.get());
        auto controller = std::make_unique<PreviewViewController>(std::move(views));
        controller->setPermissionQuestions(windowtest::permissions(true, true, true, true));
        window = std::make_unique<PreviewWindow>(std::move(controller));
        c = window->controller();
        palettetab::attach(*c);
        tab = slot->tab();
        ASSERT_NE(tab, nullptr);
        open(QStringLiteral("Mine"));
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    void TearDown() override
    {
        HueSelectionPopover &popover = HueSelectionPopover::shared();
        popover.performClose();
        popover.didChangeToValue = nullptr;
        popover.updateToValue = nullptr;
        window.reset();
    }

    // The host the edit guards ask.
    virtual void startHost() { editortest::startWithStandinHost(); }

    // Five rows whose steps both count (the brightest row stays within 100); the hues of data.bin.
    static QString writeTheme()
    {
        return windowtest::writeUserTheme(QStringLiteral("Mine"),
                                          {{kGroups, PlistValue(qint64(5))},
                                           {kBrightness, PlistValue(qint64(50))},
                                           {kSaturation, PlistValue(qint64(50))},
                                           {kBrightnessDiff, PlistValue(qint64(10))},
                                           {kSaturationDiff, PlistValue(qint64(10))}});
    }

    // Opens a theme as the theme menu does, with the palette shown afresh.
    void open(const QString &name)
    {
        c->selectTheme(name);
        c->previewModel()->loadRegionPaletteValues();
        tab->refreshControls();
    }

    PreviewModel &model() const { return *c->previewModel(); }
    UndoManager &undo() const { return *window->undoManager(); }
    PlistValue value(const QString &keyPath) const { return nodeValueAtKeyPath(keyPath, c->rootTreeNode()); }
    // The value as the theme file holds it.
    PlistValue saved(const QString &keyPath) const
    {
        const NSTreeNode::Ptr tree = NSTreeNodeUtility::sharedInstance().treeFromTheme(path);
        return nodeValueAtKeyPath(keyPath, tree.get());
    }
    // The palette values of the tree: 24 hue strings, then the five numbers.
    std::vector<PlistValue> paletteValues() const
    {
        std::vector<PlistValue> values;
        for (int col = 1; col <= 24; ++col)
            values.push_back(value(hueKey(col)));
        for (const QString &keyPath : {kGroups, kBrightness, kSaturation, kBrightnessDiff, kSaturationDiff})
            values.push_back(value(keyPath));
        return values;
    }

    windowtest::Doubles doubles;
    QString path;
    std::unique_ptr<PreviewWindow> window;
    PreviewViewController *c = nullptr;
    PaletteTab *slot = nullptr;
    LogicColorPaletteTab *tab = nullptr;
};

} // namespace palettetest
