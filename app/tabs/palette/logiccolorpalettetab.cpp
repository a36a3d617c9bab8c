/*
 * Shows the selected theme's region palette as a grid of swatches and lets the user change column
 * hues, base saturation and brightness, their steps and the row count. An edit goes into the
 * PreviewModel reached through previewVC, then into the theme's node tree with an undo entry;
 * after that the theme is saved, the model reloads and refreshControls redraws. Slider drags and
 * hue previews stop at the model, so they leave the theme untouched until the final value arrives.
 * Templates take the same route, but all their values form one undo step. A controller must be
 * attached before edits have any effect, and setupPaletteView must run before the template actions
 * are used.
 */
#include "logiccolorpalettetab.h"

#include "common/hexstring.h"
#include "foundation/undomanager.h"
#include "foundation/userdefaults.h"
#include "huepopover.h"
#include "previewmodel.h"
#include "previewviewcontroller.h"
#include "regionpalettekeys.h"
#include "vcnumberformatter.h"
#include "vtnodedata.h"
#include "widgets/sliderreports.h"
#include "workspace/urlopener.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

// These names are the template dictionary's format: currentPaletteTemplate writes them and
// applyPaletteTemplate reads them. Changing one makes templates saved earlier lose that value and
// fall back to its default.
const QString LogicColorPaletteTab::kBaseHueValuesKey = QStringLiteral("BaseHueValues");
const QString LogicColorPaletteTab::kBaseSaturationKey = QStringLiteral("BaseSaturation");
const QString LogicColorPaletteTab::kBaseBrightnessKey = QStringLiteral("BaseBrightness");
const QString LogicColorPaletteTab::kSaturationDifferenceKey = QStringLiteral("SaturationDifference");
const QString LogicColorPaletteTab::kBrightnessDifferenceKey = QStringLiteral("BrightnessDifference");
const QString LogicColorPaletteTab::kNumberOfRowsKey = QStringLiteral("NumberOfRows");
const QString LogicColorPaletteTab::kSchemeExtension = QStringLiteral("tnts");
const QString LogicColorPaletteTab::kTutorialURLKey = QStringLiteral("paletteTutorialURL");
const QString LogicColorPaletteTab::kDefaultTutorialURL =
    QStringLiteral("https://veltrosa.com/tutorials/region-palette");

namespace {

using regionpalettekeys::baseHueKeyPath;
using Value = regionpalettekeys::Value;

// The key paths live at namespace scope because the tables in userAction and applyPaletteTemplate
// hold references to them instead of copies.
const QString kGroupsKeyPath = regionpalettekeys::keyPath(Value::Groups);
const QString kBrightnessKeyPath = regionpalettekeys::keyPath(Value::BaseBrightness);
const QString kSaturationKeyPath = regionpalettekeys::keyPath(Value::BaseSaturation);
const QString kBrightnessDiffKeyPath = regionpalettekeys::keyPath(Value::BrightnessDiff);
const QString kSaturationDiffKeyPath = regionpalettekeys::keyPath(Value::SaturationDiff);
const QString kDefaultTemplateName = QString(TemplateSet::kDefaultName);

// The check at the end asks only for a dictionary. Missing or mistyped entries inside it are dealt
// with later, when applyPaletteTemplate reads them one by one.
TemplateSet::Kind paletteTemplates()
{
    return {QStringLiteral("ColorPaletteTheme"), QStringLiteral("ColorPaletteTheme.plist"),
            LogicColorPaletteTab::kSchemeExtension, [](const PlistValue &value) {
                return value.isDict();
            }};
}
// A cell is two pixels larger than the 27 by 19 swatch icon in both directions, which leaves a
// narrow gap between swatches.
constexpr int kColumnWidth = 29;
constexpr int kRowHeight = 21;

// The colour string of a column's pure hue, as the theme stores it.
QString pureHueString(int hue)
{
    // Color::hsb takes the hue as a fraction of a turn, so 180 degrees is passed as 0.5. A colour
    // that has no string form gives an empty string.
    return HexString::toStringValue(Color::hsb(hue / 360.0, 1.0, 1.0, 1.0)).value_or(QString());
}

// A template's integer value; anything else counts as `fallback`.
qint64 templateInteger(const PlistDict &colorTemplate, const QString &key, qint64 fallback)
{
    const PlistValue &value = colorTemplate.value(key);
    return value.isInteger() ? value.toInteger() : fallback;
}

// Sets a node's value without undo or save; a key path without a node is ignored.
void writeNode(const QString &keyPath, const PlistValue &value, const NSTreeNode *root)
{
    if (const std::shared_ptr<VTNodeData> node = treeNodeForKeyPath(keyPath, root))
        node->setColorNameRef(value);
}

struct TooltipText
{
    const char *key;
    const char *text;
};

constexpr TooltipText kTooltips[] = {
    {"tooltipSaveTemplate", "Save the palette as a new template"},
    {"tooltipUpdateTemplate", "Update the selected template with the palette"},
    {"tooltipDeleteTemplate", "Delete the selected template"},
    {"tooltipImportTemplate", "Import a palette template"},
    {"tooltipExportTemplate", "Export the palette as a template file"},
    {"tooltipPluginGroupTutorial", "Watch the region palette tutorial"},
};

// An unknown key is returned as the tooltip itself, so the button still gets some text.
QString tooltipText(const char *key)
{
    for (const TooltipText &entry : kTooltips) {
        // The contents are compared because two equal string literals need not share one address.
        if (std::strcmp(entry.key, key) == 0)
            return QString::fromUtf8(entry.text);
    }
    return QString::fromLatin1(key);
}

QLineEdit *numberField(QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setFixedWidth(48);
    return field;
}

QSlider *valueSlider(QWidget *parent)
{
    auto *slider = new QSlider(Qt::Horizontal, parent);
    return slider;
}

} // namespace

