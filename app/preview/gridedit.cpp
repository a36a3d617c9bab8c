/*
 * Edits the track grid's background and line settings in a popover. The controller loads them from
 * the track's node or else from the user defaults, keeps them in fields, and after each change
 * sends the complete set through the popover's onValueChange closure. The popover creates the
 * controller, lends the shared colour panel to its content area and passes the panel's colour
 * changes to it, where the background mode decides which colour they set. The controller needs its
 * model and popover pointers before viewDidLoad(), which loads the settings and may resize the
 * popover.
 */
#include "gridedit.h"

#include "common/defaultskeys.h"
#include "common/hexstring.h"
#include "foundation/userdefaults.h"
#include "popoverscenes.h"
#include "previewcontroller.h"
#include "previewmodel.h"
#include "utility.h"
#include "vcnumberformatter.h"
#include "vtnodedata.h"
#include "widgets/sceneregistry.h"
#include "widgets/sliderreports.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace {

// When set, takes the place of the timer that delays docking the colour panel.
GridEditViewController::Scheduler g_scheduler;

// loadSettings() and sendSettings() share these keys; changing one makes settings stored under it
// read as missing.
const QString kMode = QStringLiteral("TracksBackgroundMode");
const QString kBrightness = QStringLiteral("TracksBackgroundCustomBrightness");
const QString kHorizontal = QStringLiteral("TracksGridHorizontalOpacity");
const QString kVertical = QStringLiteral("TracksGridVerticalOpacity");
const QString kAutomatic = QStringLiteral("TracksGridAutomatic");
const QString kHorizontalBlack = QStringLiteral("TracksGridHorizontalBlack");
const QString kVerticalBlack = QStringLiteral("TracksGridVerticalBlack");
const QString kBrightColor = QStringLiteral("arrangeWorkspaceBrightColor");
const QString kDarkColor = QStringLiteral("arrangeWorkspaceDarkColor");

// A value of the wrong type counts as missing.
double numberOr(const PlistDict &d, const QString &key, double fallback)
{
    const PlistValue &v = d.value(key);
    return v.isNumber() ? v.toDouble() : fallback;
}

// The number goes through double and is cut towards zero, so 1.9 reads as 1.
qint64 integerOr(const PlistDict &d, const QString &key, qint64 fallback)
{
    const PlistValue &v = d.value(key);
    return v.isNumber() ? qint64(v.toDouble()) : fallback;
}

bool boolOr(const PlistDict &d, const QString &key, bool fallback)
{
    const PlistValue &v = d.value(key);
    return v.isBool() ? v.toBool() : fallback;
}

// Text that does not parse as a colour also gives none.
std::optional<Color> colorOf(const PlistDict &d, const QString &key)
{
    const PlistValue &v = d.value(key);
    return v.isString() ? HexString::fromString(v.toString(), true) : std::nullopt;
}

// The range matches percentShown(), so a slider never stands at 0.
QSlider *makeSlider(QWidget *parent)
{
    auto *slider = new QSlider(Qt::Horizontal, parent);
    slider->setRange(1, 100);
    return slider;
}

// The formatter is a child of the field and goes with it.
QLineEdit *makeEdit(QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setFixedWidth(44);
    // Whole numbers from 1 to 100 only; anything else beeps.
    auto *formatter = new VCNumberFormatter(edit);
    formatter->setMinValue(1);
    formatter->setMaxValue(100);
    edit->setValidator(formatter);
    return edit;
}

void setLabelColor(QLabel *label)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, QColor::fromRgbF(1, 1, 1, 0.85f));
    label->setPalette(p);
}

} // namespace

