#include "colorlistutility.h"

#include "colorpanel/colorpanel.h"
#include "common/hexstring.h"
#include "foundation/atomicfile.h"
#include "foundation/standardpaths.h"
#include "thememodellogging.h"

#include <QFile>
#include <QFileInfo>
#include <QStringBuilder>
#include <algorithm>
#include <charconv>

const QString ColorListUtility::kListName = QStringLiteral("Tintora");

ColorListUtility &ColorListUtility::sharedInstance()
{
    static ColorListUtility instance; // created once, safely from any thread
    return instance;
}

QString ColorListUtility::colorListFilePath()
{
    return standardpaths::colorLists() + QLatin1Char('/') + kListName + QLatin1String(".clr");
}

void ColorListUtility::addColorHexOccurence(const QString &hex)
{
    if (hex.isNull())
        return;
    std::lock_guard lock(m_mutex);
    ++m_themeColors[hex];
}

void ColorListUtility::removeColorHexOccurence(const QString &hex)
{
    if (hex.isNull())
        return;
    std::lock_guard lock(m_mutex);
    const auto it = m_themeColors.find(hex);
    if (it == m_themeColors.end())
        return;
    if (*it >= 2)
        --*it;
    else
        m_themeColors.erase(it);
}

QHash<QString, qint64> ColorListUtility::themeColors() const
{
    std::lock_guard lock(m_mutex);
    return m_themeColors;
}

std::vector<std::pair<QString, qint64>> ColorListUtility::sortedCounts() const
{
    std::vector<std::pair<QString, qint64>> counts;
    {
        std::lock_guard lock(m_mutex);
        counts.reserve(size_t(m_themeColors.size()));
        for (auto it = m_themeColors.cbegin(); it != m_themeColors.cend(); ++it)
            counts.emplace_back(it.key(), it.value());
    }
    // Most used first; equal counts by text, so the list does not shuffle between rebuilds.
    std::sort(counts.begin(), counts.end(), [](const auto &a, const auto &b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    return counts;
}

ColorList ColorListUtility::getColorListForTheme()
{
    const QString path = colorListFilePath();
    if (QFileInfo::exists(path)) {
        if (std::optional<ColorList> list = ColorList::fromFile(path))
            return *list;
        qCWarning(lcColorList) << "unreadable colour list file, starting an empty one";
    }
    ColorList list(kListName);
    if (!list.writeToFile(path))
        qCWarning(lcColorList) << "cannot write the colour list file" << path;
    return list;
}

void ColorListUtility::deleteColorListFile()
{
    const QString path = colorListFilePath();
    if (QFileInfo::exists(path))
        QFile::remove(path);
}

void ColorListUtility::deleteColorListForTheme()
{
    deleteColorListFile();
    std::lock_guard lock(m_mutex);
    m_themeColors.clear();
}

void ColorListUtility::generateColorListForTheme(const std::function<void()> &alongside)
{
    // Rebuilt on every colour edit: built in memory from the counts (each hex text once, so every
    // key is new) and written once; the write replaces the old file whole, which only goes when the
    // new one cannot be written.
    const QString path = colorListFilePath();
    ColorList list(kListName);
    const std::vector<std::pair<QString, qint64>> counts = sortedCounts();
    list.reserve(counts.size());
    for (const auto &[hex, count] : counts) {
        const std::optional<Color> color = HexString::colorWithHexString(hex);
        if (!color)
            continue; // unreadable texts are left out
        // "[count] - hex", built in one allocation.
        char digits[24];
        const char *const end = std::to_chars(digits, digits + sizeof digits, count).ptr;
        const QString key = QLatin1Char('[') % QLatin1String(digits, end) % QLatin1String("] - ") % hex;
        list.appendNewColor(*color, key);
    }
    // Encoded here, so that the worker starts on the disk at once: measured under load, that beat
    // encoding on the worker. The colour panel is fed here too.
    if (!atomicfile::writeAlongside(path, list.fileBytes(), alongside)) {
        qCWarning(lcColorList) << "cannot write the colour list file" << path;
        deleteColorListFile();
    }

    std::vector<colorpanel::Swatch> swatches;
    swatches.reserve(list.entries().size());
    for (const ColorList::Entry &e : list.entries())
        swatches.push_back({e.key, e.color.r, e.color.g, e.color.b, e.color.a});
    colorpanel::attachColorList(list.name(), swatches);
}

std::vector<std::pair<QString, QString>> ColorListUtility::getColorAndCountListForTheme() const
{
    std::vector<std::pair<QString, QString>> list;
    for (const auto &[hex, count] : sortedCounts())
        list.emplace_back(hex, QString::number(count));
    return list;
}
