#pragma once

#include "foundation/plistvalue.h"

#include <QSet>
#include <QString>
#include <QUuid>
#include <memory>
#include <optional>

class VTNodeData;

// A named group of effect plug-ins whose insert slots in the host's mixer get their own colours
// and marker style. Members are plug-in identifiers "0xTTTTTTTT:0xSSSSSSSS:0xMMMMMMMM" (type,
// subtype, manufacturer, upper-case hexadecimal), the order in which the bundle forms them.
class PluginGroup final
{
public:
    // The group's seven colour strings, by name: seven adjacent texts are too easy to misplace.
    struct Colors
    {
        // Initialized members, so a designated initializer names only the colours it sets.
        QString onColor{};
        QString offColor{};
        QString onTextColor{};
        QString offTextColor{};
        QString dimTextColor{};
        QString onIconColor{};
        QString offIconColor{};
    };

    PluginGroup(std::optional<QUuid> groupId, const QString &name, const Colors &colors, qint64 style,
                const QSet<QString> &pluginIDs);

    static std::shared_ptr<PluginGroup> initWithId(std::optional<QUuid> groupId, const QString &name,
                                                   const Colors &colors, qint64 style,
                                                   const QSet<QString> &pluginIDs);

    const std::optional<QUuid> &groupId() const { return m_groupId; }
    void setGroupId(std::optional<QUuid> id) { m_groupId = id; }
    const QString &name() const { return m_name; }
    void setName(const QString &v) { m_name = v; }
    const QString &onColor() const { return m_onColor; }
    void setOnColor(const QString &v) { m_onColor = v; }
    const QString &offColor() const { return m_offColor; }
    void setOffColor(const QString &v) { m_offColor = v; }
    const QString &onTextColor() const { return m_onTextColor; }
    void setOnTextColor(const QString &v) { m_onTextColor = v; }
    const QString &offTextColor() const { return m_offTextColor; }
    void setOffTextColor(const QString &v) { m_offTextColor = v; }
    const QString &dimTextColor() const { return m_dimTextColor; }
    void setDimTextColor(const QString &v) { m_dimTextColor = v; }
    const QString &onIconColor() const { return m_onIconColor; }
    void setOnIconColor(const QString &v) { m_onIconColor = v; }
    const QString &offIconColor() const { return m_offIconColor; }
    void setOffIconColor(const QString &v) { m_offIconColor = v; }
    const QSet<QString> &pluginIDs() const { return m_pluginIDs; }
    void setPluginIDs(const QSet<QString> &v) { m_pluginIDs = v; }
    qint64 style() const { return m_style; }
    void setStyle(qint64 v) { m_style = v; }

    // The dictionary form that theme files carry.
    PlistDict toPlistDictionary() const;
    static std::shared_ptr<PluginGroup> fromPlistDictionary(const PlistDict &dict);

    // The archive form: the same keys, each accepted only with its own type.
    PlistDict encodeWithCoder() const;
    static std::shared_ptr<PluginGroup> initWithCoder(const PlistDict &archive);
    static bool supportsSecureCoding() { return true; }

    static QString iconNameForStyle(qint64 style);
    static QString nameOfStyle(qint64 style);
    static QString colorButtonImageForStyle(qint64 style);
    // The host image whose recoloured copy becomes this group's insert button.
    QString getSourceImageKey(int versionCode) const;

    // Gives every insert-button entry of the node's image collection the source colour given.
    void updateImageCollectionSourceColor(VTNodeData &node, const QString &color) const;

    // The identifier as the platform writes UUIDs: upper case, with hyphens.
    static QString uuidText(const QUuid &id);
    // None unless the text is a UUID in the canonical 36-character form.
    static std::optional<QUuid> uuidFromText(const QString &text);

private:
    std::optional<QUuid> m_groupId;
    QString m_name;
    QString m_onColor;
    QString m_offColor;
    QString m_onTextColor;
    QString m_offTextColor;
    QString m_dimTextColor;
    QString m_onIconColor;
    QString m_offIconColor;
    QSet<QString> m_pluginIDs;
    qint64 m_style = 0;
};

using PluginGroupList = std::vector<std::shared_ptr<PluginGroup>>;
