// Choosing, recolouring and writing the host's images: the tables, the per-image decision, the
// template images handed to the editor's renderer, and the half-copy of stereo images.
#include "colorizethemehelper.h"
#include "common/hostversion.h"
#include "editorbridge.h"
#include "filelisting.h"
#include "foundation/bundle.h"
#include "foundation/plistio.h"
#include "hostfiles.h"
#include "imagefile.h"
#include "portinglogging.h"
#include "referenceimages.h"
#include "templatename.h"
#include "utility.h"
#include "vtnodedata.h"

#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QRegularExpression>
#include <QSet>
#include <mutex>
#include <vector>

namespace {

// Guards both g_shared and g_retired. Each function that touches either one holds it for its whole
// body, so two threads asking at the same time get the same instance.
std::mutex g_sharedMutex;
std::unique_ptr<ColorizeThemeHelper> g_shared;
// Instances replaced by resetSharedInstanceForTesting stay alive: a caller may still hold one.
std::vector<std::unique_ptr<ColorizeThemeHelper>> g_retired;

// Gives nothing for an empty path or a file that cannot be opened. An empty file that opens gives
// an empty array instead, so callers can tell the two apart.
std::optional<QByteArray> readFile(const QString &path)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

// A table that is missing or does not parse comes back empty, so lookups in it find nothing and
// the constructor needs no error path.
PlistDict loadDictionary(const QString &name)
{
    return plist::readDictionaryFile(Bundle::main().resourcePath() + QLatin1Char('/') + name +
                                     QLatin1String(".plist"))
        .value_or(PlistDict());
}

PlistArray loadArray(const QString &name)
{
    const std::optional<PlistValue> v =
        plist::readFile(Bundle::main().resourcePath() + QLatin1Char('/') + name + QLatin1String(".plist"));
    // A property list whose root is not an array counts as an empty list.
    return v && v->isArray() ? v->toArray() : PlistArray();
}

// Keeps "no entry" apart from "an empty dictionary". The difference matters to updateImage: a
// dictionary that is present, even with no keys, switches the pixel code from exact matching to
// matching by hue with default margins.
std::optional<PlistDict> dictEntry(const PlistDict &table, const QString &key)
{
    const PlistValue &v = table.value(key);
    return v.isDict() ? std::optional<PlistDict>(v.toDict()) : std::nullopt;
}

std::optional<PlistArray> arrayEntry(const PlistDict &table, const QString &key)
{
    const PlistValue &v = table.value(key);
    return v.isArray() ? std::optional<PlistArray>(v.toArray()) : std::nullopt;
}

} // namespace

// The host's own image back from the backup; nothing to do for an image neither side has.
Result<void> ColorizeThemeHelper::putBackup(const QString &backupImageFile, const QString &destImageFile)
{
    // Only when both files are absent is this a quiet success. If just one of them exists, putBack
    // is called and its result is what the caller sees.
    if (!QFileInfo::exists(backupImageFile) && !QFileInfo::exists(destImageFile))
        return {};
    return hostfiles::putBack(backupImageFile, destImageFile);
}

// Always returns a failure and touches no file. Callers use it before they write, because an image
// overwritten without a backup could not be restored later.
Result<void> ColorizeThemeHelper::noBackup(const QString &destImageFile)
{
    qCWarning(lcPorting) << "no backup copy of" << destImageFile << "- left as it is";
    return Failure(QStringLiteral("“%1” has no backup copy, so it was not changed: Default could not put it "
                                  "back.")
                       .arg(destImageFile));
}

namespace {

bool isInside(const QString &base, const QString &path)
{
    // The slash is added after cleaning so that a sibling with the same beginning does not pass:
    // with base "/a/b", the path "/a/bc/x" is outside. Cleaning both sides also folds "..", so
    // "/a/b/../c" is compared as "/a/c". This is a comparison of text; links on disk are not
    // followed.
    const QString cleanBase = QDir::cleanPath(base) + QLatin1Char('/');
    return QDir::cleanPath(path).startsWith(cleanBase);
}

} // namespace

// Builds the instance on first use, under the lock. The reference stays valid after
// resetSharedInstanceForTesting, which moves the old instance to g_retired instead of destroying
// it.
ColorizeThemeHelper &ColorizeThemeHelper::sharedInstance()
{
    std::lock_guard lock(g_sharedMutex);
    if (!g_shared)
        g_shared.reset(new ColorizeThemeHelper());
    return *g_shared;
}

