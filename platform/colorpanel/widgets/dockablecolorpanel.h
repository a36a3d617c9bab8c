#pragma once

#include "colorpanel/colorpanel.h"
#include "common/color.h"

#include <QPalette>
#include <QPointer>
#include <QWidget>

class QColorDialog;
class QListWidget;

// The application's one colour panel: a colour dialog without buttons and with the alpha control,
// above a swatch list of its own that shows every entry of the attached colour list with its alpha
// and its name. Normally a small tool window; a popover docks it over its content while it shows and
// puts it back when it closes. Colours leave the panel as the model's RGBA type. Main thread only.
class DockableColorPanel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DockableColorPanel)

public:
    // Made on first use (needs the application object); deleted with the application.
    static DockableColorPanel *shared();
    // The shared panel when it has been made; null otherwise (closing asks this, so as to make nothing).
    static DockableColorPanel *existing();

    Color color() const;
    // Sets the colour and reports it through `currentColorChanged`, like a change by the user.
    void setColor(const Color &color);

    // The attached list, shown in the swatch list in its order; clicking a swatch picks its colour.
    void setSwatches(const std::vector<colorpanel::Swatch> &swatches);
    QListWidget *swatchList() const { return m_swatches; }
    QColorDialog *dialog() const { return m_dialog; }

    // Where the panel is: its parent, flags, geometry, palette and whether it shows.
    struct Placement
    {
        QPointer<QWidget> parent;
        Qt::WindowFlags flags;
        QRect geometry;
        QPalette palette;
        bool visible = false;
    };
    Placement placement() const;
    void restorePlacement(const Placement &placement);

    // Moves the panel into `contentView` over its area, inset 3 left and right and 2 higher, with
    // `palette`; shows it in front and gives it the focus.
    void dockInto(QWidget *contentView, const QPalette &palette);
    bool isDockedIn(const QWidget *contentView) const { return contentView && parentWidget() == contentView; }

    // Whether the focus is on a control inside the panel (not on the panel itself).
    bool hasFocusInside() const;

Q_SIGNALS:
    void currentColorChanged(const Color &color);

private:
    DockableColorPanel();
    ~DockableColorPanel() override;

    QColorDialog *m_dialog = nullptr;
    QListWidget *m_swatches = nullptr;
};