// Only builds and lays out the widgets. Signals, slider ranges and template loading wait for
// setupPaletteView.
LogicColorPaletteTab::LogicColorPaletteTab(QWidget *parent)
    : NonInteractiveView(parent), colorsSchemes(paletteTemplates())
{
    setObjectName(QStringLiteral("colorPaletteTab"));
    auto *column = new QVBoxLayout(this);

    auto *templates = new QHBoxLayout;
    auto *colorSchemeLabel = new QLabel(QStringLiteral("Template:"), this);
    colorSchemePopupButton = new QComboBox(this);
    colorSchemePopupButton->setObjectName(QStringLiteral("colorSchemePopupButton"));
    colorSchemePopupButton->setMinimumWidth(160);
    saveAsTemplateButton = new QPushButton(QStringLiteral("Save As…"), this);
    updateTemplateButton = new QPushButton(QStringLiteral("Update"), this);
    deleteTemplateButton = new QPushButton(QStringLiteral("Delete"), this);
    importTemplateButton = new QPushButton(QStringLiteral("Import…"), this);
    exportTemplateButton = new QPushButton(QStringLiteral("Export…"), this);
    watchTutorialButton = new QPushButton(QStringLiteral("Tutorial"), this);
    templates->addWidget(colorSchemeLabel);
    templates->addWidget(colorSchemePopupButton);
    for (QPushButton *button : {saveAsTemplateButton, updateTemplateButton, deleteTemplateButton,
                                importTemplateButton, exportTemplateButton})
        templates->addWidget(button);
    templates->addStretch(1);
    templates->addWidget(watchTutorialButton);
    column->addLayout(templates);

    // The table starts without rows; refreshControls sets their number from the model's colour
    // collection.
    tableView = new QTableWidget(0, PreviewModel::kPaletteColumns, this);
    tableView->setObjectName(QStringLiteral("paletteTable"));
    tableView->horizontalHeader()->hide();
    tableView->verticalHeader()->hide();
    // The header's minimum size depends on the style and could exceed the small cells, so it is
    // lowered before the default size is set.
    tableView->horizontalHeader()->setMinimumSectionSize(1);
    tableView->horizontalHeader()->setDefaultSectionSize(kColumnWidth);
    tableView->verticalHeader()->setMinimumSectionSize(1);
    tableView->verticalHeader()->setDefaultSectionSize(kRowHeight);
    tableView->setShowGrid(false);
    // The table's own selection, editing and focus are turned off because clicks are handled by
    // the event filter on its viewport.
    tableView->setSelectionMode(QAbstractItemView::NoSelection);
    tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableView->setFocusPolicy(Qt::NoFocus);
    tableView->setIconSize(QSize(27, 19));
    column->addWidget(tableView, 1);

    auto *values = new QGridLayout;
    // The slider and field entries are references to the member pointers, so assigning through a
    // row in the loop below fills in the members themselves.
    const struct
    {
        const char *caption;
        QSlider *&slider;
        QLineEdit *&field;
    } rows[] = {
        {"Base Saturation", saturationBaseSlider, saturationBase},
        {"Base Brightness", brightnessBaseSlider, brightnessBase},
        {"Saturation Step", saturationDiffSlider, saturationDiff},
        {"Brightness Step", brightnessDiffSlider, brightnessDiff},
    };
    int line = 0;
    for (const auto &row : rows) {
        row.slider = valueSlider(this);
        row.field = numberField(this);
        values->addWidget(new QLabel(QString::fromUtf8(row.caption), this), line, 0);
        values->addWidget(row.slider, line, 1);
        values->addWidget(row.field, line, 2);
        ++line;
    }
    groupsPopup = new QComboBox(this);
    groupsPopup->setObjectName(QStringLiteral("groupsPopup"));
    // Each item carries its row count as data, so reading and selecting go by that number and do
    // not depend on the item's position.
    for (int rowsItem = kMinRowsItem; rowsItem <= kMaxRowsItem; ++rowsItem)
        groupsPopup->addItem(QString::number(rowsItem), rowsItem);
    // After the four slider rows, line is 4, which puts the popup in the fifth grid row.
    values->addWidget(new QLabel(QStringLiteral("Rows"), this), line, 0);
    values->addWidget(groupsPopup, line, 1, 1, 2, Qt::AlignLeft);
    column->addLayout(values);
}

