/*
 * Builds one fixed dark palette, a fresh value on each call, and sets it on a window when asked.
 */
#include "darkappearance.h"

#include <QWidget>

namespace darkappearance {

QPalette palette()
{
    QPalette p;
    const QColor window(40, 40, 40), base(30, 30, 30), button(60, 60, 60), text(235, 235, 235);
    // setColor without a group writes the active, inactive and disabled groups alike.
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, button);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::ToolTipBase, window);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, QColor(150, 150, 150));
    p.setColor(QPalette::Highlight, QColor(10, 95, 255));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor(90, 160, 255));
    // The bevel shades run from light to dark around the button's 60: 90, 75, then 50, 20 and
    // black.
    p.setColor(QPalette::Light, QColor(90, 90, 90));
    p.setColor(QPalette::Midlight, QColor(75, 75, 75));
    p.setColor(QPalette::Mid, QColor(50, 50, 50));
    p.setColor(QPalette::Dark, QColor(20, 20, 20));
    p.setColor(QPalette::Shadow, Qt::black);
    // These must follow the calls without a group, which would otherwise overwrite the grey of
    // disabled text.
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(120, 120, 120));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(120, 120, 120));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(120, 120, 120));
    return p;
}

void apply(QWidget *window)
{
    // A null window is ignored. Child widgets inherit the palette except for roles they set
    // themselves.
    if (window)
        window->setPalette(palette());
}

} // namespace darkappearance
