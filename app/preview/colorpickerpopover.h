#pragma once

#include "colorpanel/widgets/dockablecolorpanel.h"
#include "varcolorinfo.h"
#include "widgets/popover.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class KDColorPickerPopover;
class KDPopoverViewController;
class QAbstractButton;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;

// The image entries of the colour popover ("Select Image", "Use Shared Style", symbol pages, the
// style popup and the track information) plug in here. This neutral form treats every entry as a
// colour entry: the tabs are the colour titles, the layout is the colour layout and Apply Default
// always goes to the caller's closure.
class ColorPopoverImageEntries
{
public:
    virtual ~ColorPopoverImageEntries() = default;
    // When the view has loaded: sets up the symbol views.
    virtual void configureWebViews(KDPopoverViewController &) {}
    // The tab titles when the collection holds a "Select Image" entry; none keeps the colour titles.
    virtual std::optional<QStringList> tabTitles(KDPopoverViewController &) { return std::nullopt; }
    // The layout with a "Select Image" entry; false leaves the colour layout to the controller.
    virtual bool updateLayout(KDPopoverViewController &) { return false; }
    // Apply Default of entry `index` from the symbol page's declared default; false when there is none.
    virtual bool applySymbolDefault(KDPopoverViewController &, int /*index*/) { return false; }
    // Apply Default of the image symbol; false leaves only the relayout.
    virtual bool applyDefaultStyle(KDPopoverViewController &) { return false; }
};

// The colour popover's content, scene "KDPopoverViewController" of "KDPopoverView": one tab per
// colour entry, the area that the shared colour panel is docked over, Apply Default, a close button
// and the use-track-colour control.
class KDPopoverViewController : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KDPopoverViewController)

public:
    static inline const QString kUseTrackColor = QStringLiteral("Use Track Color");
    static inline const QString kSelectImage = QStringLiteral("Select Image");
    static inline const QString kUseSharedStyle = QStringLiteral("Use Shared Style");
    static constexpr int kDockDelayMs = 50;

    explicit KDPopoverViewController(QWidget *parent = nullptr);
    ~KDPopoverViewController() override;

    QPointer<KDColorPickerPopover> popover;
    bool showsvgCollectionView = false;
    bool ignoreColorChangeMessage = false;

    // Outlets.
    QComboBox *tabPopupButton = nullptr;
    QFrame *tabPopupBox = nullptr;
    QComboBox *stylePopupButton = nullptr;
    QFrame *stylePopupBox = nullptr;
    QWidget *contentView = nullptr;
    QWidget *useTrackColorView = nullptr;
    QPushButton *useTrackColorButton = nullptr; // the two-state control inside useTrackColorView
    QWidget *dropdownView = nullptr;
    QLabel *tabLabel = nullptr;
    QWidget *previewWebView = nullptr;
    QWidget *svgCollectionWebView = nullptr;
    QWidget *imagePreviewView = nullptr;
    QWidget *svgCollectionBox = nullptr;
    QWidget *trackInfoView = nullptr;
    QLabel *trackTypeValue = nullptr;
    QLabel *statusValue = nullptr;
    QPushButton *closeButton = nullptr;
    QPushButton *btnApplyDefault = nullptr;
    QPushButton *btnApplyDefaultStyle = nullptr;

    // The trailing space of the tab popup's box (room for Apply Default when it shows).
    int tabPopupButtonBoxTrailingConstraint() const { return m_trailing; }
    void setTabPopupButtonBoxTrailingConstraint(int constant);
    // Whether the tab popup shows its arrow (at the bottom): for two or more items.
    bool tabPopupShowsArrow() const { return m_popupArrow; }
    // The fill of the tab popup's box.
    QColor tabPopupBoxFill() const;

    void reloadTabs();
    int selectedEntryIndex() const;
    void updateLayout();
    void showColorPanelForSelection();
    void colorPanelDidChange();

    // Actions.
    void tabPopupBtnDidChange();
    void actionUseTrackColorChange(QAbstractButton *sender);
    void onApplyDefaultBtnClick(QAbstractButton *sender);
    void onCloseButtonClick();

    // The popover's delegate.
    bool popoverShouldClose();
    void popoverWillClose();
    void popoverDidShow();

    // The image entries; the neutral form unless one is installed (not owned; null restores it).
    static void setImageEntries(ColorPopoverImageEntries *entries);
    static ColorPopoverImageEntries &imageEntries();

    // How the delayed docking is scheduled; tests take the calls and run them when they choose.
    using Scheduler = std::function<void(int ms, QObject *context, std::function<void()> call)>;
    static void setSchedulerForTesting(Scheduler scheduler); // empty restores the timer

private:
    const std::vector<VarColorInfo> &collection() const;
    void fillTabPopupBox(const QColor &color);

    int m_trailing = 10;
    bool m_popupArrow = false;
};

// The shared colour popover: edits its own copy of the entries and reports every change through its
// closures; the callers write the theme. The shared colour panel is docked over its content while
// it shows and put back when it closes.
class KDColorPickerPopover final : public Popover
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KDColorPickerPopover)

public:
    KDColorPickerPopover();
    ~KDColorPickerPopover() override;

    // Made on first use; registered as the colour popover that the colour model closes.
    static KDColorPickerPopover &shared();

    // Where the panel was before this showing's first docking; none when it has not docked.
    std::optional<DockableColorPanel::Placement> colorPanelPlacement;

    std::function<void(VarColorInfo)> changeColor;
    std::function<void(VarColorInfo)> onUseTrackColorChange;
    std::function<void(VarColorInfo)> onsvgSymbolChange;
    std::vector<VarColorInfo> varColorInfoCollection;
    std::function<void(VarColorInfo &)> onApplyDefaultColor;
    QString initialSelectedVarID;
    std::function<void(VarColorInfo)> onUseSharedStyleChange;

    KDPopoverViewController *contentViewController() const;

    // Docks the shared colour panel over the content, showing `color`.
    void dockColorPanel(const Color &color);
    void colorChangeMessage();

    // The active half is the shared one when a "Use Shared Style" entry is in use.
    bool usesSharedStyle() const;

protected:
    bool popoverShouldClose() override;
    void popoverDidShow() override;
    void popoverWillClose() override;

private:
    QMetaObject::Connection m_panelObservation;
};
