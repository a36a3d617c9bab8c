#pragma once

#include <QColor>
#include <QWidget>

class GridSlider;

// The greyscale mode's setting: the lines' white level, with a swatch of that grey.
class GridGrayRowView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GridGrayRowView)

public:
    // Reads the file; writes nothing.
    explicit GridGrayRowView(QWidget *parent = nullptr);

    void reloadValue();
    void setGateEnabled(bool on);

    GridSlider *slider() const { return m_slider; }
    QWidget *swatch() const { return m_swatch; }
    QColor swatchColor() const { return m_swatchColor; }

private:
    void updateSwatch();
    void slide();

    GridSlider *m_slider = nullptr;
    QWidget *m_swatch = nullptr;
    QColor m_swatchColor;
};