LogicColorPaletteTab::~LogicColorPaletteTab() = default;

// Null as long as no controller is attached. Callers test the result before they touch the
// palette.
PreviewModel *LogicColorPaletteTab::model() const
{
    return previewVC ? previewVC->previewModel() : nullptr;
}

void LogicColorPaletteTab::setupPaletteView()
{
    // A second pass would connect every signal again, and one click would then run its action
    // twice.
    if (m_setUp)
        return;
    m_setUp = true;
    for (QSlider *slider :
         {brightnessBaseSlider, saturationBaseSlider, brightnessDiffSlider, saturationDiffSlider}) {
        // The sliders start at 1 while the fields accept 0. For a value of 0 the field shows 0 and
        // the slider rests at 1, because refreshControls clamps only the slider's copy.
        slider->setRange(1, 100);
        // Drags only rebuild the swatches; the release writes.
        new SliderReports(slider, [this, slider](int, bool final) { userAction(slider, final); });
    }
    for (QLineEdit *field : {saturationBase, brightnessBase, saturationDiff, brightnessDiff}) {
        auto *formatter = new VCNumberFormatter(field);
        formatter->setMinValue(0);
        formatter->setMaxValue(100);
        field->setValidator(formatter);
        // This signal can arrive without a change, for example when Return is pressed on the old
        // number; userAction compares the values and ignores that case.
        connect(field, &QLineEdit::editingFinished, this, [this, field] { userAction(field); });
    }
    // QComboBox::activated fires only for a choice by the user, so selecting an item from code
    // does not start an edit.
    connect(groupsPopup, &QComboBox::activated, this, [this] { groupPopupAction(); });

    // The callbacks give the template actions the current palette, a way to redraw the tab and the
    // controller. They look these up when called, so a controller attached later is still found.
    TemplateFlows::Tab flows;
    flows.widget = this;
    flows.popup = colorSchemePopupButton;
    flows.current = [this] {
        return PlistValue(currentPaletteTemplate());
    };
    flows.changed = [this] {
        refreshControls();
    };
    flows.controller = [this] {
        return previewVC.data();
    };
    flows.saveAsMessage = QStringLiteral("Enter a new name for the color Template:");
    flows.nameTakenMessage = QStringLiteral("Color Template Already Exists. Enter a new name:");
    // m_templates has to exist before the calls that follow, since installing the defaults and
    // filling the popup both go through it.
    m_templates = std::make_unique<TemplateFlows>(colorsSchemes, std::move(flows));
    installDefaultPaletteTemplates();
    loadPaletteTemplates();
    reloadTemplatePopup();
    connect(colorSchemePopupButton, &QComboBox::activated, this, [this] { colorSchemePopupButtonAction(); });
    connect(updateTemplateButton, &QPushButton::clicked, this, [this] { updateTemplateAction(); });
    connect(saveAsTemplateButton, &QPushButton::clicked, this, [this] { saveAsTemplateMenuAction(); });
    connect(deleteTemplateButton, &QPushButton::clicked, this, [this] { deleteTemplateMenuAction(); });
    connect(importTemplateButton, &QPushButton::clicked, this, [this] { importTemplateAction(); });
    connect(exportTemplateButton, &QPushButton::clicked, this, [this] { exportTemplateAction(); });
    connect(watchTutorialButton, &QPushButton::clicked, this, [this] { watchPaletteTutorial(); });

    // Mouse events over the cells are delivered to the viewport and not to the table, so the
    // filter has to sit there.
    tableView->viewport()->installEventFilter(this);
    // A transparent base lets the tab's background show around the swatches.
    QPalette clear = tableView->palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    tableView->setPalette(clear);
    setupTooltips();
}

