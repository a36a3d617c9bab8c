/*
 * Loads the built-in vocabulary, finds nodes and pictures in a parsed one, and checks it against
 * the rules. builtIn passes the .voc resources to parse and logs the diagnostics; validate runs a
 * VocabularyChecker and appends what it finds. The checker's passes share two tables, the declared
 * key paths and the picture names, which early passes fill and later ones consult, so their order
 * matters. A broken rule is recorded and the run goes on, so one run can report many mistakes. The
 * lookups return pointers into the vocabulary, valid only while it lives unchanged.
 */
#include "vocabulary.h"

#include "common/hexstring.h"
#include "common/hostparts.h"
#include "keypath.h"
#include "vocabularylogging.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace {

// Marks a source image that applies to one version. It is not part of the picture's declared name.
const QString kVersion107Prefix = QStringLiteral("LOGIC10_7:");

// The type is tested first, so a number or boolean is never read as a colour through its text
// form.
bool isColorString(const PlistValue &value)
{
    return value.isString() && HexString::fromString(value.toString(), true).has_value();
}

// Walks depth first in declaration order and emits only nodes that are not containers. An empty
// group adds nothing.
void collectLeaves(const VocabularyNode &node, std::vector<const VocabularyNode *> &out)
{
    for (const VocabularyNode &child : node.children) {
        if (child.container)
            collectLeaves(child, out);
        else
            out.push_back(&child);
    }
}

// The vocabulary's rules, one subject per function; diagnostics come in the order of the checks.
class VocabularyChecker final
{
public:
    // Keeps a reference, so the vocabulary must outlive the checker.
    explicit VocabularyChecker(const Vocabulary &v) : m_v(v) {}

    // Picture names come first because leaves refer to them. Host values are claimed before
    // leaves, so when both declare a path, the leaf is the one reported.
    QList<Vocabulary::Diagnostic> run()
    {
        checkPictureNames();
        checkHostValues();
        for (const VocabularyNode *leaf : m_v.leaves())
            checkLeaf(*leaf);
        // Runs after all leaves have claimed their paths, which lets a leaf refer to one declared
        // further down.
        checkReferences();
        checkRecolouringDetails();
        checkSuppliedValuesAndPreferences();
        return m_diagnostics;
    }

private:
    void fail(const QString &origin, const QString &message) { m_diagnostics.append({origin, message}); }

    void claim(const QString &path, const QString &origin)
    {
        if (m_seen.contains(path))
            fail(origin,
                 QStringLiteral("key path \"%1\" already declared at %2").arg(path, m_seen.value(path)));
        else
            m_seen.insert(path, origin);
    }

    void checkPictureNames()
    {
        for (const Picture &p : m_v.pictures()) {
            if (m_pictureNames.contains(p.name))
                fail(p.origin, QStringLiteral("picture \"%1\" declared twice").arg(p.name));
            m_pictureNames.insert(p.name);
            // The part before the first colon: MAMixer:extra.tif gives MAMixer. A name without a
            // colon has no prefix and skips the framework rule.
            const QString prefix =
                p.name.contains(QLatin1Char(':')) ? p.name.section(QLatin1Char(':'), 0, 0) : QString();
            if (!prefix.isEmpty() && (keypath::partIndex(prefix) == hostparts::kMAResources ||
                                      prefix == keypath::partKey(hostparts::kPluginHelper)))
                fail(p.origin, QStringLiteral("\"%1\" names no host framework").arg(prefix));
            // The comparison is case-sensitive, and a name without a dot counts as its own suffix,
            // so both x.TIF and x are refused.
            const QString suffix = p.name.section(QLatin1Char('.'), -1);
            if (suffix != QLatin1String("tif") && suffix != QLatin1String("png"))
                fail(p.origin, QStringLiteral("picture \"%1\" is neither .tif nor .png").arg(p.name));
            if (p.pages == 2 && suffix != QLatin1String("tif"))
                fail(p.origin, QStringLiteral("only a TIFF file holds two images"));
            // The picture's own colours and those of all its repaints go through the same
            // readability test.
            QStringList colors = p.colors;
            for (const auto &[gate, repainted] : p.repaints)
                colors += repainted;
            for (const QString &c : colors) {
                if (!HexString::fromString(c, true))
                    fail(p.origin, QStringLiteral("unreadable colour \"%1\"").arg(c));
            }
            if (p.custom && !p.repaints.empty())
                fail(p.origin, QStringLiteral("the host ships no custom picture to repaint"));
        }
    }

