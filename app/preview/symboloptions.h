#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// The option pairings of the image elements: for an option name, which option variable (an entry
// "<base>?<option>" at position 2400 or later of the key path list) stands for which base variable.
// Built once per key path list, so every lookup is a hash lookup.
class SymbolOptionTable final
{
public:
    static constexpr qsizetype kFirstOptionIndex = 2400;

    explicit SymbolOptionTable(const QStringList &keyPathList);

    // "--u:--d" for the first pair, ";u:d" for each later one, in list order; empty for no option,
    // an empty one or one without variants.
    QString pairing(const QString &option) const;

private:
    QHash<QString, QString> m_pairings;
};