void LogicColorPaletteTab::setupTooltips()
{
    saveAsTemplateButton->setToolTip(tooltipText("tooltipSaveTemplate"));
    // This text lasts only until the next refreshControls with a model, which replaces it with one
    // naming the selected template.
    updateTemplateButton->setToolTip(tooltipText("tooltipUpdateTemplate"));
    deleteTemplateButton->setToolTip(tooltipText("tooltipDeleteTemplate"));
    importTemplateButton->setToolTip(tooltipText("tooltipImportTemplate"));
    exportTemplateButton->setToolTip(tooltipText("tooltipExportTemplate"));
    watchTutorialButton->setToolTip(tooltipText("tooltipPluginGroupTutorial"));
}

void LogicColorPaletteTab::showEvent(QShowEvent *event)
{
    NonInteractiveView::showEvent(event);
    // The tab view loads the model's palette values before it shows this tab.
    refreshControls();
}

// Copies the model's values into the controls and redraws the swatches. It writes nothing to the
// theme, so it can run at each step of a drag.
void LogicColorPaletteTab::refreshControls()
{
    PreviewModel *m = model();
    if (!m)
        return;
    {
        // The index is also changed from code here, so the popup's signals stay blocked. A row
        // count without a matching item makes findData return -1, which leaves nothing selected.
        const QSignalBlocker block(groupsPopup);
        groupsPopup->setCurrentIndex(groupsPopup->findData(int(std::clamp<qint64>(
            m->currentNumberOfGroups, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()))));
    }
    const struct
    {
        QLineEdit *field;
        QSlider *slider;
        qint64 value;
    } values[] = {
        {brightnessBase, brightnessBaseSlider, m->currentBrightness},
        {brightnessDiff, brightnessDiffSlider, m->currentBrightnessDiff},
        {saturationBase, saturationBaseSlider, m->currentSaturation},
        {saturationDiff, saturationDiffSlider, m->currentSaturationDiff},
    };
    for (const auto &v : values) {
        // Without the blockers, filling in a slider would report a change and lead back into
        // userAction.
        const QSignalBlocker fieldBlock(v.field);
        const QSignalBlocker sliderBlock(v.slider);
        v.field->setText(QString::number(v.value));
        // A slider the user is holding is left alone, so a redraw in the middle of a drag cannot
        // move the handle under the pointer.
        if (!v.slider->isSliderDown())
            v.slider->setValue(int(std::clamp<qint64>(v.value, v.slider->minimum(), v.slider->maximum())));
    }

    const QList<QWidget *> templateControls = {deleteTemplateButton, updateTemplateButton,
                                               importTemplateButton, exportTemplateButton,
                                               saveAsTemplateButton, colorSchemePopupButton};
    // All the controls are enabled first to clear the state left by an earlier theme or template.
    // The conditions that follow only switch controls off, so their order matters.
    for (QWidget *control : templateControls)
        control->setEnabled(true);
    const QString selected = colorSchemePopupButton->currentText();
    // The default template can be applied, exported or used as a starting point, but not updated
    // or deleted.
    if (selected == kDefaultTemplateName) {
        deleteTemplateButton->setEnabled(false);
        updateTemplateButton->setEnabled(false);
    }
    updateTemplateButton->setToolTip(QStringLiteral("Update ") + selected + QStringLiteral(" Template"));

    const int rowCount = int(m->colorPaletteColorCollection.size());
    tableView->setRowCount(rowCount);
    for (int row = 0; row < rowCount; ++row) {
        for (int col = 0; col < tableView->columnCount(); ++col) {
            auto *item = new QTableWidgetItem;
            item->setFlags(Qt::ItemIsEnabled);
            item->setData(Qt::DecorationRole, QPixmap::fromImage(swatchImage(row, col)));
            // The table takes ownership of the item and deletes the one it replaces, so refreshing
            // repeatedly does not pile up items.
            tableView->setItem(row, col, item);
        }
    }

    // This comes last so that it overrides the states set above: while the default theme is
    // selected, every template control is off.
    if (previewVC && previewVC->selectedThemeName() == PreviewViewController::kDefaultThemeName) {
        for (QWidget *control : templateControls)
            control->setEnabled(false);
    }
}

