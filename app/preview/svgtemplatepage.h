#pragma once

#include "foundation/plistvalue.h"
#include "previewmodel.h"

#include <QSizeF>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

// The text work on an image template page before it is rendered: the theme's declarations in place
// of the page's ":root {" block, the option variant of its variables, and its drawing's size.
namespace svgtemplatepage {

// One "--name:value;" per variable, in the map's order.
QStringList cssDeclarationList(const CssVariables &map);
// The entries of `dict` in its own order.
std::vector<PlistDict::Entry> keyValuePairs(const PlistDict &dict);

// The page with the text between the first ":root {" and the first "}" after it replaced by `css`;
// unchanged when either marker is missing.
QString replaceRootBlock(const QString &page, const QString &css);

// Every variable the ":root {" block declares whose key path has a variant "<key path>?<option>"
// in `keyPathList` is renamed, everywhere in the page, to the variant's position. A name is
// replaced only whole ("--12" never touches "--120"), and all in one pass, so a new name is never
// renamed again.
QString redirectOptionVariables(const QString &page, const QString &option, const QStringList &keyPathList);

// The page for a request key ("<file path>[?<option>]"): the file's text, with its option variables
// redirected. None when the file cannot be read or lies outside `templatesRoot`.
std::optional<QString> buildSVGPage(const QString &key, const QString &templatesRoot,
                                    const QStringList &keyPathList);

// Width and height from the first viewBox="x y w h"; none when there is no such attribute or it
// does not hold exactly four pieces. A piece that is not a number reads as 0.
std::optional<QSizeF> viewBoxSize(const QString &page);

} // namespace svgtemplatepage
