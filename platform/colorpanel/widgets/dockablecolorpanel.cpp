/*
 * Wraps a QColorDialog and a list of swatches in one process-wide widget that can float as a tool
 * window or be docked into another view. The dialog holds the current colour. User edits are
 * passed on from its signal, while swatch clicks go through setColor, which silences the dialog
 * and sends the report itself. To dock the panel for a while, take placement() first and hand it
 * to restorePlacement afterwards.
 */
#include "dockablecolorpanel.h"

#include <QApplication>
#include <QColorDialog>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// Becomes null by itself when the panel is deleted, for instance with a parent it was docked in;
// shared() then makes a new one.
QPointer<DockableColorPanel> g_panel;

constexpr int kSwatchSize = 16;

// A swatch over a light and dark check, so that its alpha shows.
QIcon swatchIcon(const QColor &color)
{
    QPixmap pixmap(kSwatchSize, kSwatchSize);
    pixmap.fill(Qt::white);
    QPainter painter(&pixmap);
    const int half = kSwatchSize / 2;
    painter.fillRect(0, 0, half, half, Qt::lightGray);
    painter.fillRect(half, half, half, half, Qt::lightGray);
    painter.fillRect(pixmap.rect(), color);
    painter.setPen(Qt::darkGray);
    // A one-pixel pen covers one pixel more than the rectangle's size, so 15 by 15 frames the 16
    // by 16 pixmap.
    painter.drawRect(pixmap.rect().adjusted(0, 0, -1, -1));
    return QIcon(pixmap);
}

QColor toQColor(const Color &color)
{
    // Clamped after the conversion, since fromRgbF takes components from 0 to 1. A colour with no
    // sRGB conversion keeps its own components.
    const Color c = color.toSRGB().value_or(color).clamped();
    return QColor::fromRgbF(float(c.r), float(c.g), float(c.b), float(c.a));
}

} // namespace

DockableColorPanel *DockableColorPanel::shared()
{
    if (!g_panel) {
        g_panel = new DockableColorPanel;
        // Widgets must go before the application object does.
        qAddPostRoutine([] { delete g_panel.data(); });
    }
    return g_panel;
}

DockableColorPanel *DockableColorPanel::existing()
{
    return g_panel;
}

DockableColorPanel::DockableColorPanel() : QWidget(nullptr, Qt::Tool)
{
    setWindowTitle(QStringLiteral("Colors"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);

    m_dialog = new QColorDialog(this);
    // A dialog is a window even with a parent; Qt::Widget makes it lie inside the layout.
    m_dialog->setWindowFlags(Qt::Widget);
    m_dialog->setOptions(QColorDialog::NoButtons | QColorDialog::ShowAlphaChannel |
                         QColorDialog::DontUseNativeDialog);
    layout->addWidget(m_dialog);
    connect(m_dialog, &QColorDialog::currentColorChanged, this, [this](const QColor &c) {
        const QColor rgb = c.toRgb();
        Q_EMIT currentColorChanged(Color::srgb(rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF()));
    });

    m_swatches = new QListWidget(this);
    m_swatches->setIconSize(QSize(kSwatchSize, kSwatchSize));
    m_swatches->setSelectionMode(QAbstractItemView::SingleSelection);
    m_swatches->setMinimumHeight(80);
    layout->addWidget(m_swatches);
    connect(m_swatches, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        const QColor c = item->data(Qt::UserRole).value<QColor>();
        setColor(Color::srgb(c.redF(), c.greenF(), c.blueF(), c.alphaF()));
    });
}

DockableColorPanel::~DockableColorPanel() = default;

Color DockableColorPanel::color() const
{
    const QColor c = m_dialog->currentColor().toRgb();
    return Color::srgb(c.redF(), c.greenF(), c.blueF(), c.alphaF());
}

void DockableColorPanel::setColor(const Color &color)
{
    const QColor target = toQColor(color);
    {
        // The dialog reports some settings and not others; the panel reports each one once.
        const QSignalBlocker quiet(m_dialog);
        m_dialog->setCurrentColor(target);
    }
    // Reports what the dialog now holds, not the argument, so listeners and color() agree after
    // clamping and rounding.
    Q_EMIT currentColorChanged(this->color());
}

void DockableColorPanel::setSwatches(const std::vector<colorpanel::Swatch> &swatches)
{
    m_swatches->clear();
    for (const colorpanel::Swatch &s : swatches) {
        const QColor color = toQColor(Color::srgb(s.red, s.green, s.blue, s.alpha));
        // Passing the list as parent appends the item and gives the list its ownership; clear()
        // has deleted the earlier ones.
        auto *item = new QListWidgetItem(swatchIcon(color), s.name, m_swatches);
        item->setData(Qt::UserRole, color);
    }
}

DockableColorPanel::Placement DockableColorPanel::placement() const
{
    return {parentWidget(), windowFlags(), geometry(), palette(), isVisible()};
}

void DockableColorPanel::restorePlacement(const Placement &placement)
{
    // setParent hides the widget, so it is skipped when nothing changes and comes before geometry
    // and visibility are set.
    if (parentWidget() != placement.parent || windowFlags() != placement.flags)
        setParent(placement.parent, placement.flags);
    setGeometry(placement.geometry);
    setPalette(placement.palette);
    setVisible(placement.visible);
}

void DockableColorPanel::dockInto(QWidget *contentView, const QPalette &palette)
{
    if (!contentView)
        return;
    if (parentWidget() != contentView)
        setParent(contentView, Qt::Widget);
    setGeometry(contentView->rect().adjusted(3, 0, -3, 0).translated(0, -2));
    setPalette(palette);
    show();
    raise();
    setFocus(Qt::OtherFocusReason);
}

// False while the panel itself has the focus, as it does right after dockInto; one of its controls
// must have taken it.
bool DockableColorPanel::hasFocusInside() const
{
    // The first responder of the window the panel is in, whether or not that window is active.
    const QWidget *focus = window()->focusWidget();
    return focus && focus != this && isAncestorOf(focus);
}
