#pragma once

#include "plistvalue.h"
#include "result.h"

#include <QString>
#include <functional>
#include <mutex>

// User defaults of one domain: a property-list file "<domain>.plist" in the Preferences folder,
// plus defaults registered in memory. Every change is written through at once: the file is read
// again and only the changed key is replaced, so keys other programs write into the same file
// (Tintora Helper's own key) survive. Safe to use from several threads, and from several processes:
// each read-change-write holds an flock on "<file>.lock" beside the file.
class UserDefaults final
{
public:
    // The application's own domain: the main bundle's identifier.
    static UserDefaults &standard();

    explicit UserDefaults(QString domain);
    UserDefaults(const UserDefaults &) = delete;
    UserDefaults &operator=(const UserDefaults &) = delete;

    QString domain() const { return m_domain; }
    QString filePath() const;

    void registerDefaults(const PlistDict &defaults);

    // The stored value, else the registered one, else null.
    PlistValue object(const QString &key) const;
    // Whether the file holds the key (registered values do not count).
    bool hasStoredValue(const QString &key) const;

    QString string(const QString &key) const;       // empty unless a text
    qint64 integer(const QString &key) const;       // numbers and booleans convert; else 0
    double real(const QString &key) const;          // as integer
    bool boolean(const QString &key) const;         // as the platform reads numbers and texts
    PlistDict dictionary(const QString &key) const; // empty unless a dictionary
    PlistArray array(const QString &key) const;     // empty unless an array

    // A failure when the file could not be written; the value is then not stored. A file that does
    // not read as a dictionary is kept as "<file>.unreadable" before it is replaced.
    Result<void> setObject(const QString &key, const PlistValue &value);
    Result<void> remove(const QString &key);
    // Several keys in one write, so they change together or not at all; a null value removes its key.
    Result<void> setObjects(const PlistDict &values);

    // Removes the temporary files a killed writer of this domain left beside its file; under the lock
    // between processes, so no live write loses its file.
    void removeInterruptedWrites();

    // The whole stored dictionary, read from the file now.
    PlistDict storedValues() const;

private:
    PlistDict readStoredLocked() const;
    // Reads the file under the lock between processes, lets change() edit it and writes it back
    // when change() says it changed something.
    Result<void> changeStored(const std::function<bool(PlistDict &)> &change);

    QString m_domain;
    mutable std::mutex m_mutex;
    PlistDict m_registered;
    // Cache of the file, refreshed when its inode, time stamp (ns) or size changes; writers
    // replace the file by rename, so a change always shows in one of them.
    struct Stamp
    {
        quint64 inode = 0;
        qint64 mtimeNs = -1;
        qint64 size = -1;
        bool operator==(const Stamp &) const = default;
    };
    mutable PlistDict m_cache;
    mutable Stamp m_stamp;
    mutable bool m_cacheUnreadable = false; // the file exists but is no dictionary
};