// Returns a fully transparent image when there is no model or the cell lies outside the colour
// collection, so callers need not check the indexes first.
QImage LogicColorPaletteTab::swatchImage(int row, int column) const
{
    QImage image(27, 19, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const PreviewModel *m = model();
    if (!m || row < 0 || size_t(row) >= m->colorPaletteColorCollection.size())
        return image;
    const PaletteRow &colors = m->colorPaletteColorCollection[size_t(row)];
    if (column < 0 || size_t(column) >= colors.size())
        return image;
    // A colour that cannot be converted to sRGB is drawn as a default-constructed Color.
    const Color c = colors[size_t(column)].toSRGB().value_or(Color());
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The rectangle leaves one pixel free at the left, top and right and two at the bottom of the
    // image, which gives the smoothed edges room.
    path.addRoundedRect(QRectF(1, 1, 25, 16), 4, 4);
    painter.fillPath(path, QColor::fromRgbF(float(c.r), float(c.g), float(c.b), float(c.a)));
    return image;
}

bool LogicColorPaletteTab::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == tableView->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            const QModelIndex index = tableView->indexAt(mouse->position().toPoint());
            // A click beside the cells is passed on as -1, -1, which handleTableAction rejects.
            handleTableAction(index.isValid() ? index.row() : -1, index.isValid() ? index.column() : -1);
        }
    }
    // The release is observed but not swallowed here; the base class decides whether the table
    // still receives it.
    return NonInteractiveView::eventFilter(watched, event);
}

// Opens the hue popover for the clicked column. A hue belongs to the whole column, so the row
// serves only to place the popover.
void LogicColorPaletteTab::handleTableAction(int row, int column)
{
    PreviewModel *m = model();
    if (!m || !m->isThemeEditable())
        return;
    if (row < 0 || column < 0 || column >= PreviewModel::kPaletteColumns)
        return;
    // The popover is shared, so it is closed before it gets this column's hue and new callbacks.
    HueSelectionPopover &popover = HueSelectionPopover::shared();
    popover.performClose();
    if (HueSelectionViewController *content = popover.contentViewController())
        content->setHue(m->currentHueValues[size_t(column)]);
    // The shared popover can outlive this tab, so its callbacks hold a guarded pointer and test it
    // before each use.
    const QPointer<LogicColorPaletteTab> self(this);
    // This callback stores the hue in the theme and ends the choice, while updateToValue below
    // only previews it in the model.
    popover.didChangeToValue = [self, column](int hue) {
        if (self)
            self->storePickedHue(hue, column);
        else
            HueSelectionPopover::shared().performClose();
    };
    popover.updateToValue = [self, column](int hue) {
        if (self)
            self->previewHue(hue, column);
    };
    QWidget *anchorView = tableView->parentWidget() ? tableView->parentWidget() : tableView;
    const QRect cell = tableView->visualRect(tableView->model()->index(row, column));
    // visualRect gives viewport coordinates, while the popover is placed relative to anchorView,
    // so the corner is mapped and the size kept.
    const QRect frame(tableView->viewport()->mapTo(anchorView, cell.topLeft()), cell.size());
    popover.showRelativeTo(frame, anchorView, Popover::MaxXEdge);
}

