/*
 * Turns page sources into finished pages by replacing markers with numbered CSS variables, colours
 * and JSON attributes. The constructor fixes each key path's number and builds the opening block;
 * build then only reads that state, so one builder can serve many pages. buildFolder empties the
 * output folder and runs build on the source files in turn. Problems are gathered in the caller's
 * list instead of ending the run at the first, and a page whose markers fail is not written.
 */
#include "pagebuilder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

constexpr QLatin1StringView kPrologueMarker("{{prologue}}");
// What a variable without a colour of its own shows until the editor pushes the theme.
constexpr QLatin1StringView kNoColor("#00000000");

int lineOf(const QString &text, qsizetype position)
{
    return int(QStringView(text).left(position).count(QLatin1Char('\n'))) + 1;
}

// A JSON string literal of the text.
QString jsonString(const QString &text)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        if (c == u'"' || c == u'\\')
            out += u'\\';
        if (c.unicode() < 0x20)
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out + u'"';
}

QString htmlAttributeText(const QString &text)
{
    QString out = text;
    // The ampersand must go first, or the ones in &#39; and &lt; would be escaped again. Double
    // quotes stay, since the attribute is enclosed in single quotes.
    out.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    out.replace(QLatin1Char('\''), QLatin1String("&#39;"));
    out.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    return out;
}

} // namespace

