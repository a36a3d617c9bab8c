#include "userdefaults.h"

#include "bundle.h"
#include "logging.h"
#include "plistio.h"
#include "standardpaths.h"

#include <QCoreApplication>
#include <QFile>

#include <sys/stat.h>

UserDefaults &UserDefaults::standard()
{
    static UserDefaults defaults([] {
        QString domain = Bundle::main().identifier();
        if (domain.isEmpty())
            domain = QCoreApplication::applicationName();
        return domain;
    }());
    return defaults;
}

UserDefaults::UserDefaults(QString domain) : m_domain(std::move(domain)) {}

QString UserDefaults::filePath() const { return standardpaths::preferencesFile(m_domain); }

PlistDict UserDefaults::readStoredLocked() const
{
    const QByteArray path = QFile::encodeName(filePath());
    struct stat st{};
    if (::stat(path.constData(), &st) != 0) {
        m_cache = PlistDict();
        m_stamp = Stamp();
        return m_cache;
    }
    const Stamp now{quint64(st.st_ino), qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                    qint64(st.st_size)};
    if (now == m_stamp)
        return m_cache;
    auto stored = plist::readDictionaryFile(filePath());
    if (!stored)
        qCWarning(lcFoundation) << "unreadable defaults file" << filePath();
    m_cache = stored.value_or(PlistDict());
    m_stamp = now;
    return m_cache;
}

void UserDefaults::registerDefaults(const PlistDict &defaults)
{
    std::lock_guard lock(m_mutex);
    for (const auto &[k, v] : defaults)
        m_registered.insert(k, v);
}

PlistValue UserDefaults::object(const QString &key) const
{
    std::lock_guard lock(m_mutex);
    const PlistDict stored = readStoredLocked();
    if (stored.contains(key))
        return stored.value(key);
    return m_registered.value(key);
}

bool UserDefaults::hasStoredValue(const QString &key) const
{
    std::lock_guard lock(m_mutex);
    return readStoredLocked().contains(key);
}

QString UserDefaults::string(const QString &key) const { return object(key).toString(); }

qint64 UserDefaults::integer(const QString &key) const
{
    const PlistValue v = object(key);
    return (v.isNumber() || v.isBool() || v.isString()) ? v.toInteger() : 0;
}

double UserDefaults::real(const QString &key) const
{
    const PlistValue v = object(key);
    return (v.isNumber() || v.isBool() || v.isString()) ? v.toDouble() : 0.0;
}

bool UserDefaults::boolean(const QString &key) const { return object(key).toBool(false); }

PlistDict UserDefaults::dictionary(const QString &key) const { return object(key).toDict(); }

PlistArray UserDefaults::array(const QString &key) const { return object(key).toArray(); }

bool UserDefaults::setObject(const QString &key, const PlistValue &value)
{
    if (value.isNull())
        return remove(key);
    std::lock_guard lock(m_mutex);
    PlistDict stored = readStoredLocked();
    stored.insert(key, value);
    if (!plist::writeFile(filePath(), PlistValue(stored), plist::Format::Xml))
        return false;
    m_stamp = Stamp();
    return true;
}

bool UserDefaults::remove(const QString &key)
{
    std::lock_guard lock(m_mutex);
    m_stamp = Stamp();
    PlistDict stored = readStoredLocked();
    if (!stored.remove(key))
        return true;
    if (!plist::writeFile(filePath(), PlistValue(stored), plist::Format::Xml))
        return false;
    m_stamp = Stamp();
    return true;
}

PlistDict UserDefaults::storedValues() const
{
    std::lock_guard lock(m_mutex);
    m_stamp = Stamp();
    return readStoredLocked();
}
