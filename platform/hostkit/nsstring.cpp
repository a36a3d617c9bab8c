// NSString: immutable text (UTF-16, as the platform counts lengths and indices), formats and the
// few path helpers in-host code uses.

#include "common/numbers.h"
#include "internal.h"

#include <QDir>
#include <QLocale>

namespace hk {

namespace {

IvarSlot<QString> g_text;
rt::Class *g_stringClass = nullptr;

// The factories pass the class that received the message, so a subclass gets instances of itself.
// A null class falls back to NSString.
Obj makeString(rt::Class *cls, QString text)
{
    Obj s = rt::createInstance(cls ? cls : g_stringClass);
    g_text(s) = std::move(text);
    return s;
}

// An object without the text slot reads as empty text. The methods below rely on this and take
// their arguments without checking the type first.
QString textOf(rt::Id object)
{
    const QString *t = g_text.find(object);
    return t ? *t : QString();
}

// strtod reads the longest leading number and ignores the rest, so "12.5kg" gives 12.5 and "abc"
// gives 0.
double leadingReal(const QString &text)
{
    const QByteArray utf8 = text.trimmed().toUtf8();
    return std::strtod(utf8.constData(), nullptr);
}

rt::Value stringWithFormat(rt::Class *self, rt::Sel, rt::Id format, rt::Args rest)
{
    return makeString(self, formatString(textOf(format), rest, false));
}

rt::Value localizedStringWithFormat(rt::Class *self, rt::Sel, rt::Id format, rt::Args rest)
{
    // The true passed last is the only difference from stringWithFormat.
    return makeString(self, formatString(textOf(format), rest, true));
}

Obj emptyString(rt::Class *self, rt::Sel)
{
    return makeString(self, {});
}
Obj stringWithString(rt::Class *self, rt::Sel, rt::Id other)
{
    return makeString(self, textOf(other));
}

rt::Id initWithString(rt::Id self, rt::Sel, rt::Id other)
{
    g_text(self) = textOf(other);
    return self;
}

rt::Id initWithFormat(rt::Id self, rt::Sel, rt::Id format, rt::Args rest)
{
    g_text(self) = formatString(textOf(format), rest, false);
    return self;
}

std::int64_t length(rt::Id self, rt::Sel)
{
    // Counts UTF-16 units, not characters as a reader sees them: one emoji outside the basic plane
    // counts as 2. Indices and ranges in the methods below use the same unit.
    return g_text(self).size();
}

bool isEqualToString(rt::Id self, rt::Sel, rt::Id other)
{
    // Looked up with find so that an object of another kind compares unequal. The match is exact
    // by UTF-16 unit, so a precomposed accented letter differs from the same letter built with a
    // combining mark.
    const QString *o = g_text.find(other);
    return o && *o == g_text(self);
}

bool isEqual(rt::Id self, rt::Sel, rt::Id other)
{
    return self == other || isEqualToString(self, {}, other);
}

std::int64_t hash(rt::Id self, rt::Sel)
{
    // Depends on the text alone, so two strings that are equal also have equal hashes. Hashed
    // collections break if isEqual and this ever disagree.
    return qint64(qHash(g_text(self)));
}
rt::Id selfAsIs(rt::Id self, rt::Sel)
{
    return self;
}
rt::Id copyWithZone(rt::Id self, rt::Sel, rt::Id)
{
    return self;
} // immutable: a copy is itself

bool hasPrefix(rt::Id self, rt::Sel, rt::Id p)
{
    // Qt counts an empty text as a prefix of everything; the extra test makes it a prefix of
    // nothing. hasSuffix does the same.
    return !textOf(p).isEmpty() && g_text(self).startsWith(textOf(p));
}
bool hasSuffix(rt::Id self, rt::Sel, rt::Id s)
{
    return !textOf(s).isEmpty() && g_text(self).endsWith(textOf(s));
}
bool containsString(rt::Id self, rt::Sel, rt::Id s)
{
    return g_text(self).contains(textOf(s));
}

Obj components(rt::Id self, rt::Sel, rt::Id separator)
{
    const QString sep = textOf(separator);
    std::vector<Obj> parts;
    // An empty separator gives the whole text as one part, where Qt's split would cut between all
    // characters. Otherwise empty parts are kept: "a,,b" split at "," gives "a", "" and "b".
    if (sep.isEmpty()) {
        parts.push_back(str(g_text(self)));
    } else {
        for (const QString &p : g_text(self).split(sep))
            parts.push_back(str(p));
    }
    return array(parts);
}

Obj appending(rt::Id self, rt::Sel, rt::Id other)
{
    return str(g_text(self) + textOf(other));
}

Obj appendingPathComponent(rt::Id self, rt::Sel, rt::Id component)
{
    QString base = g_text(self);
    const QString c = textOf(component);
    // With nothing to append to, the component is returned as it is. Adding a slash first would
    // turn a relative name into an absolute path.
    if (base.isEmpty())
        return str(c);
    if (!base.endsWith(u'/'))
        base += u'/';
    // cleanPath also folds double slashes and resolves dot segments, so "/a/b" with "../c" gives
    // "/a/c".
    return str(QDir::cleanPath(base + c));
}

Obj expandingTilde(rt::Id self, rt::Sel)
{
    const QString t = g_text(self);
    // Only the current user's home is expanded. A text such as "~name/x" comes back unchanged.
    // Dropping just the tilde keeps the slash, so "~/x" becomes the home path followed by "/x".
    if (t == u"~" || t.startsWith(u"~/"))
        return str(QDir::homePath() + t.mid(1));
    return str(t);
}

Obj lastPathComponent(rt::Id self, rt::Sel)
{
    QString t = g_text(self);
    // Trailing slashes do not count, so "/a/b/" gives "b". Stopping at length 1 keeps the root "/"
    // from shrinking to nothing, and the return below then hands it back whole.
    while (t.size() > 1 && t.endsWith(u'/'))
        t.chop(1);
    const qsizetype slash = t.lastIndexOf(u'/');
    return str(slash < 0 || t == u"/" ? t : t.mid(slash + 1));
}

Obj deletingLastPathComponent(rt::Id self, rt::Sel)
{
    QString t = g_text(self);
    while (t.size() > 1 && t.endsWith(u'/'))
        t.chop(1);
    const qsizetype slash = t.lastIndexOf(u'/');
    // A bare name has no parent and gives empty text. A slash at position 0 means the parent is
    // the root, so "/a" gives "/", while "/a/b" gives "/a".
    if (slash < 0)
        return str(QString());
    return str(slash == 0 ? QStringLiteral("/") : t.left(slash));
}

Obj pathExtension(rt::Id self, rt::Sel)
{
    // Only the last component is searched, so a dot in a directory name is not taken for an
    // extension: "/v1.2/readme" has none.
    const QString last = textOf(lastPathComponent(self, {}));
    const qsizetype dot = last.lastIndexOf(u'.');
    // A dot at position 0 marks a hidden name and not an extension, so ".profile" gives empty
    // text. "a.tar.gz" gives "gz".
    return str(dot <= 0 ? QString() : last.mid(dot + 1));
}

std::int64_t intValue(rt::Id self, rt::Sel)
{
    return numbers::intValue(g_text(self));
}
std::int64_t integerValue(rt::Id self, rt::Sel)
{
    return numbers::longLongValue(g_text(self));
}
double doubleValue(rt::Id self, rt::Sel)
{
    return leadingReal(g_text(self));
}

// YES for texts starting with Y, y, T, t or a non-zero digit, after white space and signs.
bool boolValue(rt::Id self, rt::Sel)
{
    for (QChar c : g_text(self)) {
        // Zeros are skipped like signs and spaces, so "-05" is decided by the 5 and is true. "000"
        // runs out of characters and is false, and "0x1" stops at the x and is false.
        if (c.isSpace() || c == u'+' || c == u'-' || c == u'0')
            continue;
        return c == u'Y' || c == u'y' || c == u'T' || c == u't' || (c >= u'1' && c <= u'9');
    }
    return false;
}

// The limit itself is allowed, and each caller chooses it. The substring methods pass the length,
// so index 3 in a text of 3 gives an empty tail. characterAtIndex passes the length minus one, so
// index 3 raises there, and on an empty text every index raises.
void checkIndex(rt::Id self, std::int64_t index, std::int64_t limit)
{
    if (index < 0 || index > limit)
        rt::raise("NSRangeException", "index " + std::to_string(index) +
                                          " beyond bounds of string of length " +
                                          std::to_string(g_text(self).size()));
}

Obj substringFromIndex(rt::Id self, rt::Sel, std::int64_t from)
{
    checkIndex(self, from, g_text(self).size());
    return str(g_text(self).mid(from));
}

Obj substringToIndex(rt::Id self, rt::Sel, std::int64_t to)
{
    checkIndex(self, to, g_text(self).size());
    return str(g_text(self).left(to));
}

Obj substringWithRange(rt::Id self, rt::Sel, rt::Range r)
{
    // Checked on its own because the bounds tests would let it through: location 5 with length -2
    // ends at 3, inside the text, and Qt's mid takes a negative length as everything to the end.
    if (r.length < 0)
        rt::raise("NSRangeException", "negative range length");
    checkIndex(self, r.location, g_text(self).size());
    checkIndex(self, r.location + r.length, g_text(self).size());
    return str(g_text(self).mid(r.location, r.length));
}

rt::Range rangeOfString(rt::Id self, rt::Sel, rt::Id other)
{
    const QString o = textOf(other);
    // Qt finds an empty text at position 0; here it counts as not found. Callers must test the
    // location, since a length of 0 comes only with the not-found value.
    const qsizetype at = o.isEmpty() ? -1 : g_text(self).indexOf(o);
    if (at < 0)
        return rt::Range{INT64_MAX, 0}; // NSNotFound
    return rt::Range{at, o.size()};
}

std::int64_t characterAtIndex(rt::Id self, rt::Sel, std::int64_t i)
{
    checkIndex(self, i, g_text(self).size() - 1);
    return g_text(self).at(i).unicode();
}

std::int64_t compare(rt::Id self, rt::Sel, rt::Id other)
{
    const int c = QString::compare(g_text(self), textOf(other));
    // Reduced to -1, 0 or 1 because Qt promises only the sign, while callers compare against the
    // platform's three ordering constants. The order is by UTF-16 unit, so "Z" comes before "a".
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

Obj lowercase(rt::Id self, rt::Sel)
{
    return str(g_text(self).toLower());
}
Obj uppercase(rt::Id self, rt::Sel)
{
    return str(g_text(self).toUpper());
}

Obj replacing(rt::Id self, rt::Sel, rt::Id target, rt::Id replacement)
{
    QString t = g_text(self);
    const QString what = textOf(target);
    // Qt would insert the replacement around every character if the target were empty. The guard
    // returns the text unchanged instead.
    if (!what.isEmpty())
        t.replace(what, textOf(replacement));
    return str(t);
}

HK_METHODS(kInstanceMethods, rt::def<&initWithString>("initWithString:"),
           rt::def<&initWithFormat>("initWithFormat:"), rt::def<&length>("length"),
           rt::def<&isEqualToString>("isEqualToString:"), rt::def<&isEqual>("isEqual:"),
           rt::def<&hash>("hash"), rt::def<&selfAsIs>("description"), rt::def<&copyWithZone>("copyWithZone:"),
           rt::def<&hasPrefix>("hasPrefix:"), rt::def<&hasSuffix>("hasSuffix:"),
           rt::def<&containsString>("containsString:"), rt::def<&components>("componentsSeparatedByString:"),
           rt::def<&appending>("stringByAppendingString:"),
           rt::def<&appendingPathComponent>("stringByAppendingPathComponent:"),
           rt::def<&expandingTilde>("stringByExpandingTildeInPath"),
           rt::def<&lastPathComponent>("lastPathComponent"),
           rt::def<&deletingLastPathComponent>("stringByDeletingLastPathComponent"),
           rt::def<&pathExtension>("pathExtension"), rt::def<&intValue>("intValue"),
           rt::def<&integerValue>("integerValue"), rt::def<&integerValue>("longLongValue"),
           rt::def<&doubleValue>("doubleValue"), rt::def<&doubleValue>("floatValue"),
           rt::def<&boolValue>("boolValue"), rt::def<&substringFromIndex>("substringFromIndex:"),
           rt::def<&substringToIndex>("substringToIndex:"),
           rt::def<&substringWithRange>("substringWithRange:"), rt::def<&rangeOfString>("rangeOfString:"),
           rt::def<&characterAtIndex>("characterAtIndex:"), rt::def<&compare>("compare:"),
           rt::def<&lowercase>("lowercaseString"), rt::def<&uppercase>("uppercaseString"),
           rt::def<&replacing>("stringByReplacingOccurrencesOfString:withString:"), )

HK_METHODS(kClassMethods, rt::def<&emptyString>("string"), rt::def<&stringWithString>("stringWithString:"),
           rt::def<&stringWithFormat>("stringWithFormat:"),
           rt::def<&localizedStringWithFormat>("localizedStringWithFormat:"), )

} // namespace

void registerStringClasses()
{
    g_stringClass = rt::ClassBuilder("NSString", rt::rootClass())
                        .ivar<QString>("_hkText")
                        .methods(kInstanceMethods())
                        .classMethods(kClassMethods())
                        .registerClass();
    g_text.bind(g_stringClass, "_hkText");
}

Obj str(const QString &text)
{
    // Strings can be the first thing the host asks for, so this makes sure the class exists before
    // an instance is made from it.
    ensureRegistered();
    return makeString(g_stringClass, text);
}

Obj str(const char *utf8)
{
    return str(QString::fromUtf8(utf8));
}
bool isString(rt::Id object)
{
    return g_text.find(object) != nullptr;
}
QString qstr(rt::Id object)
{
    return textOf(object);
}

} // namespace hk
