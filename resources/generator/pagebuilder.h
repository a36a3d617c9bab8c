#pragma once

#include "foundation/plistvalue.h"

#include <QHash>
#include <QString>
#include <QStringList>

// Turns the preview page sources into the bundle's pages: names written symbolically become the
// indices of the key path list, so no page numbers a variable by hand.
//
// In every source file:
//   --{Key.Path}          the CSS variable of that entry: "--" + its index
//   %{Key.Path}           the Default theme's colour of that entry: "#RRGGBBAA"
//   data-keys="A; T=B"    the element's click body, data-click='{"#usedefault 1":"<A>","T":"<B>"}';
//                         an entry beginning with "SVGImages" is an image entry of svgKeyPathList
//   {{prologue}}          the shared prologue of the window pages (root block with every entry)
// A name the lists lack fails the build.
class PageBuilder
{
public:
    PageBuilder(const PlistArray &keyPaths, const PlistArray &svgKeyPaths,
                QHash<QString, QString> defaultColors);

    // The built text of one source file, or none with the reasons in `errors` ("origin:line: ...").
    std::optional<QString> build(const QString &source, const QString &origin, QStringList &errors) const;
    // The prologue every window page begins with: the same text, so the root block sits at the same
    // offset in all of them.
    QString prologue() const;

    // Builds every file below `sourceFolder` into `outFolder` (same relative paths); false with the
    // reasons in `errors` when any name is unknown or a file cannot be written.
    bool buildFolder(const QString &sourceFolder, const QString &outFolder, QStringList &errors) const;

private:
    QHash<QString, qsizetype> m_index;
    QStringList m_svg;
    QHash<QString, QString> m_defaults;
    QString m_prologue;
};
