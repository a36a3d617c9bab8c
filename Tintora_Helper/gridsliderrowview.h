#pragma once

#include <QWidget>

class GridSlider;
class QLabel;

// A titled percentage slider bound to one number (0 to 1) of the grid settings file.
class GridSliderRowView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GridSliderRowView)

public:
    // Reads the file; writes nothing.
    GridSliderRowView(const QString &title, const QString &key, double defaultValue,
                      QWidget *parent = nullptr);

    void reloadValue();
    void setGateEnabled(bool on);

    GridSlider *slider() const { return m_slider; }
    QLabel *pctLabel() const { return m_pctLabel; }

private:
    void updateLabel();
    void slide();

    QString m_key;
    double m_defaultValue;
    GridSlider *m_slider = nullptr;
    QLabel *m_pctLabel = nullptr;
};
