#pragma once

// What the text classes share: fonts as Qt fonts with their metrics, paragraph alignment, and
// laying out and drawing attributed text in the current graphics context.

#include "contextdata.h"

#include <QFont>
#include <QFontMetricsF>

namespace hk {

struct FontData
{
    QString name;
    double pointSize = 12;
    bool bold = false;
};

FontData *fontData(rt::Id font);
Obj makeFont(const FontData &data);
// The one font family text is drawn with (DejaVu Sans), without antialiasing so pixels are stable.
QFont qfont(const FontData &data);
QFontMetricsF metrics(const FontData &data);
// The width of `text` in `font`, as metrics(font).horizontalAdvance(text) gives it.
double textAdvance(const FontData &font, const QString &text);
FontData defaultFont(); // 12 points

std::int64_t paragraphAlignment(rt::Id style); // 0 left, 1 right, 2 centre, 3 justified, 4 natural

// One run of text with its attributes.
struct TextRun
{
    QString text;
    rt::Id attributes = nullptr; // an NSDictionary, borrowed
};

// Options of drawWithRect:options:; without UsesLineFragmentOrigin the rectangle's origin is the
// first line's baseline.
enum TextOptions : std::int64_t { UsesLineFragmentOrigin = 1 };

// Laid out in lines broken at line feeds and, when wrapWidth > 0, between words.
NSSize measureText(const std::vector<TextRun> &runs, double wrapWidth);
void drawText(const std::vector<TextRun> &runs, const NSRect &rect, std::int64_t options);

} // namespace hk
