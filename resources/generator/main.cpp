// tintora-resgen <resources folder>: makes the resources that come from the vocabulary: the default
// tree, the recolouring tables, the preview pages' key path list and the reference copies of the
// host's images. Fails, and writes nothing, when the vocabulary has errors.
// tintora-resgen --bundle-images <folder>: paints the helper bundle's own images into that folder.
// tintora-resgen --pages <source folder> <resources folder>: builds the preview pages into the
// resources' WindowTabViewResources; fails on a name the key path or image lists lack.
// tintora-resgen --components <folder> [<bundles> <entries per bundle>]: writes audio component
// bundles into that folder: a few demo plug-ins, or that many numbered ones.
#include "common/hexstring.h"
#include "componentbundles.h"
#include "foundation/plistio.h"
#include "imagepainter/hostimagewriter.h"
#include "pagebuilder.h"
#include "vocabulary/generatedresources.h"
#include "vocabulary/vocabulary.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

namespace {

// Walks the tree depth first and keeps the first colour met for a key path, so a node's own colour
// wins over one that its descendants give the same path.
void collectDefaultColors(const VocabularyNode &node, QHash<QString, QString> &colors)
{
    if (node.value.isString()) {
        // Both conversions must succeed; a string that is no colour adds nothing, and the walk
        // still goes on into the children.
        if (const std::optional<Color> c = HexString::fromString(node.value.toString(), true))
            if (const std::optional<QString> hex = HexString::getRGBAHexadecimalValue(*c))
                for (const GatedKeyPath &k : node.keyPaths)
                    if (!colors.contains(k.path))
                        colors.insert(k.path, QLatin1Char('#') + *hex);
    }
    for (const VocabularyNode &child : node.children)
        collectDefaultColors(child, colors);
}

// True means stop: callers turn it into exit code 1 before they write anything. An invalid
// vocabulary gives true even if it has no diagnostics to print.
bool reportErrors(const Vocabulary &v)
{
    if (v.isValid())
        return false;
    for (const Vocabulary::Diagnostic &d : v.diagnostics())
        std::fprintf(stderr, "%s: error: %s\n", qPrintable(d.origin), qPrintable(d.message));
    return true;
}

// Checks the vocabulary and the key path list first, because buildFolder begins by deleting the
// output folder; a failure in these checks leaves the old pages in place.
int buildPages(const QString &sourceFolder, const QString &resources)
{
    const Vocabulary &v = Vocabulary::builtIn();
    if (reportErrors(v))
        return 1;
    QString why;
    const std::optional<PlistArray> keyPaths = generated::keyPathList(v, &why);
    if (!keyPaths) {
        std::fprintf(stderr, "tintora-resgen: error: %s\n", qPrintable(why));
        return 1;
    }
    QHash<QString, QString> colors;
    collectDefaultColors(v.root(), colors);
    const PageBuilder builder(*keyPaths, generated::svgKeyPathList(v), colors);
    QStringList errors;
    const bool ok = builder.buildFolder(
        sourceFolder, QDir(resources).filePath(QStringLiteral("WindowTabViewResources")), errors);
    // The builder's messages already carry the file, and the line where there is one, so a printed
    // line reads page.html:12: reason: error.
    for (const QString &e : errors)
        std::fprintf(stderr, "%s: error\n", qPrintable(e));
    return ok ? 0 : 1;
}

} // namespace

