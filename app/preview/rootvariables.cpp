/*
 * Puts theme values into a page's ":root {" declarations and returns the changed copy. rewrite
 * first asks stillFits whether the block remembered under the page's key matches the given text,
 * and calls findBlock only when it does not. The stored offsets are thus checked against this page
 * before they are used to replace text.
 */
#include "rootvariables.h"

namespace {

const QString kRootOpening = QStringLiteral(":root {");

bool isTrimmed(QChar c)
{
    return c == QLatin1Char('-') || c == QLatin1Char(' ') || c == QLatin1Char('\n') || c == QLatin1Char('\t');
}

QString trimmedName(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isTrimmed(text.at(begin)))
        ++begin;
    while (end > begin && isTrimmed(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

bool RootVariableRewriter::findBlock(const QString &page, Block &block)
{
    const qsizetype opening = page.indexOf(kRootOpening);
    if (opening < 0)
        return false;
    const qsizetype start = opening + kRootOpening.size();
    const qsizetype brace = page.indexOf(QLatin1Char('}'), start);
    if (brace < 0 || brace - start - 1 < 0)
        return false;
    block.start = start;
    // The character before "}" is left out and survives the rewrite. In ":root {--1:a;\n}" the
    // body starts at 7 and "}" is at 14, so the length is 6 and the pieces are "--1:a" and an
    // empty one.
    block.length = brace - start - 1;
    block.declarations = page.mid(start, block.length).split(QLatin1Char(';'));
    return true;
}

bool RootVariableRewriter::stillFits(const QString &page, const Block &block)
{
    const qsizetype brace = block.start + block.length + 1;
    // These bounds come first because at() must not be asked for a position past the end of a
    // shorter page.
    if (block.start < kRootOpening.size() || brace >= page.size() || page.at(brace) != QLatin1Char('}'))
        return false;
    if (QStringView(page).mid(block.start - kRootOpening.size(), kRootOpening.size()) != kRootOpening)
        return false;
    // The first "}" after the opening, and the same declarations as when the block was found.
    const QStringView text = QStringView(page).mid(block.start, block.length);
    if (text.contains(QLatin1Char('}')))
        return false;
    qsizetype at = 0;
    for (const QString &declaration : block.declarations) {
        if (text.mid(at, declaration.size()) != declaration)
            return false;
        at += declaration.size() + 1;
    }
    // Each piece was counted with a separator, but the last has none, hence the + 1: pieces of 5
    // and 0 characters make 7 for a length of 6.
    return at == block.length + 1;
}

QString RootVariableRewriter::rewrite(const QString &pageKey, const QString &page, const CssVariables &map)
{
    auto cached = m_blocks.find(pageKey);
    if (cached == m_blocks.end() || !stillFits(page, *cached)) {
        Block block;
        if (!findBlock(page, block)) {
            m_blocks.remove(pageKey);
            return page;
        }
        cached = m_blocks.insert(pageKey, std::move(block));
    }
    QString declarations;
    for (const QString &element : cached->declarations) {
        const qsizetype colon = element.lastIndexOf(QLatin1Char(':'));
        // Pieces without a colon, such as the empty one after the last ";", are dropped.
        if (colon < 0)
            continue;
        const QString name = trimmedName(element.left(colon));
        const auto value = map.constFind(name);
        // The map's names carry no dashes, so they are added back here; a declaration the map does
        // not know keeps its own text.
        if (value != map.cend())
            declarations += QStringLiteral("--") + name + QLatin1Char(':') + *value + QLatin1Char(';');
        else
            declarations += element + QLatin1Char(';');
    }
    QString result = page;
    result.replace(cached->start, cached->length, declarations);
    return result;
}
