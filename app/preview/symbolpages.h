#pragma once

#include "common/color.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

// The symbol pages behind the colour popover's image entries: where an image value's symbols live,
// the defaults a symbol page declares, and the two documents (the symbol collection and the preview
// of the symbol in use) built from the "svgcollection.html" template. Pure functions over a page
// folder given by the caller.
namespace symbolpages {

// An image value's symbol folder, relative to the page folder, and whether each symbol is a folder
// holding "PreviewImage.html" (the value's base holds "#") or a page "<symbol>.html".
struct SymbolFolder
{
    QString relativePath;
    bool folderMode = false;
};
SymbolFolder symbolFolder(const QString &value);

// The page of `symbol` inside its folder.
QString symbolTarget(const QString &symbol, bool folderMode);

// The folder's names in the order a person expects (numbers by value, case ignored: knob1, knob2,
// knob10); none when the folder cannot be listed or its path is not made of plain names, so it
// cannot lead out of `pagesRoot`.
std::optional<QStringList> listSymbolFolder(const QString &pagesRoot, const SymbolFolder &folder);

// Whether a symbol named by a theme or a page message may be used: one plain path component that
// names an entry of the folder.
bool isSymbolOfFolder(const QString &pagesRoot, const SymbolFolder &folder, const QString &symbol);

// CSS variable name -> value text, from the ":root {" block of the symbol page of `symbol` for
// `value`. A declared key path with a variant for the value's option ("<key path>?<option>" in
// `keyPathList`) is renamed to the variant's position. Empty when the page cannot be read.
QHash<QString, QString> symbolPageDefaults(const QString &pagesRoot, const QString &value,
                                           const QString &symbol, const QStringList &keyPathList);

// A declared default as a colour: a host colour string, or the pages' own "#RRGGBB"/"#RRGGBBAA".
std::optional<Color> declaredColor(const QString &value);

// `templateHtml` with its body (after "<body>", up to the character before "</body>") replaced by
// `content`; unchanged when either marker is missing.
QString replaceBody(const QString &templateHtml, const QString &content);

// The collection's cells, one per name, the cell of `symbol` marked selected. Names are escaped.
QString collectionCells(const QStringList &names, const QString &symbol, bool folderMode);
// The preview of `symbol`.
QString previewContent(const QString &symbol, bool folderMode);

// The name shown for a track type option ("stereo_out" -> "Stereo Out"); none for another option.
std::optional<QString> trackTypeName(const QString &option);

} // namespace symbolpages
