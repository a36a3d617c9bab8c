#pragma once

#include <QWidget>
#include <optional>

class GridSlider;
class QCheckBox;
class QLabel;

// One kind of region grid line in the grid submenu: a check box alone (the overlay's master
// switch), or a check box, an opacity slider with its percentage and a width slider with its value.
// Every change the user makes is written to the grid settings file at once.
class GridLevelRowView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GridLevelRowView)

public:
    static constexpr double widthMin = 0.0;
    static constexpr double widthMax = 2.5;
    static constexpr double widthStep = 0.1;

    // Reads the file; writes nothing.
    GridLevelRowView(const QString &title, const QString &enableKey, const std::optional<QString> &opacityKey,
                     bool defaultEnabled, double defaultOpacity, const std::optional<QString> &widthKey,
                     double defaultWidth = 1.0, QWidget *parent = nullptr);

    // Shows the stored opacity and width again; the check box keeps its state.
    void reloadValue();
    void setGateEnabled(bool on);

    bool gateEnabled() const { return m_gateEnabled; }
    QCheckBox *checkbox() const { return m_checkbox; }
    GridSlider *slider() const { return m_slider; }
    QLabel *pctLabel() const { return m_pctLabel; }
    GridSlider *widthSlider() const { return m_widthSlider; }
    QLabel *widthLabel() const { return m_widthLabel; }

private:
    void refreshEnabledState();
    void toggle();
    void slide();
    void slideWidth();

    QString m_enableKey;
    std::optional<QString> m_opacityKey;
    double m_defaultOpacity;
    std::optional<QString> m_widthKey;
    double m_defaultWidth;
    QCheckBox *m_checkbox = nullptr;
    GridSlider *m_slider = nullptr;
    QLabel *m_pctLabel = nullptr;
    GridSlider *m_widthSlider = nullptr;
    QLabel *m_widthLabel = nullptr;
    bool m_gateEnabled = true;
};