void ColorizeThemeHelper::resetSharedInstanceForTesting()
{
    // The next call of sharedInstance builds a new helper and so reads the tables and the host
    // release again.
    std::lock_guard lock(g_sharedMutex);
    if (g_shared)
        g_retired.push_back(std::move(g_shared));
}

ColorizeThemeHelper::ColorizeThemeHelper()
{
    // The host release is read once here and decides which version of each table is loaded. An
    // instance does not notice a later change of release.
    const bool newer = Utility::sharedInstance().getLogicProversion() >= hostversion::k10_7_0;
    m_referenceImageCollection = loadDictionary(QStringLiteral("ReferenceImageCollection"));
    m_gradientImageCollection = loadDictionary(newer ? QStringLiteral("gradientImageCollection10_7")
                                                     : QStringLiteral("gradientImageCollection"));
    for (const PlistValue &name : loadArray(QStringLiteral("specialBlendImageCollection")))
        m_specialBlendImageCollection.insert(name.toString());
    m_newBlendImageCollection = loadDictionary(newer ? QStringLiteral("newBlendImageCollection10_7")
                                                     : QStringLiteral("newBlendImageCollection"));
    m_ignoreImageAlphaCollection =
        loadDictionary(newer ? QStringLiteral("ignoreAlphaImages") : QStringLiteral("ignoreAlphaImagesOld"));
    // On an older host this list stays empty, so updateImage sends every image through
    // applyTransformation and none through the multi-layer path.
    if (newer) {
        for (const PlistValue &name : loadArray(QStringLiteral("MultilayerImages_10_7")))
            m_multilayerImageCollection.append(name.toString());
    }
    m_svgImageCollection = loadDictionary(QStringLiteral("SVGImages"));
}

// Looks up the name of the image that stands in for imageName. An entry that is not a string
// counts as no entry.
std::optional<QString> ColorizeThemeHelper::getReferenceImage(const QString &imageName) const
{
    const PlistValue &v = m_referenceImageCollection.value(imageName);
    return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
}

// True when the colour each node refers to is the one the collection gives for the node's first
// key path. A missing collection, a null node or a node without a key path gives false, so
// doubtful cases are treated as changed. An empty node list with a collection gives true.
bool ColorizeThemeHelper::isUnchanged(const VTNodeList &nodes, const std::optional<PlistDict> &collection)
{
    if (!collection)
        return false;
    for (const auto &node : nodes) {
        const std::optional<QString> keyPath = node ? node->firstKeyPath() : std::nullopt;
        if (!keyPath)
            return false;
        const PlistValue &def = collection->value(*keyPath);
        const PlistValue current = node->colorNameRef();
        // Both sides must be strings and equal as text. A colour stored in another form counts as
        // changed, even if it would look the same.
        if (!def.isString() || !current.isString() || def.toString() != current.toString())
            return false;
    }
    return true;
}

// Finds the image to recolour from: the image's own reference copy first, then the substitute
// named in the reference table. The returned name is the one that was found, since the blend,
// alpha and multi-layer tables are looked up under it rather than under imageName.
std::optional<ColorizeThemeHelper::Reference>
ColorizeThemeHelper::referenceCopy(const QString &imageName, bool substituteMustExist) const
{
    Utility &u = Utility::sharedInstance();
    const ReferenceImages &images = ReferenceImages::shared();
    const auto exists = [&images](const QString &path) {
        return images.exists(path);
    };
    const std::optional<QString> own = u.GetImageResourcePath(imageName, exists);
    if (own && exists(*own))
        return Reference{*own, imageName, false};
    const std::optional<QString> substitute = getReferenceImage(imageName);
    if (!substitute || substitute->isEmpty())
        return std::nullopt;
    const std::optional<QString> path = u.GetImageResourcePath(*substitute, exists);
    // Without substituteMustExist the path is handed back even if nothing is there. updateImage
    // relies on this and recognises the case later by the Missing state.
    if (!path || (substituteMustExist && !exists(*path)))
        return std::nullopt;
    return Reference{*path, *substitute, true};
}

