// Reads the vocabulary text format (README.md): one declaration per line, nesting by indentation.
#include "vocabulary.h"

#include <QRegularExpression>

namespace {

// One declaration cut into its parts, all still plain text; meaning is given later by
// VocabularyParser::handle and the read methods.
struct Line
{
    // Count of leading spaces. Only comparisons between lines matter, so a file may use any step.
    int indent = 0;
    QString kind;
    QStringList flags; // without the leading "+"
    QString rest;
};

// The text "  leaf +hidden Name = 1" gives indent 2, kind "leaf", flags ["hidden"] and rest "Name
// = 1". The caller has already dropped blank and comment lines.
std::optional<Line> splitLine(const QString &raw, QString *error)
{
    Line line;
    while (line.indent < raw.size() && raw.at(line.indent) == QLatin1Char(' '))
        ++line.indent;
    // Only a tab that directly follows the leading spaces is refused, because a tab has no fixed
    // width to compare with other indents. Tabs further along stay in the text.
    if (line.indent < raw.size() && raw.at(line.indent) == QLatin1Char('\t')) {
        *error = QStringLiteral("indent with spaces, not tabs");
        return std::nullopt;
    }
    QString text = raw.mid(line.indent);
    // Removes the first word from text and trims what remains, so extra spaces between words don't
    // matter and the next word starts at index 0.
    auto takeWord = [&text]() {
        const qsizetype space = text.indexOf(QLatin1Char(' '));
        const QString word = space < 0 ? text : text.left(space);
        text = space < 0 ? QString() : text.mid(space + 1).trimmed();
        return word;
    };
    line.kind = takeWord();
    // Flags count only directly after the kind. The first word without "+" ends them, and a later
    // "+" belongs to the rest. A flag therefore can't contain a space.
    while (text.startsWith(QLatin1Char('+')))
        line.flags.append(takeWord().mid(1));
    line.rest = text;
    return line;
}

// "head SEP tail" at the first separator; the tail is empty (and absent) when there is none.
std::pair<QString, std::optional<QString>> cut(const QString &text, const QString &separator)
{
    // Cutting at the first separator leaves later ones in the tail: "a = b = c" gives "a" and "b =
    // c".
    const qsizetype at = text.indexOf(separator);
    if (at < 0)
        return {text.trimmed(), std::nullopt};
    return {text.left(at).trimmed(), text.mid(at + separator.size()).trimmed()};
}

// The spaces are part of each separator, so a colon inside an image name such as "MAMixer:dot.tif"
// doesn't start the key paths.
const QString kKeysSeparator = QStringLiteral(" : ");
const QString kValueSeparator = QStringLiteral(" = ");
const QString kDisplaySeparator = QStringLiteral(" | ");

} // namespace

// Declared a friend of Vocabulary, so it fills the vocabulary directly.
class VocabularyParser final
{
public:
    // The root is made here and not by any line, so top-level groups have a parent from the start.
    // The vocabulary is held by reference and must outlive the parser.
    explicit VocabularyParser(Vocabulary &v) : m_v(v)
    {
        m_v.m_root.name = QStringLiteral("Root");
        m_v.m_root.displayName = QStringLiteral("Root");
        m_v.m_root.container = true;
    }

