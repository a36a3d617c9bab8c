#include "vtnodedata.h"

#include <QBuffer>
#include <QHash>

namespace {

template<typename T> T locked(std::mutex &m, const T &field)
{
    std::lock_guard lock(m);
    return field;
}

template<typename T> void lockedSet(std::mutex &m, T &field, const T &value)
{
    std::lock_guard lock(m);
    field = value;
}

bool bothPresentAndEqual(const std::optional<QString> &a, const std::optional<QString> &b)
{
    return a && b && *a == *b;
}

size_t hashOf(const std::optional<QString> &text)
{
    return text ? qHash(*text) : 0;
}

QByteArray pngBytes(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

std::optional<QString> textIn(const PlistDict &d, const char *key)
{
    const PlistValue &v = d.value(QLatin1String(key));
    if (!v.isString())
        return std::nullopt;
    return v.toString();
}

bool flagIn(const PlistDict &d, const char *key)
{
    const PlistValue &v = d.value(QLatin1String(key));
    return (v.isBool() || v.isNumber()) && v.toBool();
}

} // namespace

VTNodeData::VTNodeData(Plain)
{}

std::shared_ptr<VTNodeData> VTNodeData::plain()
{
    return std::shared_ptr<VTNodeData>(new VTNodeData(Plain{}));
}

std::shared_ptr<VTNodeData> VTNodeData::create()
{
    auto d = plain();
    d->setName(QStringLiteral("Untitled"));
    d->setDisplayName(d->name());
    d->setImageNodeType(QString(QLatin1String("")));
    d->m_expandable = true;
    d->m_container = true;
    d->m_isVisible = true;
    return d;
}

std::optional<QString> VTNodeData::name() const
{
    return locked(m_mutex, m_name);
}
void VTNodeData::setName(const std::optional<QString> &v)
{
    lockedSet(m_mutex, m_name, v);
}
std::optional<QString> VTNodeData::displayName() const
{
    return locked(m_mutex, m_displayName);
}
void VTNodeData::setDisplayName(const std::optional<QString> &v)
{
    lockedSet(m_mutex, m_displayName, v);
}
std::optional<QString> VTNodeData::imageNodeType() const
{
    return locked(m_mutex, m_imageNodeType);
}
void VTNodeData::setImageNodeType(const std::optional<QString> &v)
{
    lockedSet(m_mutex, m_imageNodeType, v);
}
QImage VTNodeData::image() const
{
    return locked(m_mutex, m_image);
}
void VTNodeData::setImage(const QImage &v)
{
    lockedSet(m_mutex, m_image, v);
}

bool VTNodeData::isExpandable() const
{
    return locked(m_mutex, m_expandable);
}
void VTNodeData::setExpandable(bool v)
{
    lockedSet(m_mutex, m_expandable, v);
}
bool VTNodeData::isContainer() const
{
    return locked(m_mutex, m_container);
}
void VTNodeData::setContainer(bool v)
{
    lockedSet(m_mutex, m_container, v);
}
bool VTNodeData::isVisible() const
{
    return locked(m_mutex, m_isVisible);
}
void VTNodeData::setIsVisible(bool v)
{
    lockedSet(m_mutex, m_isVisible, v);
}
bool VTNodeData::isHidden() const
{
    return locked(m_mutex, m_isHidden);
}
void VTNodeData::setIsHidden(bool v)
{
    lockedSet(m_mutex, m_isHidden, v);
}
bool VTNodeData::isImageNodeContainPlistPath() const
{
    return locked(m_mutex, m_isImageNodeContainPlistPath);
}
void VTNodeData::setIsImageNodeContainPlistPath(bool v)
{
    lockedSet(m_mutex, m_isImageNodeContainPlistPath, v);
}

PlistValue VTNodeData::colorNameRef() const
{
    return locked(m_mutex, m_colorNameRef);
}
void VTNodeData::setColorNameRef(const PlistValue &v)
{
    lockedSet(m_mutex, m_colorNameRef, v);
}
std::optional<PlistDict> VTNodeData::imageCollection() const
{
    return locked(m_mutex, m_imageCollection);
}
void VTNodeData::setImageCollection(const std::optional<PlistDict> &v)
{
    lockedSet(m_mutex, m_imageCollection, v);
}
std::optional<QStringList> VTNodeData::keyPaths() const
{
    return locked(m_mutex, m_keyPaths);
}
void VTNodeData::setKeyPaths(const std::optional<QStringList> &v)
{
    lockedSet(m_mutex, m_keyPaths, v);
}
std::optional<PlistDict> VTNodeData::trackGridSettings() const
{
    return locked(m_mutex, m_trackGridSettings);
}
void VTNodeData::setTrackGridSettings(const std::optional<PlistDict> &v)
{
    lockedSet(m_mutex, m_trackGridSettings, v);
}
PlistValue VTNodeData::backupColorNameRef() const
{
    return locked(m_mutex, m_backupColorNameRef);
}
void VTNodeData::setBackupColorNameRef(const PlistValue &v)
{
    lockedSet(m_mutex, m_backupColorNameRef, v);
}
std::optional<PluginGroupList> VTNodeData::pluginGroups() const
{
    return locked(m_mutex, m_pluginGroups);
}
void VTNodeData::setPluginGroups(const std::optional<PluginGroupList> &v)
{
    lockedSet(m_mutex, m_pluginGroups, v);
}

void VTNodeData::setKeyPathValue(const QString &keyPath)
{
    std::lock_guard lock(m_mutex);
    if (m_keyPaths)
        m_keyPaths->append(keyPath);
    else
        m_keyPaths = QStringList{keyPath};
}

std::optional<QString> VTNodeData::firstKeyPath() const
{
    std::lock_guard lock(m_mutex);
    if (!m_keyPaths || m_keyPaths->isEmpty())
        return std::nullopt;
    return m_keyPaths->first();
}

bool VTNodeData::IsNodeVisible() const
{
    std::lock_guard lock(m_mutex);
    return m_isVisible && !m_isHidden;
}

bool VTNodeData::isImageNode() const
{
    std::lock_guard lock(m_mutex);
    return m_imageCollection && !m_imageCollection->isEmpty();
}

std::shared_ptr<VTNodeData> VTNodeData::copy() const
{
    auto c = create();
    std::lock_guard lock(m_mutex);
    c->m_name = m_name;
    c->m_displayName = m_displayName;
    c->m_imageNodeType = m_imageNodeType;
    c->m_keyPaths = m_keyPaths;
    c->m_image = m_image;
    c->m_colorNameRef = m_colorNameRef;
    c->m_imageCollection = m_imageCollection;
    c->m_container = m_container;
    c->m_expandable = m_expandable;
    c->m_isVisible = m_isVisible;
    c->m_isHidden = m_isHidden;
    c->m_isImageNodeContainPlistPath = m_isImageNodeContainPlistPath;
    c->m_trackGridSettings = m_trackGridSettings;
    c->m_backupColorNameRef = m_backupColorNameRef;
    c->m_pluginGroups = m_pluginGroups; // the list is new, its groups are shared
    return c;
}

bool VTNodeData::isEqual(const VTNodeData *other) const
{
    if (other == this)
        return true;
    if (!other)
        return false;
    return isEqualToVTNodeData(*other);
}

bool VTNodeData::isEqualToVTNodeData(const VTNodeData &other) const
{
    if (&other == this)
        return true;
    return bothPresentAndEqual(name(), other.name()) &&
           bothPresentAndEqual(displayName(), other.displayName()) &&
           bothPresentAndEqual(imageNodeType(), other.imageNodeType());
}

size_t VTNodeData::hash() const
{
    return hashOf(name()) ^ hashOf(displayName());
}

VTNodeData::ComparisonResult VTNodeData::compare(const VTNodeData *other) const
{
    if (!other)
        return OrderedAscending;
    const int c = name().value_or(QString()).compare(other->name().value_or(QString()), Qt::CaseSensitive);
    return c < 0 ? OrderedAscending : (c > 0 ? OrderedDescending : OrderedSame);
}

QString VTNodeData::description() const
{
    return QStringLiteral("<VTNodeData: 0x%1> - '%2' expandable: %3, container: %4")
        .arg(quintptr(this), 0, 16)
        .arg(name().value_or(QStringLiteral("(null)")))
        .arg(isExpandable() ? 1 : 0)
        .arg(isContainer() ? 1 : 0);
}

PlistDict VTNodeData::encodeWithCoder() const
{
    std::lock_guard lock(m_mutex);
    PlistDict a;
    // Absent objects have no entry: a property list has no null, and a missing key decodes as none.
    if (m_name)
        a.insert(QStringLiteral("name"), PlistValue(*m_name));
    if (m_displayName)
        a.insert(QStringLiteral("displayName"), PlistValue(*m_displayName));
    if (m_imageNodeType)
        a.insert(QStringLiteral("imageNodeType"), PlistValue(*m_imageNodeType));
    if (m_keyPaths) {
        PlistArray list;
        for (const QString &k : *m_keyPaths)
            list.append(PlistValue(k));
        a.insert(QStringLiteral("keyPaths"), PlistValue(list));
    }
    if (!m_image.isNull())
        a.insert(QStringLiteral("image"), PlistValue(pngBytes(m_image)));
    if (!m_colorNameRef.isNull())
        a.insert(QStringLiteral("colorNameRef"), m_colorNameRef);
    if (m_imageCollection)
        a.insert(QStringLiteral("imageCollection"), PlistValue(*m_imageCollection));
    a.insert(QStringLiteral("container"), PlistValue(m_container));
    a.insert(QStringLiteral("expandable"), PlistValue(m_expandable));
    a.insert(QStringLiteral("isHidden"), PlistValue(m_isHidden));
    if (m_isImageNodeContainPlistPath)
        a.insert(QStringLiteral("isImageNodeContainPlistPath"), PlistValue(true));
    if (m_trackGridSettings)
        a.insert(QStringLiteral("trackGridSettings"), PlistValue(*m_trackGridSettings));
    if (!m_backupColorNameRef.isNull())
        a.insert(QStringLiteral("backupColorNameRef"), m_backupColorNameRef);
    if (m_pluginGroups) {
        PlistArray groups;
        for (const auto &g : *m_pluginGroups) {
            if (g)
                groups.append(PlistValue(g->encodeWithCoder()));
        }
        a.insert(QStringLiteral("pluginGroups"), PlistValue(groups));
    }
    return a;
}

std::shared_ptr<VTNodeData> VTNodeData::initWithCoder(const PlistDict &a)
{
    auto d = plain();
    d->m_name = textIn(a, "name");
    d->m_displayName = textIn(a, "displayName");
    d->m_imageNodeType = textIn(a, "imageNodeType");
    if (a.value(QStringLiteral("keyPaths")).isArray()) {
        QStringList paths;
        for (const PlistValue &v : a.value(QStringLiteral("keyPaths")).toArray()) {
            if (v.isString())
                paths.append(v.toString());
        }
        d->m_keyPaths = paths;
    }
    if (a.value(QStringLiteral("image")).isData())
        d->m_image = QImage::fromData(a.value(QStringLiteral("image")).toData());
    d->m_colorNameRef = a.value(QStringLiteral("colorNameRef"));
    if (a.value(QStringLiteral("imageCollection")).isDict())
        d->m_imageCollection = a.value(QStringLiteral("imageCollection")).toDict();
    d->m_container = flagIn(a, "container");
    d->m_expandable = flagIn(a, "expandable");
    d->m_isHidden = flagIn(a, "isHidden");
    d->m_isImageNodeContainPlistPath = flagIn(a, "isImageNodeContainPlistPath");
    if (a.value(QStringLiteral("trackGridSettings")).isDict())
        d->m_trackGridSettings = a.value(QStringLiteral("trackGridSettings")).toDict();
    d->m_backupColorNameRef = a.value(QStringLiteral("backupColorNameRef"));
    if (a.value(QStringLiteral("pluginGroups")).isArray()) {
        PluginGroupList groups;
        for (const PlistValue &g : a.value(QStringLiteral("pluginGroups")).toArray()) {
            if (g.isDict())
                groups.push_back(PluginGroup::initWithCoder(g.toDict()));
        }
        d->m_pluginGroups = groups;
    }
    return d;
}
