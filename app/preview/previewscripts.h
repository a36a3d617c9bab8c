#pragma once

#include "previewmodel.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The script texts the editor sends to a preview page, and the encoding of their arguments. The
// pages' functions are called with exactly these texts, leading spaces included.
namespace previewscripts {

// A variable map as compact JSON (keys in name order), in standard padded Base64 on one line.
QByteArray encodeVariableMap(const CssVariables &map);

QString setVarColorValues(const QByteArray &base64Map);
// `hex` is eight upper-case hex digits, red, green, blue, alpha.
QString setVarColorValue(const QString &variableName, const QString &hex);
QString initializeVarColors(const QByteArray &base64Map);
// Three lists, each written as an array of string literals; an empty list as one empty string.
QString updateSymbols(const QStringList &keyPaths, const QStringList &pages,
                      const QStringList &colorMappings);

// `text` as the inside of a double-quoted script string literal.
QString escapedLiteral(const QString &text);

} // namespace previewscripts
