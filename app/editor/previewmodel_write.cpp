// The write side of the colour model: the edit guard, one node's undoable write and the theme save.
#include "colorlistutility.h"
#include "colorpopover.h"
#include "common/hexstring.h"
#include "foundation/undomanager.h"
#include "nstreenodeutility.h"
#include "previewcontroller.h"
#include "previewmodel.h"
#include "utility.h"
#include "vtnodedata.h"

#include <QLoggingCategory>
#include <algorithm>

Q_LOGGING_CATEGORY(lcPreviewModel, "tintora.editor.previewmodel")

namespace {

const QString kDefaultTheme = QStringLiteral("Default");

// Track header colours that may not become fully transparent through an edit.
constexpr const char *kMinimumAlphaKeyPaths[] = {
    "Colors.TrackHeader.GradientTop",
    "Colors.TrackHeader.GradientBottom",
    "Colors.TrackHeader.SelectedGradientTop",
    "Colors.TrackHeader.SelectedGradientBottom",
    "Colors.TrackHeader.TakesTrack_GradientTop",
    "Colors.TrackHeader.TakesTrack_GradientBottom",
    "Colors.TrackHeader.TakesTrack_SelectedGradientTop",
    "Colors.TrackHeader.TakesTrack_SelectedGradientBottom",
};
constexpr double kMinimumAlpha = 0.01;

bool hasMinimumAlpha(const QString &keyPath)
{
    return std::any_of(std::begin(kMinimumAlphaKeyPaths), std::end(kMinimumAlphaKeyPaths),
                       [&](const char *k) { return keyPath == QLatin1String(k); });
}

} // namespace

bool PreviewModel::isThemeEditable() const
{
    const std::shared_ptr<PreviewController> c = controller();
    if (c && c->selectedThemeName() == kDefaultTheme) {
        Utility::sharedInstance().showAlert(QStringLiteral("Editing not allowed!"), QStringLiteral("OK"),
                                            QString(),
                                            QStringLiteral("Default values are not editable, please select "
                                                           "another theme."));
        return false;
    }
    return true;
}

void PreviewModel::setNodeValue(const std::shared_ptr<VTNodeData> &node, const PlistValue &value,
                                bool useNewAlpha)
{
    const std::shared_ptr<PreviewController> c = controller();
    if (!c || !node || c->selectedThemeName() == kDefaultTheme)
        return;
    const PlistValue current = node->colorNameRef();
    const PlistValue old = current.isNull() ? PlistValue(QString()) : current;

    UndoManager *undo = c->undoManager();
    if (undo) {
        // The model lives as long as the controller, which owns the undo manager.
        undo->registerUndo([this, node, old, useNewAlpha] { setNodeValue(node, old, useNewAlpha); });
    }

    const QString keyPath = node->keyPaths().value_or(QStringList()).value(0);
    const bool isImage = keyPath.startsWith(QLatin1String("SVGImages"));
    NSTreeNodeUtility &trees = NSTreeNodeUtility::sharedInstance();
    const auto finish = [undo] {
        if (undo && (undo->isUndoing() || undo->isRedoing())) {
            if (ColorPopover *popover = ColorPopover::shared())
                popover->close();
        }
    };

    if (!isImage && (!trees.isValidColor(old, keyPath) || !trees.showNode(*node)))
        return finish();
    if (current.isNumber() || current.isBool() ||
        (value.isString() && value.toString().startsWith(QLatin1String("AssetRef:Colors."))) || isImage) {
        node->setColorNameRef(value);
        return finish();
    }

    const NSTreeNode *root = c->rootTreeNode();
    const std::optional<Color> was = NSTreeNodeUtility::colorForKey(old, root);
    if (!was || !value.isString())
        return finish();
    std::optional<Color> next = HexString::fromString(value.toString(), true);
    if (!next)
        return finish();
    Color result = *next;
    if (useNewAlpha) {
        if (hasMinimumAlpha(keyPath) && result.a < kMinimumAlpha)
            result.a = kMinimumAlpha;
    } else {
        const Color rgb = next->toSRGB().value_or(*next);
        result = Color::srgb(rgb.r, rgb.g, rgb.b, was->a);
    }
    // Undo and redo put back a text this node held before: exactly, since the converter cannot
    // write every kind (a grey would come back as an sRGB string).
    const bool replaying = undo && (undo->isUndoing() || undo->isRedoing());
    const std::optional<QString> text = replaying ? std::optional<QString>(value.toString())
                                                  : HexString::toStringValue(result, old.toString());
    if (text) {
        const std::optional<QString> oldHex = hexColorForKey(old);
        node->setColorNameRef(PlistValue(*text));
        ColorListUtility &counts = ColorListUtility::sharedInstance();
        counts.removeColorHexOccurence(oldHex.value_or(QString()));
        counts.addColorHexOccurence(hexColorForKey(PlistValue(*text)).value_or(QString()));
    }
    finish();
}

void PreviewModel::saveTheme(bool force)
{
    const std::shared_ptr<PreviewController> c = controller();
    if (!c)
        return;
    if (!force && c->selectedThemeName() == kDefaultTheme)
        return;
    // A store theme's file lies in the user's data folder, where the theme writer would accept it:
    // its edits stay in the open tree.
    if (c->isStoreThemeSelected())
        return;
    if (!NSTreeNodeUtility::sharedInstance().saveTheme(c->rootTreeNode(), c->themeFilePath(), false))
        qCWarning(lcPreviewModel).noquote() << "The theme was not saved:" << c->themeFilePath();
}

void PreviewModel::saveThemeAndColorList()
{
    ColorListUtility::sharedInstance().generateColorListForTheme([this] { saveTheme(false); });
}