// Picks the command by the argument count together with the option name, and the program's own
// name counts as one argument. So --components with a folder and only one number has four
// arguments, matches no command and gets the usage text with exit code 2. Failures of a matched
// command give 1.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args.at(1) == QLatin1String("--bundle-images")) {
        const QDir out(args.at(2));
        for (const generated::ReferenceImage &r : generated::bundleImages()) {
            const QString path = out.filePath(r.path);
            if (!QDir().mkpath(out.path()) || !hostimagewriter::write(path, r.image)) {
                std::fprintf(stderr, "tintora-resgen: cannot write %s\n", qPrintable(path));
                return 1;
            }
        }
        return 0;
    }
    if (args.size() == 4 && args.at(1) == QLatin1String("--pages"))
        return buildPages(args.at(2), args.at(3));
    if ((args.size() == 3 || args.size() == 5) && args.at(1) == QLatin1String("--components")) {
        bool ok = true;
        if (args.size() == 3) {
            ok = componentbundles::writeDemo(args.at(2));
        } else {
            // toInt clears its flag for text such as 12x or a number too large for an int. The
            // checks stand before writeMany in the chain, so bad or negative counts write nothing;
            // zero bundles is accepted and succeeds without writing.
            bool counts = false, perBundle = false;
            const int bundles = args.at(3).toInt(&counts);
            const int entries = args.at(4).toInt(&perBundle);
            ok = counts && perBundle && bundles >= 0 && entries >= 0 &&
                 componentbundles::writeMany(args.at(2), bundles, entries);
        }
        if (!ok)
            std::fprintf(stderr, "tintora-resgen: cannot write component bundles into %s\n",
                         qPrintable(args.at(2)));
        return ok ? 0 : 1;
    }
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: tintora-resgen <resources folder> | --bundle-images <folder> | --pages "
                             "<source> <resources> | --components <folder> [<bundles> <entries>]\n");
        return 2;
    }
    const Vocabulary &v = Vocabulary::builtIn();
    if (reportErrors(v))
        return 1;
    QString why;
    // Worked out before the first write, so a failure leaves the resources folder as it was.
    const std::optional<PlistArray> keyPathList = generated::keyPathList(v, &why);
    if (!keyPathList) {
        std::fprintf(stderr, "tintora-resgen: error: %s\n", qPrintable(why));
        return 1;
    }
    const QDir out(args.at(1));
    // The contents are generated while this array is set up, before the loop below writes the
    // first file.
    const struct
    {
        const char *file;
        PlistDict content;
        plist::Format format;
    } products[] = {
        {"data.bin", generated::defaultTree(v), plist::Format::Binary},
        {"DefalutColorsForNode_10_7.plist", generated::defaultNodeColors(v), plist::Format::Xml},
        {"PluginHelper/PluginHelper.plist", generated::pluginHelperDefaults(v), plist::Format::Xml},
    };
    // Reports and hands back the exit code, so that a failed write ends main in one statement;
    // files written before it remain.
    const auto cannotWrite = [](const QString &path) {
        std::fprintf(stderr, "tintora-resgen: cannot write %s\n", qPrintable(path));
        return 1;
    };
    for (const auto &p : products) {
        const QString path = out.filePath(QString::fromLatin1(p.file));
        if (!plist::writeFile(path, PlistValue(p.content), p.format))
            return cannotWrite(path);
    }
    for (const auto &[name, content] : generated::recolourTables(v)) {
        const QString path = out.filePath(name + QLatin1String(".plist"));
        if (!plist::writeFile(path, content, plist::Format::Xml))
            return cannotWrite(path);
    }
    // The preview pages name their CSS variables by position in this same list, so a change in its
    // order calls for building the pages again with --pages.
    const QString keyPaths = out.filePath(QStringLiteral("keyPathList.plist"));
    if (!plist::writeFile(keyPaths, PlistValue(*keyPathList), plist::Format::Xml))
        return cannotWrite(keyPaths);
    const QString svgKeyPaths = out.filePath(QStringLiteral("svgKeyPathList.plist"));
    if (!plist::writeFile(svgKeyPaths, PlistValue(generated::svgKeyPathList(v)), plist::Format::Xml))
        return cannotWrite(svgKeyPaths);
    const QString builtInPlugins = out.filePath(QStringLiteral("LogicProPluginList.plist"));
    if (!plist::writeFile(builtInPlugins, PlistValue(generated::builtInPluginList(v)), plist::Format::Xml))
        return cannotWrite(builtInPlugins);
    // The folders hold exactly what the vocabulary says: a picture dropped there leaves no stale copy.
    QDir(out.filePath(QStringLiteral("Images"))).removeRecursively();
    // Unlike the bundle images, these get each file's own parent folder made, since the removal
    // above may just have deleted it.
    for (const generated::ReferenceImage &r : generated::referenceImages(v)) {
        const QString path = out.filePath(r.path);
        if (!QDir().mkpath(QFileInfo(path).path()) || !hostimagewriter::write(path, r.image))
            return cannotWrite(path);
    }
    return 0;
}