// Decides what happens to one image, in this order: restore it from the backup if nothing changed,
// pass over what the host or the references lack, leave template images to
// applyTransformationToSVGImages, refuse when no backup exists, and otherwise recolour the
// reference and write the result. The pixels are taken from the reference and not from the live
// file, so repeated runs do not recolour an already recoloured image.
Result<void> ColorizeThemeHelper::updateImage(const QString &imageName, const VTNodeList &nodes,
                                              const std::optional<PlistDict> &collection,
                                              const QString &destImageFile, const QString &backupImageFile,
                                              const PlistDict &svgKeyPaths, const NSTreeNode *rootTreeNode,
                                              const PlistDict &backupDictionary, bool forceUpdate,
                                              HeldWrites *held, const FileListing *hostFiles) const
{
    Utility &u = Utility::sharedInstance();
    // With held given, a write may only be queued, and the success returned here then says nothing
    // about the file. The result of a queued write goes to whoever runs it after open().
    const auto write = [held](HeldWrites::Write w) {
        return held ? held->run(std::move(w)) : w();
    };
    const auto exists = [hostFiles](const QString &path) {
        return FileListing::exists(hostFiles, path);
    };
    // Stays empty both for images not made from templates and for template images whose key path
    // has no value in svgKeyPaths. The second kind can still be recoloured below like an ordinary
    // image.
    std::optional<QString> svgValue;
    const PlistValue &svgKeyPath = m_svgImageCollection.value(imageName);
    if (svgKeyPath.isString() && svgKeyPaths.contains(svgKeyPath.toString()))
        svgValue = svgKeyPaths.value(svgKeyPath.toString()).toString();

    if (isUnchanged(nodes, collection)) {
        // Default colours alone are not enough to restore the backup: a template variant other
        // than "default" changes the picture, and a custom image is still made from its reference.
        const bool treatAsChanged =
            (svgValue && *svgValue != QLatin1String("default")) || u.isCustomImage(imageName);
        // The lambda copies both paths because a held write can run after this call has returned
        // and its references are gone.
        if (!treatAsChanged)
            return write(
                [backupImageFile, destImageFile] { return putBackup(backupImageFile, destImageFile); });
    }
    // These images skip the checks for a live file and for a backup, so their destination may be
    // created here for the first time.
    const bool ownImage = forceUpdate || u.isCustomImage(imageName);
    if (!ownImage && !exists(destImageFile))
        return {};
    const std::optional<Reference> ref = referenceCopy(imageName, false);
    if (!ref)
        return {};
    // An image with a template value is drawn by the editor's renderer. Recolouring it here too
    // would make two writers for one file.
    if (svgValue)
        return {};
    const ReferenceImages::Image reference = ReferenceImages::shared().image(ref->path);
    // Missing is a success with nothing written. It is tested before the backup check, so an image
    // that has no reference is not reported as lacking a backup.
    if (reference.state == ReferenceImages::State::Missing)
        return {};
    // Tintora's own images are removed by Default; every other one must have its backup copy.
    if (!ownImage && !exists(backupImageFile))
        return noBackup(destImageFile);
    // A reference that is there but cannot be read is a failure, unlike a missing one, because the
    // user would otherwise see the old colours with no reason given.
    if (reference.state == ReferenceImages::State::Unreadable) {
        qCWarning(lcPorting) << "cannot read the reference image" << ref->path;
        return Failure(QStringLiteral("Cannot read Tintora's image “%1”; “%2” was not changed.")
                           .arg(ref->path, destImageFile));
    }
    // The tables are keyed by the reference actually used. For a substitute this is the
    // substitute's name, while the nodes' source colours are looked up under both names.
    const std::optional<PlistDict> params = dictEntry(m_newBlendImageCollection, ref->name);
    const std::optional<PlistArray> alphas = arrayEntry(m_ignoreImageAlphaCollection, ref->name);
    const std::optional<QString> refName = ref->substitute ? std::optional<QString>(ref->name) : std::nullopt;
    // A reference that does not decode gives no result, as below.
    const std::optional<QByteArray> result =
        !reference.file ? std::nullopt
        : m_multilayerImageCollection.contains(ref->name)
            ? applyTransformationToMultiLayerImages(*reference.file, nodes, params, imageName, alphas,
                                                    refName, rootTreeNode, backupDictionary)
            : applyTransformation(*reference.file, nodes, params, imageName,
                                  m_specialBlendImageCollection.contains(ref->name), alphas, refName,
                                  rootTreeNode, backupDictionary);
    // A reference that does not decode, or a result that cannot be encoded, leaves the live file.
    if (!result) {
        qCWarning(lcPorting).noquote() << "cannot recolour" << imageName;
        return Failure(
            QStringLiteral("Cannot recolour “%1”; “%2” was not changed.").arg(imageName, destImageFile));
    }
    // Recolouring is finished at this point and only the write may be held back. The path and the
    // bytes are captured by value so that they outlive this call.
    return write([destImageFile, bytes = *result] {
        Result<void> written = hostfiles::writeAtomically(destImageFile, bytes);
        if (written)
            reached(Step::ImageWritten);
        else
            qCWarning(lcPorting).noquote() << "cannot write" << destImageFile;
        return written;
    });
}