GridEditViewController::GridEditViewController(QWidget *parent) : QWidget(parent)
{
    // A replaceable function, asked each time the controls are updated.
    hostVersionCode = [] {
        return Utility::sharedInstance().getLogicProversion();
    };
    auto *column = new QVBoxLayout(this);
    backgroundLabel = new QLabel(QStringLiteral("Background:"), this);
    column->addWidget(backgroundLabel);
    auto *modes = new QHBoxLayout;
    darkRadioButton = new QRadioButton(QStringLiteral("Dark"), this);
    brightRadioButton = new QRadioButton(QStringLiteral("Bright"), this);
    customRadioButton = new QRadioButton(QStringLiteral("Custom"), this);
    for (QRadioButton *b : {darkRadioButton, brightRadioButton, customRadioButton}) {
        modes->addWidget(b);
        // clicked comes from the user only; setChecked() in updateControls() does not emit it, so
        // showing a mode cannot trigger a mode change.
        connect(b, &QRadioButton::clicked, this, [this, b] { backgroundModeBtnAction(b); });
    }
    column->addLayout(modes);
    contentView = new QWidget(this);
    // Keeps room for the colour panel until docking sets the panel's real smallest size.
    contentView->setMinimumHeight(260);
    column->addWidget(contentView);
    // This row and contentView take turns: brightness for the custom mode, the colour panel for
    // dark and bright.
    backgroundEditParent = new QWidget(this);
    auto *brightnessRow = new QHBoxLayout(backgroundEditParent);
    brightnessRow->setContentsMargins(0, 0, 0, 0);
    backgroundSlider = makeSlider(backgroundEditParent);
    backgroundEdit = makeEdit(backgroundEditParent);
    brightnessRow->addWidget(backgroundSlider, 1);
    brightnessRow->addWidget(backgroundEdit);
    column->addWidget(backgroundEditParent);

    gridLinesLabel = new QLabel(QStringLiteral("Grid lines:"), this);
    column->addWidget(gridLinesLabel);
    automaticGridLinesChkBox = new QCheckBox(QStringLiteral("Automatic"), this);
    column->addWidget(automaticGridLinesChkBox);
    auto *grid = new QGridLayout;
    horizontalLabel = new QLabel(QStringLiteral("Horizontal:"), this);
    verticalLabel = new QLabel(QStringLiteral("Vertical:"), this);
    horizontalSlider = makeSlider(this);
    verticalSlider = makeSlider(this);
    horizontalEdit = makeEdit(this);
    verticalEdit = makeEdit(this);
    horizontalBlackChkBox = new QCheckBox(QStringLiteral("Black"), this);
    verticalBlackChkBox = new QCheckBox(QStringLiteral("Black"), this);
    grid->addWidget(horizontalLabel, 0, 0);
    grid->addWidget(horizontalSlider, 0, 1);
    grid->addWidget(horizontalEdit, 0, 2);
    grid->addWidget(horizontalBlackChkBox, 0, 3);
    grid->addWidget(verticalLabel, 1, 0);
    grid->addWidget(verticalSlider, 1, 1);
    grid->addWidget(verticalEdit, 1, 2);
    grid->addWidget(verticalBlackChkBox, 1, 3);
    column->addLayout(grid);
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    closeButton = close;
    column->addWidget(close, 0, Qt::AlignRight);
    connect(close, &QPushButton::clicked, this, &GridEditViewController::onCloseButtonClick);

    // Sliders report every dragged value (not final) and the value at release (final).
    for (QSlider *s : {horizontalSlider, verticalSlider, backgroundSlider})
        new SliderReports(s, [this, s](int, bool final) { userAction(s, final); });
    // A typed number counts on Return, and always as a final value.
    for (QLineEdit *e : {horizontalEdit, verticalEdit, backgroundEdit})
        connect(e, &QLineEdit::returnPressed, this, [this, e] { userAction(e, true); });
    for (QCheckBox *c : {horizontalBlackChkBox, verticalBlackChkBox, automaticGridLinesChkBox})
        connect(c, &QCheckBox::clicked, this, [this, c] { userAction(c, true); });
    resize(340, 480);
}

GridEditViewController::~GridEditViewController() = default;