// Changes the hue in the model alone and rebuilds the swatches from it. There is no undo entry and
// no save, so previewing many hues costs one undo step at most, made by storePickedHue.
void LogicColorPaletteTab::previewHue(int hue, int column)
{
    PreviewModel *m = model();
    if (!m || column < 0 || column >= PreviewModel::kPaletteColumns)
        return;
    m->currentHueValues[size_t(column)] = hue;
    m->rebuildPaletteColors();
    refreshControls();
}

void LogicColorPaletteTab::storePickedHue(int hue, int column)
{
    PreviewModel *m = model();
    if (m && column >= 0 && column < PreviewModel::kPaletteColumns) {
        m->currentHueValues[size_t(column)] = hue;
        // The theme keeps a hue as the colour string of its pure, fully saturated colour, whereas
        // templates keep it in degrees. A hue of 120 is therefore written as pure green.
        storePaletteValue(PlistValue(pureHueString(hue)), baseHueKeyPath(column));
        // storePaletteValue returns before its own reload when the theme is not editable or there
        // is no undo manager, so the model is reloaded here in any case.
        m->loadRegionPaletteValues();
        refreshControls();
    }
    HueSelectionPopover::shared().performClose();
}

// Finds the row that belongs to the sender and acts on that one value. A field stores at once; a
// slider stores only when final is true and otherwise just updates the preview.
void LogicColorPaletteTab::userAction(QWidget *sender, bool final)
{
    PreviewModel *m = model();
    if (!m)
        return;
    // value refers directly to the model's member, so assigning to it changes the model before
    // anything is stored.
    const struct
    {
        QLineEdit *field;
        QSlider *slider;
        qint64 &value;
        const QString &keyPath;
    } controls[] = {
        {saturationBase, saturationBaseSlider, m->currentSaturation, kSaturationKeyPath},
        {brightnessBase, brightnessBaseSlider, m->currentBrightness, kBrightnessKeyPath},
        {saturationDiff, saturationDiffSlider, m->currentSaturationDiff, kSaturationDiffKeyPath},
        {brightnessDiff, brightnessDiffSlider, m->currentBrightnessDiff, kBrightnessDiffKeyPath},
    };
    for (const auto &c : controls) {
        if (sender != c.field)
            continue;
        // Text that is not a number, including an empty field, is read as 0.
        const qint64 value = c.field->text().toLongLong();
        // An unchanged number ends here, which avoids an empty undo step and a needless save.
        if (value == c.value)
            return;
        c.value = value;
        storePaletteValue(PlistValue(value), c.keyPath);
        return;
    }
    for (const auto &c : controls) {
        if (sender != c.slider)
            continue;
        // The slider is not compared with the model, because earlier drag steps have already put
        // the new value there. Undo is unaffected, since storePaletteValue takes the old value
        // from the node tree: after a drag from 40 to 70 the tree still holds 40, and undo returns
        // to it.
        c.value = c.slider->value();
        if (final) {
            storePaletteValue(PlistValue(c.value), c.keyPath);
            m->loadRegionPaletteValues();
            refreshControls();
        } else {
            m->rebuildPaletteColors();
            refreshControls();
        }
        return;
    }
}

void LogicColorPaletteTab::groupPopupAction()
{
    PreviewModel *m = model();
    if (!m)
        return;
    const qint64 rows = groupsPopup->currentData().toLongLong();
    // Choosing the current number again should not add an undo step or save the theme.
    if (rows == m->currentNumberOfGroups)
        return;
    m->currentNumberOfGroups = rows;
    storePaletteValue(PlistValue(rows), kGroupsKeyPath);
}

