/*
 * Runs the content of a colour popover: a tab popup picks one entry of the popover's collection,
 * and the shared colour panel is docked over the content area to edit it. Showing the popover
 * fills the tabs, selects the starting entry and lays out the view, which schedules the docking. A
 * colour change in the panel is written back into the selected entry and then reported through the
 * popover's callback. Entries are tracked by their position in the collection, stored as item data
 * in the popup. Image entries are delegated to a replaceable helper, and closing hides the panel
 * and restores its earlier placement.
 */
#include "kdpopoverviewcontroller.h"

#include "colorpickerpopover.h"
#include "colorpopoversymbolpages.h"
#include "common/hexstring.h"
#include "editorresources.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Not owned. While this is null, imageEntries() falls back to the shared symbol pages, so an
// object set here must outlive its use.
ColorPopoverImageEntries *g_imageEntries = nullptr;
KDPopoverViewController::Scheduler g_scheduler;

QColor toQColor(const Color &color)
{
    // A colour that has no sRGB form is used with its own components. Clamping comes last because
    // the conversion can leave components outside the range an ordinary QColor takes.
    const Color c = color.toSRGB().value_or(color).clamped();
    return QColor::fromRgbF(float(c.r), float(c.g), float(c.b), float(c.a));
}

} // namespace

