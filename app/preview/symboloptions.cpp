/*
 * Builds the pairing texts in one pass over the key path list; lookups then read only the finished
 * hash, so a changed list needs a new table.
 */
#include "symboloptions.h"

SymbolOptionTable::SymbolOptionTable(const QStringList &keyPathList)
{
    if (keyPathList.size() <= kFirstOptionIndex)
        return;
    QHash<QString, qsizetype> firstIndex;
    firstIndex.reserve(keyPathList.size());
    for (qsizetype i = 0; i < keyPathList.size(); ++i)
        if (!firstIndex.contains(keyPathList.at(i)))
            firstIndex.insert(keyPathList.at(i), i);
    for (qsizetype d = kFirstOptionIndex; d < keyPathList.size(); ++d) {
        const QStringList parts = keyPathList.at(d).split(QLatin1Char('?'));
        if (parts.size() < 2)
            continue;
        const auto base = firstIndex.constFind(parts.at(0));
        if (base == firstIndex.cend())
            continue;
        QString &text = m_pairings[parts.at(1)];
        // With "k" at 7 and "k?dark" at 2400, "dark" starts as "--7:--2400"; a later pair 9 and
        // 2405 adds ";9:2405".
        if (text.isEmpty())
            text = QStringLiteral("--%1:--%2").arg(*base).arg(d);
        else
            text += QStringLiteral(";%1:%2").arg(*base).arg(d);
    }
}

QString SymbolOptionTable::pairing(const QString &option) const
{
    if (option.isEmpty())
        return {};
    return m_pairings.value(option);
}
