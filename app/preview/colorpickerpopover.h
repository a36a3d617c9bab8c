#pragma once

#include "colorpanel/widgets/dockablecolorpanel.h"
#include "kdpopoverviewcontroller.h"
#include "varcolorinfo.h"
#include "widgets/popover.h"

#include <functional>
#include <optional>
#include <vector>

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
    // Set while docking shows the model's colour in the panel, which is no change by the user.
    bool m_docking = false;
};
