#pragma once

#include "foundation/plistvalue.h"
#include "plugingroup.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

class QMimeData;

// One node of a theme tree: a group of the editor's outline, a colour written to host key paths,
// an image whose colours are replaced, the track grid settings or the plug-in groups. One lock
// guards the whole record: every accessor reads or writes its field indivisibly, and readers of
// several fields take one snapshot of the record.
class VTNodeData final
{
public:
    enum ComparisonResult { OrderedAscending = -1, OrderedSame = 0, OrderedDescending = 1 };
    enum class ReadingOption { AsData, AsString };

    // The defaults of a new record: "Untitled", expandable, a container, visible.
    static std::shared_ptr<VTNodeData> create();

    VTNodeData(const VTNodeData &) = delete;
    VTNodeData &operator=(const VTNodeData &) = delete;

    // An absent text is none, which differs from the empty text.
    std::optional<QString> name() const;
    void setName(const std::optional<QString> &name);
    std::optional<QString> displayName() const;
    void setDisplayName(const std::optional<QString> &displayName);
    std::optional<QString> imageNodeType() const;
    void setImageNodeType(const std::optional<QString> &type);
    QImage image() const; // a null image is none
    void setImage(const QImage &image);

    bool isExpandable() const;
    void setExpandable(bool value);
    bool isContainer() const;
    void setContainer(bool value);
    bool isVisible() const;
    void setIsVisible(bool value);
    bool isHidden() const;
    void setIsHidden(bool value);
    bool isImageNodeContainPlistPath() const;
    void setIsImageNodeContainPlistPath(bool value);

    // Colour string, "AssetRef:" reference, number or flag; a null value is none.
    PlistValue colorNameRef() const;
    void setColorNameRef(const PlistValue &value);
    std::optional<PlistDict> imageCollection() const;
    void setImageCollection(const std::optional<PlistDict> &collection);
    std::optional<QStringList> keyPaths() const;
    void setKeyPaths(const std::optional<QStringList> &keyPaths);
    std::optional<PlistDict> trackGridSettings() const;
    void setTrackGridSettings(const std::optional<PlistDict> &settings);
    PlistValue backupColorNameRef() const;
    void setBackupColorNameRef(const PlistValue &value);
    std::optional<PluginGroupList> pluginGroups() const;
    void setPluginGroups(const std::optional<PluginGroupList> &groups);

    // Appends one key path, starting a list when there is none.
    void setKeyPathValue(const QString &keyPath);
    // The node's identity: its first key path; none without key paths.
    std::optional<QString> firstKeyPath() const;

    bool IsNodeVisible() const;
    bool isImageNode() const;

    // A detached copy; containers are copied shallowly (plug-in groups stay shared).
    std::shared_ptr<VTNodeData> copy() const;
    // The same, made with `allocator` (a copied tree's records come from one arena).
    template<typename Allocator> std::shared_ptr<VTNodeData> copy(const Allocator &allocator) const
    {
        auto c = std::allocate_shared<VTNodeData>(allocator, Plain());
        c->m_record = snapshot(); // the plug-in group list is new, its groups are shared
        return c;
    }

    // Name, display name and image node type decide; an absent value equals nothing, not even
    // another absent value. A null pointer stands for an object that is not a record.
    bool isEqual(const VTNodeData *other) const;
    bool isEqualToVTNodeData(const VTNodeData &other) const;
    size_t hash() const;
    // By name; anything that is not a record orders after this one.
    ComparisonResult compare(const VTNodeData *other) const;
    QString description() const;

    // Keyed archive as a property-list dictionary. Decoding starts from a plain object, so
    // isVisible is false afterwards (it is never archived).
    PlistDict encodeWithCoder() const;
    static std::shared_ptr<VTNodeData> initWithCoder(const PlistDict &archive);

    // Pasteboard: plain text (the name) and the image's types on writing; URLs and plain text
    // on reading.
    QStringList writableTypesForPasteboard() const;
    int writingOptionsForType(const QString &type) const;
    PlistValue pasteboardPropertyListForType(const QString &type) const;
    static QStringList readableTypesForPasteboard();
    static ReadingOption readingOptionsForType(const QString &type);
    static std::shared_ptr<VTNodeData> initWithPasteboardPropertyList(const PlistValue &propertyList,
                                                                      const QString &type);

    // The Qt clipboard as the pasteboard.
    QMimeData *mimeData() const;
    static std::shared_ptr<VTNodeData> fromMimeData(const QMimeData *data);
    void writeToPasteboard() const;
    static std::shared_ptr<VTNodeData> readFromPasteboard();

    // Every field of the record as one value.
    struct Record
    {
        std::optional<QString> name;
        std::optional<QString> displayName;
        std::optional<QString> imageNodeType;
        QImage image;
        bool expandable = false;
        bool container = false;
        bool isVisible = false;
        bool isHidden = false;
        bool isImageNodeContainPlistPath = false;
        PlistValue colorNameRef;
        std::optional<PlistDict> imageCollection;
        std::optional<QStringList> keyPaths;
        std::optional<PlistDict> trackGridSettings;
        PlistValue backupColorNameRef;
        std::optional<PluginGroupList> pluginGroups;
    };
    // A copy of the whole record taken under its one lock: its fields agree with each other, which
    // separate getter calls cannot promise while another thread writes.
    Record snapshot() const;
    // Runs `reader` on the record under its one lock and returns its result: a few fields read
    // together, without copying the rest. The reader must not call back into this record.
    template<typename Reader> auto readRecord(Reader &&reader) const
    {
        std::lock_guard lock(m_mutex);
        return std::forward<Reader>(reader)(std::as_const(m_record));
    }
    // IsNodeVisible of a record already read.
    static bool IsNodeVisible(const Record &record) { return record.isVisible && !record.isHidden; }

    static const QString kPlainTextType;
    static const QString kURLType;

private:
    // Lets make_shared and allocate_shared reach the constructor: record and count in one
    // allocation, as a copied tree makes and frees thousands of records in every apply.
    struct Plain
    {
        explicit Plain() = default;
    };

public:
    explicit VTNodeData(Plain); // every field none or false

private:
    static std::shared_ptr<VTNodeData> plain();

    mutable std::mutex m_mutex; // guards the whole record
    Record m_record;
};