KDPopoverViewController::KDPopoverViewController(QWidget *parent) : QWidget(parent)
{
    auto *stackView = new QVBoxLayout(this);
    stackView->setContentsMargins(8, 8, 8, 8);
    stackView->setSpacing(6);

    // Header: close button, the tab popup (or its label) in its box, Apply Default in the trailing space.
    auto *header = new QWidget(this);
    auto *headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    closeButton = new QPushButton(QStringLiteral("\u2715"), header);
    closeButton->setFixedSize(24, 24);
    closeButton->setFlat(true);
    headerLayout->addWidget(closeButton);
    dropdownView = new QWidget(header);
    auto *dropdownLayout = new QHBoxLayout(dropdownView);
    dropdownLayout->setContentsMargins(0, 0, m_trailing, 0);
    tabPopupBox = new QFrame(dropdownView);
    tabPopupBox->setAutoFillBackground(true);
    auto *boxLayout = new QHBoxLayout(tabPopupBox);
    boxLayout->setContentsMargins(4, 2, 4, 2);
    tabPopupButton = new QComboBox(tabPopupBox);
    tabLabel = new QLabel(tabPopupBox);
    tabLabel->setAlignment(Qt::AlignCenter);
    boxLayout->addWidget(tabPopupButton, 1);
    boxLayout->addWidget(tabLabel, 1);
    dropdownLayout->addWidget(tabPopupBox);
    headerLayout->addWidget(dropdownView, 1);
    btnApplyDefault = new QPushButton(QStringLiteral("\u21BA"), header);
    btnApplyDefault->setFixedSize(28, 24);
    headerLayout->addWidget(btnApplyDefault);
    stackView->addWidget(header);

    // The symbol views with the style popup, and the track information (image entries).
    imagePreviewView = new QWidget(this);
    auto *imageLayout = new QVBoxLayout(imagePreviewView);
    previewWebView = new QWidget(imagePreviewView);
    svgCollectionBox = new QWidget(imagePreviewView);
    imageLayout->addWidget(previewWebView);
    imageLayout->addWidget(svgCollectionBox);
    imagePreviewView->hide();
    stackView->addWidget(imagePreviewView);
    stylePopupBox = new QFrame(imagePreviewView);
    stylePopupBox->setAutoFillBackground(true);
    auto *styleLayout = new QHBoxLayout(stylePopupBox);
    styleLayout->setContentsMargins(4, 2, 4, 2);
    stylePopupButton = new QComboBox(stylePopupBox);
    stylePopupButton->addItems({QStringLiteral("Shared Style"), QStringLiteral("Track Type Style")});
    styleLayout->addWidget(stylePopupButton);
    btnApplyDefaultStyle = new QPushButton(QStringLiteral("\u21BA"), stylePopupBox);
    btnApplyDefaultStyle->setFixedSize(28, 24);
    styleLayout->addWidget(btnApplyDefaultStyle);
    stylePopupBox->hide();
    imageLayout->addWidget(stylePopupBox);
    trackInfoView = new QWidget(this);
    auto *trackLayout = new QHBoxLayout(trackInfoView);
    trackLayout->setContentsMargins(0, 0, 0, 0);
    trackTypeValue = new QLabel(trackInfoView);
    statusValue = new QLabel(trackInfoView);
    trackLayout->addWidget(trackTypeValue);
    trackLayout->addWidget(statusValue);
    trackInfoView->hide();
    stackView->addWidget(trackInfoView);

    svgCollectionWebView = new QWidget(this);
    svgCollectionWebView->hide();
    stackView->addWidget(svgCollectionWebView);

    // The area the colour panel is docked over: room for the dialog and the swatch list.
    contentView = new QWidget(this);
    contentView->setMinimumSize(560, 560);
    stackView->addWidget(contentView, 1);

    useTrackColorView = new QWidget(this);
    auto *trackColorLayout = new QHBoxLayout(useTrackColorView);
    trackColorLayout->setContentsMargins(0, 0, 0, 0);
    useTrackColorButton = new QPushButton(kUseTrackColor, useTrackColorView);
    useTrackColorButton->setCheckable(true);
    trackColorLayout->addWidget(useTrackColorButton);
    useTrackColorView->hide();
    stackView->addWidget(useTrackColorView);

    // activated fires only for the user's own choice, not for changes made in code. reloadTabs()
    // can therefore refill the popup without starting a layout for each item, but whoever changes
    // the selection in code must call updateLayout() itself.
    connect(tabPopupButton, &QComboBox::activated, this, [this] { tabPopupBtnDidChange(); });
    connect(useTrackColorButton, &QPushButton::clicked, this,
            [this] { actionUseTrackColorChange(useTrackColorButton); });
    connect(btnApplyDefault, &QPushButton::clicked, this,
            [this] { onApplyDefaultBtnClick(btnApplyDefault); });
    connect(btnApplyDefaultStyle, &QPushButton::clicked, this,
            [this] { onApplyDefaultBtnClick(btnApplyDefaultStyle); });
    connect(closeButton, &QPushButton::clicked, this, [this] { onCloseButtonClick(); });
    connect(stylePopupButton, &QComboBox::activated, this, [this] { stylePopupBtnDidChange(); });

    // What the view does once loaded.
    imageEntries().configureWebViews(*this);
    QPalette labelPalette = tabLabel->palette();
    labelPalette.setColor(QPalette::Window, Qt::transparent);
    tabLabel->setPalette(labelPalette);
    QPalette stylePalette = stylePopupBox->palette();
    stylePalette.setColor(QPalette::Window, QApplication::palette().color(QPalette::Highlight));
    stylePopupBox->setPalette(stylePalette);
    const QString tip = editorresources::localizedString(QStringLiteral("tooltipApplyDefault"));
    btnApplyDefault->setToolTip(tip);
    btnApplyDefaultStyle->setToolTip(tip);

    // Layouts leave out explicitly hidden widgets, so this first size covers the header and the
    // colour area but not the image, track information or track colour rows.
    resize(sizeHint());
}

KDPopoverViewController::~KDPopoverViewController() = default;

void KDPopoverViewController::setImageEntries(ColorPopoverImageEntries *entries)
{
    g_imageEntries = entries;
}

ColorPopoverImageEntries &KDPopoverViewController::imageEntries()
{
    return g_imageEntries ? *g_imageEntries : ColorPopoverSymbolPages::shared();
}

void KDPopoverViewController::setSchedulerForTesting(Scheduler scheduler)
{
    g_scheduler = std::move(scheduler);
}

