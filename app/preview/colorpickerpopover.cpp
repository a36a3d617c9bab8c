#include "colorpickerpopover.h"

#include "colorpopover.h"
#include "popoverscenes.h"
#include "widgets/sceneregistry.h"

#include <QCoreApplication>

namespace {

// The colour model closes the shared popover through this (an undo or redo changes what it shows).
class SharedRegistration final : public ColorPopover
{
public:
    explicit SharedRegistration(KDColorPickerPopover *popover) : m_popover(popover) {}
    void close() override
    {
        if (m_popover)
            m_popover->performClose();
    }

private:
    QPointer<KDColorPickerPopover> m_popover;
};

QPointer<KDColorPickerPopover> g_shared;
SharedRegistration *g_registration = nullptr;

} // namespace

KDColorPickerPopover::KDColorPickerPopover()
{
    popoverscenes::registerScenes();
    if (std::unique_ptr<KDPopoverViewController> controller =
            SceneRegistry::shared().instantiateAs<KDPopoverViewController>(
                QStringLiteral("KDPopoverView"), QStringLiteral("KDPopoverViewController"))) {
        controller->popover = this;
        const QSize size = controller->size();
        setContentWidget(controller.release());
        setContentSize(size);
    }
}

KDColorPickerPopover::~KDColorPickerPopover()
{
    // A docked panel is a child of the content: it goes back before the content goes.
    performClose();
}

KDColorPickerPopover &KDColorPickerPopover::shared()
{
    if (!g_shared) {
        g_shared = new KDColorPickerPopover;
        delete g_registration;
        g_registration = new SharedRegistration(g_shared);
        ColorPopover::setShared(g_registration);
        // Widgets must go before the application object does.
        qAddPostRoutine([] {
            if (ColorPopover::shared() == g_registration)
                ColorPopover::setShared(nullptr);
            delete g_shared.data();
            delete g_registration;
            g_registration = nullptr;
        });
    }
    return *g_shared;
}

KDPopoverViewController *KDColorPickerPopover::contentViewController() const
{
    return qobject_cast<KDPopoverViewController *>(contentWidget());
}

bool KDColorPickerPopover::usesSharedStyle() const
{
    for (const VarColorInfo &e : varColorInfoCollection) {
        if (e.title == KDPopoverViewController::kUseSharedStyle)
            return e.useSharedStyle;
    }
    return false;
}

void KDColorPickerPopover::dockColorPanel(const Color &color)
{
    DockableColorPanel *panel = DockableColorPanel::shared();
    KDPopoverViewController *controller = contentViewController();
    if (!colorPanelPlacement)
        colorPanelPlacement = panel->placement();
    // Showing the model's colour is no change by the user: a re-dock (a tab change, Apply Default)
    // must not write it back, which would also turn a colour reference into a plain colour.
    m_docking = true;
    panel->setColor(color);
    m_docking = false;
    if (!m_panelObservation)
        m_panelObservation =
            connect(panel, &DockableColorPanel::currentColorChanged, this, [this] { colorChangeMessage(); });
    if (controller)
        panel->dockInto(controller->contentView, palette());
}

void KDColorPickerPopover::colorChangeMessage()
{
    if (m_docking)
        return;
    if (KDPopoverViewController *controller = contentViewController())
        controller->colorPanelDidChange();
}

bool KDColorPickerPopover::popoverShouldClose()
{
    KDPopoverViewController *controller = contentViewController();
    return controller ? controller->popoverShouldClose() : true;
}

void KDColorPickerPopover::popoverDidShow()
{
    if (KDPopoverViewController *controller = contentViewController())
        controller->popoverDidShow();
}

void KDColorPickerPopover::popoverWillClose()
{
    if (KDPopoverViewController *controller = contentViewController()) {
        controller->popoverWillClose();
    } else if (DockableColorPanel *panel = DockableColorPanel::existing()) {
        panel->hide();
    }
    disconnect(m_panelObservation);
    m_panelObservation = {};
    colorPanelPlacement.reset();
}