// An empty scheduler brings the timer back.
void GridEditViewController::setSchedulerForTesting(Scheduler scheduler)
{
    g_scheduler = std::move(scheduler);
}

int GridEditViewController::percentShown(double value)
{
    const double percent = value * 100.0;
    // Tested first because NaN fails both comparisons below and would reach the conversion to int,
    // which is undefined for it.
    if (std::isnan(percent))
        return 100; // what a missing value reads as
    if (percent <= 1.0)
        return 1;
    if (percent >= 100.0)
        return 100;
    return int(percent);
}

// Works once; a later call returns at once, so it cannot overwrite edits by loading again.
void GridEditViewController::viewDidLoad()
{
    if (isInitialized)
        return;
    isInitialized = true;
    // The locked pointer keeps the preview controller alive during the lookup. Without a model or
    // controller the node is null and the user defaults are used.
    const std::shared_ptr<PreviewController> owner = previewModel ? previewModel->previewVC.lock() : nullptr;
    gridTrackNode = owner ? treeNodeForKeyPath(keyPath, owner->rootTreeNode()) : nullptr;
    arrangeWorkspaceBrightColor.reset();
    arrangeWorkspaceDarkColor.reset();
    for (QLabel *label : {backgroundLabel, horizontalLabel, verticalLabel, gridLinesLabel})
        setLabelColor(label);
    loadSettings();
}

// The node's settings win as a whole: the defaults are not consulted for single keys that the node
// lacks. Such keys take the fixed fallbacks, which are the bright mode, full brightness and
// opacities, and no ticks.
void GridEditViewController::loadSettings()
{
    const std::optional<PlistDict> stored = gridTrackNode ? gridTrackNode->trackGridSettings() : std::nullopt;
    const PlistValue defaults =
        stored ? PlistValue()
               : UserDefaults::standard().object(QLatin1String(defaultskeys::kTrackGridSettings));
    // With neither source the fields keep their values and only the controls are refreshed.
    if (stored || defaults.isDict()) {
        const PlistDict d = stored ? *stored : defaults.toDict();
        backgroundMode = integerOr(d, kMode, 1);
        backgroundBrightnessVal = float(numberOr(d, kBrightness, 1.0));
        horizontalGridVal = float(numberOr(d, kHorizontal, 1.0));
        verticalGridVal = float(numberOr(d, kVertical, 1.0));
        automaticGridLines = boolOr(d, kAutomatic, false);
        horizontalGridIsBlack = boolOr(d, kHorizontalBlack, false);
        verticalGridIsBlack = boolOr(d, kVerticalBlack, false);
        if (stored) {
            // A larger mode from the node counts as custom, so 5 becomes 2.
            backgroundMode = std::min<qint64>(backgroundMode, 2);
            arrangeWorkspaceBrightColor = colorOf(d, kBrightColor);
            arrangeWorkspaceDarkColor = colorOf(d, kDarkColor);
        } else {
            // Colours are taken from a node only, so none may linger from an earlier load.
            arrangeWorkspaceBrightColor.reset();
            arrangeWorkspaceDarkColor.reset();
        }
    }
    updateControls();
}

// Builds the full set each time, not just the changed value, so the receiver can replace what it
// had. `final` is passed on to tell a value still being dragged from a settled one.
void GridEditViewController::sendSettings(bool final)
{
    PlistDict settings;
    settings.insert(kMode, PlistValue(backgroundMode));
    settings.insert(kBrightness, PlistValue(double(backgroundBrightnessVal)));
    settings.insert(kHorizontal, PlistValue(double(horizontalGridVal)));
    settings.insert(kVertical, PlistValue(double(verticalGridVal)));
    settings.insert(kAutomatic, PlistValue(automaticGridLines));
    settings.insert(kHorizontalBlack, PlistValue(horizontalGridIsBlack));
    settings.insert(kVerticalBlack, PlistValue(verticalGridIsBlack));
    const std::pair<const QString &, const std::optional<Color> &> colors[] = {
        {kBrightColor, arrangeWorkspaceBrightColor}, {kDarkColor, arrangeWorkspaceDarkColor}};
    for (const auto &[key, color] : colors) {
        // An unset colour leaves its key out, which loadSettings() reads back as none.
        if (!color)
            continue;
        if (const std::optional<QString> text = HexString::toStringValue(*color))
            settings.insert(key, PlistValue(*text));
    }
    if (popover && popover->onValueChange)
        popover->onValueChange(settings, final);
}

