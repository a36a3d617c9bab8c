// Lays out attributed text in lines (broken at line feeds and, with a width, between words) and
// draws it with the current graphics context: upright in flipped and unflipped user spaces alike,
// first line at the top of the rectangle, aligned as its paragraph style says.

#include "colordata.h"
#include "drawing.h"
#include "names.h"
#include "textdata.h"

#include <cmath>

namespace hk {

namespace {

// A stretch of text on one line with its attributes resolved. When wrapping, it is one word with
// the space after it, and the width includes that space.
struct Piece
{
    QString text;
    FontData font;
    Color color = Color::grey(0);
    std::optional<Color> background;
    double width = 0;
};

// The measures are set by finish(); until then only the pieces and the alignment mean anything.
// Alignment 4 is natural, which alignedX places at the left.
struct Line
{
    std::vector<Piece> pieces;
    double width = 0, ascent = 0, descent = 0, leading = 0;
    std::int64_t alignment = 4;
    double height() const { return ascent + descent + leading; }
};

// Missing attributes, or ones that yield no font or colour data, leave the defaults: the default
// font, black text and no background.
Piece pieceFor(const QString &text, rt::Id attributes)
{
    Piece p;
    p.text = text;
    p.font = defaultFont();
    if (const Obj f = objectForKey(attributes, NSFontAttributeName))
        if (const FontData *fd = fontData(f))
            p.font = *fd;
    if (const Obj c = objectForKey(attributes, NSForegroundColorAttributeName))
        if (const std::optional<Color> col = colorOf(c))
            p.color = *col;
    if (const Obj c = objectForKey(attributes, NSBackgroundColorAttributeName))
        p.background = colorOf(c);
    p.width = textAdvance(p.font, text);
    return p;
}

// Closes a line: measures it, moves it to `lines` and leaves `line` fresh for the next one. The
// fallback font gives an empty line its height.
void finish(Line &line, std::vector<Line> &lines, const FontData &fallback)
{
    const FontData &f = line.pieces.empty() ? fallback : line.pieces.front().font;
    line.ascent = metrics(f).ascent();
    line.descent = metrics(f).descent();
    line.leading = metrics(f).leading();
    line.width = 0;
    for (const Piece &p : line.pieces) {
        const QFontMetricsF m = metrics(p.font);
        // Each measure is the largest on its own, so pieces share one baseline: ascents 10 and 12
        // with descents 4 and 3 give 12 + 4, not 14 or 15.
        line.ascent = std::max(line.ascent, m.ascent());
        line.descent = std::max(line.descent, m.descent());
        line.leading = std::max(line.leading, m.leading());
        line.width += p.width;
    }
    lines.push_back(std::move(line));
    line = Line{};
}

std::vector<Line> layOut(const std::vector<TextRun> &runs, double wrapWidth)
{
    std::vector<Line> lines;
    Line line;
    FontData lastFont = defaultFont();
    std::int64_t alignment = 4;
    // The first run to reach a paragraph decides its alignment; later runs on the same paragraph
    // do not change it. A line feed clears the flag.
    bool alignmentSet = false;
    for (const TextRun &run : runs) {
        const Obj style = objectForKey(run.attributes, NSParagraphStyleAttributeName);
        const QStringList paragraphs = run.text.split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < paragraphs.size(); ++i) {
            // The first part of a run continues the current line, so "a\nb" followed by a run "c"
            // gives the lines "a" and "bc".
            if (i > 0) {
                finish(line, lines, lastFont);
                alignmentSet = false;
            }
            if (!alignmentSet) {
                alignment = style ? paragraphAlignment(style) : 4;
                alignmentSet = true;
            }
            line.alignment = alignment;
            // Words go on the line while they fit; a word wider than the line gets a line of its own.
            const QStringList words =
                wrapWidth > 0 ? paragraphs[i].split(QLatin1Char(' ')) : QStringList{paragraphs[i]};
            for (qsizetype w = 0; w < words.size(); ++w) {
                // Splitting at single spaces turns "a  b" into "a", "" and "b", and putting the
                // space back on each but the last keeps both spaces.
                Piece p = pieceFor(words[w] + (w + 1 < words.size() ? QStringLiteral(" ") : QString()),
                                   run.attributes);
                lastFont = p.font;
                double used = 0;
                for (const Piece &q : line.pieces)
                    used += q.width;
                // The trailing space does not count towards the fit. With words 30 wide, a space
                // of 4 and a wrap width of 64, the second word fits at 34 + 30.
                const double visible = textAdvance(p.font, words[w]);
                if (wrapWidth > 0 && !line.pieces.empty() && used + visible > wrapWidth + 1e-9) {
                    finish(line, lines, lastFont);
                    line.alignment = alignment;
                }
                // The part after a final space or line feed is empty and adds no piece.
                if (!p.text.isEmpty())
                    line.pieces.push_back(std::move(p));
            }
        }
    }
    // A line feed at the very end opens no further line, so "a\n" is one line; no text at all
    // still gives one, with the default font's height.
    if (!line.pieces.empty() || lines.empty())
        finish(line, lines, lastFont);
    return lines;
}

// With a width of 100 and a line of 40, right alignment starts at 60 and centred at 30. Justified
// and natural lines start at 0.
double alignedX(const Line &line, double width)
{
    switch (line.alignment) {
    case 1:
        return width - line.width;
    case 2:
        return (width - line.width) / 2;
    default:
        return 0;
    }
}

} // namespace

