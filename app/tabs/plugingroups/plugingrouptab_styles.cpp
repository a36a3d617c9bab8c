// The group styles, the group colours and the preview of the host's insert buttons.
#include "coloredbutton.h"
#include "colorpickerpopover.h"
#include "common/hexstring.h"
#include "nstreenodeutility.h"
#include "plugingrouptab.h"
#include "previewcontroller.h"
#include "previewmodel.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QPointer>
#include <QTabBar>
#include <QTreeView>
#include <cstdio>

namespace {

// Draws four sample insert buttons in the colours the selected plug-in group would give them, and
// turns clicks on them and on the style controls into changes of that group. buildPreviewArea
// creates the widgets and has to run before the other methods use them. updateGroupPreview is the
// reading path: it resolves the group's colour strings, falls back on the theme's values and
// paints the buttons. The style handlers are the writing path: they set the group's style, call
// store() and refresh the preview. Colours take a longer way, through the shared popover, whose
// callback ends in applyGroupColor.
const QString kOn = QStringLiteral("AssetSets:Windows:Mixer:channel strip Components:Audio FX:audio Insert "
                                   "Button:audio Insert Button Elements:On");
const QString kOff = QStringLiteral("AssetSets:Windows:Mixer:channel strip Components:Audio FX:audio Insert "
                                    "Button:audio Insert Button Elements:Off");
const QString kTitle = QStringLiteral("AttributedStringStyles.Mixer_CSInsertButtonTitle.NSColor");
// The theme's bypass title is the text colour of the off button when the group brings none of its
// own.
const QString kTitleBypass = QStringLiteral("AttributedStringStyles.Mixer_CSInsertButtonTitleBypass.NSColor");
const QString kTitleDim = QStringLiteral("AttributedStringStyles.Mixer_CSInsertButtonTitleDim.NSColor");
const QString kSymbols =
    QStringLiteral("AssetSets:Windows:Mixer:channel strip Components:Audio FX:audio Insert "
                   "Button:audio Insert Button Elements:Symbols");
// Marker colour of a group that has none of its own. It is written in the form that group colours
// are stored in, so colorOfText resolves both alike.
const QString kMarkerGreen = QStringLiteral("sRGBColor:{0,255,0,100}");

// Tab positions; they must match the order of the addTab calls in buildPreviewArea.
constexpr int kLeftSegment = 0;
constexpr int kRightSegment = 1;

// The colour string a chosen colour is stored as; none when it has no sRGB form.
std::optional<QString> hostString(const std::optional<Color> &c)
{
    return c ? HexString::toStringValue(*c, QString()) : std::nullopt;
}

} // namespace

// Resolves a group's own colour string. Empty text means the group sets no colour and gives none,
// which leaves the choice of a fallback to the caller.
std::optional<Color> PluginGroupTab::colorOfText(const QString &text) const
{
    if (text.isEmpty())
        return std::nullopt;
    // The model holds the controller weakly, so the lock keeps it alive for the length of the
    // call. Without a controller the text is still resolved, only with no tree behind it.
    const std::shared_ptr<PreviewController> c = m_previewModel ? m_previewModel->previewVC.lock() : nullptr;
    return NSTreeNodeUtility::colorForKey(PlistValue(text), c ? c->rootTreeNode() : nullptr);
}

// Looks a colour up in the theme being previewed. Unlike colorOfText it gives up without a tree,
// since a key path means nothing there.
std::optional<Color> PluginGroupTab::themeColor(const QString &keyPath) const
{
    const std::shared_ptr<PreviewController> c = m_previewModel ? m_previewModel->previewVC.lock() : nullptr;
    if (!c || !c->rootTreeNode())
        return std::nullopt;
    const PlistValue value = nodeValueAtKeyPath(keyPath, c->rootTreeNode());
    // A path with no value goes on as an empty string, so colorForKey is not handed a null value.
    return NSTreeNodeUtility::colorForKey(value.isNull() ? PlistValue(QString()) : value, c->rootTreeNode());
}

