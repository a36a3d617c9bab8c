#pragma once

#include "foundation/plistvalue.h"

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <climits>
#include <cstdint>
#include <optional>
#include <vector>

// The host version codes a key path, host value or image exists for.
struct VersionGate
{
    int since = 0;
    int until = INT_MAX;

    bool admits(int code) const { return code >= since && code <= until; }
    VersionGate narrowedBy(const VersionGate &other) const
    {
        return {std::max(since, other.since), std::min(until, other.until)};
    }
    bool operator==(const VersionGate &) const = default;
};

struct GatedKeyPath
{
    QString path;
    VersionGate gate; // the host holds a value at this path only for these codes
};

// One node of the default theme tree, with the host's own value for its key paths.
struct VocabularyNode
{
    QString name;
    QString displayName;
    QString imageNodeType;
    std::vector<GatedKeyPath> keyPaths;                 // the first identifies the node
    PlistValue value;                                   // the host default; null when the node has none
    QList<std::pair<QString, QString>> imageCollection; // image name -> source colour string, in order
    PlistDict trackGridSettings;
    bool container = false;
    bool hidden = false;
    bool imageNodeContainsPlistPath = false;
    std::vector<VocabularyNode> children;
    QString origin; // "file:line", for messages

    bool isImageNode() const { return !imageCollection.isEmpty(); }
    QString firstKeyPath() const { return keyPaths.empty() ? QString() : keyPaths.front().path; }
};

// A value the host's asset lists hold that no node edits (gradient stops, asset sets, ...).
struct HostValue
{
    GatedKeyPath keyPath;
    PlistValue value;
    QString origin;
};

// An image file of the host, named as image nodes name it ("MAMixer:mixer_insert_audio_dot.tif").
struct Picture
{
    QString name;
    VersionGate gate;
    int pages = 1;       // images in the file: a second one at twice the size
    QSize size;          // of the first image; empty = by scale suffix (16 or 32 square)
    bool custom = false; // written by Tintora; the host ships no such file
    QStringList colors;  // colour strings painted besides those of the nodes that use the image
    QString origin;

    // How Tintora recolours it (the recolouring tables are made from these).
    bool markers = false;           // painted with the mix and shade markers; recoloured by the marker rules
    int layers = 1;                 // a multi-layer TIFF (one directory per layer), flattened when recoloured
    std::optional<PlistDict> blend; // blending parameters; none = exact colour replacement
    // Blending rectangles "x y width height" -> the first key path of the node whose source
    // colour (as each host version names it) the rectangle recolours.
    QList<std::pair<QString, QString>> rects;
    QString gradient;         // "x y width height angle radius": rebuilt as a gradient
    bool ignoreAlpha = false; // its translucent source colours keep the target alpha less their own
    QString svgKeyPath;       // rendered from the template this key path names
    QString substitute;       // the picture whose reference copy is recoloured instead
    // Colours the host's own picture gained in those versions (its artwork changed there), painted
    // after `colors`; the application keeps a reference copy of each changed version.
    std::vector<std::pair<VersionGate, QStringList>> repaints;
};

// A value written into every applied theme whatever its nodes say.
struct SuppliedValue
{
    QString keyPath;
    PlistValue value;
    QString origin;
};

struct Preference
{
    QString key;
    PlistValue value;
};

// One of the host's built-in effect plug-ins, by its component codes.
struct BuiltInPlugin
{
    QString name;
    std::uint32_t type = 0;
    std::uint32_t subtype = 0;
    std::uint32_t manufacturer = 0;
    QString origin;
};

// The single source of the host's defaults and the application's default tree: parsed from the
// vocabulary text files (format in README.md beside this file).
class Vocabulary final
{
public:
    struct Diagnostic
    {
        QString origin;
        QString message;
    };

    // The vocabulary built into the program.
    static const Vocabulary &builtIn();
    // Parses files in order; each is a pair of a name for messages and its text.
    static Vocabulary parse(const QList<std::pair<QString, QString>> &files);

    const VocabularyNode &root() const { return m_root; }
    const std::vector<HostValue> &hostValues() const { return m_hostValues; }
    const std::vector<Picture> &pictures() const { return m_pictures; }
    const std::vector<Preference> &preferences() const { return m_preferences; }
    const std::vector<SuppliedValue> &suppliedValues() const { return m_suppliedValues; }
    const std::vector<BuiltInPlugin> &builtInPlugins() const { return m_builtInPlugins; }
    // The built-in plug-in of that name; none when the vocabulary declares none.
    const BuiltInPlugin *builtInPlugin(const QString &name) const;

    // Syntax errors and broken rules (duplicate key paths, colours that do not read, images no
    // picture declares, ...). A usable vocabulary has none.
    const QList<Diagnostic> &diagnostics() const { return m_diagnostics; }
    bool isValid() const { return m_diagnostics.isEmpty(); }

    // Every leaf, depth first in tree order.
    std::vector<const VocabularyNode *> leaves() const;
    const VocabularyNode *nodeForKeyPath(const QString &firstKeyPath) const;
    const Picture *picture(const QString &name) const;

private:
    void validate();

    VocabularyNode m_root;
    std::vector<HostValue> m_hostValues;
    std::vector<Picture> m_pictures;
    std::vector<Preference> m_preferences;
    std::vector<SuppliedValue> m_suppliedValues;
    std::vector<BuiltInPlugin> m_builtInPlugins;
    QList<Diagnostic> m_diagnostics;

    friend class VocabularyParser;
};
