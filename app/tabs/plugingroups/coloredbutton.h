#pragma once

#include "common/color.h"

#include <QImage>
#include <QPushButton>
#include <optional>

// A preview of the host's insert button: a background with rounded corners, the title (or icon)
// in the tint colour, and a group's marker image drawn over it.
class ColoredButton final : public QPushButton
{
public:
    static constexpr int kCornerRadius = 6;

    explicit ColoredButton(const QString &title, bool iconButton, QWidget *parent = nullptr);

    // The colour the button stands for: its background, or the marker colour of a marker style.
    std::optional<Color> groupColor;
    // The dim text colour shown with the button.
    std::optional<Color> dimTextColor;
    // The title or icon colour.
    std::optional<Color> contentTintColor;
    std::optional<Color> backgroundColor;

    // A missing background or tint keeps the old one; the dim colour is always replaced.
    void applyColors(const std::optional<Color> &background, const std::optional<Color> &tint,
                     const std::optional<Color> &dim);
    // The style's marker image tinted with the colour, over the button; a missing image clears it.
    void applyStyleIcon(const Color &color, qint64 style);
    void removeStyleIcon()
    {
        m_marker = QImage();
        update();
    }
    const QImage &markerImage() const { return m_marker; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_iconButton;
    QImage m_marker;
};

// The image in one colour where it is opaque: the colour filled, then the image drawn over it
// keeping only the destination inside its shape.
QImage tinted(const QImage &image, const Color &color);

// A resource image of the application ("<name>.png"); null when it is missing.
QImage resourceImage(const QString &name);