void PluginGroupTab::buildPreviewArea(QBoxLayout *into)
{
    m_onColorButton = new ColoredButton(QStringLiteral("Plug-in"), false, this);
    m_onColorButton->setObjectName(QStringLiteral("onColorButton"));
    m_offColorButton = new ColoredButton(QStringLiteral("Plug-in"), false, this);
    m_offColorButton->setObjectName(QStringLiteral("offColorButton"));
    m_onIconColorButton = new ColoredButton(QString(), true, this);
    m_onIconColorButton->setObjectName(QStringLiteral("onIconColorButton"));
    m_offIconColorButton = new ColoredButton(QString(), true, this);
    m_offIconColorButton->setObjectName(QStringLiteral("offIconColorButton"));
    m_enableMarkerButton = new QCheckBox(QStringLiteral("Marker"), this);
    m_enableMarkerButton->setObjectName(QStringLiteral("enableMarkerButton"));
    m_stylePopupButton = new QComboBox(this);
    m_stylePopupButton->setObjectName(QStringLiteral("stylePopupButton"));
    m_leftRightSelector = new QTabBar(this);
    m_leftRightSelector->setObjectName(QStringLiteral("leftRightSelector"));
    m_leftRightSelector->addTab(QStringLiteral("Left"));
    m_leftRightSelector->addTab(QStringLiteral("Right"));

    // The top row shows the switched-on insert and the bottom row the switched-off one, each with
    // its icon button to the left of its title button.
    auto *buttons = new QGridLayout;
    buttons->addWidget(m_onIconColorButton, 0, 0);
    buttons->addWidget(m_onColorButton, 0, 1);
    buttons->addWidget(m_offIconColorButton, 1, 0);
    buttons->addWidget(m_offColorButton, 1, 1);
    into->addLayout(buttons);
    auto *styles = new QHBoxLayout;
    styles->addWidget(m_enableMarkerButton);
    styles->addWidget(m_stylePopupButton);
    styles->addWidget(m_leftRightSelector);
    into->addLayout(styles);

    // The button is captured by value, because the loop variable is gone by the time a click
    // arrives.
    for (ColoredButton *b : {m_onColorButton, m_offColorButton, m_onIconColorButton, m_offIconColorButton})
        connect(b, &QPushButton::clicked, this, [this, b] { groupColorButtonAction(b); });
    // User choices only: the controls are also set from the group.
    connect(m_enableMarkerButton, &QCheckBox::clicked, this, [this](bool on) { enableMarker(on); });
    connect(m_stylePopupButton, &QComboBox::activated, this, [this] { stylePopupButtonChanged(); });
    // Qt emits this signal with -1 for a click beside the tabs, and before it changes the current
    // tab itself. switchLeftRight reads the current tab, so the clicked index has to be set first.
    connect(m_leftRightSelector, &QTabBar::tabBarClicked, this, [this](int index) {
        if (index < 0)
            return;
        const QSignalBlocker quiet(m_leftRightSelector);
        m_leftRightSelector->setCurrentIndex(index);
        switchLeftRight();
    });
}

// Fills the popup with the base styles. Each item carries its style number as data, so the row
// order is free: style 1 sits in row 3, and code must go through the data, not the row.
void PluginGroupTab::setupStylePopup()
{
    m_stylePopupButton->clear();
    for (const qint64 style : {2, 3, 4, 1}) {
        // A style without an icon still gets an item, so that findData can select it.
        const QImage icon = resourceImage(PluginGroup::iconNameForStyle(style));
        if (icon.isNull())
            m_stylePopupButton->addItem(QString(), QVariant(style));
        else
            m_stylePopupButton->addItem(QIcon(QPixmap::fromImage(icon.scaled(32, 32))), QString(),
                                        QVariant(style));
    }
    m_stylePopupButton->setIconSize(QSize(16, 16));
    // Qt selects the first item when an empty combo box is filled; this puts the selection back to
    // the group's style.
    updateStyleControls();
}