// Returns the popover's own vector, not a copy, so a reference held across a callback sees its
// changes. Without a popover it is a static empty vector, which lets callers iterate without a
// test.
const std::vector<VarColorInfo> &KDPopoverViewController::collection() const
{
    static const std::vector<VarColorInfo> none;
    return popover ? popover->varColorInfoCollection : none;
}

void KDPopoverViewController::setTabPopupButtonBoxTrailingConstraint(int constant)
{
    m_trailing = constant;
    dropdownView->layout()->setContentsMargins(0, 0, constant, 0);
}

QColor KDPopoverViewController::tabPopupBoxFill() const
{
    return tabPopupBox->palette().color(QPalette::Window);
}

// Only the Window role is replaced. It shows because the constructor turned on autoFillBackground
// for the box.
void KDPopoverViewController::fillTabPopupBox(const QColor &color)
{
    QPalette p = tabPopupBox->palette();
    p.setColor(QPalette::Window, color);
    tabPopupBox->setPalette(p);
}

// Rebuilds the popup from the collection and selects the first tab. If there is an image entry the
// helper may choose which positions to show; when it declines, every entry but the track colour
// one is shown. With entries "Strip", kUseTrackColor, "Strip" the two items carry the data 0 and
// 2.
void KDPopoverViewController::reloadTabs()
{
    tabPopupButton->clear();
    const std::vector<VarColorInfo> &entries = collection();
    const bool hasImageEntry = std::any_of(entries.begin(), entries.end(),
                                           [](const VarColorInfo &e) { return e.title == kSelectImage; });
    std::optional<std::vector<int>> shown;
    if (hasImageEntry)
        shown = imageEntries().tabEntries(*this);
    if (!shown) {
        shown.emplace();
        for (size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].title != kUseTrackColor)
                shown->push_back(int(i));
        }
    }
    // Each item keeps its entry's position: two entries may share a title.
    QStringList titles;
    // Positions supplied by the helper are used without a range check, so each must lie inside the
    // collection.
    for (const int i : *shown) {
        tabPopupButton->addItem(entries[size_t(i)].title, i);
        titles << entries[size_t(i)].title;
    }
    if (titles.isEmpty())
        return;

    tabPopupButton->setCurrentIndex(0);
    m_popupArrow = titles.size() >= 2;
    tabPopupButton->setStyleSheet(m_popupArrow ? QString()
                                               : QStringLiteral("QComboBox::drop-down { width: 0px; }"));
    // A single tab is shown as a label on grey instead of a popup. The item stays in the hidden
    // popup, so selectedEntryIndex() still finds its position.
    if (titles.size() == 1) {
        tabLabel->setText(titles.first());
        tabPopupButton->hide();
        tabLabel->show();
        const std::optional<Color> grey = HexString::colorWithHexString(QStringLiteral("#656565"));
        fillTabPopupBox(grey ? toQColor(*grey) : QApplication::palette().color(QPalette::Button));
    } else {
        tabLabel->clear();
        tabPopupButton->show();
        tabLabel->hide();
        fillTabPopupBox(QApplication::palette().color(QPalette::Highlight));
    }
}

// Turns the current item into a position in the collection. With items carrying 0 and 2, choosing
// the second gives 2, not the item index 1. Anything missing or out of range gives 0, even for an
// empty collection, so callers must still check the size before indexing.
int KDPopoverViewController::selectedEntryIndex() const
{
    // By position, not by title: the mixer strip has two entries titled "Strip".
    const QVariant entry = tabPopupButton->currentData();
    const int i = tabPopupButton->currentIndex() >= 0 && entry.isValid() ? entry.toInt() : 0;
    return i >= 0 && size_t(i) < collection().size() ? i : 0;
}

