// NSAttributedString and NSMutableAttributedString: text with runs of attribute dictionaries
// (foreground colour, font, paragraph style, ...), and the string drawing of NSString and
// NSAttributedString in the current graphics context.

#include "names.h"
#include "textdata.h"

namespace hk {

namespace {

// Keeps a string together with its attribute runs and serves both the immutable and the mutable
// attributed string class from the same per-object data. Edits check the range, split runs so that
// its ends fall on run boundaries, change or replace the runs inside, then merge equal neighbours.
// Lookups search the run list, and equality relies on the merged form that edits leave behind.
// Measuring and drawing first turn the runs into TextRun pieces, and NSString drawing goes through
// a temporary attributed string. registerTextClasses must run first, because it binds the storage
// the methods use.
struct Run
{
    // Counted in QString's UTF-16 units, like the text size and the ranges callers pass in.
    qsizetype start = 0;
    qsizetype length = 0;
    Obj attributes; // an NSDictionary, never nil
};

// Text and runs have to change together: the run lengths add up to the text size, runs stand in
// text order, and neighbours with equal attributes are one run once an edit has finished.
struct AttributedData
{
    QString text;
    std::vector<Run> runs; // cover the text without gaps; none for empty text
};

// The ivar is declared on NSAttributedString and inherited by the mutable subclass, so one slot
// serves both. Callers use find for objects that may not be attributed strings.
IvarSlot<AttributedData> g_attr;
rt::Class *g_attrClass = nullptr;
rt::Class *g_mutableAttrClass = nullptr;

AttributedData &data(rt::Id self)
{
    return g_attr(self);
}

// Takes the place of missing attributes, so that a run's dictionary can be used without a nil
// test.
Obj emptyAttributes()
{
    return dictionary();
}

// Restores the merged form. Runs {0,3} and {3,2} with equal dictionaries followed by a different
// {5,1} become {0,5} and {5,1}. Lengths are added without looking at the starts, so the runs must
// already be in order and without gaps.
void coalesce(AttributedData &d)
{
    std::vector<Run> merged;
    for (Run &r : d.runs) {
        if (r.length <= 0)
            continue;
        if (!merged.empty() && objectsEqual(merged.back().attributes, r.attributes))
            merged.back().length += r.length;
        else
            merged.push_back(std::move(r));
    }
    d.runs = std::move(merged);
}

// An empty range at the very end is accepted: with 5 characters {5, 0} passes, while {4, 2} raises
// because it would end at 6.
void checkRange(const AttributedData &d, const rt::Range &r)
{
    if (r.location < 0 || r.length < 0 || r.location + r.length > d.text.size())
        rt::raise("NSRangeException", "range {" + std::to_string(r.location) + ", " +
                                          std::to_string(r.length) + "} out of bounds; string length " +
                                          std::to_string(d.text.size()));
}

// A run boundary at pos (0 < pos < length).
void splitAt(AttributedData &d, qsizetype pos)
{
    // Cutting {0,10} at 4 leaves {0,4} and {4,6} with the same dictionary. The strict comparisons
    // make this do nothing at an existing boundary, at 0 or at the end of the text, so callers
    // need not test for those.
    for (size_t i = 0; i < d.runs.size(); ++i) {
        Run &r = d.runs[i];
        if (pos > r.start && pos < r.start + r.length) {
            Run tail{pos, r.start + r.length - pos, r.attributes};
            r.length = pos - r.start;
            d.runs.insert(d.runs.begin() + long(i) + 1, tail);
            // At most one run contains pos, and the insertion has made r and the loop's view of
            // the vector stale, so the search must end here.
            return;
        }
    }
}

// Shared core of the attribute editing methods: change receives a mutable copy of the dictionary
// of each run inside the range and edits it in place. An empty range is still checked, then leaves
// everything as it was.
template<class F> void changeAttributes(rt::Id self, const rt::Range &range, F change)
{
    AttributedData &d = data(self);
    checkRange(d, range);
    if (range.length == 0)
        return;
    // With both ends cut, each run lies either wholly inside or wholly outside the range, which
    // the containment test below depends on.
    splitAt(d, range.location);
    splitAt(d, range.location + range.length);
    for (Run &r : d.runs)
        if (r.start >= range.location && r.start + r.length <= range.location + range.length) {
            // Several runs and other attributed strings can share one dictionary, so the edit goes
            // to a copy and only this run gets the result.
            Obj changed = rt::send<Obj>(r.attributes, "mutableCopy"_sel);
            change(changed);
            r.attributes = rt::send<Obj>(changed, "copy"_sel);
        }
    coalesce(d);
}

// Gives null when no run holds index, as at the end position or in empty text. The pointer leads
// into d.runs and must not be used after a split, insertion or merge.
const Run *runAt(const AttributedData &d, qsizetype index)
{
    for (const Run &r : d.runs)
        if (index >= r.start && index < r.start + r.length)
            return &r;
    return nullptr;
}

Obj makeAttributed(rt::Class *cls, const QString &text, rt::Id attributes)
{
    Obj o = rt::createInstance(cls);
    AttributedData &d = data(o);
    d.text = text;
    // Empty text gets no run, so its attributes are dropped. Otherwise the dictionary is copied,
    // which keeps later changes to a caller's mutable dictionary out of the run.
    if (!text.isEmpty())
        d.runs.push_back(
            {0, text.size(), attributes ? rt::send<Obj>(attributes, "copy"_sel) : emptyAttributes()});
    return o;
}

rt::Id initWithString(rt::Id self, rt::Sel, rt::Id s)
{
    AttributedData &d = data(self);
    d.text = qstr(s);
    d.runs.clear();
    if (!d.text.isEmpty())
        d.runs.push_back({0, d.text.size(), emptyAttributes()});
    return self;
}

rt::Id initWithStringAttributes(rt::Id self, rt::Sel, rt::Id s, rt::Id attributes)
{
    initWithString(self, {}, s);
    // initWithString has just made one run for the whole text, so replacing the front dictionary
    // covers every character.
    if (attributes && !data(self).runs.empty())
        data(self).runs.front().attributes = rt::send<Obj>(attributes, "copy"_sel);
    return self;
}

// Copies text and runs. If other holds no attributed data the receiver stays as it was.
rt::Id initWithAttributedString(rt::Id self, rt::Sel, rt::Id other)
{
    if (const AttributedData *o = g_attr.find(other))
        data(self) = *o;
    return self;
}

Obj string(rt::Id self, rt::Sel)
{
    return str(data(self).text);
}
std::int64_t length(rt::Id self, rt::Sel)
{
    return data(self).text.size();
}

rt::Value attributesAt(rt::Id self, rt::Sel, std::int64_t index, rt::Range *effective)
{
    const AttributedData &d = data(self);
    if (index < 0 || index >= d.text.size())
        rt::raise("NSRangeException", "index " + std::to_string(index) + " out of bounds");
    // The bounds check above and the gapless runs guarantee a run here. As neighbours are merged,
    // its range is also the longest one with this complete set of attributes.
    const Run *r = runAt(d, index);
    if (effective)
        *effective = {r->start, r->length};
    return r->attributes;
}

// The value of one attribute at index and the longest range around it within limit with the same value.
rt::Id attributeAt(const AttributedData &d, const QString &name, qsizetype index, const rt::Range &limit,
                   rt::Range *range)
{
    if (index < 0 || index >= d.text.size())
        rt::raise("NSRangeException", "index " + std::to_string(index) + " out of bounds");
    const Obj key = str(name);
    auto valueAt = [&](qsizetype i) {
        return rt::send<Obj>(runAt(d, i)->attributes, "objectForKey:"_sel, key.get());
    };
    const Obj value = valueAt(index);
    if (range) {
        // Grows one character at a time in both directions, across run boundaries, as runs may
        // differ in other attributes only. If {0,3} and {3,4} share a font and {7,2} has another,
        // asking for the font at 4 within {0,9} gives {0,7}.
        qsizetype from = index, to = index + 1;
        while (from > limit.location && objectsEqual(valueAt(from - 1), value))
            --from;
        while (to < limit.location + limit.length && objectsEqual(valueAt(to), value))
            ++to;
        *range = {from, to - from};
    }
    return value.get(); // held by the run's dictionary
}

rt::Id attribute(rt::Id self, rt::Sel, rt::Id name, std::int64_t index, rt::Range *effective)
{
    const AttributedData &d = data(self);
    return attributeAt(d, qstr(name), index, {0, d.text.size()}, effective);
}

rt::Id attributeLongest(rt::Id self, rt::Sel, rt::Id name, std::int64_t index, rt::Range *longest,
                        rt::Range limit)
{
    // The scan reads characters up to the edges of limit, so the limit has to lie inside the text.
    checkRange(data(self), limit);
    return attributeAt(data(self), qstr(name), index, limit, longest);
}

// Calls the block once per stretch of equal value, clipped to range. Stretches without the
// attribute are reported too, with a nil value. The options argument is not used, so the order is
// from front to back.
void enumerateAttribute(rt::Id self, rt::Sel, rt::Id name, rt::Range range, std::int64_t, rt::Id block)
{
    checkRange(data(self), range);
    const Obj held(self); // the block may change the receiver
    qsizetype at = range.location;
    bool stop = false;
    while (at < range.location + range.length && !stop) {
        rt::Range run;
        // Looked up again on each pass, since the block may have edited the runs. The Obj keeps
        // the value alive during the call even if the block removes it from the string.
        const Obj value(attributeAt(data(self), qstr(name), at, range, &run));
        // The block gets the address of stop and ends the loop by setting it.
        const rt::Value args[] = {rt::Value(value), rt::Value(run), rt::Value(&stop)};
        callBlock(block, rt::Args(args));
        at = run.location + run.length;
    }
}

void enumerateAttributes(rt::Id self, rt::Sel, rt::Range range, std::int64_t, rt::Id block)
{
    checkRange(data(self), range);
    // Iterates over a copy, so edits made by the block neither invalidate the loop nor show up in
    // later calls. The copied runs also keep their dictionaries alive.
    const std::vector<Run> runs = data(self).runs;
    bool stop = false;
    for (const Run &r : runs) {
        // Clips the run to the requested range: run {0,5} with range {3,4} is reported as {3,2},
        // and runs outside come out empty and are skipped.
        const qsizetype from = std::max(r.start, qsizetype(range.location));
        const qsizetype to = std::min(r.start + r.length, qsizetype(range.location + range.length));
        if (from >= to)
            continue;
        const rt::Value args[] = {rt::Value(r.attributes), rt::Value(rt::Range{from, to - from}),
                                  rt::Value(&stop)};
        callBlock(block, rt::Args(args));
        if (stop)
            break;
    }
}

// Comparing run by run works because both sides are kept merged; the same styling split
// differently would otherwise count as unequal.
bool isEqualToAttributed(rt::Id self, rt::Sel, rt::Id other)
{
    const AttributedData *o = g_attr.find(other);
    if (!o)
        return false;
    const AttributedData &d = data(self);
    if (o->text != d.text || o->runs.size() != d.runs.size())
        return false;
    for (size_t i = 0; i < d.runs.size(); ++i)
        if (d.runs[i].start != o->runs[i].start || d.runs[i].length != o->runs[i].length ||
            !objectsEqual(d.runs[i].attributes, o->runs[i].attributes))
            return false;
    return true;
}

// Uses the text alone. Equal attributed strings have equal text and so equal hashes, while strings
// that differ only in attributes share a hash and are told apart by isEqual:.
std::int64_t hash(rt::Id self, rt::Sel)
{
    return qint64(qHash(data(self).text));
}

// An instance of exactly the immutable class can share itself. Other receivers, mutable ones
// included, are copied into a new immutable object that later edits do not reach.
rt::Value copyWithZone(rt::Id self, rt::Sel, rt::Id)
{
    if (rt::classOf(self) == g_attrClass)
        return rt::Value(self);
    Obj o = rt::createInstance(g_attrClass);
    data(o) = data(self);
    return o;
}

Obj mutableCopyWithZone(rt::Id self, rt::Sel, rt::Id)
{
    Obj o = rt::createInstance(g_mutableAttrClass);
    data(o) = data(self);
    return o;
}

Obj description(rt::Id self, rt::Sel)
{
    QString text;
    for (const Run &r : data(self).runs)
        text += data(self).text.mid(r.start, r.length) + QStringLiteral("{") + describe(r.attributes) +
                QStringLiteral("}");
    return str(text);
}

// Cuts the text into one piece per run, paired with its dictionary, as measureText and drawText
// take it. Empty text gives an empty list.
std::vector<TextRun> runsOf(rt::Id self)
{
    std::vector<TextRun> runs;
    for (const Run &r : data(self).runs)
        runs.push_back({data(self).text.mid(r.start, r.length), r.attributes});
    return runs;
}

NSSize size(rt::Id self, rt::Sel)
{
    return measureText(runsOf(self), 0);
}
NSRect boundingRect(rt::Id self, rt::Sel, NSSize s, std::int64_t options)
{
    // The width of s counts only when line fragment layout is asked for; otherwise 0 is passed, as
    // in size. The height of s is not used.
    const NSSize measured = measureText(runsOf(self), (options & UsesLineFragmentOrigin) ? s.width : 0);
    return NSMakeRect(0, 0, measured.width, measured.height);
}
void drawInRect(rt::Id self, rt::Sel, NSRect r)
{
    drawText(runsOf(self), r, UsesLineFragmentOrigin);
}
void drawAtPoint(rt::Id self, rt::Sel, NSPoint p)
{
    // A point gives no extent, so the text is measured first and drawn into a rectangle of just
    // that size.
    const NSSize s = measureText(runsOf(self), 0);
    drawText(runsOf(self), NSMakeRect(p.x, p.y, s.width, s.height), UsesLineFragmentOrigin);
}
void drawWithRect(rt::Id self, rt::Sel, NSRect r, std::int64_t options)
{
    drawText(runsOf(self), r, options);
}

void addAttribute(rt::Id self, rt::Sel, rt::Id name, rt::Id value, rt::Range range)
{
    // Checked before any run is split, so a bad call leaves the string untouched.
    if (!name || !value)
        rt::raise(rt::InvalidArgumentException, "nil attribute name or value");
    changeAttributes(self, range,
                     [&](rt::Id attrs) { rt::send(attrs, "setObject:forKey:"_sel, value, name); });
}
void addAttributes(rt::Id self, rt::Sel, rt::Id attributes, rt::Range range)
{
    changeAttributes(self, range,
                     [&](rt::Id attrs) { rt::send(attrs, "addEntriesFromDictionary:"_sel, attributes); });
}
void removeAttribute(rt::Id self, rt::Sel, rt::Id name, rt::Range range)
{
    changeAttributes(self, range, [&](rt::Id attrs) { rt::send(attrs, "removeObjectForKey:"_sel, name); });
}
void setAttributes(rt::Id self, rt::Sel, rt::Id attributes, rt::Range range)
{
    changeAttributes(self, range, [&](rt::Id attrs) {
        // Clearing first makes this a replacement, where addAttributes merges. Nil attributes
        // therefore leave the range with none.
        rt::send(attrs, "removeAllObjects"_sel);
        if (attributes)
            rt::send(attrs, "addEntriesFromDictionary:"_sel, attributes);
    });
}

// Replacing {2,2} of a six-character run with three characters cuts it into {0,2}, {2,2} and
// {4,2}, drops the middle, moves the last to {5,2} and inserts {2,3}. All three carry equal
// attributes here, so they merge into {0,7}.
void replaceCharacters(rt::Id self, rt::Sel, rt::Range range, rt::Id replacement)
{
    AttributedData &d = data(self);
    checkRange(d, range);
    const QString inserted = qstr(replacement);
    // The new characters take the attributes of the first replaced one, else of the one before.
    Obj attrs = emptyAttributes();
    if (const Run *r = runAt(d, range.location))
        attrs = r->attributes;
    else if (range.location > 0)
        attrs = runAt(d, range.location - 1)->attributes;
    splitAt(d, range.location);
    splitAt(d, range.location + range.length);
    std::vector<Run> runs;
    for (Run &r : d.runs) {
        if (r.start >= range.location && r.start + r.length <= range.location + range.length)
            continue;
        // Runs behind the range move by the difference in length; runs in front keep their start.
        if (r.start >= range.location + range.length)
            r.start += inserted.size() - range.length;
        runs.push_back(std::move(r));
    }
    if (!inserted.isEmpty()) {
        // The runs behind have already been shifted past the inserted text, so the first one
        // starting after the location marks the place that keeps the list in order.
        auto at =
            std::find_if(runs.begin(), runs.end(), [&](const Run &r) { return r.start > range.location; });
        runs.insert(at, Run{range.location, inserted.size(), attrs});
    }
    d.text.replace(range.location, range.length, inserted);
    d.runs = std::move(runs);
    coalesce(d);
}

void appendAttributed(rt::Id self, rt::Sel, rt::Id other)
{
    const AttributedData *o = g_attr.find(other);
    if (!o)
        return;
    // Copied before the receiver changes, because other may be the receiver itself.
    const AttributedData copy = *o;
    AttributedData &d = data(self);
    const qsizetype offset = d.text.size();
    d.text += copy.text;
    for (Run r : copy.runs) {
        r.start += offset;
        d.runs.push_back(std::move(r));
    }
    // The last old run and the first appended one may have equal attributes.
    coalesce(d);
}

void setAttributedString(rt::Id self, rt::Sel, rt::Id other)
{
    if (const AttributedData *o = g_attr.find(other))
        data(self) = AttributedData(*o);
}
void deleteCharacters(rt::Id self, rt::Sel, rt::Range range)
{
    // An empty replacement adds no run, so only the removal and the shift remain.
    replaceCharacters(self, {}, range, str(QString()));
}
void editing(rt::Id, rt::Sel)
{} // changes apply at once; nothing is deferred

// NSString drawing, through an attributed string.
Obj attributedFor(rt::Id string, rt::Id attributes)
{
    // The callers below use the result as a temporary, which lives until their measuring or
    // drawing call has returned.
    return makeAttributed(g_attrClass, qstr(string), attributes);
}
void stringDrawInRect(rt::Id self, rt::Sel, NSRect r, rt::Id attrs)
{
    drawInRect(attributedFor(self, attrs), {}, r);
}
void stringDrawAtPoint(rt::Id self, rt::Sel, NSPoint p, rt::Id attrs)
{
    drawAtPoint(attributedFor(self, attrs), {}, p);
}
NSSize stringSize(rt::Id self, rt::Sel, rt::Id attrs)
{
    return size(attributedFor(self, attrs), {});
}

HK_METHODS(kMethods, rt::def<&initWithString>("initWithString:"),
           rt::def<&initWithStringAttributes>("initWithString:attributes:"),
           rt::def<&initWithAttributedString>("initWithAttributedString:"), rt::def<&string>("string"),
           rt::def<&length>("length"), rt::def<&attributesAt>("attributesAtIndex:effectiveRange:"),
           rt::def<&attribute>("attribute:atIndex:effectiveRange:"),
           rt::def<&attributeLongest>("attribute:atIndex:longestEffectiveRange:inRange:"),
           rt::def<&enumerateAttribute>("enumerateAttribute:inRange:options:usingBlock:"),
           rt::def<&enumerateAttributes>("enumerateAttributesInRange:options:usingBlock:"),
           rt::def<&isEqualToAttributed>("isEqualToAttributedString:"),
           rt::def<&isEqualToAttributed>("isEqual:"), rt::def<&hash>("hash"),
           rt::def<&copyWithZone>("copyWithZone:"), rt::def<&mutableCopyWithZone>("mutableCopyWithZone:"),
           rt::def<&description>("description"), rt::def<&size>("size"),
           rt::def<&boundingRect>("boundingRectWithSize:options:"), rt::def<&drawInRect>("drawInRect:"),
           rt::def<&drawAtPoint>("drawAtPoint:"), rt::def<&drawWithRect>("drawWithRect:options:"))
HK_METHODS(kMutableMethods, rt::def<&addAttribute>("addAttribute:value:range:"),
           rt::def<&addAttributes>("addAttributes:range:"),
           rt::def<&removeAttribute>("removeAttribute:range:"),
           rt::def<&setAttributes>("setAttributes:range:"),
           rt::def<&replaceCharacters>("replaceCharactersInRange:withString:"),
           rt::def<&appendAttributed>("appendAttributedString:"),
           rt::def<&setAttributedString>("setAttributedString:"),
           rt::def<&deleteCharacters>("deleteCharactersInRange:"), rt::def<&editing>("beginEditing"),
           rt::def<&editing>("endEditing"))
HK_METHODS(kStringDrawing, rt::def<&stringDrawInRect>("drawInRect:withAttributes:"),
           rt::def<&stringDrawAtPoint>("drawAtPoint:withAttributes:"),
           rt::def<&stringSize>("sizeWithAttributes:"))

} // namespace

void registerTextClasses()
{
    g_attrClass = rt::ClassBuilder("NSAttributedString", rt::rootClass())
                      .ivar<AttributedData>("_hkAttributed")
                      .methods(kMethods())
                      .registerClass();
    // The slot is bound on the base class, and this must happen before any instance's data is
    // touched.
    g_attr.bind(g_attrClass, "_hkAttributed");
    g_mutableAttrClass =
        rt::ClassBuilder("NSMutableAttributedString", g_attrClass).methods(kMutableMethods()).registerClass();
    // Adds methods to an existing class, so NSString has to be registered before this runs.
    rt::addMethods(requireClass("NSString"), kStringDrawing());
}

} // namespace hk