// Splits the group's style into a popup entry and a side. Styles 5 to 7 are the left variants of 2
// to 4: style 6 selects Left and the item with data 3, while style 3 selects Right and the same
// item.
void PluginGroupTab::updateStyleControls()
{
    const std::shared_ptr<PluginGroup> group = selectedGroup();
    if (!group) {
        m_stylePopupButton->setCurrentIndex(-1);
        return;
    }
    const qint64 style = group->style();
    const bool left = style >= 5 && style <= 7;
    const qint64 base = left ? style - 3 : style;
    {
        const QSignalBlocker quiet(m_leftRightSelector);
        m_leftRightSelector->setCurrentIndex(left ? kLeftSegment : kRightSegment);
    }
    // Style 0 has no item, so findData gives -1 and the popup shows no selection. Setting the
    // index in code does not emit activated, so nothing is written back to the group.
    m_stylePopupButton->setCurrentIndex(m_stylePopupButton->findData(QVariant(base)));
    // Style 1 has no left variant, so there is no side to choose.
    m_leftRightSelector->setHidden(style == 1);
}

// Ticking the box starts with style 2 on the right side. Clearing it sets style 0, and the earlier
// style is not remembered: ticking again gives 2 even if the group had 6.
void PluginGroupTab::enableMarker(bool on)
{
    const std::shared_ptr<PluginGroup> group = selectedGroup();
    if (!group)
        return;
    if (on) {
        std::fputs("Checkbox is checked\n", stdout);
        // Flushed so that the line appears at once even when the output is a pipe.
        std::fflush(stdout);
    }
    const qint64 style = on ? 2 : 0;
    if (style == group->style())
        return;
    group->setStyle(style);
    store();
    updateGroupPreview();
}

// Joins the chosen entry with the current side into one style number. A negative index means that
// no entry is selected, so there is no data to read.
void PluginGroupTab::stylePopupButtonChanged()
{
    const std::shared_ptr<PluginGroup> group = selectedGroup();
    if (!group || m_stylePopupButton->currentIndex() < 0)
        return;
    const qint64 tag = m_stylePopupButton->currentData().toLongLong();
    const bool left = m_leftRightSelector->currentIndex() == kLeftSegment;
    // With Left selected, entry 3 becomes style 6. Entry 1 stays 1 on either side, because adding
    // 3 would turn it into style 4, a different marker.
    const qint64 style = left && tag >= 2 && tag <= 4 ? tag + 3 : tag;
    if (style == group->style())
        return;
    group->setStyle(style);
    store();
    updateGroupPreview();
}

// Moves the marker to the other side and keeps its entry: entry 4 is style 7 on the left and 4 on
// the right. The addition has no range check and relies on updateStyleControls hiding the selector
// for style 1.
void PluginGroupTab::switchLeftRight()
{
    const std::shared_ptr<PluginGroup> group = selectedGroup();
    if (!group || m_stylePopupButton->currentIndex() < 0)
        return;
    const qint64 tag = m_stylePopupButton->currentData().toLongLong();
    const qint64 style = m_leftRightSelector->currentIndex() == kLeftSegment ? tag + 3 : tag;
    if (style == group->style())
        return;
    group->setStyle(style);
    store();
    updateGroupPreview();
    updateStyleControls();
}

