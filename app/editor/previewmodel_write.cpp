// The write side of the colour model: the edit guard, one node's undoable write and the theme save.
#include "colorlistutility.h"
#include "colorpopover.h"
#include "common/hexstring.h"
#include "foundation/undomanager.h"
#include "nstreenodeutility.h"
#include "previewcontroller.h"
#include "previewmodel.h"
#include "themefilecopy.h"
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
    if (const std::optional<QString> file = c ? c->unreadableThemeFile() : std::nullopt) {
        Utility::sharedInstance().showAlert(
            QStringLiteral("The theme could not be read"), QStringLiteral("OK"), QString(),
            QStringLiteral("The theme file \"%1\" could not be read, so the theme cannot be edited. The file "
                           "has been left as it is.")
                .arg(*file));
        return false;
    }
    return true;
}

void PreviewModel::setNodeValue(const std::shared_ptr<VTNodeData> &node, const PlistValue &value,
                                bool useNewAlpha)
{
    const std::shared_ptr<PreviewController> c = controller();
    if (!c || !node || c->selectedThemeName() == kDefaultTheme || c->unreadableThemeFile())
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

Result<void> PreviewModel::saveThemeFile(bool force)
{
    const std::shared_ptr<PreviewController> c = controller();
    if (!c)
        return ResultOk;
    if (!force && c->selectedThemeName() == kDefaultTheme)
        return ResultOk;
    // A store theme's file lies in the user's data folder, where the theme writer would accept it:
    // its edits stay in the open tree.
    if (c->isStoreThemeSelected())
        return ResultOk;
    // The empty tree left by a failed read would replace the user's theme.
    if (const std::optional<QString> file = c->unreadableThemeFile()) {
        qCWarning(lcPreviewModel).noquote() << "not written over a theme that could not be read:" << *file;
        return Failure(QStringLiteral("\"%1\" could not be read, so it is not written over.").arg(*file));
    }
    const Result<void> saved = themefilecopy::saveTree(c->rootTreeNode(), c->themeFilePath(), false);
    if (!saved)
        qCWarning(lcPreviewModel).noquote() << "The theme was not saved:" << saved.error();
    return saved;
}

void PreviewModel::saveTheme(bool force)
{
    const Result<void> saved = saveThemeFile(force);
    if (const std::shared_ptr<PreviewController> c = controller())
        c->themeSaveFinished(saved);
}

void PreviewModel::saveThemeAndColorList()
{
    Result<void> saved = ResultOk;
    ColorListUtility::sharedInstance().generateColorListForTheme([&] { saved = saveThemeFile(false); });
    // Told once both files are written: the window may show an alert.
    if (const std::shared_ptr<PreviewController> c = controller())
        c->themeSaveFinished(saved);
}

void PreviewModel::registerSaveStep()
{
    const std::shared_ptr<PreviewController> c = controller();
    UndoManager *undo = c ? c->undoManager() : nullptr;
    if (!undo)
        return;
    // The model lives as long as the controller, which owns the undo manager. Run, the step
    // registers its twin for the other direction.
    undo->registerUndo(
        [this] {
            registerSaveStep();
            saveThemeAndColorList();
        },
        UndoManager::StepOrder::AfterGroup);
}