// Brings the controls in line with the fields and never the other way round; it runs after each
// load and each user action.
void GridEditViewController::updateControls()
{
    if (backgroundMode == 1)
        brightRadioButton->setChecked(true);
    else if (backgroundMode == 0)
        darkRadioButton->setChecked(true);
    else
        customRadioButton->setChecked(true);

    if (backgroundMode == 0 || backgroundMode == 1) {
        // With a code of 16 or less the dark and bright modes leave both areas as they are and
        // dock no panel; 17 is the first that does.
        if (hostVersionCode && hostVersionCode() > 16) {
            contentView->setHidden(false);
            backgroundEditParent->setHidden(true);
            // A replaced scheduler may run the closure after this widget has gone, hence the
            // guarded pointer.
            QPointer<GridEditViewController> self(this);
            auto dock = [self] {
                if (self)
                    self->showColorPanelForMode();
            };
            if (g_scheduler)
                g_scheduler(kDockDelayMs, this, dock);
            else
                QTimer::singleShot(kDockDelayMs, this, dock);
        }
    } else {
        // The docked panel is a child of contentView, so it has to leave before that area is
        // hidden.
        if (popover && popover->isColorPanelDocked())
            popover->putColorPanelBack();
        backgroundSlider->setValue(percentShown(backgroundBrightnessVal));
        backgroundEdit->setText(QString::number(percentShown(backgroundBrightnessVal)));
        contentView->setHidden(true);
        backgroundEditParent->setHidden(false);
        if (popover)
            popover->fitToContent(); // the panel's room goes with it
    }
    horizontalSlider->setValue(percentShown(horizontalGridVal));
    horizontalEdit->setText(QString::number(percentShown(horizontalGridVal)));
    verticalSlider->setValue(percentShown(verticalGridVal));
    verticalEdit->setText(QString::number(percentShown(verticalGridVal)));
    horizontalBlackChkBox->setChecked(horizontalGridIsBlack);
    verticalBlackChkBox->setChecked(verticalGridIsBlack);
    automaticGridLinesChkBox->setChecked(automaticGridLines);
    // Automatic only disables the line controls; their values are kept and still sent.
    for (QWidget *w : std::initializer_list<QWidget *>{horizontalLabel, horizontalSlider, horizontalEdit,
                                                       horizontalBlackChkBox, verticalLabel,
                                                       verticalBlackChkBox, verticalSlider, verticalEdit})
        w->setEnabled(!automaticGridLines);
}

// Runs after the dock delay, when the popover may already be closing; the test keeps the shared
// panel out of content that is about to go.
void GridEditViewController::showColorPanelForMode()
{
    if (isClosing || !popover || !previewModel)
        return;
    popover->dockColorPanel(previewModel->gridBackgroundColor);
}

// The mode picks the colour that changes: 0 the dark one, 1 the bright one. In the custom mode
// neither changes, but the settings are still sent.
void GridEditViewController::applyPanelColor(const Color &color)
{
    if (backgroundMode == 0)
        arrangeWorkspaceDarkColor = color;
    else if (backgroundMode == 1)
        arrangeWorkspaceBrightColor = color;
    sendSettings(true);
}

void GridEditViewController::backroundColorChange(const Color &color)
{
    applyPanelColor(color);
}

