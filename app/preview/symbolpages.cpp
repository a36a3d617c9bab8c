/*
 * Turns an image value into files below the page folder and into HTML that shows them.
 * symbolFolder splits the value first, and its result drives the listing, the membership check and
 * the reading of a page's defaults. Each of these checks the names before it touches the disk, and
 * reports failure as an empty or absent result. The HTML builders do no such checks; they escape
 * the names they are given.
 */
#include "symbolpages.h"

#include "common/hexstring.h"
#include "templatename.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <algorithm>

namespace symbolpages {

namespace {

const QString kFolderPage = QStringLiteral("PreviewImage.html");

// Every component a plain name: a folder named by a page message stays inside the page folder.
bool isPlainFolderPath(const QString &path)
{
    // split keeps empty parts, so "a//b" and "/a" each put an empty component to the name test as
    // well.
    const QStringList components = path.split(QLatin1Char('/'));
    return std::all_of(components.cbegin(), components.cend(),
                       [](const QString &c) { return isTemplateName(c); });
}

QString absoluteFolder(const QString &pagesRoot, const SymbolFolder &folder)
{
    return pagesRoot + QLatin1Char('/') + folder.relativePath;
}

QString nameWithoutExtension(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot in first place does not count, so ".knob" stays whole instead of becoming an empty
    // label; "knob.v2.html" loses only ".html".
    return dot > 0 ? name.left(dot) : name;
}

QString frame(const QString &src, const char *width, const char *height)
{
    // `src` enters the attribute as it is, so callers escape it first. The three texts go in
    // through one arg call, which leaves a "%2" inside a file name alone.
    return QStringLiteral(
               "<iframe src=\"%1\" width=\"%2\" height=\"%3\" frameBorder=\"0\" scrolling=\"no\"></iframe>")
        .arg(src, QLatin1String(width), QLatin1String(height));
}

} // namespace

SymbolFolder symbolFolder(const QString &value)
{
    // "SVGImages/knob#?dark" gives the base "SVGImages/knob#", hence the path "SVGImages/knob" in
    // folder mode. A "#" after the "?" has no effect.
    const QString base = value.section(QLatin1Char('?'), 0, 0);
    return {base.section(QLatin1Char('#'), 0, 0), base.contains(QLatin1Char('#'))};
}

QString symbolTarget(const QString &symbol, bool folderMode)
{
    return folderMode ? symbol + QLatin1Char('/') + kFolderPage : symbol + QLatin1String(".html");
}

std::optional<QStringList> listSymbolFolder(const QString &pagesRoot, const SymbolFolder &folder)
{
    if (!isPlainFolderPath(folder.relativePath))
        return std::nullopt;
    const QDir dir(absoluteFolder(pagesRoot, folder));
    if (!dir.exists() || !dir.isReadable())
        return std::nullopt;
    // Files and folders are both listed, whatever the folder's mode; hidden entries are left out.
    QStringList names = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    // The C locale compares code units; numbers by value need a language's rules.
    const QLocale system;
    QCollator collator(system.language() == QLocale::C ? QLocale(QLocale::English) : system);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Names that compare equal, such as "Knob" and "knob", keep the order entryList gave them.
    std::stable_sort(names.begin(), names.end(),
                     [&](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
    return names;
}

bool isSymbolOfFolder(const QString &pagesRoot, const SymbolFolder &folder, const QString &symbol)
{
    if (!isTemplateName(symbol) || !isPlainFolderPath(folder.relativePath))
        return false;
    // The kind of entry must fit the mode: "knob" has to be a directory in folder mode,
    // "knob.html" a file otherwise.
    const QFileInfo entry(absoluteFolder(pagesRoot, folder) + QLatin1Char('/') +
                          (folder.folderMode ? symbol : symbol + QLatin1String(".html")));
    return folder.folderMode ? entry.isDir() : entry.isFile();
}

QHash<QString, QString> symbolPageDefaults(const QString &pagesRoot, const QString &value,
                                           const QString &symbol, const QStringList &keyPathList)
{
    QHash<QString, QString> defaults;
    const QStringList parts = value.split(QLatin1Char('?'));
    const QString option = parts.size() >= 2 ? parts.at(1) : QString();
    const SymbolFolder folder = symbolFolder(value);
    // A symbol from the theme that names no page of the folder reads the default page.
    const QString used = isSymbolOfFolder(pagesRoot, folder, symbol) ? symbol : QStringLiteral("default");
    // "default" can be missing too, so the fallback goes through the same check before a path is
    // built from it.
    if (!isSymbolOfFolder(pagesRoot, folder, used))
        return defaults;
    QFile file(absoluteFolder(pagesRoot, folder) + QLatin1Char('/') + symbolTarget(used, folder.folderMode));
    // Opening can still fail here: in folder mode only the symbol's directory was checked, not the
    // page inside it.
    if (!file.open(QIODevice::ReadOnly))
        return defaults;
    const QString page = QString::fromUtf8(file.readAll());

    const QString marker = QStringLiteral(":root {");
    const qsizetype open = page.indexOf(marker);
    if (open < 0)
        return defaults;
    const qsizetype start = open + marker.size();
    // The block ends at the first "}" after the marker. For ":root {}" the length below would be
    // -1, which mid takes as "to the end", hence the lower bound of 0.
    const qsizetype close = page.indexOf(QLatin1Char('}'), start);
    if (close < 0)
        return defaults;
    // The character before "}" is the block's closing line break.
    const QString block = page.mid(start, std::max<qsizetype>(0, close - start - 1));
    static const QRegularExpression integer(QStringLiteral("^[+-]?[0-9]+$"));
    for (const QString &piece : block.split(QLatin1Char(';'))) {
        const qsizetype colon = piece.indexOf(QLatin1Char(':'));
        // This drops the text after the last ";", which holds no declaration.
        if (colon < 0)
            continue;
        QString name = piece.left(colon);
        auto trimmed = [](QChar c) {
            return c == QLatin1Char('-') || c == QLatin1Char(' ') || c == QLatin1Char('\n') ||
                   c == QLatin1Char('\t');
        };
        // "\n  --12" becomes "12"; dashes inside a name, as in "my-size", stay.
        while (!name.isEmpty() && trimmed(name.front()))
            name.remove(0, 1);
        while (!name.isEmpty() && trimmed(name.back()))
            name.chop(1);
        if (!option.isEmpty() && integer.match(name).hasMatch()) {
            bool ok = false;
            const qlonglong n = name.toLongLong(&ok);
            // A number too large for 64 bits clears `ok`, and the name then stays as written. With
            // option "dark", "k" at 7 and "k?dark" at 2410, a declaration "--7" is stored under
            // "2410".
            if (ok && n >= 0 && n < keyPathList.size() && !keyPathList.at(qsizetype(n)).isEmpty()) {
                const qsizetype variant =
                    keyPathList.indexOf(keyPathList.at(qsizetype(n)) + QLatin1Char('?') + option);
                if (variant >= 0)
                    name = QString::number(variant);
            }
        }
        // Only the first colon splits, so the value may hold more of them; its spaces are kept. A
        // repeated name replaces the earlier value.
        defaults.insert(name, piece.mid(colon + 1));
    }
    return defaults;
}

std::optional<Color> declaredColor(const QString &value)
{
    const QString text = value.trimmed();
    if (const std::optional<Color> color = HexString::fromString(text, true))
        return color;
    static const QRegularExpression pageHex(QStringLiteral("^#([0-9A-Fa-f]{6})([0-9A-Fa-f]{2})?$"));
    const QRegularExpressionMatch match = pageHex.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    // Pages write red, green, blue and then alpha.
    return HexString::colorWithHexString(match.captured(2).isEmpty() ? match.captured(1)
                                                                     : match.captured(2) + match.captured(1));
}

QString replaceBody(const QString &templateHtml, const QString &content)
{
    const QString open = QStringLiteral("<body>");
    const qsizetype start = templateHtml.indexOf(open);
    if (start < 0)
        return templateHtml;
    const qsizetype from = start + open.size();
    // Searching from `from` ignores a "</body>" that stands before the opening tag. With
    // "<body></body>", close - 1 falls inside the opening tag, and the maximum below keeps that
    // tag whole.
    const qsizetype close = templateHtml.indexOf(QStringLiteral("</body>"), from);
    if (close < 0)
        return templateHtml;
    // The character before "</body>" stays: the template's closing line break.
    const qsizetype to = std::max(from, close - 1);
    return templateHtml.left(from) + content + templateHtml.mid(to);
}

QString collectionCells(const QStringList &names, const QString &symbol, bool folderMode)
{
    QString cells;
    for (const QString &name : names) {
        // In page mode the names are file names while the symbol has no extension, so "knob1"
        // marks "knob1.html".
        const bool selected = folderMode ? name == symbol : name == symbol + QLatin1String(".html");
        const QString src =
            (QStringLiteral("./") + (folderMode ? name + QLatin1Char('/') + kFolderPage : name))
                .toHtmlEscaped();
        const QString label = (folderMode ? name : nameWithoutExtension(name)).toHtmlEscaped();
        cells +=
            QStringLiteral("<div class=\"cell%1\">").arg(selected ? QStringLiteral(" selected") : QString());
        cells += folderMode ? frame(src, "60px", "60px") : frame(src, "41px", "86px");
        cells += QStringLiteral("<div class=\"filename\" src=\"%1\">%2</div>").arg(src, label);
        cells += QStringLiteral("<div class=\"box\"></div></div>");
    }
    return cells;
}

QString previewContent(const QString &symbol, bool folderMode)
{
    // Escaped here because a quote in the symbol would otherwise end the src attribute.
    const QString src = (QStringLiteral("./") + symbolTarget(symbol, folderMode)).toHtmlEscaped();
    return QStringLiteral("<div class=\"preview\">") +
           (folderMode ? frame(src, "60px", "60px") : frame(src, "44px", "92px")) +
           QStringLiteral("<div class=\"box\"></div><span style=\"font-size:12px; color:white; position: "
                          "absolute; right: 5px; bottom:5px; pointer-events:none \">&#9660; </span></div>");
}

std::optional<QString> trackTypeName(const QString &option)
{
    // Built on the first call and shared afterwards. The match is exact, so "Audio" with a capital
    // finds nothing.
    static const QHash<QString, QString> names{
        {QStringLiteral("audio"), QStringLiteral("Audio")},
        {QStringLiteral("aux"), QStringLiteral("Aux")},
        {QStringLiteral("master"), QStringLiteral("Master")},
        {QStringLiteral("stereo_out"), QStringLiteral("Stereo Out")},
        {QStringLiteral("instrument"), QStringLiteral("Midi/Instrument")},
        {QStringLiteral("bus"), QStringLiteral("Bus")},
        {QStringLiteral("folder"), QStringLiteral("Folder/Summing")},
    };
    const auto it = names.constFind(option);
    return it == names.cend() ? std::nullopt : std::optional<QString>(*it);
}

} // namespace symbolpages
