// Build tool: turns the readable sources of a built-in theme (the role map and one palette) into
// the theme file the application ships, gzip-compressed JSON in the current format.
//
//   themepack <roles.txt> <palette.theme> <output.qorvt>
#include "crypto/crypto.h"
#include "foundation/atomicfile.h"
#include "foundation/json.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QStringList>
#include <cstdio>

namespace {

// Exits with status 1 at the first error. main writes the output as its last step, so a bad source
// line leaves no new theme file behind, and callers need no return after the call.
[[noreturn]] void fail(const QString &message)
{
    std::fprintf(stderr, "themepack: %s\n", qPrintable(message));
    std::exit(1);
}

// Empty lines stay in the result, so main can count entries to get line numbers for its messages.
// Text mode turns CRLF into a plain newline first.
QStringList lines(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        fail(QStringLiteral("cannot read %1").arg(path));
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
}

// A '#' marks a comment only at the start of a line. After a role name it begins a colour, so
// trailing comments are not supported.
bool skip(const QString &line)
{
    return line.trimmed().isEmpty() || line.trimmed().startsWith(QLatin1Char('#'));
}

struct Rgba
{
    int r, g, b;
    double a;
};

// "#RRGGBB" or "#RRGGBBAA".
Rgba parseHex(const QString &text, const QString &where)
{
    // The second group is empty when no alpha digits are given, which parseHex reads as opaque.
    // With alpha, "#33669980" gives 128 / 255, about 0.502.
    static const QRegularExpression hex(QStringLiteral("^#([0-9A-Fa-f]{6})([0-9A-Fa-f]{2})?$"));
    const auto m = hex.match(text);
    if (!m.hasMatch())
        fail(QStringLiteral("%1: not a colour: %2").arg(where, text));
    const uint rgb = m.captured(1).toUInt(nullptr, 16);
    const double a = m.captured(2).isEmpty() ? 1.0 : m.captured(2).toUInt(nullptr, 16) / 255.0;
    // The value has at most 24 bits, so red needs no mask: 0x336699 splits into 51, 102 and 153.
    return {int(rgb >> 16), int((rgb >> 8) & 0xFF), int(rgb & 0xFF), a};
}

PlistValue colorString(const Rgba &c, int alphaPercent)
{
    // Multiplies the palette's own alpha by the role's percentage and rounds to a whole percent.
    // An alpha of 0.502 at 50 gives 25.1, stored as 25.
    const int alpha = int(c.a * alphaPercent + 0.5);
    return PlistValue(QStringLiteral("sRGBColor:{%1,%2,%3,%4}").arg(c.r).arg(c.g).arg(c.b).arg(alpha));
}

// Settings share this shape with colours, so "colorNameRef" can also hold a bool or a number.
PlistDict leaf(const QString &keyPath, const PlistValue &value)
{
    return PlistDict{{QStringLiteral("keyPaths"), PlistValue(PlistArray{PlistValue(keyPath)})},
                     {QStringLiteral("colorNameRef"), value}};
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4)
        fail(QStringLiteral("usage: themepack <roles.txt> <palette.theme> <output.qorvt>"));
    const QString rolesPath = QString::fromLocal8Bit(argv[1]);
    const QString palettePath = QString::fromLocal8Bit(argv[2]);

    QHash<QString, Rgba> palette;
    std::vector<std::pair<QString, PlistValue>> settings;
    int n = 0;
    for (const QString &line : lines(palettePath)) {
        ++n;
        if (skip(line))
            continue;
        const QString where = QStringLiteral("%1:%2").arg(palettePath).arg(n);
        // simplified() folds runs of blanks and tabs into one space, so the split yields no empty
        // parts and the part count is reliable.
        const QStringList parts = line.simplified().split(QLatin1Char(' '));
        if (parts.size() == 3 && parts[0] == QLatin1String("set")) {
            // The value is read as JSON, so true and 0.5 pass, while a quoted string or a bare
            // word is refused.
            const auto value = json::parse(parts[2].toUtf8());
            if (!value || !(value->isBool() || value->isNumber()))
                fail(QStringLiteral("%1: a setting takes true, false or a number").arg(where));
            settings.emplace_back(parts[1], *value);
        } else if (parts.size() == 2) {
            // Without this check the later insert would silently replace the first colour.
            if (palette.contains(parts[0]))
                fail(QStringLiteral("%1: role %2 given twice").arg(where, parts[0]));
            palette.insert(parts[0], parseHex(parts[1], where));
        } else {
            fail(QStringLiteral("%1: expected \"<role> #RRGGBB\" or \"set <key path> <value>\"").arg(where));
        }
    }

    // The key path takes the rest of the line, so it may contain spaces. A minus sign before the
    // alpha does not match.
    static const QRegularExpression roleLine(QStringLiteral("^(\\S+)\\s+(\\d+)\\s+(.+)$"));
    PlistArray sections;
    PlistArray current;
    QSet<QString> seen;
    // Empty sections are dropped, so a header at the top of the file or two in a row add nothing.
    // The header's text is not stored.
    const auto closeSection = [&] {
        if (!current.isEmpty())
            sections.append(PlistValue(PlistDict{{QStringLiteral("children"), PlistValue(current)}}));
        current = PlistArray();
    };
    n = 0;
    for (const QString &line : lines(rolesPath)) {
        ++n;
        if (skip(line))
            continue;
        const QString where = QStringLiteral("%1:%2").arg(rolesPath).arg(n);
        if (line.startsWith(QLatin1Char('['))) {
            closeSection();
            continue;
        }
        const auto m = roleLine.match(line.trimmed());
        if (!m.hasMatch())
            fail(QStringLiteral("%1: expected \"<role> <alpha> <key path>\"").arg(where));
        const QString role = m.captured(1), keyPath = m.captured(3);
        const int alpha = m.captured(2).toInt();
        if (alpha > 100)
            fail(QStringLiteral("%1: alpha above 100").arg(where));
        if (!palette.contains(role))
            fail(QStringLiteral("%1: the palette has no colour for %2").arg(palettePath, role));
        // The check spans all sections, since seen is not reset with current.
        if (seen.contains(keyPath))
            fail(QStringLiteral("%1: key path given twice: %2").arg(where, keyPath));
        seen.insert(keyPath);
        current.append(PlistValue(leaf(keyPath, colorString(palette.value(role), alpha))));
    }
    // Settings join the last section still open, so this loop has to run before the final
    // closeSection(). A path that already has a colour is refused.
    for (const auto &[keyPath, value] : settings) {
        if (seen.contains(keyPath))
            fail(QStringLiteral("%1: %2 is also a colour").arg(palettePath, keyPath));
        current.append(PlistValue(leaf(keyPath, value)));
    }
    closeSection();

    const PlistDict theme{{QStringLiteral("children"), PlistValue(sections)},
                          {QStringLiteral("Version"), PlistValue(QStringLiteral("5.19"))}};
    const auto bytes = crypto::gzipCompress(json::serialize(PlistValue(theme)));
    if (!bytes || !atomicfile::write(QString::fromLocal8Bit(argv[3]), *bytes))
        fail(QStringLiteral("cannot write %1").arg(QString::fromLocal8Bit(argv[3])));
    return 0;
}