    void checkHostValues()
    {
        for (const HostValue &h : m_v.hostValues()) {
            claim(h.keyPath.path, h.origin);
            if (keypath::homeOf(h.keyPath.path) != keypath::Home::AssetList ||
                keypath::partIndex(h.keyPath.path) == hostparts::kMAGenerativeInstrumentsUI)
                fail(h.origin, QStringLiteral("\"%1\" is in no asset list").arg(h.keyPath.path));
        }
    }

    // Tests that need a first key path come after the early return. Alternative paths are claimed
    // too, so two leaves cannot share one, and a leaf listing a path twice is reported against
    // itself.
    void checkLeaf(const VocabularyNode &leaf)
    {
        const QString &origin = leaf.origin;
        if (leaf.keyPaths.empty()) {
            fail(origin, QStringLiteral("leaf \"%1\" has no key path").arg(leaf.name));
            return;
        }
        for (const GatedKeyPath &k : leaf.keyPaths) {
            claim(k.path, origin);
            // The generative instruments keep their colours in a catalogue only.
            if (keypath::homeOf(k.path) == keypath::Home::AssetList &&
                keypath::partIndex(k.path) == hostparts::kMAGenerativeInstrumentsUI)
                fail(origin, QStringLiteral("\"%1\" is in no asset list").arg(k.path));
        }

        const QString first = leaf.firstKeyPath();
        const PlistValue &v = leaf.value;
        // The first key path decides whether the leaf is a sentinel, which must carry no value. Of
        // the sentinels, only the track grid one needs settings; Asset Sets:PluginGroups passes
        // without.
        if (keypath::homeOf(first) == keypath::Home::Sentinel) {
            if (!v.isNull())
                fail(origin, QStringLiteral("\"%1\" carries no colour").arg(first));
            if (first == QLatin1String(keypath::kTrackGridsKeyPath) && leaf.trackGridSettings.isEmpty())
                fail(origin, QStringLiteral("the track grid node needs its settings"));
            // Ends here because the rule below would report the missing value that a sentinel must
            // have.
            return;
        }
        if (!leaf.trackGridSettings.isEmpty())
            fail(origin, QStringLiteral("only the track grid node has settings"));
        if (v.isNull()) {
            fail(origin, QStringLiteral("leaf \"%1\" has no value").arg(leaf.name));
            return;
        }
        // One value serves all the paths, so it has to suit each of them. The number 40 on a
        // numeric path and a colour path would be reported for the second.
        for (const GatedKeyPath &k : leaf.keyPaths)
            checkValueKind(origin, k.path, v);
        checkLeafImages(leaf);
    }

    // The value suits what each of its key paths holds in the host.
    void checkValueKind(const QString &origin, const QString &path, const PlistValue &v)
    {
        const keypath::Home home = keypath::homeOf(path);
        // A base hue such as Colors.Regions.07.BaseHue counts as a numeric key, yet the vocabulary
        // writes it as a colour, so it is taken out here and handled with the catalogues.
        const bool numeric = keypath::isNumericKey(path) && !keypath::isBaseHue(path);
        const bool palette = path.startsWith(QLatin1String("Colors.Regions.Values."));
        // Matches a last component starting with a lower-case use, as in
        // AudioPlugin.useSharedPanner?audio. AudioPlugin.UseTrackColor_ArrangeOpacity does not
        // match and takes its number by way of isNumericKey.
        const bool option = home == keypath::Home::PluginHelper &&
                            path.section(QLatin1Char('.'), -1).startsWith(QLatin1String("use"));
        const bool catalogue = home == keypath::Home::Catalogue || home == keypath::Home::GenerativeCatalogue;
        // Tested before the home, so a numeric path takes a number wherever it lives.
        if (numeric || palette || option) {
            if (!v.isNumber() && !v.isBool())
                fail(origin, QStringLiteral("\"%1\" holds a number or a boolean").arg(path));
        } else if (home == keypath::Home::SvgTemplate) {
            if (!v.isString())
                fail(origin, QStringLiteral("\"%1\" holds a template name").arg(path));
        } else if (catalogue || keypath::isBaseHue(path)) {
            // No AssetRef: here: a catalogue entry or base hue needs the colour itself.
            if (!isColorString(v))
                fail(origin, QStringLiteral("\"%1\" needs a colour string").arg(path));
        } else if (!isColorString(v) &&
                   !(v.isString() && v.toString().startsWith(QLatin1String("AssetRef:")))) {
            // The remaining paths take a colour or an AssetRef: text, whose target checkReferences
            // looks up later. The debug text is used because the value need not be a string.
            fail(origin, QStringLiteral("\"%1\": \"%2\" is no colour").arg(path, v.debugText()));
        }
    }

