#pragma once

#include "colorlist.h"

#include <QHash>
#include <QString>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

// How often each colour is used by the open theme's nodes, offered most used first as the colour
// list "Tintora" (a file in the user's colour lists folder) and as the colour panel's colours.
class ColorListUtility final
{
public:
    static ColorListUtility &sharedInstance();

    static const QString kListName;
    static QString colorListFilePath();

    // Hex texts as the caller gives them; a null text stands for none and is ignored.
    void addColorHexOccurence(const QString &hex);
    void removeColorHexOccurence(const QString &hex);
    QHash<QString, qint64> themeColors() const;

    ColorList getColorListForTheme();
    void deleteColorListFile();
    void deleteColorListForTheme();
    // Writes the list durably; with alongside, on a worker while alongside() runs here (the theme
    // save of the same edit), so that the two files reach the disk together.
    void generateColorListForTheme(const std::function<void()> &alongside = nullptr);
    // (hex text, count as decimal text), most used first.
    std::vector<std::pair<QString, QString>> getColorAndCountListForTheme() const;

private:
    ColorListUtility() = default;
    ColorListUtility(const ColorListUtility &) = delete;
    ColorListUtility &operator=(const ColorListUtility &) = delete;

    std::vector<std::pair<QString, qint64>> sortedCounts() const;

    mutable std::mutex m_mutex;
    QHash<QString, qint64> m_themeColors;
};
