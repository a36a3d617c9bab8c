#pragma once

#include "common/color.h"
#include "foundation/plistvalue.h"
#include "foundation/result.h"
#include "nstreenode.h"

class VTNodeData;

#include <QHash>
#include <QString>
#include <functional>
#include <mutex>
#include <optional>

// Reads, writes and searches themes: theme files (gzip JSON; an enciphered form is read too),
// theme trees built over the default tree "data.bin", the migration of older files, and the
// built-in themes. One instance per process.
class NSTreeNodeUtility final
{
public:
    // The application's instance. Creating it does nothing else: start-up calls loadFromHost once
    // the host is recorded. Tests may make instances of their own.
    static NSTreeNodeUtility &sharedInstance();
    NSTreeNodeUtility();

    // Reads the host's asset dictionary (the backup copies, else the live files) as the default
    // colours, then fills the user's theme folder with the built-in themes.
    void loadFromHost();

    // The host's combined asset dictionary before any theme was applied; the default colours.
    PlistDict dictFromBackup() const;
    void setDictFromBackup(const PlistDict &dict);

    // ---- theme files ----
    static constexpr const char *kCurrentVersion = "5.19";
    static constexpr double kCurrentVersionNumber = 5.19;
    // Theme files are untrusted: decompressed content above this is refused.
    static constexpr qint64 kMaxThemeSize = qint64(64) << 20;
    // A compressed theme is never larger than what it decompresses to by more than the gzip and
    // cipher overhead, so a bigger file cannot hold a theme we would accept.
    static constexpr qint64 kMaxThemeFileSize = kMaxThemeSize + (qint64(1) << 20);

    // A theme dictionary, or none. A file named "data.bin" is read as a property list only.
    static std::optional<PlistDict> readDictionaryFromFile(const QString &path);
    // Compact JSON in one gzip member, written atomically; never inside the application bundle.
    // False, logged with path and reason, when the file was not written.
    [[nodiscard]] static bool writeDictionary(const PlistDict &dict, const QString &path);
    // The enciphered form (JSON, gzip, AES-256-CBC with the theme key). Nothing calls it.
    static void writeEncrypted(const PlistDict &dict, const QString &path);
    // False, logged, when the theme was not written.
    [[nodiscard]] bool saveTheme(const NSTreeNode *root, const QString &path, bool saveAllNodes);
    // The theme an import of `sourcePath` copies: a file with the theme extension that the reader
    // reads and that holds a theme (a format version and its nodes). The reason names the file.
    static Result<PlistDict> readImportedTheme(const QString &sourcePath);
    // Writes that theme to the destination as gzip JSON; nothing is written when it fails.
    Result<void> importTheme(const QString &sourcePath, const QString &dstPath);
    // compress: gzip JSON; otherwise an XML property list (which the reader does not accept).
    // False, logged, when the theme cannot be read or the destination was not written.
    [[nodiscard]] bool exportTheme(const QString &themeName, const QString &destinationPath, bool compress);

    // ---- theme trees ----
    // The theme file's values over the default tree, migrated to the current format; a file in an
    // older format is saved again in place. None without a file, a "Version" or the default tree.
    NSTreeNode::Ptr treeFromTheme(const QString &path);
    // The same over the default tree's dictionary the caller has read already, so that one apply
    // reads "data.bin" once. With `hostColours`, also the leaves' colours of the default tree
    // coloured from the backup, by key path (getAllColorsForTheme), when the theme was built over
    // that tree; left empty otherwise. With `whileReading`, the tree is handed to it before the
    // theme's values go over it, while the theme file may still be read: those values change no
    // node and no key path, so work on the tree's shape can be done in that time.
    NSTreeNode::Ptr treeFromTheme(const QString &path, const PlistDict &defaultTreeDictionary,
                                  std::optional<PlistDict> *hostColours = nullptr,
                                  const std::function<void(const NSTreeNode::Ptr &)> &whileReading = {});
    // A theme file's read, begun on the pool when made, for a caller with other work to start
    // before it builds the tree: the same as above over that read.
    class ThemeRead;
    static std::shared_ptr<ThemeRead> beginThemeRead(const QString &path);
    NSTreeNode::Ptr treeFromTheme(std::shared_ptr<ThemeRead> read, const PlistDict &defaultTreeDictionary,
                                  std::optional<PlistDict> *hostColours = nullptr,
                                  const std::function<void(const NSTreeNode::Ptr &)> &whileReading = {});
    // The default tree itself, straight from "data.bin" (which has no "Version").
    NSTreeNode::Ptr defaultTree();
    // "data.bin" as read; none, logged, when it is missing or unreadable.
    static std::optional<PlistDict> readDefaultTreeDictionary();
    static NSTreeNode::Ptr unflattenTree(const PlistDict &dict);
    static PlistDict flattenTree(const NSTreeNode *node, bool saveAllNodes);