// Runs the write at once when the gate is open, otherwise stores it and returns success as a
// placeholder.
Result<void> ColorizeThemeHelper::HeldWrites::run(Write write)
{
    {
        // The open flag is tested and the write queued under one lock, which open() takes too.
        // Each write is therefore either in the list open() returns or run directly, and none
        // falls between. The lock is released before the write runs, so file writes do not wait
        // for each other here.
        std::lock_guard lock(m_mutex);
        if (!m_open) {
            m_held.push_back(std::move(write));
            return {};
        }
    }
    return write();
}

// Opens the gate and hands over the held writes in the order they came. The caller must run them
// and look at their results; nothing here does. A second call returns an empty list unless more
// were held, which cannot happen once the gate is open.
std::vector<ColorizeThemeHelper::HeldWrites::Write> ColorizeThemeHelper::HeldWrites::open()
{
    std::lock_guard lock(m_mutex);
    m_open = true;
    return std::exchange(m_held, {});
}

// Turns a table entry and a chosen variant into a template path. With base "/R/" and variant
// "dark", "Tabs#main?x=1" gives "/R/Tabs/dark/main.html?x=1" and "Tabs?x=1" gives
// "/R/Tabs/dark.html?x=1". A variant file that does not exist falls back to "default". The result
// is empty when the path would leave base.
QString ColorizeThemeHelper::svgTemplatePath(const QString &base, const QString &svgKeyPath,
                                             const std::optional<QString> &value)
{
    // The query is cut off first, so a "#" inside it is not taken for the separator between folder
    // and page, and the file checks below see a plain file name.
    const qsizetype question = svgKeyPath.indexOf(QLatin1Char('?'));
    const QString templateName = question < 0 ? svgKeyPath : svgKeyPath.left(question);
    const QString query = question < 0 ? QString() : svgKeyPath.mid(question + 1);
    const QString variant = value && isTemplateName(*value) ? *value : QStringLiteral("default");

    QString path;
    const qsizetype hash = templateName.indexOf(QLatin1Char('#'));
    if (hash >= 0) {
        const QString folder = templateName.left(hash);
        const QString page = templateName.mid(hash + 1);
        path = base + folder + QLatin1Char('/') + variant + QLatin1Char('/') + page + QLatin1String(".html");
        // The variant comes from the settings, so its path must both exist and lie under base
        // before it is used.
        if (!QFileInfo::exists(path) || !isInside(base, path))
            path = base + folder + QLatin1String("/default/") + page + QLatin1String(".html");
    } else {
        path = base + templateName + QLatin1Char('/') + variant + QLatin1String(".html");
        if (!QFileInfo::exists(path) || !isInside(base, path))
            path = base + templateName + QLatin1String("/default.html");
    }
    // Checked once more because the folder and page parts could lead outside as well, even in the
    // default path. Callers skip the image when they get an empty string.
    if (!isInside(base, path))
        return QString();
    if (!query.isEmpty())
        path += QLatin1Char('?') + query;
    return path;
}

struct ColorizeThemeHelper::TemplateImages
{
    // Guards pending and writes. writeSVGNSImage changes them as pictures arrive, and the
    // completion in applyTransformationToSVGImages reads them at the end.
    std::mutex mutex;
    QSet<QString> pending; // the names not handed over yet
    ResultCollector writes;
};