// Chooses which rows show, then schedules the docking if the colour area is among them. An entry
// titled kUseTrackColor takes precedence over an image entry. The image helper may do the layout
// itself by returning true; otherwise the plain colour layout applies.
void KDPopoverViewController::updateLayout()
{
    const std::vector<VarColorInfo> &entries = collection();
    auto has = [&](const QString &title) {
        return std::any_of(entries.begin(), entries.end(),
                           [&](const VarColorInfo &e) { return e.title == title; });
    };
    if (has(kUseTrackColor)) {
        trackInfoView->hide();
        useTrackColorView->show();
        contentView->show();
        // When the track colour entry is the only one, reloadTabs() leaves the popup empty, so
        // both the header popup and the colour area go and no docking is scheduled.
        const bool tabs = tabPopupButton->count() >= 1;
        contentView->setVisible(tabs);
        dropdownView->setVisible(tabs);
        imagePreviewView->hide();
        // Hidden even when tabs remain; the docking scheduled below brings the panel back with the
        // selected entry's colour.
        if (DockableColorPanel *panel = DockableColorPanel::existing())
            panel->hide();
        svgCollectionWebView->hide();
    } else if (!(has(kSelectImage) && imageEntries().updateLayout(*this))) {
        trackInfoView->hide();
        useTrackColorView->hide();
        imagePreviewView->hide();
        svgCollectionWebView->hide();
        contentView->show();
        dropdownView->show();
    }
    // isHidden() tells whether this widget itself was hidden, whereas isVisible() would also be
    // false while a parent is not yet on screen.
    if (!contentView->isHidden()) {
        // A replacement scheduler may run the call after the controller has gone. QTimer drops it
        // by itself then, because the controller is its context object.
        QPointer<KDPopoverViewController> self(this);
        auto dock = [self] {
            if (self)
                self->showColorPanelForSelection();
        };
        if (g_scheduler)
            g_scheduler(kDockDelayMs, this, dock);
        else
            QTimer::singleShot(kDockDelayMs, this, dock);
    }
}

void KDPopoverViewController::showColorPanelForSelection()
{
    // A docking due after the popover closed would leave the panel inside a hidden popover, past
    // the closing that puts it back: it is dropped like one for a popover that has gone.
    if (!popover || !popover->isShown() || popover->varColorInfoCollection.empty())
        return;
    const size_t i = size_t(selectedEntryIndex());
    if (i >= popover->varColorInfoCollection.size())
        return;
    const VarColorInfo &entry = popover->varColorInfoCollection[i];
    popover->dockColorPanel(popover->usesSharedStyle() ? entry.sharedColor : entry.color);
}

// Stores the panel's colour in the selected entry, in the shared or the own colour depending on
// the style in use, the same choice showColorPanelForSelection() makes when docking. While
// ignoreColorChangeMessage is set, panel changes leave the entries alone.
void KDPopoverViewController::colorPanelDidChange()
{
    if (ignoreColorChangeMessage || !popover)
        return;
    std::vector<VarColorInfo> &entries = popover->varColorInfoCollection;
    const size_t i = size_t(selectedEntryIndex());
    if (i >= entries.size())
        return; // an empty collection: the panel changes nothing
    const Color color = DockableColorPanel::shared()->color();
    // The handler is given this local entry, which stays valid even if it replaces the collection.
    // The collection is updated first, so a handler that reads it finds the new colour.
    VarColorInfo entry = entries[i];
    (popover->usesSharedStyle() ? entry.sharedColor : entry.color) = color;
    entries[i] = entry;
    if (popover->changeColor)
        popover->changeColor(entry);
}

void KDPopoverViewController::tabPopupBtnDidChange()
{
    updateLayout();
}