    void checkLeafImages(const VocabularyNode &leaf)
    {
        for (const auto &[image, color] : leaf.imageCollection) {
            // LOGIC10_7:mute_sm.tif is looked up as mute_sm.tif, so both versions rely on one
            // picture declaration.
            const QString name =
                image.startsWith(kVersion107Prefix) ? image.mid(kVersion107Prefix.size()) : image;
            if (!m_pictureNames.contains(name))
                fail(leaf.origin, QStringLiteral("image \"%1\" is declared by no picture").arg(name));
            if (!HexString::fromString(color, true))
                fail(leaf.origin, QStringLiteral("unreadable source colour \"%1\"").arg(color));
        }
    }

    // References name a colour the vocabulary declares.
    void checkReferences()
    {
        for (const VocabularyNode *leaf : m_v.leaves()) {
            const PlistValue &v = leaf->value;
            if (v.isString() && v.toString().startsWith(QLatin1String("AssetRef:"))) {
                // Skips the nine characters of AssetRef: and drops everything from the first # on,
                // so AssetRef:Colors.A#x looks for Colors.A.
                const QString target = v.toString().mid(9).section(QLatin1Char('#'), 0, 0);
                // The table also holds host values and alternative key paths, so those are valid
                // targets. A leaf pointing at its own first path is refused, as it would lead back
                // to itself.
                if (!m_seen.contains(target) || target == leaf->firstKeyPath())
                    fail(leaf->origin,
                         QStringLiteral("reference to an undeclared key path \"%1\"").arg(target));
            }
        }
    }

    // The recolouring details name things that exist and read as the tables need them.
    void checkRecolouringDetails()
    {
        // One integer and five more, each after a single space, with optional minus signs. 1 2 3
        // fails, and so does a doubled space.
        static const QRegularExpression gradient(QStringLiteral("^-?\\d+( -?\\d+){5}$"));
        for (const Picture &p : m_v.pictures()) {
            if (p.layers > 1 && !p.name.endsWith(QLatin1String(".tif")))
                fail(p.origin, QStringLiteral("only a TIFF file holds layers"));
            if (p.layers > 1 && p.pages > 1)
                fail(p.origin, QStringLiteral("a picture has either pages or layers"));
            // The mere presence of blend settings rules out markers, whatever the settings say.
            if (p.markers && p.blend)
                fail(p.origin, QStringLiteral("markers are read only in exact replacement (no blend)"));
            if (!p.gradient.isEmpty() && !gradient.match(p.gradient).hasMatch())
                fail(p.origin,
                     QStringLiteral("a gradient is six integers \"x y width height angle radius\""));
            // The border colour is optional and is tested only when the blend settings contain it.
            if (p.blend && p.blend->contains(QStringLiteral("BorderColor")) &&
                !HexString::fromString(p.blend->value(QStringLiteral("BorderColor")).toString(), true))
                fail(p.origin, QStringLiteral("unreadable border colour"));
            checkPictureReferences(p);
        }
    }

