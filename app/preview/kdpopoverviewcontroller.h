#pragma once

#include "colorpopoverimageentries.h"
#include "varcolorinfo.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

class KDColorPickerPopover;
class QAbstractButton;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;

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
    void stylePopupBtnDidChange();
    void onCloseButtonClick();

    // The popover's delegate.
    bool popoverShouldClose();
    void popoverWillClose();
    void popoverDidShow();

    // The image entries; the application's symbol pages unless one is installed (not owned; null
    // restores them).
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
