/*
 * Prepares the text of an image template page and reads its drawing size; nothing about a page is
 * kept between calls. buildSVGPage is the way in for a request key: it checks the path, reads the
 * file and lets redirectOptionVariables renumber the variables. replaceRootBlock can then swap in
 * declarations such as those from cssDeclarationList. Redirecting has to come before that swap,
 * since it learns the variable names from the page's own block.
 */
#include "svgtemplatepage.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <cmath>

namespace svgtemplatepage {

namespace {

const QString kRootOpen = QStringLiteral(":root {");

// Where the ":root {" block's body runs: from just after the opening to the first "}".
std::optional<std::pair<qsizetype, qsizetype>> rootBody(const QString &page)
{
    const qsizetype open = page.indexOf(kRootOpen);
    if (open < 0)
        return std::nullopt;
    const qsizetype start = open + kRootOpen.size();
    const qsizetype close = page.indexOf(QLatin1Char('}'), start);
    if (close < 0)
        return std::nullopt;
    // The range is half-open: the first position is just after "{", the second is the "}" itself.
    // For ":root {a}" they are 7 and 8.
    return std::make_pair(start, close);
}

bool isDecimalInteger(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^[+-]?[0-9]+$"));
    return form.match(text).hasMatch();
}

QString trimmedName(const QString &text)
{
    // Dashes go as well as blanks, so the "\n  --12" before a colon comes down to "12".
    const auto strip = [](QChar c) {
        return c == QLatin1Char('-') || c == QLatin1Char(' ') || c == QLatin1Char('\n') ||
               c == QLatin1Char('\t');
    };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && strip(text.at(begin)))
        ++begin;
    while (end > begin && strip(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

// A page file counts only inside the templates folder, after every link is resolved.
bool isInside(const QString &root, const QString &path)
{
    // canonicalFilePath() is empty for a path that does not exist, so a missing file counts as
    // outside. The added "/" keeps a sibling such as "/a/pages2" from passing as part of
    // "/a/pages".
    const QString base = QFileInfo(root).canonicalFilePath();
    const QString file = QFileInfo(path).canonicalFilePath();
    return !base.isEmpty() && !file.isEmpty() && file.startsWith(base + QLatin1Char('/'));
}

} // namespace

QStringList cssDeclarationList(const CssVariables &map)
{
    QStringList list;
    list.reserve(map.size());
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        list << QStringLiteral("--") + it.key() + QLatin1Char(':') + it.value() + QLatin1Char(';');
    return list;
}

std::vector<PlistDict::Entry> keyValuePairs(const PlistDict &dict)
{
    return std::vector<PlistDict::Entry>(dict.begin(), dict.end());
}

QString replaceRootBlock(const QString &page, const QString &css)
{
    const auto body = rootBody(page);
    if (!body)
        return page;
    QString out = page;
    // The whole body goes, including the character before "}"; the opening and the brace stay.
    out.replace(body->first, body->second - body->first, css);
    return out;
}

QString redirectOptionVariables(const QString &page, const QString &option, const QStringList &keyPathList)
{
    const auto body = rootBody(page);
    if (option.isEmpty() || !body)
        return page;
    // The declarations less the character before "}".
    const QString declarations = page.mid(body->first, body->second - body->first - 1);
    if (declarations.isEmpty())
        return page;

    QHash<QString, QString> renamed; // "12" -> "2405"
    for (const QString &part : declarations.split(QLatin1Char(';'))) {
        const qsizetype colon = part.indexOf(QLatin1Char(':'));
        if (colon < 0)
            continue;
        const QString name = trimmedName(part.left(colon));
        // Names are positions in keyPathList, so anything but a whole number is left alone; a name
        // already in the table needs no second search.
        if (!isDecimalInteger(name) || renamed.contains(name))
            continue;
        bool ok = false;
        const qlonglong index = name.toLongLong(&ok);
        // A number too large for qlonglong clears ok, and a position past the end of the list
        // names no key path.
        if (!ok || index < 0 || index >= keyPathList.size())
            continue;
        const QString &entry = keyPathList.at(qsizetype(index));
        if (entry.isEmpty())
            continue;
        // With the option "dark", if entry 12 is "a/b" and entry 2405 is "a/b?dark", then "--12"
        // becomes "--2405". Without such an entry the name stays.
        const qsizetype variant = keyPathList.indexOf(entry + QLatin1Char('?') + option);
        if (variant >= 0)
            renamed.insert(name, QString::number(variant));
    }
    if (renamed.isEmpty())
        return page;

    // One pass over whole names: the digits run to their end, so "--12" is never part of "--120".
    static const QRegularExpression variable(QStringLiteral("--([+]?[0-9]+)"));
    QString out;
    out.reserve(page.size());
    qsizetype copied = 0;
    for (QRegularExpressionMatchIterator it = variable.globalMatch(page); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const auto to = renamed.constFind(match.captured(1));
        // The copied position does not move here, so the skipped name goes out with the next
        // stretch of unchanged text.
        if (to == renamed.cend())
            continue;
        out += QStringView(page).mid(copied, match.capturedStart() - copied);
        out += QStringLiteral("--") + *to;
        copied = match.capturedEnd();
    }
    out += QStringView(page).mid(copied);
    return out;
}

std::optional<QString> buildSVGPage(const QString &key, const QString &templatesRoot,
                                    const QStringList &keyPathList)
{
    // Only the first "?" splits the key: "/t/x.svg?dark" gives the path "/t/x.svg" and the option
    // "dark". Without one the option is empty and the page comes back as read.
    const qsizetype question = key.indexOf(QLatin1Char('?'));
    const QString path = question < 0 ? key : key.left(question);
    const QString option = question < 0 ? QString() : key.mid(question + 1);
    if (!isInside(templatesRoot, path) || !QFileInfo(path).isFile())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QString page = QString::fromUtf8(file.readAll());
    return redirectOptionVariables(page, option, keyPathList);
}

std::optional<QSizeF> viewBoxSize(const QString &page)
{
    const QString marker = QStringLiteral("viewBox=\"");
    const qsizetype open = page.indexOf(marker);
    if (open < 0)
        return std::nullopt;
    const qsizetype start = open + marker.size();
    const qsizetype close = page.indexOf(QLatin1Char('"'), start);
    if (close < 0)
        return std::nullopt;
    // Only spaces separate the pieces: "0 0 24 16" gives 24 by 16, while "0,0,24,16" is a single
    // piece and gives none.
    const QStringList pieces = page.mid(start, close - start).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (pieces.size() != 4)
        return std::nullopt;
    const auto number = [](const QString &piece) {
        if (piece.isEmpty() || piece.front().isSpace() || piece.back().isSpace())
            return 0.0;
        bool ok = false;
        const double value = piece.toDouble(&ok);
        // A view cannot take an endless or negative size.
        return ok && std::isfinite(value) && value > 0 ? value : 0.0;
    };
    return QSizeF(number(pieces.at(2)), number(pieces.at(3)));
}

} // namespace svgtemplatepage