// Sorts the template images into those to restore and those to render, groups the latter by
// template and hands them to the bridge. Pictures come back through writeSVGNSImage, and the
// bridge's callback then joins all failures into one result. When there is nothing to render or no
// bridge, completion is called before this function returns.
void ColorizeThemeHelper::applyTransformationToSVGImages(const std::optional<PlistDict> &collection,
                                                         const PlistDict &svgKeyPaths,
                                                         const ImageNodeMap &imageNodes,
                                                         std::function<void(Result<void>)> completion) const
{
    Utility &u = Utility::sharedInstance();
    ResultCollector putBack;
    QSet<QString> rendered;
    PlistDict collections;
    const QString base = Bundle::main().resourcePath() + QLatin1String("/WindowTabViewResources/");
    for (const auto &[imageName, nodes] : imageNodes) {
        // Only the few images made from templates: their paths are looked up, no other image's.
        const PlistValue &keyPath = m_svgImageCollection.value(imageName);
        if (!keyPath.isString())
            continue;
        const std::optional<QString> live = u.GetResourceImagePathForName(imageName);
        const std::optional<QString> backup = u.GetBackupImagePathForName(imageName);
        if (!live || !backup)
            continue;
        std::optional<QString> value;
        if (svgKeyPaths.contains(keyPath.toString()))
            value = svgKeyPaths.value(keyPath.toString()).toString();
        bool render;
        // These images are rendered only when a value is set. They are not compared with the
        // default colours and are not put back from a backup.
        if (imageName.startsWith(QLatin1String("AudioPlugin:"))) {
            render = value.has_value();
        } else if (!isUnchanged(nodes, collection)) {
            render = true;
        } else {
            // With default colours, no value and the value "default" both mean the original
            // picture, so the backup is put back instead of rendering.
            render = value && *value != QLatin1String("default");
            if (!render)
                putBack.add(putBackup(*backup, *live));
        }
        if (!render || !QFileInfo::exists(*live))
            continue;
        const QString templatePath = svgTemplatePath(base, keyPath.toString(), value);
        if (templatePath.isEmpty())
            continue;
        // The bundle's images are the application's own; a host image must have its backup copy.
        if (!imageName.startsWith(QLatin1String("AudioPlugin:")) && !QFileInfo::exists(*backup)) {
            putBack.add(noBackup(*live));
            continue;
        }
        rendered.insert(imageName);
        // The entry is taken out as a copy, extended and stored again. Images that share a
        // template end up in one entry: A and B with the same path give {path: {imageCollection:
        // [A, B]}}.
        PlistDict entry =
            collections.value(templatePath).isDict() ? collections.value(templatePath).toDict() : PlistDict();
        PlistArray names = entry.value(QStringLiteral("imageCollection")).isArray()
                               ? entry.value(QStringLiteral("imageCollection")).toArray()
                               : PlistArray();
        names.append(PlistValue(imageName));
        entry.insert(QStringLiteral("imageCollection"), PlistValue(names));
        collections.insert(templatePath, PlistValue(entry));
    }
    EditorBridge *bridge = EditorBridge::shared();
    // Without an editor window there is no renderer: the template images stay as they are.
    if (!bridge || collections.isEmpty()) {
        if (completion)
            completion(putBack.result());
        return;
    }
    reached(Step::Templates);
    auto images = std::make_shared<TemplateImages>();
    // Filled before the bridge is called, so a picture that arrives during the call is already
    // expected.
    images->pending = rendered;
    {
        std::lock_guard lock(m_templateMutex);
        m_templateImages = images;
    }
    // The callback holds its own reference to images, so the record lives until the callback is
    // done even if another run replaces m_templateImages. It also uses this helper, which must
    // outlive the rendering.
    bridge->collectNSImageForSVGWithSvgCollections(
        collections, [this, images, putBack, completion = std::move(completion)]() mutable {
            {
                std::lock_guard lock(m_templateMutex);
                // A later run may have stored its own record by now; only this run's record is
                // removed.
                if (m_templateImages == images)
                    m_templateImages.reset();
            }
            std::lock_guard lock(images->mutex);
            // An image the renderer never handed over still shows what it showed before.
            QStringList unrendered(images->pending.cbegin(), images->pending.cend());
            // A QSet has no fixed order. Sorting makes the failures come out in the same order
            // each time.
            unrendered.sort();
            for (const QString &name : unrendered)
                putBack.addFailure(
                    QStringLiteral("The image “%1” could not be made from its template; it was not changed.")
                        .arg(name));
            for (const QString &reason : images->writes.reasons())
                putBack.addFailure(reason);
            if (completion)
                completion(putBack.result());
        });
}

// Writes one rendered picture and records the result for the run in progress. With no run in
// progress the picture is still written, and the result goes to the caller alone.
Result<void> ColorizeThemeHelper::writeSVGNSImage(const QString &imageName, const QImage &nsImage,
                                                  const QString &svgPath) const
{
    Result<void> written = writeTemplateImage(imageName, nsImage, svgPath);
    std::shared_ptr<TemplateImages> images;
    {
        std::lock_guard lock(m_templateMutex);
        // The pointer is copied under the lock and used after it, so the record cannot disappear
        // if the run ends meanwhile.
        images = m_templateImages;
    }
    if (images) {
        std::lock_guard lock(images->mutex);
        // remove() is false for a name that was not asked for or was already handed over. Only the
        // first picture for a name counts in the run's result; a repeated one is still written.
        if (images->pending.remove(imageName))
            images->writes.add(written);
    }
    return written;
}

