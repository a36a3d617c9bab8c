#pragma once

#include "editorviews.h"
#include "foundation/plistvalue.h"
#include "noninteractiveview.h"
#include "templateflows.h"
#include "templateset.h"

#include <QPointer>
#include <QString>
#include <memory>

class PreviewModel;
class PreviewViewController;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QTableWidget;

// The editor's region palette tab: the palette's swatches as computed by the colour model, the five
// palette values in sliders, fields and a rows popup, a column's hue through the shared hue popover,
// and the palette templates. Every write goes into the open theme's tree with one undo step, then the
// theme is saved and the model reloaded from the tree. Main thread only.
class LogicColorPaletteTab final : public NonInteractiveView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LogicColorPaletteTab)

public:
    // Template keys and the extension of a single exported template.
    static const QString kBaseHueValuesKey;        // "BaseHueValues"
    static const QString kBaseSaturationKey;       // "BaseSaturation"
    static const QString kBaseBrightnessKey;       // "BaseBrightness"
    static const QString kSaturationDifferenceKey; // "SaturationDifference"
    static const QString kBrightnessDifferenceKey; // "BrightnessDifference"
    static const QString kNumberOfRowsKey;         // "NumberOfRows"
    static const QString kSchemeExtension;         // "tnts"
    // The setting that holds the palette tutorial's address, and the address without one.
    static const QString kTutorialURLKey;
    static const QString kDefaultTutorialURL;
    // The rows popup offers these row counts.
    static constexpr int kMinRowsItem = 1;
    static constexpr int kMaxRowsItem = 8;

    explicit LogicColorPaletteTab(QWidget *parent = nullptr);
    ~LogicColorPaletteTab() override;

    // The editor controller: source of the model, the tree, the undo manager and the window's view.
    QPointer<PreviewViewController> previewVC;

    void setupPaletteView();
    Q_INVOKABLE void refreshControls();

    // ---- palette values ----
    // The table's action, for the cell at (row, column); -1 for a click outside every cell.
    void handleTableAction(int row, int column);
    // `final`: a slider let go of; fields are always final.
    void userAction(QWidget *sender, bool final = true);
    void groupPopupAction();
    void previewHue(int hue, int column);
    void storePickedHue(int hue, int column);
    // The one write path into the theme, with undo; none removes the value.
    void storePaletteValue(const PlistValue &value, const QString &keyPath);
    void watchPaletteTutorial();
    // A cell's image: transparent 27 x 19, a rounded swatch of the palette colour.
    QImage swatchImage(int row, int column) const;

    // ---- templates ----
    // <support folder>/ColorPaletteTheme; empty when there is no support folder.
    static QString paletteTemplatesPath();
    void installDefaultPaletteTemplates();
    void loadPaletteTemplates();
    [[nodiscard]] Result<void> savePaletteTemplates();
    void reloadTemplatePopup();
    void applyPaletteTemplate(const PlistDict &colorTemplate);
    PlistDict currentPaletteTemplate() const;
    void colorSchemePopupButtonAction();
    void updateTemplateAction();
    void saveAsTemplateMenuAction();
    void deleteTemplateMenuAction();
    void importTemplateAction();
    void exportTemplateAction();

    // The templates, the template file's working copy.
    TemplateSet colorsSchemes;

    // ---- controls ----
    QTableWidget *tableView = nullptr;
    QComboBox *colorSchemePopupButton = nullptr;
    QLineEdit *saturationBase = nullptr;
    QLineEdit *brightnessBase = nullptr;
    QLineEdit *saturationDiff = nullptr;
    QLineEdit *brightnessDiff = nullptr;
    QSlider *saturationBaseSlider = nullptr;
    QSlider *brightnessBaseSlider = nullptr;
    QSlider *saturationDiffSlider = nullptr;
    QSlider *brightnessDiffSlider = nullptr;
    QPushButton *importTemplateButton = nullptr;
    QPushButton *exportTemplateButton = nullptr;
    QPushButton *saveAsTemplateButton = nullptr;
    QPushButton *deleteTemplateButton = nullptr;
    QPushButton *updateTemplateButton = nullptr;
    QPushButton *watchTutorialButton = nullptr;
    QComboBox *groupsPopup = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    PreviewModel *model() const;
    void setupTooltips();

    std::unique_ptr<TemplateFlows> m_templates;
    bool m_setUp = false;
};

// The tab in the editor controller's palette slot. The widget goes into the window's layout, which
// owns it from then on; the slot owns it only until then.
class PaletteTab final : public PaletteTabView
{
public:
    PaletteTab();
    ~PaletteTab() override;

    QWidget *widget() override { return m_tab; }
    void setupPaletteView() override;
    LogicColorPaletteTab *tab() const { return m_tab; }

private:
    QPointer<LogicColorPaletteTab> m_tab;
};

namespace palettetab {

// Fills the palette slot of `views` when it is empty.
void fill(EditorViews &views);
// Hands the controller to the palette tab in its slot, when that slot holds one.
void attach(PreviewViewController &controller);

} // namespace palettetab