    void checkPictureReferences(const Picture &p)
    {
        for (const auto &[rect, keyPath] : p.rects) {
            // The lookup goes by first key path, so an alternative path of a leaf does not
            // qualify. The leaf must also list this picture among its images under exactly the
            // picture's name.
            const VocabularyNode *node = m_v.nodeForKeyPath(keyPath);
            const bool uses = node && std::any_of(node->imageCollection.begin(), node->imageCollection.end(),
                                                  [&](const auto &e) { return e.first == p.name; });
            if (!uses)
                fail(p.origin,
                     QStringLiteral("rectangle %1: \"%2\" is no node of this picture").arg(rect, keyPath));
        }
        // The home is judged on the full path, but the declaration is looked up without the part
        // from ? on: SVGImages/mixer_fader?audio needs SVGImages/mixer_fader to be declared.
        if (!p.svgKeyPath.isEmpty() && (keypath::homeOf(p.svgKeyPath) != keypath::Home::SvgTemplate ||
                                        !m_seen.contains(p.svgKeyPath.section(QLatin1Char('?'), 0, 0))))
            fail(p.origin, QStringLiteral("\"%1\" names no template node").arg(p.svgKeyPath));
        // The name table is complete by now, so a substitute may be declared after the picture
        // that names it. A picture cannot replace itself.
        if (!p.substitute.isEmpty() && (!m_pictureNames.contains(p.substitute) || p.substitute == p.name))
            fail(p.origin,
                 QStringLiteral("substitute \"%1\" is declared by no other picture").arg(p.substitute));
    }

    void checkSuppliedValuesAndPreferences()
    {
        for (const SuppliedValue &s : m_v.suppliedValues()) {
            // Accepts any claimed path, first or alternative, of a leaf or a host value.
            if (!m_seen.contains(s.keyPath))
                fail(s.origin,
                     QStringLiteral("supplied value for an undeclared key path \"%1\"").arg(s.keyPath));
        }
        QSet<QString> prefs;
        for (const Preference &p : m_v.preferences()) {
            // Reported with an empty origin, so the key in the message is what identifies the
            // entry.
            if (prefs.contains(p.key))
                fail(QString(), QStringLiteral("preference \"%1\" declared twice").arg(p.key));
            prefs.insert(p.key);
        }
    }

    const Vocabulary &m_v;
    QList<Vocabulary::Diagnostic> m_diagnostics;
    QHash<QString, QString> m_seen; // key path -> where it was declared
    // Names as declared, including a framework prefix, so an image of MAMixer:extra.tif has to be
    // written with it.
    QSet<QString> m_pictureNames;
};

} // namespace

// Parsed on the first call and then shared. Initialising a local static is thread-safe, and the
// object lives until the program ends.
const Vocabulary &Vocabulary::builtIn()
{
    static const Vocabulary vocabulary = [] {
        QList<std::pair<QString, QString>> files;
        const QDir dir(QStringLiteral(":/vocabulary"));
        // Sorting by name fixes the order in which files are parsed, and with it which of two
        // duplicate declarations counts as the first.
        for (const QString &name : dir.entryList({QStringLiteral("*.voc")}, QDir::Files, QDir::Name)) {
            QFile file(dir.filePath(name));
            if (file.open(QIODevice::ReadOnly))
                files.append({name, QString::fromUtf8(file.readAll())});
        }
        Vocabulary v = parse(files);
        // Mistakes are logged but do not stop loading; callers get the vocabulary even when
        // isValid would return false.
        for (const Diagnostic &d : v.diagnostics())
            qCWarning(lcVocabulary).noquote() << d.origin << d.message;
        return v;
    }();
    return vocabulary;
}

// Builds a new list on each call, so a caller that needs it repeatedly should keep the result.
std::vector<const VocabularyNode *> Vocabulary::leaves() const
{
    std::vector<const VocabularyNode *> out;
    collectLeaves(m_root, out);
    return out;
}

// Compares first key paths only and returns the first match in declaration order, or null. The
// cost grows with the number of leaves, since the list is rebuilt for each lookup.
const VocabularyNode *Vocabulary::nodeForKeyPath(const QString &firstKeyPath) const
{
    for (const VocabularyNode *leaf : leaves()) {
        if (leaf->firstKeyPath() == firstKeyPath)
            return leaf;
    }
    return nullptr;
}

// The name must match exactly, prefix included. If a name is declared twice, the earlier picture
// is returned; an unknown name gives null.
const Picture *Vocabulary::picture(const QString &name) const
{
    for (const Picture &p : m_pictures) {
        if (p.name == name)
            return &p;
    }
    return nullptr;
}

// Appends, so diagnostics already recorded stay in front. Running it twice would list the findings
// twice.
void Vocabulary::validate()
{
    m_diagnostics.append(VocabularyChecker(*this).run());
}
