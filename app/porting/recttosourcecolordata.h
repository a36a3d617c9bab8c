#pragma once

#include "common/color.h"

#include <QRectF>
#include <optional>

// A rectangle of an image in which one source colour is replaced by one colour. Lives for one
// image of one transformation, so it needs no locking.
class RectToSourceColorData final
{
public:
    const std::optional<Color> &sourceColor() const { return m_sourceColor; }
    void setSourceColor(const std::optional<Color> &color) { m_sourceColor = color; }
    const std::optional<Color> &suggestedColor() const { return m_suggestedColor; }
    void setSuggestedColor(const std::optional<Color> &color) { m_suggestedColor = color; }
    const QRectF &mRect() const { return m_rect; }
    void setMRect(const QRectF &rect) { m_rect = rect; }

private:
    std::optional<Color> m_sourceColor;
    std::optional<Color> m_suggestedColor;
    QRectF m_rect; // pixel coordinates, top-left origin
};
