/*
 * Draws one tab as a centred label with a thin line at its right and a selection bar beneath.
 * Colours are set through each widget's palette, and m_selected decides both whether the bar shows
 * and how strong the label looks. The constructor sets the unselected look, and setSelected
 * changes it from then on.
 */
#include "tabscollectionviewitem.h"

#include "editorcolors.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

void setFill(QFrame *box, const QColor &color)
{
    QPalette palette = box->palette();
    palette.setColor(QPalette::Window, color);
    box->setPalette(palette);
    // A child widget paints its Window colour only with auto-fill on; without this the parent's
    // background would show through.
    box->setAutoFillBackground(true);
}

void setTextColor(QLabel *label, const QColor &color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

} // namespace

TabsCollectionViewItem::TabsCollectionViewItem(QWidget *parent)
    : QWidget(parent), m_labelText(new QLabel(this)), m_rightSeparator(new QFrame(this)),
      m_selectedIndicator(new QFrame(this))
{
    m_rightSeparator->setFixedWidth(1);
    m_selectedIndicator->setFixedHeight(2);
    auto *row = new QHBoxLayout;
    row->addWidget(m_labelText, 1, Qt::AlignCenter);
    row->addWidget(m_rightSeparator);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addLayout(row);
    column->addWidget(m_selectedIndicator);

    // What the item shows when it is loaded, before the strip selects anything.
    setFill(m_rightSeparator, withAlpha(editorcolors::tabItemText(), 0.2));
    m_selectedIndicator->setHidden(!m_selected);
    applyLabelColor();
}

void TabsCollectionViewItem::setSelected(bool selected)
{
    m_selected = selected;
    setFill(m_selectedIndicator, editorcolors::tabItemSelection());
    m_selectedIndicator->setHidden(!selected);
    applyLabelColor();
}

void TabsCollectionViewItem::applyLabelColor()
{
    // Reads m_selected, so setSelected must store the new state before calling this.
    setTextColor(m_labelText, withAlpha(editorcolors::tabItemText(), m_selected ? 1.0 : 0.4));
}

QColor TabsCollectionViewItem::fillColor(const QFrame *box)
{
    // Reads back the palette entry setFill writes; the indicator has no colour of its own until
    // the first setSelected.
    return box->palette().color(QPalette::Window);
}
