/*
 * Edits the white level of the grid lines with a slider and shows the resulting grey in a swatch.
 * The slider holds the working value: slide saves it first and then recolours the swatch from it,
 * while a failed save puts the stored level back into both.
 */
#include "gridgrayrowview.h"

#include "gridrowstyle.h"
#include "gridsettings.h"
#include "gridslider.h"

#include <QLabel>
#include <QPainter>

using namespace gridrowstyle;

namespace {

constexpr int kHeight = 26;
const QString kKey = QStringLiteral("lineGray");

// A rounded patch of one colour with a thin border in the tertiary tone.
class Swatch final : public QWidget
{
public:
    using QWidget::QWidget;
    // Assigning it repaints nothing by itself, so updateSwatch follows it with update().
    QColor fill;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(tertiaryLabelColor(), 1));
        painter.setBrush(fill);
        // The half-pixel inset keeps the one-unit border inside the widget: across a width of 28
        // it is centred on 0.5 and 27.5.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
    }
};

} // namespace

GridGrayRowView::GridGrayRowView(QWidget *parent) : QWidget(parent)
{
    m_slider = new GridSlider(0.0, 1.0, this);
    m_swatch = new Swatch(this);
    setFixedSize(kRowWidth, kHeight);
    const double g = GridSettings::doubleValue(kKey, 1.0);

    auto *caption = new QLabel(QStringLiteral("Color"), this);
    caption->setFont(menuFont());
    place(caption, kHeight, 16, 4, 70, 18);

    m_slider->setDoubleValue(g);
    connect(m_slider, &GridSlider::moved, this, &GridGrayRowView::slide);
    place(m_slider, kHeight, 90, 3, 120, 19);

    place(m_swatch, kHeight, 218, 5, 28, 16);
    updateSwatch();
}

void GridGrayRowView::updateSwatch()
{
    // A white level, fully opaque; a hand-edited value outside 0...1 shows its nearest grey, and
    // one that is not a number shows black.
    double level = m_slider->doubleValue();
    // Written as a negation because every comparison with NaN is false: -0.2 and NaN both become 0
    // here, while 1.4 goes to the next branch and becomes 1.
    if (!(level >= 0.0))
        level = 0.0;
    else if (level > 1.0)
        level = 1.0;
    m_swatchColor = QColor::fromRgbF(float(level), float(level), float(level), 1.0f);
    // The cast holds because the constructor creates m_swatch as a Swatch and nothing replaces it.
    static_cast<Swatch *>(m_swatch)->fill = m_swatchColor;
    m_swatch->update();
}

void GridGrayRowView::slide()
{
    if (!GridSettings::noteSaveResult(GridSettings::set(kKey, m_slider->doubleValue())))
        return reloadValue();
    updateSwatch();
}

void GridGrayRowView::reloadValue()
{
    // A missing or non-numeric entry gives 1.0, which is white, the same fallback as in the
    // constructor.
    m_slider->setDoubleValue(GridSettings::doubleValue(kKey, 1.0));
    updateSwatch();
}

void GridGrayRowView::setGateEnabled(bool on)
{
    m_slider->setEnabled(on);
}
