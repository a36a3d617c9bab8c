/*
 * Builds the arrange window out of runtime classes looked up by name, and draws its content in two
 * ways that can be compared. Construction goes from the outside in: the window and its content
 * view come first, then the arrange view with its document and sections, and last the links from
 * the document's side back to the window and the arrange view. One drawing leaves the walk through
 * the view tree to AppKit's caching calls; the other walks the views by hand into a bitmap
 * context. The second depends on the arrange view being the content view's first subview.
 */
#include "arrangewindow.h"

#include "arrangeclasses.h"
#include "arrangelayout.h"
#include "hostkit/drawing.h"

namespace standin {

using namespace arrangelayout;

namespace {

Obj makeView(const char *className, const rt::Rect &frame)
{
    return rt::send<Obj>(rt::send<Obj>(rt::lookUpClass(className), "alloc"_sel), "initWithFrame:"_sel, frame);
}

// The views of the content view in drawing order, with their frames in the arrange view.
struct Placed
{
    Obj view;
    rt::Rect frame;
};

std::vector<Placed> arrangeSections(rt::Id arrangeView)
{
    std::vector<Placed> sections;
    for (const Obj &sub : hk::items(rt::send<Obj>(arrangeView, "subviews"_sel)))
        sections.push_back({sub, rt::send<rt::Rect>(sub, "frame"_sel)});
    return sections;
}

QImage imageOf(CGContextRef context)
{
    return hk::contextImage(context);
}

} // namespace

Obj makeArrangeView(rt::Id songDocument, rt::Id fenster, const rt::Point &origin)
{
    Obj arrange = makeView("CLgArrangeView", {origin, {kWindowWidth, kWindowHeight}});
    setArrangeViewDocument(arrange, songDocument, fenster);
    // The two global track sections share one class; their number and frame tell them apart, 1 for
    // the headers and 2 for the contents.
    Obj globalHeaders = makeView("CLgSectionView", globalHeaderFrame());
    setSectionNumber(globalHeaders, 1);
    Obj globalContents = makeView("CLgSectionView", globalContentsFrame());
    setSectionNumber(globalContents, 2);
    const Obj headers = makeView("ArrangeTrackHeaderSectionView", trackHeadersFrame());
    for (const Obj &section : {headers, makeView("ArrangeContentsSectionView", contentsFrame()),
                               makeView("CLgRulerView", rulerFrame()), globalHeaders, globalContents})
        rt::send(arrange, "addSubview:"_sel, section.get());
    // The track headers are layer-backed once they are in place (a missing class leaves none).
    if (headers)
        rt::send(headers, "setWantsLayer:"_sel, true);
    return arrange;
}

Obj makeArrangeWindow(rt::Id songDocument, rt::Id fenster)
{
    const rt::Rect content{{40, 80}, {kWindowWidth, kWindowHeight}};
    Obj window = rt::send<Obj>(rt::send<Obj>(rt::lookUpClass("MAKitWindow"), "alloc"_sel),
                               "initWithContentRect:styleMask:backing:defer:"_sel, content, std::int64_t(15),
                               std::int64_t(2), false);
    const Obj name = rt::send<Obj>(songDocument, "displayName"_sel);
    rt::send(window, "setTitle:"_sel, hk::str(hk::qstr(name) + QStringLiteral(" - Tracks")).get());

    const rt::Rect all{{0, 0}, {kWindowWidth, kWindowHeight}};
    Obj contentView = makeView("CLgDocwContentView", all);
    // The arrange view has to be added before any other subview, because
    // renderArrangeContentDirectly takes the front of the subview list as the arrange view.
    Obj arrange = makeArrangeView(songDocument, fenster, {0, 0});
    rt::send(contentView, "addSubview:"_sel, arrange.get());
    // From 12.3 the window's corner holds an effect layer view, its layer a blur.
    if (rt::lookUpClass("EffectLayerView")) {
        const Obj effect = makeView("EffectLayerView", {{4, kWindowHeight - 24}, {18, 18}});
        rt::send(effect, "setEffectLayer:"_sel, newObject("EffectLayerBlur").get());
        rt::send(contentView, "addSubview:"_sel, effect.get());
    }
    rt::send(window, "setContentView:"_sel, contentView.get());

    rt::send(fenster, "setWindow:"_sel, window.get());
    const Obj manager = rt::send<Obj>(songDocument, "unilibDocManager"_sel);
    rt::send(manager, "setVisibleUnilibViews:"_sel, hk::array({arrange}).get());
    return window;
}

QImage renderArrangeContent(rt::Id window)
{
    const Obj contentView = rt::send<Obj>(window, "contentView"_sel);
    const rt::Rect bounds = rt::send<rt::Rect>(contentView, "bounds"_sel);
    // The view makes the bitmap for the same rectangle it then draws into it, so both calls must
    // get the same bounds.
    const Obj bitmap = rt::send<Obj>(contentView, "bitmapImageRepForCachingDisplayInRect:"_sel, bounds);
    rt::send(contentView, "cacheDisplayInRect:toBitmapImageRep:"_sel, bounds, bitmap.get());
    const Obj image = rt::send<Obj>(bitmap, "CGImage"_sel);
    return hk::imageOf(image).convertToFormat(QImage::Format_ARGB32);
}

QImage renderArrangeContentDirectly(rt::Id window)
{
    const Obj contentView = rt::send<Obj>(window, "contentView"_sel);
    const Obj arrange = hk::items(rt::send<Obj>(contentView, "subviews"_sel)).front();
    const std::vector<Placed> sections = arrangeSections(arrange);

    const Obj context = CGBitmapContextCreate(std::size_t(kWindowWidth), std::size_t(kWindowHeight));
    CGContextRef c = context.get();
    rt::Class *gcClass = rt::lookUpClass("NSGraphicsContext");
    // The current graphics context is shared state that AppKit drawing relies on, so the one in
    // place is kept here and put back once the views are drawn.
    const Obj previous = rt::send<Obj>(gcClass, "currentContext"_sel);
    rt::send(gcClass, "setCurrentContext:"_sel, hk::graphicsContextFor(c, false).get());
    const rt::Rect all{{0, 0}, {kWindowWidth, kWindowHeight}};
    // As the view tree draws: each view clipped to itself, its own drawing under its subviews'.
    const auto draw = [&](rt::Id view, const rt::Rect &frame) {
        CGContextSaveGState(c);
        CGContextTranslateCTM(c, frame.origin.x, frame.origin.y);
        CGContextClipToRect(c, {{0, 0}, frame.size});
        // The inner save shields later views from what this view's drawing does to the state. The
        // outer one stays open when the lambda returns, so the next view draws inside this one's
        // offset and clip.
        CGContextSaveGState(c);
        drawArrangeViewDirectly(view, {{0, 0}, frame.size});
        CGContextRestoreGState(c);
    };
    draw(contentView, all);
    draw(arrange, all);
    for (const Placed &p : sections) {
        draw(p.view, p.frame);
        // Closes the section's outer state, so the next section starts again from the arrange
        // view's coordinates. Otherwise a section at x 200 would shift its next sibling by 200.
        CGContextRestoreGState(c);
    }
    // The two states still open belong to the arrange view and the content view.
    CGContextRestoreGState(c);
    CGContextRestoreGState(c);
    rt::send(gcClass, "setCurrentContext:"_sel, previous.get());
    return imageOf(c).convertToFormat(QImage::Format_ARGB32);
}

} // namespace standin
