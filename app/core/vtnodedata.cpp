/*
 * Stores the data of one tree node in a single record behind a mutex, and converts it to and from
 * a property list. Accessors copy one field under the lock; work on several fields, such as
 * comparing or encoding, first copies the whole record and then runs unlocked on that copy.
 * Separate getter calls may therefore see different states, while a snapshot is consistent.
 * Decoding starts from a plain node and accepts partial input, so missing or mistyped entries do
 * not make it fail.
 */
#include "vtnodedata.h"

#include "common/defaultskeys.h"

#include <QBuffer>
#include <QHash>

namespace {

// The return value is copied before the guard releases the mutex, so the caller gets its own value
// and never a reference to guarded data. The field must be one that this mutex protects.
template<typename T> T locked(std::mutex &m, const T &field)
{
    std::lock_guard lock(m);
    return field;
}

// Both arguments deduce the same T, so a setter must pass exactly the field's type, for example an
// optional string rather than a bare one.
template<typename T> void lockedSet(std::mutex &m, T &field, const T &value)
{
    std::lock_guard lock(m);
    field = value;
}

// Two absent texts do not count as equal. A node without a name therefore equals only itself,
// through the identity test in the callers.
bool bothPresentAndEqual(const std::optional<QString> &a, const std::optional<QString> &b)
{
    return a && b && *a == *b;
}

size_t hashOf(const std::optional<QString> &text)
{
    return text ? qHash(*text) : 0;
}

// Encodes in memory. Callers must rule out a null image first, since saving one fails and leaves
// the bytes empty.
QByteArray pngBytes(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// An entry of another type is treated like a missing one, so a number under a text key decodes as
// no value.
std::optional<QString> textIn(const PlistDict &d, const char *key)
{
    const PlistValue &v = d.value(QLatin1String(key));
    if (!v.isString())
        return std::nullopt;
    return v.toString();
}

// Numbers are accepted besides booleans, so 1 reads as true and 0 as false. A missing entry or one
// of another type reads as false.
bool flagIn(const PlistDict &d, const char *key)
{
    const PlistValue &v = d.value(QLatin1String(key));
    return (v.isBool() || v.isNumber()) && v.toBool();
}

} // namespace

VTNodeData::VTNodeData(Plain)
{}

// Gives a node without the defaults that create() sets; decoding uses it so that absent entries
// stay absent instead of turning into "Untitled".
std::shared_ptr<VTNodeData> VTNodeData::plain()
{
    return std::make_shared<VTNodeData>(Plain());
}

std::shared_ptr<VTNodeData> VTNodeData::create()
{
    auto d = plain();
    d->setName(QStringLiteral("Untitled"));
    d->setDisplayName(d->name());
    d->setImageNodeType(QString(QLatin1String("")));
    // The record is written without the lock here because no other thread can hold the new node
    // yet.
    d->m_record.expandable = true;
    d->m_record.container = true;
    d->m_record.isVisible = true;
    return d;
}

std::optional<QString> VTNodeData::name() const
{
    return locked(m_mutex, m_record.name);
}
void VTNodeData::setName(const std::optional<QString> &v)
{
    lockedSet(m_mutex, m_record.name, v);
}
std::optional<QString> VTNodeData::displayName() const
{
    return locked(m_mutex, m_record.displayName);
}
void VTNodeData::setDisplayName(const std::optional<QString> &v)
{
    lockedSet(m_mutex, m_record.displayName, v);
}
std::optional<QString> VTNodeData::imageNodeType() const
{
    return locked(m_mutex, m_record.imageNodeType);
}
void VTNodeData::setImageNodeType(const std::optional<QString> &v)
{
    lockedSet(m_mutex, m_record.imageNodeType, v);
}
QImage VTNodeData::image() const
{
    return locked(m_mutex, m_record.image);
}
void VTNodeData::setImage(const QImage &v)
{
    lockedSet(m_mutex, m_record.image, v);
}

bool VTNodeData::isExpandable() const
{
    return locked(m_mutex, m_record.expandable);
}
void VTNodeData::setExpandable(bool v)
{
    lockedSet(m_mutex, m_record.expandable, v);
}
bool VTNodeData::isContainer() const
{
    return locked(m_mutex, m_record.container);
}
void VTNodeData::setContainer(bool v)
{
    lockedSet(m_mutex, m_record.container, v);
}
bool VTNodeData::isVisible() const
{
    return locked(m_mutex, m_record.isVisible);
}
void VTNodeData::setIsVisible(bool v)
{
    lockedSet(m_mutex, m_record.isVisible, v);
}
bool VTNodeData::isHidden() const
{
    return locked(m_mutex, m_record.isHidden);
}
void VTNodeData::setIsHidden(bool v)
{
    lockedSet(m_mutex, m_record.isHidden, v);
}
bool VTNodeData::isImageNodeContainPlistPath() const
{
    return locked(m_mutex, m_record.isImageNodeContainPlistPath);
}
void VTNodeData::setIsImageNodeContainPlistPath(bool v)
{
    lockedSet(m_mutex, m_record.isImageNodeContainPlistPath, v);
}

PlistValue VTNodeData::colorNameRef() const
{
    return locked(m_mutex, m_record.colorNameRef);
}
void VTNodeData::setColorNameRef(const PlistValue &v)
{
    lockedSet(m_mutex, m_record.colorNameRef, v);
}
std::optional<PlistDict> VTNodeData::imageCollection() const
{
    return locked(m_mutex, m_record.imageCollection);
}
void VTNodeData::setImageCollection(const std::optional<PlistDict> &v)
{
    lockedSet(m_mutex, m_record.imageCollection, v);
}
std::optional<QStringList> VTNodeData::keyPaths() const
{
    return locked(m_mutex, m_record.keyPaths);
}
void VTNodeData::setKeyPaths(const std::optional<QStringList> &v)
{
    lockedSet(m_mutex, m_record.keyPaths, v);
}
std::optional<PlistDict> VTNodeData::trackGridSettings() const
{
    return locked(m_mutex, m_record.trackGridSettings);
}
void VTNodeData::setTrackGridSettings(const std::optional<PlistDict> &v)
{
    lockedSet(m_mutex, m_record.trackGridSettings, v);
}
PlistValue VTNodeData::backupColorNameRef() const
{
    return locked(m_mutex, m_record.backupColorNameRef);
}
void VTNodeData::setBackupColorNameRef(const PlistValue &v)
{
    lockedSet(m_mutex, m_record.backupColorNameRef, v);
}
std::optional<PluginGroupList> VTNodeData::pluginGroups() const
{
    return locked(m_mutex, m_record.pluginGroups);
}
void VTNodeData::setPluginGroups(const std::optional<PluginGroupList> &v)
{
    lockedSet(m_mutex, m_record.pluginGroups, v);
}

// Appends despite its name: with no list, "a" gives ["a"], and a following "b" gives ["a", "b"].
// Duplicates are kept. The test and the change share one lock, so two threads adding at once both
// keep their entry, which a getter followed by a setter would not ensure.
void VTNodeData::setKeyPathValue(const QString &keyPath)
{
    std::lock_guard lock(m_mutex);
    if (m_record.keyPaths)
        m_record.keyPaths->append(keyPath);
    else
        m_record.keyPaths = QStringList{keyPath};
}

// An absent list and an empty one give the same answer, no value.
std::optional<QString> VTNodeData::firstKeyPath() const
{
    std::lock_guard lock(m_mutex);
    if (!m_record.keyPaths || m_record.keyPaths->isEmpty())
        return std::nullopt;
    return m_record.keyPaths->first();
}

// Passes the record to the overload while holding the lock, which avoids copying the image and
// collections just to answer yes or no.
bool VTNodeData::IsNodeVisible() const
{
    std::lock_guard lock(m_mutex);
    return IsNodeVisible(m_record);
}

// Decided by content and not by imageNodeType: an absent or empty collection means that this is no
// image node.
bool VTNodeData::isImageNode() const
{
    std::lock_guard lock(m_mutex);
    return m_record.imageCollection && !m_record.imageCollection->isEmpty();
}

// Takes the fields together under one lock. Callers use it when values must belong to the same
// moment, and then work without blocking writers.
VTNodeData::Record VTNodeData::snapshot() const
{
    std::lock_guard lock(m_mutex);
    return m_record;
}

std::shared_ptr<VTNodeData> VTNodeData::copy() const
{
    return copy(std::allocator<VTNodeData>());
}

bool VTNodeData::isEqual(const VTNodeData *other) const
{
    if (other == this)
        return true;
    if (!other)
        return false;
    return isEqualToVTNodeData(*other);
}

// Only the name, display name and image type count; nodes with different images or colours can be
// equal. The two snapshots are taken one after the other, so the two mutexes are never held
// together and threads comparing the same pair in opposite order cannot deadlock.
bool VTNodeData::isEqualToVTNodeData(const VTNodeData &other) const
{
    if (&other == this)
        return true;
    const Record mine = snapshot();
    const Record theirs = other.snapshot();
    return bothPresentAndEqual(mine.name, theirs.name) &&
           bothPresentAndEqual(mine.displayName, theirs.displayName) &&
           bothPresentAndEqual(mine.imageNodeType, theirs.imageNodeType);
}

// Uses only fields that equality also compares, so equal nodes have equal hashes; keep that true
// when changing either method. Renaming a node changes its hash, so it must not be renamed while
// it is a key in a hash container.
size_t VTNodeData::hash() const
{
    const Record r = snapshot();
    return hashOf(r.name) ^ hashOf(r.displayName);
}

// Orders by name alone, with an absent name taken as empty. Case matters: "B" sorts before "a"
// because its code is lower. OrderedSame therefore does not imply isEqual(), and a null argument
// sorts after this node.
VTNodeData::ComparisonResult VTNodeData::compare(const VTNodeData *other) const
{
    if (!other)
        return OrderedAscending;
    const int c = name().value_or(QString()).compare(other->name().value_or(QString()), Qt::CaseSensitive);
    return c < 0 ? OrderedAscending : (c > 0 ? OrderedDescending : OrderedSame);
}

QString VTNodeData::description() const
{
    const Record r = snapshot();
    return QStringLiteral("<VTNodeData: 0x%1> - '%2' expandable: %3, container: %4")
        .arg(quintptr(this), 0, 16)
        .arg(r.name.value_or(QStringLiteral("(null)")))
        .arg(r.expandable ? 1 : 0)
        .arg(r.container ? 1 : 0);
}

// Writes the node as a property list that initWithCoder() reads back under the same keys. A key
// changed on one side only makes that field decode as absent or false.
PlistDict VTNodeData::encodeWithCoder() const
{
    const Record r = snapshot();
    PlistDict a;
    // Absent objects have no entry: a property list has no null, and a missing key decodes as none.
    if (r.name)
        a.insert(QStringLiteral("name"), PlistValue(*r.name));
    if (r.displayName)
        a.insert(QStringLiteral("displayName"), PlistValue(*r.displayName));
    if (r.imageNodeType)
        a.insert(QStringLiteral("imageNodeType"), PlistValue(*r.imageNodeType));
    // An empty list is still written, so a node with an empty list and one without any stay
    // distinct after decoding.
    if (r.keyPaths) {
        PlistArray list;
        for (const QString &k : *r.keyPaths)
            list.append(PlistValue(k));
        a.insert(QStringLiteral("keyPaths"), PlistValue(list));
    }
    // A property list cannot hold a QImage, so the image is stored as PNG data.
    if (!r.image.isNull())
        a.insert(QStringLiteral("image"), PlistValue(pngBytes(r.image)));
    if (!r.colorNameRef.isNull())
        a.insert(QStringLiteral("colorNameRef"), r.colorNameRef);
    if (r.imageCollection)
        a.insert(QStringLiteral("imageCollection"), PlistValue(*r.imageCollection));
    a.insert(QStringLiteral("container"), PlistValue(r.container));
    a.insert(QStringLiteral("expandable"), PlistValue(r.expandable));
    a.insert(QStringLiteral("isHidden"), PlistValue(r.isHidden));
    // Written only when true; the decoder reads the missing entry as false, so nothing is lost.
    if (r.isImageNodeContainPlistPath)
        a.insert(QStringLiteral("isImageNodeContainPlistPath"), PlistValue(true));
    if (r.trackGridSettings)
        a.insert(QLatin1String(defaultskeys::kTrackGridSettings), PlistValue(*r.trackGridSettings));
    if (!r.backupColorNameRef.isNull())
        a.insert(QStringLiteral("backupColorNameRef"), r.backupColorNameRef);
    if (r.pluginGroups) {
        PlistArray groups;
        // Null groups are left out, so the decoded list can be shorter and positions in it can
        // shift.
        for (const auto &g : *r.pluginGroups) {
            if (g)
                groups.append(PlistValue(g->encodeWithCoder()));
        }
        a.insert(QStringLiteral("pluginGroups"), PlistValue(groups));
    }
    return a;
}

// Rebuilds a node from what encodeWithCoder() wrote, checking most entries for their type before
// use. It returns a node even for an empty dictionary; callers cannot take a non-null result as
// proof of valid input.
std::shared_ptr<VTNodeData> VTNodeData::initWithCoder(const PlistDict &a)
{
    auto d = plain();
    d->m_record.name = textIn(a, "name");
    d->m_record.displayName = textIn(a, "displayName");
    d->m_record.imageNodeType = textIn(a, "imageNodeType");
    if (a.value(QStringLiteral("keyPaths")).isArray()) {
        QStringList paths;
        // Entries that are not strings are dropped and the rest keep their order: ["a", 5, "b"]
        // becomes ["a", "b"].
        for (const PlistValue &v : a.value(QStringLiteral("keyPaths")).toArray()) {
            if (v.isString())
                paths.append(v.toString());
        }
        d->m_record.keyPaths = paths;
    }
    // Data that cannot be decoded gives a null image, the same state as having no image.
    if (a.value(QStringLiteral("image")).isData())
        d->m_record.image = QImage::fromData(a.value(QStringLiteral("image")).toData());
    // Taken over in whatever type it was stored, with no check, unlike the text and list entries.
    d->m_record.colorNameRef = a.value(QStringLiteral("colorNameRef"));
    if (a.value(QStringLiteral("imageCollection")).isDict())
        d->m_record.imageCollection = a.value(QStringLiteral("imageCollection")).toDict();
    d->m_record.container = flagIn(a, "container");
    d->m_record.expandable = flagIn(a, "expandable");
    d->m_record.isHidden = flagIn(a, "isHidden");
    d->m_record.isImageNodeContainPlistPath = flagIn(a, "isImageNodeContainPlistPath");
    if (a.value(QLatin1String(defaultskeys::kTrackGridSettings)).isDict())
        d->m_record.trackGridSettings = a.value(QLatin1String(defaultskeys::kTrackGridSettings)).toDict();
    d->m_record.backupColorNameRef = a.value(QStringLiteral("backupColorNameRef"));
    if (a.value(QStringLiteral("pluginGroups")).isArray()) {
        PluginGroupList groups;
        // Items that are not dictionaries are skipped. An empty array still yields a present,
        // empty list.
        for (const PlistValue &g : a.value(QStringLiteral("pluginGroups")).toArray()) {
            if (g.isDict())
                groups.push_back(PluginGroup::initWithCoder(g.toDict()));
        }
        d->m_record.pluginGroups = groups;
    }
    return d;
}
