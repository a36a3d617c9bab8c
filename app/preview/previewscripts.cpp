/*
 * Builds the one-line statements that the editor runs in a preview page. encodeVariableMap turns a
 * variable map into Base64 text, which setVarColorValues and initializeVarColors wrap unchanged;
 * updateSymbols writes array literals instead, with each text passing through escapedLiteral.
 * Nothing is kept between calls, and sending the text is left to the caller.
 */
#include "previewscripts.h"

#include "foundation/json.h"

#include <algorithm>

namespace previewscripts {

QByteArray encodeVariableMap(const CssVariables &map)
{
    QStringList names = map.keys();
    // The sort compares text, not numbers, so "10" comes before "2"; the dictionary is filled in
    // this order whatever order keys() gives.
    std::sort(names.begin(), names.end());
    PlistDict dict;
    for (const QString &name : names)
        dict.insert(name, PlistValue(map.value(name)));
    return json::serialize(PlistValue(std::move(dict))).toBase64();
}

QString setVarColorValues(const QByteArray &base64Map)
{
    // Base64 contains no quote, backslash or line break, so the text needs no escaping here.
    return QStringLiteral("   setVarColorValues(\"") + QString::fromLatin1(base64Map) +
           QStringLiteral("\");");
}

QString setVarColorValue(const QString &variableName, const QString &hex)
{
    return QString(32, QLatin1Char(' ')) + QStringLiteral("setVarColorValue(\"--") + variableName +
           QStringLiteral("\", \"#") + hex + QStringLiteral("\");");
}

QString initializeVarColors(const QByteArray &base64Map)
{
    return QStringLiteral("        initializeVarColors(\"") + QString::fromLatin1(base64Map) +
           QStringLiteral("\");");
}

QString escapedLiteral(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        // Each source character is looked at once, so a backslash added here is not escaped again:
        // a"b becomes a\"b.
        switch (c.unicode()) {
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '"':
            out += QLatin1String("\\\"");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        case 0x2028:
            out += QLatin1String("\\u2028");
            break;
        case 0x2029:
            out += QLatin1String("\\u2029");
            break;
        default:
            out += c;
        }
    }
    return out;
}

namespace {

QString listText(const QStringList &list)
{
    QStringList escaped;
    escaped.reserve(list.size());
    for (const QString &element : list)
        escaped << escapedLiteral(element);
    // The outer quotes are written even for an empty list, so it gives the same "" as a list
    // holding one empty text.
    return QLatin1Char('"') + escaped.join(QStringLiteral("\",\"")) + QLatin1Char('"');
}

} // namespace

QString updateSymbols(const QStringList &keyPaths, const QStringList &pages, const QStringList &colorMappings)
{
    return QStringLiteral("        updateSymbols([") + listText(keyPaths) + QStringLiteral("], [") +
           listText(pages) + QStringLiteral("], [") + listText(colorMappings) + QStringLiteral("]);");
}

} // namespace previewscripts
