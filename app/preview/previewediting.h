#pragma once

#include "clickrouting.h"
#include "common/color.h"
#include "foundation/plistvalue.h"
#include "varcolorinfo.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class Popover;
class PreviewModel;
class PreviewViewController;
class VTNodeData;
class WindowsTabView;

// Editing the open theme from the preview: what a click on a page element opens, and what the
// popovers' reports write into the theme (with undo) and send to the page. Owned by its tab view.
// Main thread only.
class PreviewEditing final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PreviewEditing)

public:
    static inline const QString kGridKeyPath = QStringLiteral("Asset Sets:Track Grids");

    explicit PreviewEditing(WindowsTabView *view);
    ~PreviewEditing() override;

    // Where the last mouse press on the web view was, in tab view coordinates: the point popovers
    // are shown at. None before the first press; then popovers are prepared but not shown.
    std::optional<QPoint> currentEventLocation;

    // Follows the mouse presses on the tab view's web view.
    void watchWebView(QWidget *webView);

    // Routes a click body and opens what it names.
    void handlePreviewClick(const PlistDict &body);
    // When set, a route is handed here in place of opening its popover.
    std::function<void(const clickrouting::Route &)> routeRecorder;

    // The last track grid popover; dropped after an undo or redo of a grid change closes it.
    QPointer<Popover> gridEditPopover;
    void showGridEditPopover();

    // ---- the slider popover's reports ----
    void sliderUseTrackColorChanged(bool on, const QString &opacityKey, Popover *popover);
    void sliderValueChanged(int value, const QString &opacityKey);

    // ---- the colour popover's reports ----
    void colorChanged(const VarColorInfo &entry);
    void applyDefaultColor(VarColorInfo &entry);
    void useSharedStyleChanged(const VarColorInfo &entry);
    void useTrackColorChanged(const VarColorInfo &entry);
    void symbolChanged(const VarColorInfo &entry);

    // ---- the grid popover's report ----
    void applyTrackGridSettings(const std::shared_ptr<VTNodeData> &node,
                                const std::optional<PlistDict> &settings, bool registerUndo);

    // Copies the built-in Default theme's colour of `keyPath` into the open theme, with undo; the
    // colour now in the open theme, or none when nothing was written.
    std::optional<Color> resetKeyPathToDefault(const QString &keyPath);

private:
    PreviewModel *model() const;
    PreviewViewController *controller() const;
    void send(const QString &script);
    void pushTrackOpacity(const QString &keyPath, bool mixerOnlyWhenNamed);
    void openSliderPopover(const clickrouting::Route &route);
    void openColorPopover(const clickrouting::Route &route);

    QPointer<WindowsTabView> m_view;
    // Closures handed to popovers and the undo manager do nothing once this is gone.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
    // A grid slider drag has registered its undo step and not yet been released.
    bool m_gridDragOpen = false;
};
