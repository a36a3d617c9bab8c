#pragma once

#include "colorpanel/widgets/dockablecolorpanel.h"
#include "common/color.h"
#include "foundation/plistvalue.h"
#include "widgets/popover.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class GridEditPopover;
class PreviewModel;
class QAbstractButton;
class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSlider;
class VTNodeData;

// The track grid popover's content (scene "GridEditViewController" of the storyboard of that name):
// the arrange background mode, its brightness or workspace colour, and the grid lines. It never
// writes the theme: every change goes to the popover's `onValueChange` as the whole settings.
class GridEditViewController : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GridEditViewController)

public:
    static constexpr int kDockDelayMs = 50;

    explicit GridEditViewController(QWidget *parent = nullptr);
    ~GridEditViewController() override;

    QPointer<GridEditPopover> popover;
    bool isClosing = false;
    float horizontalGridVal = 0;
    float verticalGridVal = 0;
    float backgroundBrightnessVal = 0;
    bool horizontalGridIsBlack = false;
    bool verticalGridIsBlack = false;
    bool automaticGridLines = true;
    qint64 backgroundMode = 0;
    std::optional<Color> arrangeWorkspaceBrightColor;
    std::optional<Color> arrangeWorkspaceDarkColor;
    QString keyPath = QStringLiteral("Asset Sets:Track Grids");
    bool isInitialized = false;
    PreviewModel *previewModel = nullptr;
    std::shared_ptr<VTNodeData> gridTrackNode;

    // Outlets.
    QLabel *backgroundLabel = nullptr;
    QLabel *gridLinesLabel = nullptr;
    QLabel *horizontalLabel = nullptr;
    QLabel *verticalLabel = nullptr;
    QRadioButton *darkRadioButton = nullptr;
    QRadioButton *brightRadioButton = nullptr;
    QRadioButton *customRadioButton = nullptr;
    QSlider *backgroundSlider = nullptr;
    QSlider *horizontalSlider = nullptr;
    QSlider *verticalSlider = nullptr;
    QLineEdit *backgroundEdit = nullptr;
    QLineEdit *horizontalEdit = nullptr;
    QLineEdit *verticalEdit = nullptr;
    QWidget *backgroundEditParent = nullptr;
    QCheckBox *automaticGridLinesChkBox = nullptr;
    QCheckBox *horizontalBlackChkBox = nullptr;
    QCheckBox *verticalBlackChkBox = nullptr;
    QWidget *contentView = nullptr;
    QAbstractButton *closeButton = nullptr;

    // The host version code; 16 and below has no workspace colours (the shared Utility's unless set).
    std::function<int()> hostVersionCode;

    // Loads once, after the model is set.
    void viewDidLoad();
    void loadSettings();
    void sendSettings(bool final);
    void updateControls();
    void showColorPanelForMode();
    void applyPanelColor(const Color &color);

    // Actions. `final` tells a slider's value at release (or a click or key) from one while dragging.
    void userAction(QObject *sender, bool final = true);
    void backgroundModeBtnAction(QObject *sender);
    void backroundColorChange(const Color &color);
    void onCloseButtonClick();

    // The popover's delegate.
    bool popoverShouldClose();
    void popoverWillClose();
    void popoverDidShow();

    // The percentage a stored value shows as: its hundredfold truncated, a value outside 1..100 (or
    // not a number) as the nearest end.
    static int percentShown(double value);

    // How the delayed docking is scheduled; tests take the calls and run them when they choose.
    using Scheduler = std::function<void(int ms, QObject *context, std::function<void()> call)>;
    static void setSchedulerForTesting(Scheduler scheduler); // empty restores the timer
};

// The track grid popover: hosts a GridEditViewController and docks the shared colour panel over its
// colour area in the dark and bright modes.
class GridEditPopover final : public Popover
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GridEditPopover)

public:
    explicit GridEditPopover(PreviewModel *previewModel, QWidget *parent = nullptr);
    ~GridEditPopover() override;

    // Where the panel was before this showing's first docking; none when it has not docked.
    std::optional<DockableColorPanel::Placement> colorPanelPlacement;
    std::function<void(const PlistDict &settings, bool final)> onValueChange;
    GridEditViewController *gridEditVC() const { return m_vc; }

    void dockColorPanel(const Color &color);
    bool isColorPanelDocked() const;
    // Puts a docked panel back where it was (hidden).
    void putColorPanelBack();
    void colorChangeMessage();
    // Sizes the popover to its content as it shows now: large enough for a docked panel's every
    // field, back to the controls alone when the panel went.
    void fitToContent();

protected:
    bool popoverShouldClose() override;
    void popoverDidShow() override;
    void popoverWillClose() override;

private:
    QPointer<GridEditViewController> m_vc;
    QMetaObject::Connection m_panelObservation;
    bool m_docking = false;
};