// Finds the field by the sender, stores the control's value, sends the settings and refreshes the
// controls, so that a slider and its number field agree.
void GridEditViewController::userAction(QObject *sender, bool final)
{
    // Late reports from sliders or fields must not change the settings once the popover is
    // closing.
    if (isClosing)
        return;
    // A control's whole percent becomes a fraction: 50 is stored as 0.5.
    const auto percent = [](int value) {
        return float(value) / 100.0f;
    };
    // An emptied field reads as 0.
    const auto fieldValue = [](QLineEdit *e) {
        return e->text().toInt();
    };
    bool handled = true;
    if (sender == horizontalSlider) {
        horizontalGridVal = percent(horizontalSlider->value());
    } else if (sender == horizontalEdit) {
        // Typed numbers and ticks are final whatever the caller passed; only the sliders keep the
        // caller's value.
        horizontalGridVal = percent(fieldValue(horizontalEdit));
        final = true;
    } else if (sender == verticalSlider) {
        verticalGridVal = percent(verticalSlider->value());
    } else if (sender == verticalEdit) {
        verticalGridVal = percent(fieldValue(verticalEdit));
        final = true;
    } else if (sender == backgroundSlider) {
        backgroundBrightnessVal = percent(backgroundSlider->value());
    } else if (sender == backgroundEdit) {
        backgroundBrightnessVal = percent(fieldValue(backgroundEdit));
        final = true;
    } else if (sender == horizontalBlackChkBox) {
        horizontalGridIsBlack = horizontalBlackChkBox->isChecked();
        final = true;
    } else if (sender == verticalBlackChkBox) {
        verticalGridIsBlack = verticalBlackChkBox->isChecked();
        final = true;
    } else if (sender == automaticGridLinesChkBox) {
        automaticGridLines = automaticGridLinesChkBox->isChecked();
        final = true;
    } else {
        // An unknown sender sends nothing, though the controls are still refreshed.
        handled = false;
    }
    if (handled)
        sendSettings(final);
    updateControls();
}

void GridEditViewController::backgroundModeBtnAction(QObject *sender)
{
    if (sender == darkRadioButton)
        backgroundMode = 0;
    else if (sender == brightRadioButton)
        backgroundMode = 1;
    else if (sender == customRadioButton)
        backgroundMode = 2;
    // Sent before loading, because loadSettings() overwrites the fields with what is stored and
    // would otherwise lose the new mode.
    sendSettings(true);
    loadSettings();
}

void GridEditViewController::onCloseButtonClick()
{
    if (popover)
        popover->performClose();
}

// The popover stays open while the focus is inside the colour panel, since working there is part
// of editing.
bool GridEditViewController::popoverShouldClose()
{
    DockableColorPanel *panel = DockableColorPanel::existing();
    return !panel || !panel->hasFocusInside();
}

void GridEditViewController::popoverWillClose()
{
    // Hidden first, so the panel is not seen while it moves back.
    if (DockableColorPanel *panel = DockableColorPanel::existing())
        panel->hide();
    if (popover)
        popover->putColorPanelBack();
    if (previewModel)
        previewModel->saveTheme(false);
    // From here on userAction() and a docking still waiting for its delay do nothing.
    isClosing = true;
}

void GridEditViewController::popoverDidShow()
{
    // A child widget does not paint its palette's window colour unless this is set.
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor::fromRgbF(40 / 255.0f, 40 / 255.0f, 40 / 255.0f, 1.0f));
    setPalette(p);
}

// ---- the popover ----

GridEditPopover::GridEditPopover(PreviewModel *previewModel, QWidget *parent) : Popover(parent)
{
    // The scenes must be registered before the controller is asked for by name.
    popoverscenes::registerScenes();
    std::unique_ptr<GridEditViewController> vc =
        SceneRegistry::shared().instantiateAs<GridEditViewController>(
            QStringLiteral("GridEditViewController"), QStringLiteral("GridEditViewController"));
    // Without a controller the popover stays empty, which is why the methods below test m_vc.
    if (!vc)
        return;
    vc->previewModel = previewModel;
    vc->popover = this;
    // release() below passes ownership on to the popover's content, so this is a plain pointer to
    // a widget owned elsewhere.
    m_vc = vc.get();
    const QSize size = vc->size();
    setContentWidget(vc.release());
    setContentSize(size);
    // Comes last: loading may call back into fitToContent(), which needs m_vc and the content in
    // place.
    m_vc->viewDidLoad();
}

