#pragma once

#include "common/color.h"
#include "foundation/result.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// A named, ordered list of colours under unique keys, kept in a file of its own (".clr"): a
// property list {"Name": text, "Colors": [{"Key", "Red", "Green", "Blue", "Alpha"}]} in sRGB.
class ColorList final
{
public:
    struct Entry
    {
        QString key;
        Color color;
    };

    explicit ColorList(const QString &name);

    const QString &name() const { return m_name; }
    const std::vector<Entry> &entries() const { return m_entries; }
    QStringList allKeys() const;
    std::optional<Color> colorWithKey(const QString &key) const;

    // A colour already listed under the key leaves its place first.
    void insertColor(const Color &color, const QString &key, qsizetype index);
    void removeColorWithKey(const QString &key);
    // At the end, for a key the caller knows is not listed yet (no search for an earlier place).
    void appendNewColor(const Color &color, const QString &key);
    void reserve(size_t count) { m_entries.reserve(count); }

    Result<void> writeToFile(const QString &path) const;
    // The file's bytes, for a writer of its own; empty when they cannot be encoded.
    QByteArray fileBytes() const;
    // None for a missing or unreadable file.
    static std::optional<ColorList> fromFile(const QString &path);

private:
    QString m_name;
    std::vector<Entry> m_entries;
};
