/*
 * Builds two small store widgets: a rounded card row with texts and accessory widgets, and a
 * coloured pill. The card's look comes from a style sheet, while the pill paints its own
 * background under a child label. Both set their label colours through setLabelColour, so that the
 * style sheet and the palette agree.
 */
#include "storecardrowview.h"

#include "storecolors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// Inside the card, whose rounded look is a style sheet, a label draws with the style sheet's text
// colour and not its palette's (black on the dark card): the colour goes into both.
void setLabelColour(QLabel *label, const QColor &colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    label->setStyleSheet(QStringLiteral("color: rgba(%1, %2, %3, %4);")
                             .arg(colour.red())
                             .arg(colour.green())
                             .arg(colour.blue())
                             .arg(colour.alpha()));
}

QLabel *label(QWidget *parent, int pixelSize, bool semibold, const QColor &colour)
{
    auto *l = new QLabel(parent);
    QFont font = l->font();
    font.setPixelSize(pixelSize);
    if (semibold)
        font.setWeight(QFont::DemiBold);
    l->setFont(font);
    setLabelColour(l, colour);
    return l;
}

} // namespace

// The labels are created as children of m_card, so m_card has to be initialised first; this holds
// because the header declares it before them.
StoreCardRowView::StoreCardRowView(const QList<QWidget *> &accessories, QWidget *parent)
    : QWidget(parent), m_card(new QWidget(this)),
      m_titleLabel(label(m_card, 13, true, StoreColors::textPrimary())),
      m_subtitleLabel(label(m_card, 11, false, StoreColors::textSecondary())),
      m_accessoryStack(new QHBoxLayout)
{
    m_card->setObjectName(QStringLiteral("StoreCard"));
    // Makes Qt draw this plain widget's background from the style sheet.
    m_card->setAttribute(Qt::WA_StyledBackground);
    // The rule names the card's object name, so its border and background do not spread to the
    // labels and accessories inside.
    m_card->setStyleSheet(
        QStringLiteral("#StoreCard { background: %1; border: 1px solid %2; border-radius: 10px; }")
            .arg(StoreColors::card().name(), StoreColors::border().name()));
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(16, 0, 16, 0);
    outer->addWidget(m_card);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(m_titleLabel);
    texts->addWidget(m_subtitleLabel);
    // The texts give way first when the row is narrow.
    m_titleLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_subtitleLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    m_accessoryStack->setSpacing(10);
    for (QWidget *accessory : accessories)
        m_accessoryStack->addWidget(accessory);

    auto *inner = new QHBoxLayout(m_card);
    inner->setContentsMargins(16, 0, 14, 0);
    inner->setSpacing(12);
    // With stretch 1 the texts take the spare width, and the accessories keep to the trailing
    // edge.
    inner->addLayout(texts, 1);
    inner->addLayout(m_accessoryStack);
}

StorePillView::StorePillView(const QString &text, const QColor &color, QWidget *parent)
    : QWidget(parent), m_label(new QLabel(text.toUpper(), this)), m_wash(color)
{
    // The wash alone is made faint, at 18 percent opacity; the label below still gets the colour
    // as passed in.
    m_wash.setAlphaF(0.18f);
    QFont font = m_label->font();
    font.setPixelSize(10);
    font.setWeight(QFont::DemiBold);
    m_label->setFont(font);
    setLabelColour(m_label, color);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 0, 8, 0);
    layout->addWidget(m_label, 0, Qt::AlignVCenter);
    setFixedHeight(18);
}

void StorePillView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The radius of 9 is half the fixed height of 18, so the ends are full half circles. The label
    // is a child and is drawn on top of this fill.
    path.addRoundedRect(QRectF(rect()), 9, 9);
    painter.fillPath(path, m_wash);
}
