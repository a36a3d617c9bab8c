/*
 * Draws a colour swatch and, on a click, lends the shared colour popover to itself. activate()
 * refills the popover with a single entry and a closure that sends each change back through
 * setColor(), which repaints and signals.
 */
#include "colorwell.h"

#include "colorpickerpopover.h"

#include <QPainter>
#include <QPointer>

KDColorWell::KDColorWell(QWidget *parent) : QAbstractButton(parent)
{
    connect(this, &QAbstractButton::clicked, this, [this] { activate(true); });
}

KDColorWell::~KDColorWell() = default;

void KDColorWell::setColor(const Color &color)
{
    // Signals even when the colour is the same, so a listener must not answer by setting it again
    // unconditionally.
    m_color = color;
    update();
    Q_EMIT colorChanged(color);
}

void KDColorWell::activate(bool exclusive)
{
    Q_UNUSED(exclusive); // one well at a time is all the popover serves
    KDColorPickerPopover &popover = KDColorPickerPopover::shared();
    // The earlier showing is asked to close before its entries and closures are replaced.
    popover.performClose();
    VarColorInfo entry;
    entry.title = QStringLiteral("Colors");
    entry.color = m_color;
    entry.sharedColor = Color::srgb(1, 1, 1);
    entry.useSharedStyle = false;
    popover.varColorInfoCollection = {entry};
    popover.initialSelectedVarID.clear();
    popover.setDarkAppearance(true);
    // The shared popover can outlive this well, so its closure holds a guarded pointer.
    QPointer<KDColorWell> well(this);
    popover.changeColor = [well](const VarColorInfo &changed) {
        if (well)
            well->setColor(changed.color);
    };
    popover.onApplyDefaultColor = nullptr;
    popover.onUseTrackColorChange = nullptr;
    popover.onsvgSymbolChange = nullptr;
    popover.showRelativeTo(QRect(0, 0, 0, 0), this, Popover::MaxYEdge);
    m_active = true;
    update();
}

void KDColorWell::deactivate()
{
    m_active = false;
    update();
}

void KDColorWell::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect r = rect().adjusted(3, 3, -3, -3);
    painter.fillRect(r, Qt::white);
    // The grey quarter on white shows through a colour with alpha below 1.
    painter.fillRect(QRect(r.topLeft(), r.size() / 2), Qt::lightGray);
    const Color c = m_color.toSRGB().value_or(m_color).clamped();
    painter.fillRect(r, QColor::fromRgbF(float(c.r), float(c.g), float(c.b), float(c.a)));
    painter.setPen(m_active ? palette().color(QPalette::Highlight) : palette().color(QPalette::Mid));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