    // May be called for several files in turn, each adding to the same vocabulary. A bad line is
    // recorded and reading goes on with the next, so one pass reports many errors.
    void parseFile(const QString &fileName, const QString &text)
    {
        // Each file starts at the top level again; an indented first line can't attach to a group
        // left open by the file before.
        m_stack.clear();
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QString raw = lines.at(i);
            if (raw.endsWith(QLatin1Char('\r')))
                raw.chop(1);
            // Set before anything can fail, since fail() and the read methods take their position
            // from it. Line numbers count from 1.
            m_origin = QStringLiteral("%1:%2").arg(fileName).arg(i + 1);
            const QString trimmed = raw.trimmed();
            // Skipped before the indent is looked at, so blank and comment lines never close an
            // open group. A "#" after other text is no comment, which lets colour strings be
            // written plainly.
            if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')))
                continue;
            QString error;
            const std::optional<Line> line = splitLine(raw, &error);
            if (!line) {
                fail(error);
                continue;
            }
            handle(*line);
        }
    }

    // Picks the type from the look of the text and never fails: 12 is an integer, 0.5 a real, "12"
    // in quotes a string, and whatever fits no form, such as .5 or a colour, is kept as a string.
    static PlistValue parseValue(const QString &text)
    {
        static const QRegularExpression integer(QStringLiteral("^-?\\d+$"));
        static const QRegularExpression real(QStringLiteral("^-?\\d+\\.\\d+$"));
        if (text == QLatin1String("true"))
            return PlistValue(true);
        if (text == QLatin1String("false"))
            return PlistValue(false);
        if (integer.match(text).hasMatch())
            return PlistValue(text.toLongLong());
        if (real.match(text).hasMatch())
            return PlistValue(text.toDouble());
        // The length test keeps a lone quote from serving as both opening and closing mark. Quotes
        // inside are kept as they are; there are no escapes.
        if (text.size() >= 2 && text.startsWith(QLatin1Char('"')) && text.endsWith(QLatin1Char('"')))
            return PlistValue(text.mid(1, text.size() - 2));
        return PlistValue(text);
    }

    // Both ends are inclusive and either may be left open: "17-24" gives 17 to 24, "17-" gives 17
    // to INT_MAX, and "-24" gives 0 to 24.
    static std::optional<VersionGate> parseGate(const QString &text)
    {
        static const QRegularExpression gate(QStringLiteral("^(\\d*)(-)?(\\d*)$"));
        const QRegularExpressionMatch m = gate.match(text);
        // Every part of the pattern is optional, so an empty text and a lone "-" match it too;
        // they are refused here for naming no code.
        if (!m.hasMatch() || (m.captured(1).isEmpty() && m.captured(3).isEmpty()))
            return std::nullopt;
        VersionGate g;
        if (!m.captured(1).isEmpty())
            g.since = m.captured(1).toInt();
        if (!m.captured(3).isEmpty())
            g.until = m.captured(3).toInt();
        else if (!m.captured(2).isEmpty() || m.captured(1).isEmpty())
            g.until = INT_MAX;
        return g;
    }

    // "path @17-24" -> the path and its gate.
    std::optional<GatedKeyPath> parseKeyPath(const QString &text)
    {
        GatedKeyPath gated;
        // The last " @" starts the gate, so an earlier one stays in the path. Without any, the
        // gate keeps its defaults and admits every code from 0 up.
        const qsizetype at = text.lastIndexOf(QStringLiteral(" @"));
        gated.path = (at < 0 ? text : text.left(at)).trimmed();
        if (at >= 0) {
            const std::optional<VersionGate> gate = parseGate(text.mid(at + 2).trimmed());
            if (!gate) {
                fail(QStringLiteral("unreadable version gate in \"%1\"").arg(text));
                return std::nullopt;
            }
            gated.gate = *gate;
        }
        // Reached for an empty piece of a list, as in "a;;b" or after a trailing semicolon.
        if (gated.path.isEmpty()) {
            fail(QStringLiteral("empty key path"));
            return std::nullopt;
        }
        return gated;
    }