NSSize measureText(const std::vector<TextRun> &runs, double wrapWidth)
{
    NSSize size;
    for (const Line &l : layOut(runs, wrapWidth)) {
        size.width = std::max(size.width, l.width);
        size.height += l.height();
    }
    // Rounded up to a thousandth, so the result is not narrower than the widest line: 12.3451
    // becomes 12.346.
    return {std::ceil(size.width * 1000) / 1000, size.height};
}

void drawText(const std::vector<TextRun> &runs, const NSRect &rect, std::int64_t options)
{
    const Obj cg = currentCGContext();
    if (!cg)
        return;
    const bool flipped = currentContextFlipped();
    const bool fromTop = options & UsesLineFragmentOrigin;
    // Drawing from a baseline has no width to wrap to, so only line feeds break the text there.
    const std::vector<Line> lines = layOut(runs, fromTop ? rect.size.width : 0);
    paintInUserSpace(cg, [&](QPainter &painter) {
        // A local space with y growing down the text, whatever the user space's direction.
        if (fromTop) {
            painter.translate(rect.origin.x, flipped ? rect.origin.y : rect.origin.y + rect.size.height);
        } else {
            painter.translate(rect.origin.x, rect.origin.y);
        }
        // Has to follow the translation, which is given in user space units; the flip then turns
        // around the new origin and keeps the glyphs upright.
        if (!flipped)
            painter.scale(1, -1);
        // Starting one ascent above the origin puts the first baseline at 0: with an ascent of 12,
        // top is -12 and -12 + 12 = 0.
        double top = fromTop ? 0 : -(lines.empty() ? 0 : lines.front().ascent);
        for (const Line &line : lines) {
            double x = fromTop ? alignedX(line, rect.size.width) : 0;
            const double baseline = top + line.ascent;
            for (const Piece &p : line.pieces) {
                // As high as the whole line, so backgrounds of pieces in different font sizes line
                // up.
                if (p.background)
                    painter.fillRect(QRectF(x, top, p.width, line.height()), targetColor(cg, *p.background));
                painter.setFont(qfont(p.font));
                painter.setPen(targetColor(cg, p.color));
                painter.drawText(QPointF(x, baseline), p.text);
                x += p.width;
            }
            top += line.height();
        }
    });
}

} // namespace hk