// Writes one value to the theme as one undo step. Undoing calls this function again with the old
// value, which registers the opposite step and so provides redo.
void LogicColorPaletteTab::storePaletteValue(const PlistValue &value, const QString &keyPath)
{
    PreviewModel *m = model();
    if (!m || !m->isThemeEditable())
        return;
    const NSTreeNode *root = previewVC->rootTreeNode();
    // The old value has to be read before writeNode replaces it, or undo would restore the new
    // one.
    const PlistValue old = nodeValueAtKeyPath(keyPath, root);
    UndoManager *undo = previewVC->undoManager();
    // Without an undo manager nothing is written, so no change is made that could not be taken
    // back.
    if (!undo)
        return;
    // The value and key path are captured as copies because the parameters are references and the
    // undo step runs long after this call has returned.
    undo->registerUndo([self = QPointer<LogicColorPaletteTab>(this), old, keyPath] {
        if (self)
            self->storePaletteValue(old, keyPath);
    });
    writeNode(keyPath, value, root);
    m->saveTheme(false);
    // The model reloads after the write so that the swatches are computed from what the tree now
    // holds.
    m->loadRegionPaletteValues();
    refreshControls();
}

void LogicColorPaletteTab::watchPaletteTutorial()
{
    // An address in the user defaults takes precedence; the built-in one is used when that setting
    // is empty.
    const QString address = UserDefaults::standard().string(kTutorialURLKey);
    workspace::openURL(address.isEmpty() ? kDefaultTutorialURL : address);
}

// ---- templates ----

QString LogicColorPaletteTab::paletteTemplatesPath()
{
    // Uses a temporary set of the same kind, so the path can be asked for without the tab's loaded
    // templates.
    return TemplateSet(paletteTemplates()).path();
}

// Like the other functions that go through m_templates, this needs setupPaletteView to have
// created it.
void LogicColorPaletteTab::installDefaultPaletteTemplates()
{
    m_templates->installDefaults();
}

void LogicColorPaletteTab::loadPaletteTemplates()
{
    colorsSchemes.load();
}

Result<void> LogicColorPaletteTab::savePaletteTemplates()
{
    return colorsSchemes.save();
}

void LogicColorPaletteTab::reloadTemplatePopup()
{
    m_templates->reloadPopup();
}

// Captures the palette from the model. The result serves both as template content and as the undo
// snapshot in applyPaletteTemplate; without a model it is empty.
PlistDict LogicColorPaletteTab::currentPaletteTemplate() const
{
    const PreviewModel *m = model();
    if (!m)
        return {};
    PlistArray hues;
    // Hues are written as whole degrees in column order, which is the order applyPaletteTemplate
    // reads them in.
    for (const int hue : m->currentHueValues)
        hues.append(PlistValue(qint64(hue)));
    return PlistDict{
        {kBaseHueValuesKey, PlistValue(hues)},
        {kBaseSaturationKey, PlistValue(m->currentSaturation)},
        {kBaseBrightnessKey, PlistValue(m->currentBrightness)},
        {kSaturationDifferenceKey, PlistValue(m->currentSaturationDiff)},
        {kBrightnessDifferenceKey, PlistValue(m->currentBrightnessDiff)},
        {kNumberOfRowsKey, PlistValue(m->currentNumberOfGroups)},
    };
}