private:
    // What an open line accepts beneath it. Leaf stands for both "leaf" and "image" lines; Other
    // accepts nothing.
    enum class Kind { Group, Leaf, Picture, Other };
    // A line that deeper lines may still nest under. The node pointer is null unless the line
    // declared a tree node.
    struct Open
    {
        int indent;
        Kind kind;
        VocabularyNode *node;
    };

    // Records the message and lets parsing continue; one entry is enough to make isValid() false.
    // Returning void allows "return fail(...)" in the void methods.
    void fail(const QString &message) { m_v.m_diagnostics.append({m_origin, message}); }

    // Finds the parent of a line from its indent, checks that the kind may stand there, then
    // stores it or passes it to a read method.
    void handle(const Line &line)
    {
        // Closes lines that are as deep or deeper. With indents 0, 2 and 4 open, a line at 2
        // leaves only the 0, so it becomes a sibling of the old 2.
        while (!m_stack.isEmpty() && m_stack.last().indent >= line.indent)
            m_stack.removeLast();
        const Open *parent = m_stack.isEmpty() ? nullptr : &m_stack.last();
        // With nothing open, the root acts as the parent group, which is how top-level groups pass
        // the check below.
        const Kind parentKind = parent ? parent->kind : Kind::Group;
        VocabularyNode *parentNode = parent ? parent->node : &m_v.m_root;
        const QString &k = line.kind;

        if (k == QLatin1String("group") || k == QLatin1String("leaf") || k == QLatin1String("image")) {
            if (parentKind != Kind::Group)
                return fail(QStringLiteral("a %1 belongs in a group").arg(k));
            // The check above lets the top level through as a group, so leaves and images there
            // need their own refusal.
            if (k != QLatin1String("group") && !parent)
                return fail(QStringLiteral("a %1 belongs in a group").arg(k));
            VocabularyNode node;
            // readNode has already recorded the reason. A refused node is not opened, so lines
            // nested under it are judged against the next outer line and may add messages of their
            // own.
            if (!readNode(line, k == QLatin1String("group"), node))
                return;
            parentNode->children.push_back(std::move(node));
            // This pointer into the children vector stays valid while open: a later sibling may
            // move the elements, but the loop above closes this entry before that sibling is
            // added.
            m_stack.append({line.indent, k == QLatin1String("group") ? Kind::Group : Kind::Leaf,
                            &parentNode->children.back()});
            return;
        }
        if (k == QLatin1String("uses") || k == QLatin1String("setting")) {
            if (parentKind != Kind::Leaf)
                return fail(QStringLiteral("\"%1\" belongs to a leaf").arg(k));
            const auto [name, value] = cut(line.rest, kValueSeparator);
            if (name.isEmpty() || !value || value->isEmpty())
                return fail(QStringLiteral("expected \"%1 <name> = <value>\"").arg(k));
            // A "uses" value stays text because it names a colour, while a "setting" value is
            // typed by parseValue.
            if (k == QLatin1String("uses"))
                parentNode->imageCollection.append({name, *value});
            else
                parentNode->trackGridSettings.insert(name, parseValue(*value));
            // Opened as Other so that a deeper line is refused instead of being taken as part of
            // the leaf.
            m_stack.append({line.indent, Kind::Other, nullptr});
            return;
        }
        if (parentKind == Kind::Picture) {
            m_stack.append({line.indent, Kind::Other, nullptr});
            return readPictureDetail(line, m_v.m_pictures.back());
        }
        if (parent)
            return fail(QStringLiteral("\"%1\" belongs at the top level").arg(k));
        m_stack.append({line.indent, k == QLatin1String("picture") ? Kind::Picture : Kind::Other, nullptr});
        if (k == QLatin1String("set"))
            return readHostValue(line);
        if (k == QLatin1String("picture"))
            return readPicture(line);
        if (k == QLatin1String("pref"))
            return readPreference(line);
        if (k == QLatin1String("supply"))
            return readSupplied(line);
        if (k == QLatin1String("plugin"))
            return readBuiltInPlugin(line);
        fail(QStringLiteral("unknown declaration \"%1\"").arg(k));
    }

    // Cuts from the outside in: key paths, then value, then display name. "Track | Track Colour =
    // 5 : a.b @17-24; c.d" gives name "Track", display name "Track Colour", value 5 and two key
    // paths, the first gated. On false the node may be half filled, and the caller drops it.
    bool readNode(const Line &line, bool group, VocabularyNode &node)
    {
        node.origin = m_origin;
        node.container = group;
        auto [head, keys] = cut(line.rest, kKeysSeparator);
        // The rest of a line is trimmed, so a trailing " :" no longer matches the separator.
        // Setting keys to an empty text makes the loop below report an empty key path rather than
        // leave the colon in the name.
        if (!keys && head.endsWith(QLatin1String(" :"))) { // "name :" with nothing after it
            head.chop(2);
            keys = QString();
        }
        const auto [naming, value] = cut(head, kValueSeparator);
        const auto [name, display] = cut(naming, kDisplaySeparator);
        node.name = name;
        // A node without " | " shows its name.
        node.displayName = display.value_or(name);
        if (node.name.isEmpty() || node.displayName.isEmpty()) {
            fail(QStringLiteral("a node needs a name"));
            return false;
        }
        if (value) {
            if (group) {
                fail(QStringLiteral("a group holds no value"));
                return false;
            }
            node.value = parseValue(*value);
        }
        if (keys) {
            // One unreadable path refuses the whole node, so a node is never stored with part of
            // its list.
            for (const QString &text : keys->split(QLatin1Char(';'))) {
                const std::optional<GatedKeyPath> gated = parseKeyPath(text.trimmed());
                if (!gated)
                    return false;
                node.keyPaths.push_back(*gated);
            }
        }
        // Groups accept only "hidden"; "plist" and "type=" on a group end up as unknown flags.
        for (const QString &flag : line.flags) {
            if (flag == QLatin1String("hidden"))
                node.hidden = true;
            else if (flag == QLatin1String("plist") && !group)
                node.imageNodeContainsPlistPath = true;
            else if (flag.startsWith(QLatin1String("type=")) && !group)
                node.imageNodeType = flag.mid(5);
            else {
                fail(QStringLiteral("unknown flag +%1").arg(flag));
                return false;
            }
        }
        return true;
    }

    // The gate stands before the equals sign, as in "set a.b @17-24 = 5". When parseKeyPath
    // returns nothing it has already reported why.
    void readHostValue(const Line &line)
    {
        const auto [path, value] = cut(line.rest, kValueSeparator);
        if (!value)
            return fail(QStringLiteral("expected \"set <key path> = <value>\""));
        const std::optional<GatedKeyPath> gated = parseKeyPath(path);
        if (!gated)
            return;
        m_v.m_hostValues.push_back({*gated, parseValue(*value), m_origin});
    }

    // "picture +pages=2 +size=16x16 a.tif @17- = red; blue" gives two pages, a 16 by 16 size, a
    // gate from 17 up and two extra colours. Flags come before the name because splitLine looks
    // for them there.
    void readPicture(const Line &line)
    {
        Picture p;
        p.origin = m_origin;
        const auto [naming, colors] = cut(line.rest, kValueSeparator);
        const std::optional<GatedKeyPath> gated = parseKeyPath(naming); // same "name @gate" shape
        if (!gated)
            return;
        p.name = gated->path;
        p.gate = gated->gate;
        if (colors) {
            for (const QString &c : colors->split(QLatin1Char(';')))
                p.colors.append(c.trimmed());
        }
        static const QRegularExpression size(QStringLiteral("^size=(\\d+)x(\\d+)$"));
        // A single layer is the default and has no flag; "layers=1" is refused as unknown, as is
        // 10 or more.
        static const QRegularExpression layers(QStringLiteral("^layers=([2-9])$"));
        for (const QString &flag : line.flags) {
            const QRegularExpressionMatch m = size.match(flag);
            const QRegularExpressionMatch l = layers.match(flag);
            if (flag == QLatin1String("custom"))
                p.custom = true;
            else if (flag == QLatin1String("markers"))
                p.markers = true;
            else if (flag == QLatin1String("alpha"))
                p.ignoreAlpha = true;
            else if (l.hasMatch())
                p.layers = l.captured(1).toInt();
            else if (flag == QLatin1String("pages=2"))
                p.pages = 2;
            else if (m.hasMatch())
                p.size = QSize(m.captured(1).toInt(), m.captured(2).toInt());
            else
                return fail(QStringLiteral("unknown flag +%1").arg(flag));
        }
        m_v.m_pictures.push_back(p);
    }

    // The recolouring details of the picture above: "blend <key> = <value>",
    // "rect <x y w h> = <node key path>", "gradient = ...", "svg = <key path>", "substitute = <image name>",
    // "repainted @<gate> = <colours>".
    void readPictureDetail(const Line &line, Picture &p)
    {
        const QString &k = line.kind;
        // "gradient = ..." has nothing between the word and its value: the line's rest starts at "= ".
        const auto [head, value] = cut(QLatin1Char(' ') + line.rest, kValueSeparator);
        if (!value || value->isEmpty() || !line.flags.isEmpty())
            return fail(QStringLiteral("expected \"%1 ... = <value>\"").arg(k));
        // These kinds need text before the equals sign; the others must have none.
        const bool named =
            k == QLatin1String("blend") || k == QLatin1String("rect") || k == QLatin1String("repainted");
        // True in both wrong cases: a "rect" without its rectangle, and a "gradient 5 = ..." with
        // text where none belongs.
        if (named == head.isEmpty())
            return fail(QStringLiteral("unexpected \"%1\" line").arg(k));
        if (k == QLatin1String("blend")) {
            // Creates the dictionary on the first "blend" line and keeps earlier entries on later
            // ones.
            p.blend = p.blend.value_or(PlistDict());
            p.blend->insert(head, parseValue(*value));
        } else if (k == QLatin1String("rect")) {
            static const QRegularExpression rect(QStringLiteral("^\\d+ \\d+ \\d+ \\d+$"));
            if (!rect.match(head).hasMatch())
                return fail(QStringLiteral("a rectangle is \"x y width height\""));
            // A rectangle alone also sets blend, since an absent one means exact colour
            // replacement and not blending. The parameters may then be an empty dictionary.
            p.blend = p.blend.value_or(PlistDict());
            p.rects.append({head, *value});
        } else if (k == QLatin1String("gradient")) {
            p.gradient = *value;
        } else if (k == QLatin1String("svg")) {
            p.svgKeyPath = *value;
        } else if (k == QLatin1String("substitute")) {
            p.substitute = *value;
        } else if (k == QLatin1String("repainted")) {
            const std::optional<VersionGate> gate =
                head.startsWith(QLatin1Char('@')) ? parseGate(head.mid(1)) : std::nullopt;
            // A repaint needs a starting version, so "@-24", which parseGate reads as starting at
            // 0, is refused here.
            if (!gate || gate->since <= 0)
                return fail(QStringLiteral("expected \"repainted @<version code>[-<code>] = <colours>\""));
            QStringList colors;
            for (const QString &c : value->split(QLatin1Char(';')))
                colors.append(c.trimmed());
            p.repaints.push_back({*gate, colors});
        } else {
            fail(QStringLiteral("unknown picture detail \"%1\"").arg(k));
        }
    }

    // Reads no gate, unlike "set": an "@17" before the equals sign would stay part of the key
    // path.
    void readSupplied(const Line &line)
    {
        const auto [key, value] = cut(line.rest, kValueSeparator);
        if (key.isEmpty() || !value)
            return fail(QStringLiteral("expected \"supply <key path> = <value>\""));
        m_v.m_suppliedValues.push_back({key, parseValue(*value), m_origin});
    }

    // Keeps no origin, so a later check can't point to the line of a preference.
    void readPreference(const Line &line)
    {
        const auto [key, value] = cut(line.rest, kValueSeparator);
        if (key.isEmpty() || !value)
            return fail(QStringLiteral("expected \"pref <key> = <value>\""));
        m_v.m_preferences.push_back({key, parseValue(*value)});
    }

    // "plugin <name> = <type> <subtype> <manufacturer>", each code four characters up to U+00FF
    // without spaces, high byte first.
    void readBuiltInPlugin(const Line &line)
    {
        const auto [name, value] = cut(line.rest, kValueSeparator);
        // Splits at every single space, so a doubled space makes an empty fourth part and the
        // count test refuses the line. A missing value gives an empty list and fails the same
        // test.
        const QStringList codes = value ? value->split(QLatin1Char(' ')) : QStringList();
        if (name.isEmpty() || codes.size() != 3)
            return fail(QStringLiteral("expected \"plugin <name> = <type> <subtype> <manufacturer>\""));
        std::uint32_t parsed[3] = {};
        for (int i = 0; i < 3; ++i) {
            if (codes[i].size() != 4)
                return fail(QStringLiteral("\"%1\" is no four-character code").arg(codes[i]));
            // Each character fills one byte, earlier ones moving up: "aufx" becomes 0x61756678. A
            // character above 0xFF would spill into its neighbour's byte.
            for (const QChar c : codes[i]) {
                if (c.unicode() > 0xFF)
                    return fail(QStringLiteral("\"%1\" is no four-character code").arg(codes[i]));
                parsed[i] = (parsed[i] << 8) | c.unicode();
            }
        }
        // Looks through the plug-ins of the files read so far too; the first declaration stays.
        if (m_v.builtInPlugin(name))
            return fail(QStringLiteral("the plug-in \"%1\" is declared twice").arg(name));
        m_v.m_builtInPlugins.push_back({name, parsed[0], parsed[1], parsed[2], m_origin});
    }

    Vocabulary &m_v;
    // Open lines from outermost to innermost, with strictly growing indents; empty at the top
    // level.
    QList<Open> m_stack;
    QString m_origin;
};

// Also used during parsing to find duplicates. The name must match exactly, including case, and
// the pointer refers into this vocabulary, so it must not outlive it.
const BuiltInPlugin *Vocabulary::builtInPlugin(const QString &name) const
{
    for (const BuiltInPlugin &p : m_builtInPlugins)
        if (p.name == name)
            return &p;
    return nullptr;
}

// Does not signal failure itself: problems end up in the diagnostics of the returned vocabulary,
// so callers should check isValid().
Vocabulary Vocabulary::parse(const QList<std::pair<QString, QString>> &files)
{
    Vocabulary v;
    VocabularyParser parser(v);
    for (const auto &[name, text] : files)
        parser.parseFile(name, text);
    // Runs once after the last file, so its checks see the declarations of all files together.
    v.validate();
    return v;
}