    // Fills default colours from the backup asset dictionary, or from the one given.
    static void reloadColorForTheme(NSTreeNode *node);
    static void reloadColorForTheme(NSTreeNode *node, const PlistDict &dictionary);

    // A node's value as a colour: colour strings directly, "AssetRef:" references through the
    // asset dictionary and the tree. Reference loops give none.
    // A chain of more references than this is treated like a loop; it also bounds the recursion.
    static constexpr int kMaxReferenceChain = 256;
    static std::optional<Color> colorForKey(const PlistValue &key, const PlistDict &backupDict,
                                            const NSTreeNode *rootTreeNode, bool useSRGBColorSpace);
    static std::optional<Color> colorForKey(const PlistValue &key, const NSTreeNode *rootTreeNode);
    static PlistValue valueForKeyPath(const QString &keyPath, const NSTreeNode *rootTreeNode);
    // Depth first, parents before children; matches the first key path only.
    static NSTreeNode *treeNodeForKeyPath(const NSTreeNode *node, const QString &keyPath);
    // While one lives, treeNodeForKeyPath from its root looks in it instead of searching the tree:
    // an apply resolves its references hundreds of times over a tree whose nodes and key paths it
    // never changes. It keeps the tree alive; whoever holds one changes neither meanwhile.
    class KeyPathIndex
    {
    public:
        explicit KeyPathIndex(NSTreeNode::Ptr root);
        ~KeyPathIndex();
        KeyPathIndex(const KeyPathIndex &) = delete;
        KeyPathIndex &operator=(const KeyPathIndex &) = delete;

    private:
        friend class NSTreeNodeUtility;
        NSTreeNode::Ptr m_root;
        QHash<QString, NSTreeNode *> m_nodes;
    };
    // Key path -> value of every leaf of a node dictionary; the backup colours into the second.
    static void GetCollectionOfColorAndKeyPath(PlistDict &collection, const PlistDict &dictionary,
                                               PlistDict *backupColordictionary);

    // ---- format migration ----
    // Sets every leaf under node from the collection, translating the keys and values of older
    // format versions.
    static void FixColor(NSTreeNode *node, const PlistDict &collection, double version, bool isBundleTheme,
                         const PlistDict *backupColorCollection, const PlistDict &dictionaryFromBackup,
                         const NSTreeNode *rootTreeNode);

    // ---- built-in themes ----
    // Fills the user's theme folder: the previous folder's themes on first use, then every
    // built-in theme the folder lacks. A user's file is never replaced.
    void CopyDefaulThemes();
    // The folder of the themes that ship with the application.
    static QString builtInThemeFolder();

    // ---- node visibility and colour search ----
    // Whether the editor shows the node for the recorded host.
    bool showNode(const VTNodeData &node);
    // Whether a value is acceptable at a key path (special keys, else a host colour string).
    bool isValidColor(const PlistValue &value, const QString &keyPath);
    // Key path -> value of every leaf below node, depth first; later leaves win.
    static void getAllColorsForTheme(const NSTreeNode *node, PlistDict &dictionary);
    // Whether the track type draws with the shared panner (or fader, for a fader image path).
    static bool useSharedTypesWithRootNode(const NSTreeNode *rootNode, const QString &svgPath,
                                           const QString &query, QString *path = nullptr);

    // The numeric value of a "Version" entry; none when it is neither a number nor a text.
    static std::optional<double> versionNumber(const PlistValue &version);

private:
    NSTreeNodeUtility(const NSTreeNodeUtility &) = delete;
    NSTreeNodeUtility &operator=(const NSTreeNodeUtility &) = delete;

    static bool writeDictionaryChecked(const PlistDict &dict, const QString &path);
    // treeFromTheme over the given default tree dictionary, or "data.bin" read once the theme
    // file has proved readable.
    struct ThemeValues;
    NSTreeNode::Ptr treeFromThemeOver(std::shared_ptr<ThemeRead> read, const PlistDict *defaultTreeDictionary,
                                      std::optional<PlistDict> *hostColours = nullptr,
                                      const std::function<void(const NSTreeNode::Ptr &)> &whileReading = {});
    // The default tree coloured from the backup and its leaves' colours, when one is kept from an
    // earlier call with the same inputs: its copy is begun on the pool, and calling the result
    // waits for it. Else none, and the pool builds one for the next call.
    static std::function<NSTreeNode::Ptr()> copyKeptColouredTree(const PlistDict &defaultTreeDictionary,
                                                                 const PlistDict &backupDictionary,
                                                                 PlistDict &hostColours);

    mutable std::mutex m_mutex;
    PlistDict m_dictFromBackup;
};
