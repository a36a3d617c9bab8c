#pragma once

#include "previewmodel.h"

#include <QHash>
#include <QString>
#include <QStringList>

// Writes the theme's variable values into the ":root {" block of a preview page before it loads.
// The block's place is found once per page and kept; a page whose block has moved since is looked
// at again, and a page without a block ("}" after ":root {" with at least one character between)
// loads unchanged.
class RootVariableRewriter final
{
public:
    QString rewrite(const QString &pageKey, const QString &page, const CssVariables &map);

private:
    struct Block
    {
        qsizetype start = 0;  // right after ":root {"
        qsizetype length = 0; // up to one character before the first "}" after it
        QStringList declarations;
    };
    static bool findBlock(const QString &page, Block &block);
    static bool stillFits(const QString &page, const Block &block);

    QHash<QString, Block> m_blocks;
};