void KDPopoverViewController::actionUseTrackColorChange(QAbstractButton *sender)
{
    if (!popover)
        return;
    const std::vector<VarColorInfo> &entries = popover->varColorInfoCollection;
    const auto it = std::find_if(entries.begin(), entries.end(),
                                 [](const VarColorInfo &e) { return e.title == kUseTrackColor; });
    if (it == entries.end())
        return;
    // Copied because the handler may change the collection that the iterator points into.
    const VarColorInfo entry = *it;
    if (sender)
        sender->setChecked(false);
    if (popover->onUseTrackColorChange)
        popover->onUseTrackColorChange(entry);
    // Tested again because the handler may have let go of the popover.
    if (popover)
        popover->performClose();
}

// Serves both reset buttons. The style button goes straight to the image helper. For the other,
// the helper is asked first when there is an image entry, and only if it returns false does
// onApplyDefaultColor receive the selected entry.
void KDPopoverViewController::onApplyDefaultBtnClick(QAbstractButton *sender)
{
    if (!popover)
        return;
    if (sender == btnApplyDefaultStyle) {
        imageEntries().applyDefaultStyle(*this);
        updateLayout();
        return;
    }
    const int i = selectedEntryIndex();
    std::vector<VarColorInfo> &entries = popover->varColorInfoCollection;
    const bool hasImageEntry = std::any_of(entries.begin(), entries.end(),
                                           [](const VarColorInfo &e) { return e.title == kSelectImage; });
    if (!(hasImageEntry && imageEntries().applySymbolDefault(*this, i))) {
        if (popover->onApplyDefaultColor && size_t(i) < entries.size())
            popover->onApplyDefaultColor(entries[size_t(i)]);
    }
    // Lays out again so that the panel is docked with the colour the entry holds after the reset.
    updateLayout();
}

void KDPopoverViewController::stylePopupBtnDidChange()
{
    imageEntries().stylePopupBtnDidChange(*this);
}

void KDPopoverViewController::onCloseButtonClick()
{
    if (popover)
        popover->performClose();
}

bool KDPopoverViewController::popoverShouldClose()
{
    // The popover stays while a control inside the panel (its hex field, say) has the focus.
    DockableColorPanel *panel = DockableColorPanel::existing();
    return !panel || !panel->hasFocusInside();
}

void KDPopoverViewController::popoverWillClose()
{
    if (DockableColorPanel *panel = DockableColorPanel::existing()) {
        panel->hide();
        if (popover && popover->colorPanelPlacement) {
            DockableColorPanel::Placement back = *popover->colorPanelPlacement;
            // The saved placement may say the panel was visible; without this, restoring it could
            // reopen the panel just hidden.
            back.visible = false; // closed, wherever it was
            panel->restorePlacement(back);
        }
    }
    showsvgCollectionView = false;
}

// The order matters: the tabs must exist before the starting entry can be looked up, and the
// selection must stand before updateLayout() schedules the docking for it.
void KDPopoverViewController::popoverDidShow()
{
    if (!popover)
        return;
    reloadTabs();
    if (!popover->initialSelectedVarID.isEmpty()) {
        const std::vector<VarColorInfo> &entries = popover->varColorInfoCollection;
        for (size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].varID == popover->initialSelectedVarID) {
                // Searches the stored positions, not the titles. If the entry at position 2
                // matches and the items carry 0 and 2, the index is 1. An entry without a tab
                // gives -1, and the first tab stays selected.
                const int index = tabPopupButton->findData(int(i));
                if (index >= 0)
                    tabPopupButton->setCurrentIndex(index);
                // Only the first entry with the wanted ID counts, whether or not it has a tab.
                break;
            }
        }
    }
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor::fromRgbF(40 / 255.0f, 40 / 255.0f, 40 / 255.0f, 1));
    setPalette(p);
    // The button's visibility follows onUseTrackColorChange, not onApplyDefaultColor. The popup's
    // trailing margin is 43 beside the button and 10 without it.
    const bool hideApplyDefault = !popover->onUseTrackColorChange;
    btnApplyDefault->setHidden(hideApplyDefault);
    setTabPopupButtonBoxTrailingConstraint(hideApplyDefault ? 10 : 43);
    updateLayout();
}