// Paints the preview in one of two ways. With style 0 the group's colours fill the buttons and
// their text. With any other style the buttons keep the theme's colours, and the group's on and
// off colours tint the marker icon instead.
void PluginGroupTab::updateGroupPreview()
{
    const std::optional<Color> on = themeColor(kOn);
    const std::optional<Color> off = themeColor(kOff);
    const std::optional<Color> title = themeColor(kTitle);
    const std::optional<Color> titleBypass = themeColor(kTitleBypass);
    const std::optional<Color> titleDim = themeColor(kTitleDim);
    const std::optional<Color> symbols = themeColor(kSymbols);

    const std::shared_ptr<PluginGroup> group = selectedGroup();
    // Stands in when no group is selected: style 0 and no colours, so the preview shows the plain
    // theme. It must be a named local, as g may refer to it until the method ends.
    const PluginGroup empty(std::nullopt, QString(), {}, 0, {});
    const PluginGroup &g = group ? *group : empty;
    // The fallback replaces an empty string only. A text that is set but cannot be resolved gives
    // no colour, not the theme's.
    const auto either = [this](const QString &own, const std::optional<Color> &fallback) {
        return own.isEmpty() ? fallback : colorOfText(own);
    };
    const std::optional<Color> dim = either(g.dimTextColor(), titleDim);
    const qint64 style = g.style();

    if (style == 0) {
        const std::optional<Color> onColor = either(g.onColor(), on);
        const std::optional<Color> offColor = either(g.offColor(), off);
        m_onColorButton->applyColors(onColor, either(g.onTextColor(), title), dim);
        m_offColorButton->applyColors(offColor, either(g.offTextColor(), titleBypass), dim);
        m_onIconColorButton->applyColors(onColor, either(g.onIconColor(), symbols), dim);
        m_offIconColorButton->applyColors(offColor, either(g.offIconColor(), symbols), dim);
        // setChecked does not emit clicked, so enableMarker is not run and the group is not
        // changed from here.
        m_enableMarkerButton->setChecked(false);
        m_stylePopupButton->setHidden(true);
        // Takes off icons that an earlier marker style put on the buttons.
        for (ColoredButton *b :
             {m_onColorButton, m_offColorButton, m_onIconColorButton, m_offIconColorButton})
            b->removeStyleIcon();
    } else {
        const Color black = Color::srgb(0, 0, 0);
        const Color white = Color::srgb(1, 1, 1);
        m_stylePopupButton->setHidden(false);
        m_enableMarkerButton->setChecked(true);
        m_onIconColorButton->applyColors(on, symbols, dim);
        m_offIconColorButton->applyColors(off, symbols, dim);
        m_onColorButton->applyColors(on, title.value_or(black), dim);
        m_offColorButton->applyColors(off, titleBypass.value_or(black), dim);
        // Two fallbacks apply in turn: an empty string becomes the green marker string, and a
        // string that yields no colour ends as white below.
        const std::optional<Color> onMarker = colorOfText(g.onColor().isEmpty() ? kMarkerGreen : g.onColor());
        const std::optional<Color> offMarker =
            colorOfText(g.offColor().isEmpty() ? kMarkerGreen : g.offColor());
        if (!resourceImage(PluginGroup::iconNameForStyle(style)).isNull()) {
            m_onColorButton->applyStyleIcon(onMarker.value_or(white), style);
            m_onIconColorButton->applyStyleIcon(onMarker.value_or(white), style);
            m_offColorButton->applyStyleIcon(offMarker.value_or(white), style);
            m_offIconColorButton->applyStyleIcon(offMarker.value_or(white), style);
        }
        updateStyleControls();
    }
    reloadRightOutline();
}