GridEditPopover::~GridEditPopover()
{
    // A docked panel is a child of the content: it goes back before the content goes.
    putColorPanelBack();
}

void GridEditPopover::dockColorPanel(const Color &color)
{
    DockableColorPanel *panel = DockableColorPanel::shared();
    // Recorded at the first docking only; a later one would record the popover's own content as
    // the place to return to.
    if (!colorPanelPlacement)
        colorPanelPlacement = panel->placement();
    // Showing the model's colour is no change by the user.
    m_docking = true;
    panel->setColor(color);
    m_docking = false;
    // One connection serves the whole showing, since a second would send each change twice.
    // popoverWillClose() clears the handle so that the next showing connects again.
    if (!m_panelObservation)
        m_panelObservation =
            connect(panel, &DockableColorPanel::currentColorChanged, this, [this] { colorChangeMessage(); });
    if (m_vc) {
        // The panel lies over the content area (3 in from each side, 2 up): that area takes the
        // panel's smallest whole size, so its colour field, number fields and alpha control all show
        // and the popover still fits a small screen.
        m_vc->contentView->setMinimumSize(panel->minimumSizeHint() + QSize(6, 0));
        // Sized before docking, so the panel finds its full room.
        fitToContent();
        panel->dockInto(m_vc->contentView, palette());
    }
}

void GridEditPopover::fitToContent()
{
    if (!m_vc)
        return;
    // Showing or hiding a child otherwise takes effect in the layout only at a later event, and
    // the size hint would still be the old one.
    if (QLayout *layout = m_vc->layout())
        layout->activate();
    // Takes the larger value for each side: a hint of 300 by 200 with a minimum of 320 by 180
    // gives 320 by 200.
    setContentSize(m_vc->sizeHint().expandedTo(m_vc->minimumSizeHint()));
}

bool GridEditPopover::isColorPanelDocked() const
{
    DockableColorPanel *panel = DockableColorPanel::existing();
    // Checks this content area in particular, because the shared panel may be docked in another
    // popover.
    return panel && m_vc && panel->isDockedIn(m_vc->contentView);
}

// Does nothing unless the panel is docked here, so closing, destruction and a switch to the custom
// mode may each call it.
void GridEditPopover::putColorPanelBack()
{
    DockableColorPanel *panel = DockableColorPanel::existing();
    if (!panel)
        return;
    if (colorPanelPlacement && isColorPanelDocked()) {
        // The panel goes back hidden even if it was showing before. The change is made on a copy,
        // so the recorded placement stays as it was for another docking in this showing.
        DockableColorPanel::Placement back = *colorPanelPlacement;
        back.visible = false;
        panel->restorePlacement(back);
    }
}

void GridEditPopover::colorChangeMessage()
{
    // Without the flag, docking would write the model's colour back as if the user had picked it.
    if (m_docking || !m_vc)
        return;
    if (DockableColorPanel *panel = DockableColorPanel::existing())
        m_vc->applyPanelColor(panel->color());
}

bool GridEditPopover::popoverShouldClose()
{
    return m_vc ? m_vc->popoverShouldClose() : true;
}

void GridEditPopover::popoverDidShow()
{
    if (m_vc)
        m_vc->popoverDidShow();
}

void GridEditPopover::popoverWillClose()
{
    // The controller goes first, because putting the panel back needs the placement that is reset
    // below.
    if (m_vc)
        m_vc->popoverWillClose();
    disconnect(m_panelObservation);
    m_panelObservation = {};
    colorPanelPlacement.reset();
}