PageBuilder::PageBuilder(const PlistArray &keyPaths, const PlistArray &svgKeyPaths,
                         QHash<QString, QString> defaultColors)
    : m_defaults(std::move(defaultColors))
{
    QString block;
    // A variable's number is its position in the full list, skipped places included: the list a,
    // a, b gives --0 for a and --2 for b. Closing the gaps would break the match with positions in
    // the list.
    for (qsizetype i = 0; i < keyPaths.size(); ++i) {
        const QString name = keyPaths.at(i).isString() ? keyPaths.at(i).toString() : QString();
        if (name.isEmpty() || m_index.contains(name))
            continue;
        m_index.insert(name, i);
        block += QLatin1String("--") + QString::number(i) + QLatin1Char(':') +
                 m_defaults.value(name, QString(kNoColor)) + QLatin1String(";\n");
    }
    for (const PlistValue &v : svgKeyPaths)
        if (v.isString())
            m_svg.append(v.toString());
    // The document opens with the root block, so its offset is the same in every page; the
    // editor rewrites the block once found and then trusts that offset for every page it loads.
    m_prologue = QLatin1String("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">\n<style>\n:root {\n") +
                 block +
                 QLatin1String("}\n</style>\n<link rel=\"stylesheet\" href=\"./page.css\">\n"
                               "<script src=\"./page.js\"></script>\n");
}

QString PageBuilder::prologue() const
{
    return m_prologue;
}

std::optional<QString> PageBuilder::build(const QString &source, const QString &origin,
                                          QStringList &errors) const
{
    // The list may already hold messages from earlier pages, so success is judged by whether this
    // call added to it.
    const qsizetype errorsBefore = errors.size();
    const auto fail = [&](qsizetype position, const QString &message) {
        errors.append(QStringLiteral("%1:%2: %3").arg(origin).arg(lineOf(source, position)).arg(message));
    };
    // A miss records the error and returns an empty string; scanning goes on to find further
    // problems, and the page's text is dropped at the end.
    const auto indexOf = [&](const QString &name, qsizetype position) -> QString {
        const auto it = m_index.constFind(name);
        if (it == m_index.constEnd()) {
            fail(position, QStringLiteral("\"%1\" is not in the key path list").arg(name));
            return QString();
        }
        return QString::number(*it);
    };

    // Group 1 is the sign before a braced name, group 2 the name, group 3 the content of
    // data-keys. An empty --{} matches too and is reported, because the index holds no empty name.
    static const QRegularExpression token(
        QStringLiteral(R"re((--|%)\{([^{}\n]*)\}|data-keys="([^"]*)"|\{\{prologue\}\})re"));
    QString out;
    qsizetype last = 0;
    for (auto it = token.globalMatch(source); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(source).mid(last, m.capturedStart() - last);
        last = m.capturedEnd();
        const qsizetype at = m.capturedStart();
        if (m.captured(0) == kPrologueMarker) {
            if (at != 0)
                fail(at, QStringLiteral("the prologue must open the page"));
            out += m_prologue;
        } else if (m.captured(1) == QLatin1String("--")) {
            out += QLatin1String("--") + indexOf(m.captured(2), at);
        } else if (m.captured(1) == QLatin1String("%")) {
            // Puts the colour itself into the text, not a variable. The root block falls back to
            // kNoColor, but here a name without a default is an error.
            const QString name = m.captured(2);
            const auto color = m_defaults.constFind(name);
            if (color == m_defaults.constEnd())
                fail(at, QStringLiteral("\"%1\" has no default colour").arg(name));
            else
                out += *color;
        } else {
            // Written in the source's order: the editor takes the first entry as the element's
            // main colour (a grid element names its grid variable first).
            QStringList entries;
            QStringList titles;
            // Counts only entries without a title: Fill=a;b;c gets the titles Fill, #usedefault 1
            // and #usedefault 2.
            int untitled = 0;
            for (const QString &part : m.captured(3).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
                QString entry = part.trimmed();
                if (entry.isEmpty())
                    continue;
                QString title;
                const qsizetype eq = entry.indexOf(QLatin1Char('='));
                // Only the first equals sign splits. Fill= leaves an empty name, which indexOf
                // reports; an entry that begins with the sign counts as untitled and keeps it in
                // its name.
                if (eq > 0) {
                    title = entry.left(eq).trimmed();
                    entry = entry.mid(eq + 1).trimmed();
                } else {
                    // The editor shows the node's display name for such a title.
                    title = QStringLiteral("#usedefault %1").arg(++untitled);
                }
                if (titles.contains(title))
                    fail(at, QStringLiteral("the title \"%1\" is there twice").arg(title));
                titles.append(title);
                QString value = entry;
                // Images keep their name as the value, while key paths become their number,
                // written as a JSON string.
                if (entry.startsWith(QLatin1String("SVGImages"))) {
                    if (!m_svg.contains(entry))
                        fail(at, QStringLiteral("\"%1\" is not in the image list").arg(entry));
                } else {
                    value = indexOf(entry, at);
                }
                entries.append(jsonString(title) + u':' + jsonString(value));
            }
            // With a.b at position 5, data-keys="Fill=a.b" becomes data-click='{"Fill":"5"}'.
            const QString body = u'{' + entries.join(u',') + u'}';
            out += QLatin1String("data-click='") + htmlAttributeText(body) + QLatin1Char('\'');
        }
    }
    out += QStringView(source).mid(last);
    if (errors.size() != errorsBefore)
        return std::nullopt;
    return out;
}

bool PageBuilder::buildFolder(const QString &sourceFolder, const QString &outFolder,
                              QStringList &errors) const
{
    const QDir source(QDir(sourceFolder).absolutePath());
    // Deleted before the sources are listed, so it must not be the source folder or contain it.
    QDir(outFolder).removeRecursively(); // a page removed from the sources leaves no stale copy
    QStringList files;
    for (QDirIterator it(source.path(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        files.append(source.relativeFilePath(it.next()));
    // The iterator promises no order; sorting keeps the errors in the same order on each run.
    files.sort();
    bool ok = true;
    for (const QString &relative : files) {
        QFile in(source.filePath(relative));
        if (!in.open(QIODevice::ReadOnly)) {
            errors.append(QStringLiteral("%1: cannot read").arg(in.fileName()));
            ok = false;
            continue;
        }
        // Files of every extension pass through here and are decoded and encoded again, so the
        // sources must be UTF-8 text.
        const std::optional<QString> built = build(QString::fromUtf8(in.readAll()), in.fileName(), errors);
        if (!built) {
            ok = false;
            continue;
        }
        const QString path = QDir(outFolder).filePath(relative);
        QFile out(path);
        if (!QDir().mkpath(QFileInfo(path).path()) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            out.write(built->toUtf8()) < 0) {
            errors.append(QStringLiteral("%1: cannot write").arg(path));
            ok = false;
        }
    }
    return ok;
}