// Replaces the whole palette in one undo step. It writes the nodes directly instead of calling
// storePaletteValue, which would register, save and reload for each value.
void LogicColorPaletteTab::applyPaletteTemplate(const PlistDict &colorTemplate)
{
    PreviewModel *m = model();
    if (!m)
        return;
    // The snapshot must be taken before the model changes. Undo applies it through this same
    // function, which then takes a snapshot of its own for redo.
    const PlistDict snapshot = currentPaletteTemplate();
    UndoManager *undo = previewVC->undoManager();
    if (!undo)
        return;
    undo->registerUndo([self = QPointer<LogicColorPaletteTab>(this), snapshot] {
        if (self)
            self->applyPaletteTemplate(snapshot);
    });
    const NSTreeNode *root = previewVC->rootTreeNode();
    const PlistValue &hues = colorTemplate.value(kBaseHueValuesKey);
    // Without a hue array the current hues stay as they are. A shorter array changes only the
    // first columns, and entries beyond the last column are ignored.
    if (hues.isArray()) {
        const PlistArray &list = hues.toArray();
        const qsizetype count = std::min<qsizetype>(list.size(), PreviewModel::kPaletteColumns);
        for (qsizetype i = 0; i < count; ++i) {
            const PlistValue &element = list.at(i);
            // An imported file is outside input: the hue is stored as degrees of one turn.
            const qint64 degrees = element.isInteger() ? element.toInteger() : 0;
            // The remainder of a negative number is negative in C++, hence the added turn: -30
            // becomes 330, and 725 becomes 5.
            const int hue = int(((degrees % 360) + 360) % 360);
            m->currentHueValues[size_t(i)] = hue;
            writeNode(baseHueKeyPath(int(i)), PlistValue(pureHueString(hue)), root);
        }
    }
    // Unlike the hues, a value missing from the template is not kept: it becomes 0, or 4 for the
    // row count.
    const struct
    {
        const QString &key;
        qint64 &value;
        const QString &keyPath;
        qint64 fallback;
    } values[] = {
        {kBaseSaturationKey, m->currentSaturation, kSaturationKeyPath, 0},
        {kBaseBrightnessKey, m->currentBrightness, kBrightnessKeyPath, 0},
        {kSaturationDifferenceKey, m->currentSaturationDiff, kSaturationDiffKeyPath, 0},
        {kBrightnessDifferenceKey, m->currentBrightnessDiff, kBrightnessDiffKeyPath, 0},
        {kNumberOfRowsKey, m->currentNumberOfGroups, kGroupsKeyPath, 4},
    };
    for (const auto &v : values) {
        // The row count's entry is recognised below by the address of the model member it refers
        // to. Only that value is limited, so a count of -3 becomes 0.
        qint64 value = templateInteger(colorTemplate, v.key, v.fallback);
        // The row count the model would cap on reading is stored capped.
        if (&v.value == &m->currentNumberOfGroups)
            value = std::clamp<qint64>(value, 0, PreviewModel::kMaxPaletteGroups);
        v.value = value;
        writeNode(v.keyPath, PlistValue(value), root);
    }
    // One save and one reload cover all the nodes written above.
    m->saveTheme(false);
    m->loadRegionPaletteValues();
    refreshControls();
}

void LogicColorPaletteTab::colorSchemePopupButtonAction()
{
    const PlistValue chosen = colorsSchemes.value(colorSchemePopupButton->currentText());
    if (chosen.isDict())
        applyPaletteTemplate(chosen.toDict());
    // The reload and redraw also run when the chosen name has no dictionary, so the Update and
    // Delete buttons still follow the new selection.
    if (PreviewModel *m = model())
        m->loadRegionPaletteValues();
    refreshControls();
}

void LogicColorPaletteTab::updateTemplateAction()
{
    m_templates->update();
}

void LogicColorPaletteTab::saveAsTemplateMenuAction()
{
    m_templates->saveAs();
}

void LogicColorPaletteTab::deleteTemplateMenuAction()
{
    m_templates->remove();
}

void LogicColorPaletteTab::importTemplateAction()
{
    m_templates->importTemplate();
}

void LogicColorPaletteTab::exportTemplateAction()
{
    m_templates->exportTemplate();
}

// ---- the controller's slot ----

PaletteTab::PaletteTab() : m_tab(new LogicColorPaletteTab)
{}

// A tab that never got a parent has no other owner and is deleted here; deleting a parented one as
// well would free it twice.
PaletteTab::~PaletteTab()
{
    // Once in the window's layout the window deletes the tab.
    if (m_tab && !m_tab->parentWidget())
        delete m_tab.data();
}

void PaletteTab::setupPaletteView()
{
    if (m_tab)
        m_tab->setupPaletteView();
}

namespace palettetab {

void fill(EditorViews &views)
{
    // An existing slot is kept, so calling this again does not replace a tab already in use.
    if (!views.paletteTab)
        views.paletteTab = std::make_unique<PaletteTab>();
}

void attach(PreviewViewController &controller)
{
    // The views hold the slot through a more general type, so the cast checks that it is this
    // kind. An empty slot, another kind or a missing tab leaves everything unchanged.
    if (auto *slot = dynamic_cast<PaletteTab *>(controller.views().paletteTab.get()); slot && slot->tab())
        slot->tab()->previewVC = &controller;
}

} // namespace palettetab
