/*
 * Loads the key path list from the bundle and answers positions in it. Every lookup goes through
 * loaded(), whose first call fills the list and its index together; afterwards both are only read,
 * so callers need no lock.
 */
#include "keypathlist.h"

#include "foundation/bundle.h"
#include "foundation/plistio.h"

#include <QHash>
#include <QLoggingCategory>
#include <mutex>

Q_LOGGING_CATEGORY(lcKeyPathList, "tintora.editor.keypathlist")

namespace keypathlist {

namespace {

struct Loaded
{
    QStringList list;
    QHash<QString, qint64> firstIndex; // the CSS map asks for every entry's position
};

const Loaded &loaded()
{
    static Loaded data;
    static std::once_flag once;
    std::call_once(once, [] {
        const QString path =
            Bundle::main().pathForResource(QStringLiteral("keyPathList"), QStringLiteral("plist"));
        const std::optional<PlistValue> value = path.isEmpty() ? std::nullopt : plist::readFile(path);
        if (!value || !value->isArray()) {
            qCWarning(lcKeyPathList).noquote() << "No key path list at" << path;
            return;
        }
        for (const PlistValue &entry : value->toArray()) {
            // An entry that is not text still takes a place, so the positions after it do not
            // shift.
            const QString text = entry.isString() ? entry.toString() : QString();
            // For a repeated text value() returns the stored position and the insert writes it
            // back: in a, b, a the index keeps a at 0.
            data.firstIndex.insert(text, data.firstIndex.value(text, data.list.size()));
            data.list.append(text);
        }
    });
    return data;
}

} // namespace

const QStringList &keyPathList()
{
    return loaded().list;
}

qint64 indexOf(const QString &name)
{
    return loaded().firstIndex.value(name, kNotFound);
}

QString variableName(const QString &name)
{
    return QString::number(indexOf(name));
}

} // namespace keypathlist
