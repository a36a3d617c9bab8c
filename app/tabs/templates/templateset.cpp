/*
 * Keeps named templates in memory and mirrors them to one property-list file. A new set is empty
 * until installDefaults() or load() fills it. store() and remove() change the memory first, then
 * save() rewrites the file, and a failed save restores the earlier dictionary. Exported templates
 * use the same writer but never touch the set.
 */
#include "templateset.h"

#include "common/exchangepaths.h"
#include "foundation/atomicfile.h"
#include "foundation/bundle.h"
#include "foundation/plistio.h"

#include <QFileInfo>
#include <algorithm>

namespace {

// Whole or not at all: a write cut short leaves the file as it was.
Result<void> writeWhole(const QString &file, const PlistValue &value)
{
    // Empty bytes mean the value could not be serialized; stopping here keeps an empty file from
    // replacing a good one.
    const QByteArray bytes = plist::serialize(value, plist::Format::Xml);
    if (bytes.isEmpty())
        return Failure(QStringLiteral("The templates could not be written as a property list."));
    return atomicfile::write(file, bytes);
}

} // namespace

TemplateSet::TemplateSet(Kind kind) : m_kind(std::move(kind))
{}

QString TemplateSet::path() const
{
    const QString folder = exchange::supportFolder();
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + m_kind.fileName;
}

Result<void> TemplateSet::installDefaults()
{
    const QString file = path();
    // An existing file is left alone whatever it holds, so the user's templates are never
    // overwritten by the seed.
    if (file.isEmpty() || QFileInfo::exists(file))
        return ResultOk;
    const QFileInfo seedName(m_kind.seedResource);
    // The bundle takes name and extension apart: "Seed.plist" is looked up as "Seed" and "plist".
    const QString seed = Bundle::main().pathForResource(seedName.completeBaseName(), seedName.suffix());
    if (seed.isEmpty())
        return ResultOk;
    if (const std::optional<PlistValue> seeded = plist::readFile(seed); seeded && seeded->isDict())
        m_templates = seeded->toDict();
    return save();
}

void TemplateSet::load()
{
    const QString file = path();
    if (file.isEmpty())
        return;
    if (const std::optional<PlistValue> loaded = plist::readFile(file); loaded && loaded->isDict())
        m_templates = loaded->toDict();
}

QStringList TemplateSet::names() const
{
    QStringList names = m_templates.keys();
    // Names equal but for case, such as "Red" and "red", keep the order keys() gave them.
    std::stable_sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return names;
}

Result<void> TemplateSet::store(const QString &name, const PlistValue &value)
{
    const PlistDict before = m_templates;
    // An existing template of this name is replaced without a question; callers check contains()
    // first where that matters.
    m_templates.insert(name, value);
    Result<void> saved = save();
    if (!saved)
        m_templates = before;
    return saved;
}

Result<void> TemplateSet::remove(const QString &name)
{
    const PlistDict before = m_templates;
    m_templates.remove(name);
    Result<void> saved = save();
    if (!saved)
        m_templates = before;
    return saved;
}

Result<void> TemplateSet::save() const
{
    const QString file = path();
    // Without a support folder this counts as success, and the change lives in memory only.
    if (file.isEmpty())
        return ResultOk;
    // The writer makes the support folder when it is missing.
    return writeWhole(file, PlistValue(m_templates));
}

std::optional<std::pair<QString, PlistValue>> TemplateSet::readExported(const QString &file) const
{
    const QFileInfo info(file);
    if (info.suffix().compare(m_kind.extension, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    const std::optional<PlistValue> read = plist::readFile(file);
    if (!read || !m_kind.isTemplate(*read))
        return std::nullopt;
    // Only the last extension is cut: "Warm.v2.tnts" yields the name "Warm.v2".
    return std::pair{info.completeBaseName(), *read};
}

Result<void> TemplateSet::writeExported(const QString &file, const PlistValue &value) const
{
    return writeWhole(file, value);
}