// Opens the shared popover with the colours that the clicked button shows. The key path of each
// entry decides in applyGroupColor which property is set, so the names must agree in both methods.
void PluginGroupTab::groupColorButtonAction(ColoredButton *button)
{
    const std::shared_ptr<PluginGroup> group = selectedGroup();
    if (!group)
        return;
    const Color black = Color::srgb(0, 0, 0);
    const Color base = button->groupColor.value_or(black);
    KDColorPickerPopover &popover = KDColorPickerPopover::shared();
    // The popover may still be open for another button, so it is closed before its entries and
    // callbacks are replaced.
    popover.performClose();
    popover.setDarkAppearance(true);
    popover.varColorInfoCollection.clear();
    const auto entry = [](const char *title, const char *keyPath, const Color &color) {
        VarColorInfo info;
        info.title = QLatin1String(title);
        info.keyPath = QLatin1String(keyPath);
        info.color = color;
        return info;
    };
    const bool iconButton = button == m_onIconColorButton || button == m_offIconColorButton;
    // A marker has a single colour. Its empty key path reaches the last branch of applyGroupColor,
    // which sets the group's on or off colour just as "bgColor" does.
    if (group->style() != 0) {
        popover.varColorInfoCollection = {entry("Marker Color", "", base)};
    } else if (!iconButton) {
        popover.varColorInfoCollection = {
            entry("Color", "bgColor", base),
            entry("Title", "titleColor", button->contentTintColor.value_or(black)),
            entry("Title Dim", "titleDimColor", button->dimTextColor.value_or(black))};
    } else {
        popover.varColorInfoCollection = {
            entry("Icon Color", "iconColor", button->contentTintColor.value_or(black)),
            entry("Color", "bgColor", base)};
    }
    popover.initialSelectedVarID = QString();
    // Bound to the group itself, not to its row: after a removal or an undo another group may hold
    // that row.
    popover.changeColor = [tab = QPointer<PluginGroupTab>(this), button = QPointer<ColoredButton>(button),
                           id = group->groupId(), row = *m_selectedGroupIndex](VarColorInfo info) {
        // Either widget may be destroyed while the popover still holds this callback. QPointer
        // then reads as null and the change is dropped.
        if (tab && button)
            tab->applyGroupColor(info, button, id, row);
    };
    // Callbacks set by an earlier opener would otherwise stay active on the shared popover.
    popover.onApplyDefaultColor = nullptr;
    popover.onUseTrackColorChange = nullptr;
    popover.onsvgSymbolChange = nullptr;
    popover.showRelativeTo(button->rect(), button, Popover::MinXEdge);
    store();
}

void PluginGroupTab::applyGroupColor(const VarColorInfo &info, ColoredButton *button,
                                     const std::optional<QUuid> &groupId, qsizetype row)
{
    // The group at its row while that still is the group (an imported file may give two groups one
    // identifier); after a removal or an undo moved it, the first group of its identifier.
    std::shared_ptr<PluginGroup> group;
    // The row is checked first, since a negative one would turn into a huge index. Two missing
    // identifiers compare equal, so a group without one is found by its row alone.
    if (isValidRow(row) && m_groups[std::size_t(row)]->groupId() == groupId) {
        group = m_groups[std::size_t(row)];
    } else if (groupId) {
        // Searched only with an identifier; a missing one would match the first group that also
        // lacks it.
        for (const auto &g : m_groups) {
            if (g->groupId() == groupId) {
                group = g;
                break;
            }
        }
    }
    // The group was removed (or undone away) since the popover opened.
    if (!group)
        return;
    // Tells the on column of properties from the off one. The dim text colour is shared by both
    // sides and ignores this.
    const bool onSide = button == m_onColorButton || button == m_onIconColorButton;
    const QString &k = info.keyPath;
    std::optional<Color> shown;
    void (PluginGroup::*set)(const QString &) = nullptr;
    if (k == QLatin1String("titleDimColor")) {
        shown = button->dimTextColor;
        set = &PluginGroup::setDimTextColor;
    } else if (k == QLatin1String("titleColor")) {
        shown = button->contentTintColor;
        set = onSide ? &PluginGroup::setOnTextColor : &PluginGroup::setOffTextColor;
    } else if (k == QLatin1String("iconColor")) {
        shown = button->contentTintColor;
        set = onSide ? &PluginGroup::setOnIconColor : &PluginGroup::setOffIconColor;
    } else {
        shown = button->groupColor;
        set = onSide ? &PluginGroup::setOnColor : &PluginGroup::setOffColor;
    }
    const std::optional<QString> chosen = hostString(info.color);
    // Compared as stored strings, so picking the colour already shown sets nothing. A group that
    // shows a theme fallback thus keeps its empty string and goes on following the theme. A colour
    // with no sRGB form also leaves the group as it was.
    if (chosen && (!shown || hostString(shown) != chosen))
        ((*group).*set)(*chosen);
    store();
}