// Fits a rendered picture to the reference image: same size, pixel format, file type and
// properties as the reference's first frame. The result has that one frame, whatever the reference
// held.
Result<void> ColorizeThemeHelper::writeTemplateImage(const QString &imageName, const QImage &nsImage,
                                                     const QString &) const
{
    Utility &u = Utility::sharedInstance();
    const std::optional<QString> live = u.GetResourceImagePathForName(imageName);
    const std::optional<Reference> ref = referenceCopy(imageName, false);
    if (!live || !ref)
        return {}; // not an image the host has
    const auto notWritten = [&](const QString &why) {
        qCWarning(lcPorting).noquote() << "cannot write" << *live << why;
        return Failure(QStringLiteral("“%1” was not changed: %2.").arg(*live, why));
    };
    if (nsImage.isNull())
        return notWritten(QStringLiteral("its template gave no picture"));
    const std::optional<QByteArray> bytes = readFile(ref->path);
    const std::optional<imagefile::File> file = bytes ? imagefile::decode(*bytes) : std::nullopt;
    if (!file)
        return notWritten(QStringLiteral("Tintora's image “%1” does not read").arg(ref->path));
    const imagefile::Frame &first = file->frames.front();
    QImage canvas(first.image.size(), QImage::Format_RGBA8888_Premultiplied);
    canvas.setColorSpace(QColorSpace(QColorSpace::SRgb));
    // A QImage made from a size has undefined pixels. Without this, old memory would show through
    // wherever the picture is transparent.
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The picture is stretched to the whole canvas without keeping its proportions: 128 by 128
        // drawn for a 64 by 32 reference becomes 64 by 32. The inner scope ends the painter before
        // the canvas is converted.
        painter.drawImage(QRect(QPoint(0, 0), canvas.size()), nsImage);
    }
    imagefile::File out;
    out.type = file->type;
    out.frames.push_back({canvas.convertToFormat(first.image.format()), first.properties});
    out.frames.front().image.setColorSpace(QColorSpace(QColorSpace::SRgb));
    // The pixels are sRGB now. The reference's own colour profile would describe them wrongly, so
    // it is dropped together with the tag set above.
    out.frames.front().properties.iccProfile.clear();
    const std::optional<QByteArray> encoded = imagefile::encode(out);
    if (!encoded)
        return notWritten(QStringLiteral("the picture cannot be encoded"));
    Result<void> written = hostfiles::writeAtomically(*live, *encoded);
    if (!written)
        qCWarning(lcPorting).noquote() << "cannot write" << *live;
    return written;
}

// Copies the right half of each row over the left half, in every frame of the file. The file is
// written once at the end, so a decoding or encoding failure leaves it as it was. A missing file
// is a success.
Result<void> ColorizeThemeHelper::CopyImageRightHalfPixelToLeftHalf(const QString &path)
{
    if (!QFileInfo::exists(path))
        return {};
    const std::optional<QByteArray> bytes = readFile(path);
    std::optional<imagefile::File> file = bytes ? imagefile::decode(*bytes) : std::nullopt;
    if (!file) {
        qCWarning(lcPorting) << "cannot read the image" << path;
        return Failure(QStringLiteral("Cannot read the image “%1”.").arg(path));
    }
    for (imagefile::Frame &frame : file->frames) {
        QImage &image = frame.image;
        const int bytesPerPixel = image.depth() / 8;
        // Kept as a fraction so that odd widths cover the middle column. Width 10 copies columns 5
        // to 9 onto 0 to 4. Width 5 gives half 2.5 and copies 2, 3, 4 onto 0, 1, 2; going left to
        // right reads column 2 before it is overwritten.
        const float half = float(image.width()) / 2.0f;
        for (int y = 0; y < image.height(); ++y) {
            uchar *row = image.scanLine(y);
            for (int x = 0; float(x) < half; ++x) {
                const int from = x + int(half);
                if (from < image.width())
                    std::memcpy(row + x * bytesPerPixel, row + from * bytesPerPixel, size_t(bytesPerPixel));
            }
        }
    }
    const std::optional<QByteArray> encoded = imagefile::encode(*file);
    if (!encoded) {
        qCWarning(lcPorting).noquote() << "cannot encode" << path;
        return Failure(QStringLiteral("Cannot encode the image “%1”.").arg(path));
    }
    return hostfiles::writeAtomically(path, *encoded);
}
