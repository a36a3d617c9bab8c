#pragma once

#include "common/color.h"
#include "foundation/plistvalue.h"
#include "foundation/result.h"
#include "imagefile.h"
#include "plugingroup.h"
#include "utility.h"

#include <QByteArray>
#include <QImage>
#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

class FileListing;
class NSTreeNode;
class VTNodeData;
namespace dispatch {
class Group;
}
namespace keypath {
struct Rules;
}

using VTNodeList = std::vector<std::shared_ptr<VTNodeData>>;
// Image name -> the nodes that colour it, in the order of the tree walk.
using ImageNodeMap = std::vector<std::pair<QString, VTNodeList>>;

// What an apply did: every step's result collected into one, and whether it changed anything in
// the host. A refused apply changed nothing, so the host still holds what the records name.
struct ApplyOutcome
{
    Result<void> result;
    bool hostChanged = false;
};

// Writes a theme into the host: values, the track grid preferences, and the host's images
// (recoloured from reference copies, gradients, and images rendered from templates).
class ColorizeThemeHelper final
{
public:
    // The shared instance, created on first use (safely from any thread) with the recolouring
    // tables of the recorded host's version code; they never change afterwards.
    static ColorizeThemeHelper &sharedInstance();
    // Tests only: the next sharedInstance() loads the tables again, as a new process would.
    static void resetSharedInstanceForTesting();

    ColorizeThemeHelper(const ColorizeThemeHelper &) = delete;
    ColorizeThemeHelper &operator=(const ColorizeThemeHelper &) = delete;

    // ---- tables ----
    std::optional<QString> getReferenceImage(const QString &imageName) const;
    const PlistDict &referenceImageCollection() const { return m_referenceImageCollection; }
    const PlistDict &gradientImageCollection() const { return m_gradientImageCollection; }
    const QSet<QString> &specialBlendImageCollection() const { return m_specialBlendImageCollection; }
    const PlistDict &newBlendImageCollection() const { return m_newBlendImageCollection; }
    const PlistDict &ignoreImageAlphaCollection() const { return m_ignoreImageAlphaCollection; }
    const QStringList &multilayerImageCollection() const { return m_multilayerImageCollection; }
    const PlistDict &svgImageCollection() const { return m_svgImageCollection; }

    // ---- pixel recolouring ----
    // New file bytes of the same type and image count; none when the bytes do not decode or the
    // result cannot be encoded (the caller then keeps the live image).
    std::optional<QByteArray> applyTransformation(const QByteArray &imageData, const VTNodeList &nodes,
                                                  const std::optional<PlistDict> &newBlendImageDict,
                                                  const QString &imageName, bool specialHandlingForBlend,
                                                  const std::optional<PlistArray> &ignoreImageColorCollection,
                                                  const std::optional<QString> &refImageName,
                                                  const NSTreeNode *rootTreeNode,
                                                  const PlistDict &backupDictionary) const;
    // The same over an image already decoded.
    std::optional<QByteArray> applyTransformation(imagefile::File file, const VTNodeList &nodes,
                                                  const std::optional<PlistDict> &newBlendImageDict,
                                                  const QString &imageName, bool specialHandlingForBlend,
                                                  const std::optional<PlistArray> &ignoreImageColorCollection,
                                                  const std::optional<QString> &refImageName,
                                                  const NSTreeNode *rootTreeNode,
                                                  const PlistDict &backupDictionary) const;
    // The layers of a multi-image file recoloured and drawn onto one image (also over an image
    // already decoded).
    std::optional<QByteArray> applyTransformationToMultiLayerImages(
        const imagefile::File &file, const VTNodeList &nodes,
        const std::optional<PlistDict> &newBlendImageDict, const QString &imageName,
        const std::optional<PlistArray> &ignoreImageColorCollection,
        const std::optional<QString> &refImageName, const NSTreeNode *rootTreeNode,
        const PlistDict &backupDictionary) const;
    std::optional<QByteArray> applyTransformationToMultiLayerImages(
        const QByteArray &imageData, const VTNodeList &nodes,
        const std::optional<PlistDict> &newBlendImageDict, const QString &imageName,
        const std::optional<PlistArray> &ignoreImageColorCollection,
        const std::optional<QString> &refImageName, const NSTreeNode *rootTreeNode,
        const PlistDict &backupDictionary) const;

    static std::optional<QString> sourceColorString(const VTNodeData &node, const QString &imageName,
                                                    const std::optional<QString> &refImageName);
    static void colorAtX(qint64 x, qint64 y, uint8_t rgba[4], const uchar *pixels, int bitmapFormat,
                         qsizetype bytesPerRow, int bitsPerPixel, bool hasAlpha);
    static bool CompareHueValue(const Color &color, uint32_t red, uint32_t green, uint32_t blue,
                                int32_t hueMargin, int32_t brightnessMargin);
    static Color GetNewBlendColor(const Color &color, const Color &newColor, uint32_t red, uint32_t green,
                                  uint32_t blue, uint8_t alpha, int32_t maxBrightnessMargin,
                                  int32_t maxHueMargin, std::optional<float> alphaVal, bool isBorderPixel);
    static Color pixelColorWithRed(double red, double green, double blue, double alpha);

    // ---- image collections, gradients and image writing ----
    // A failure, naming the image, when it should change and could not: its recolouring, its write
    // or its backup copy failed. A host image without a backup copy is never changed, as Default
    // could not put it back. Images the theme leaves alone (no reference, a template's) succeed.
    // With `held`, the image's write waits there and its outcome is counted when it runs. With
    // `hostFiles`, whether the live and backup files are there is answered from that listing where
    // it can tell.
    class HeldWrites;
    Result<void> updateImage(const QString &imageName, const VTNodeList &nodes,
                             const std::optional<PlistDict> &collection, const QString &destImageFile,
                             const QString &backupImageFile, const PlistDict &svgKeyPaths,
                             const NSTreeNode *rootTreeNode, const PlistDict &backupDictionary,
                             bool forceUpdate, HeldWrites *held = nullptr,
                             const FileListing *hostFiles = nullptr) const;
    // Writes into the host held back until an apply's settings mark the host as themed, so the
    // images can be recoloured before then. Once open, a write runs at once.
    class HeldWrites
    {
    public:
        using Write = std::function<Result<void>()>;
        // The write's outcome when it ran; success when it is held (open() hands it over).
        Result<void> run(Write write);
        // From now on writes run at once; the held ones, for the caller to run.
        std::vector<Write> open();

    private:
        std::mutex m_mutex;
        bool m_open = false;
        std::vector<Write> m_held;
    };
    // The children of the theme's gradient node, whose colours the gradient images are drawn with.
    static VTNodeList gradientNodesOf(const NSTreeNode *rootTreeNode);
    // Every gradient image drawn in parallel, none written: a write per image (empty for an image
    // the host lacks), which puts it in place and answers its outcome.
    std::vector<HeldWrites::Write> prepareGradientImages(const VTNodeList &nodes,
                                                         const std::optional<PlistDict> &collection,
                                                         const NSTreeNode *rootTreeNode,
                                                         const PlistDict &backupDictionary) const;
    // Runs the gradient images' writes in parallel; returns when all are done, with every failure.
    static Result<void> writeGradientImages(std::vector<HeldWrites::Write> writes);
    // Every gradient image, in parallel; returns when all are done, with every failure.
    Result<void> updateGradientImages(const VTNodeList &nodes, const std::optional<PlistDict> &collection,
                                      const NSTreeNode *rootTreeNode,
                                      const PlistDict &backupDictionary) const;
    Result<void> updateGradientImage(const QString &imageName, const VTNodeList &nodes,
                                     const std::optional<PlistDict> &collection, const QString &destImageFile,
                                     const QString &backupImageFile, const NSTreeNode *rootTreeNode,
                                     const PlistDict &backupDictionary) const;
    // None when the bytes do not decode, a stop colour is missing, or encoding fails.
    std::optional<QByteArray> applyGradientTransformation(const QByteArray &imageData,
                                                          const VTNodeList &nodes,
                                                          const std::optional<QString> &gradientValue,
                                                          const NSTreeNode *rootTreeNode,
                                                          const PlistDict &backupDictionary) const;
    // The same over an image already decoded.
    std::optional<QByteArray> applyGradientTransformation(imagefile::File file, const VTNodeList &nodes,
                                                          const std::optional<QString> &gradientValue,
                                                          const NSTreeNode *rootTreeNode,
                                                          const PlistDict &backupDictionary) const;
    // Hands the template images to the editor's renderer; the completion runs when it is done, with
    // a failure for each image that was neither put back nor rendered and written.
    void applyTransformationToSVGImages(const std::optional<PlistDict> &collection,
                                        const PlistDict &svgKeyPaths, const ImageNodeMap &imageNodes,
                                        std::function<void(Result<void>)> completion) const;
    // Writes a rendered template image over the host's; the apply waiting for it counts the outcome.
    Result<void> writeSVGNSImage(const QString &imageName, const QImage &nsImage,
                                 const QString &svgPath) const;
    static Result<void> CopyImageRightHalfPixelToLeftHalf(const QString &path);

    // The template file for an SVG key path and a theme value: one safe path component of the
    // value or "default", always inside `base`.
    static QString svgTemplatePath(const QString &base, const QString &svgKeyPath,
                                   const std::optional<QString> &value);
    // True when every node still has its default colour.
    static bool isUnchanged(const VTNodeList &nodes, const std::optional<PlistDict> &collection);

    // A deep copy whose containers can be changed without touching the original (values share
    // storage until changed, so this is a plain copy).
    static PlistValue CreateMutableCopy(const PlistValue &value) { return value; }

    // Whether a value may be written at a key path: numeric keys always, else the colour test.
    static bool isValidColor(const PlistValue &value, const QString &keyPath, const PlistDict &dictionary);

    // Writes one value at one key path of `dictionary`, in the kind of colour string the host file
    // has there. Without `forceUpdate`, only over an existing value of the same kind.
    static void SetValueForKeyPath(const QString &keyPath, PlistValue value, PlistDict &dictionary,
                                   const PlistDict &backupDict, const NSTreeNode *rootTreeNode,
                                   bool forceUpdate = false);
    // The same under the host's part names and version code, taken once for many values.
    static void SetValueForKeyPath(const QString &keyPath, PlistValue value, PlistDict &dictionary,
                                   const PlistDict &backupDict, const NSTreeNode *rootTreeNode,
                                   bool forceUpdate, const keypath::Rules &rules);

    // Writes the track background and grid settings into the host's preference file. With no
    // settings, the user's saved "trackGridSettings" go back in (the restore). With a collection
    // (the apply), the arrange workspace colours go into it and into the bundle's settings.
    // What the apply hands over, by name; the restore leaves every field empty.
    struct TrackGridUpdate
    {
        // Members with initializers, so a designated initializer may leave any of them out.
        std::optional<PlistDict> settings{};
        AssetCarColorCollection *collection = nullptr;
        QString contentBarBGColor{};
        PlistDict *dictionary = nullptr;
        const PlistDict *backupDict = nullptr;
        NSTreeNode *rootTreeNode = nullptr;
    };
    // A failure only when the host's preference file could not be written.
    static Result<void> UpdateTrackGridPreferences(const TrackGridUpdate &update);
    // The host's preference file: named by the identifier of the host bundle in use; empty when
    // the host has none.
    static QString hostPreferencesFile();

    // ---- the apply ----
    // Sorts every node below `node` into the working objects of an apply: values into `dictionary`,
    // catalogue colours into the collection, image nodes by image name, SVG key paths, and the
    // track grid settings into the host's preference file. Containers only pass on to children.
    // Without `imageNodes`, the images are not listed (the caller lists them with listImageNodes).
    // A failure when the preference file could not be written; the walk goes on all the same.
    static Result<void> UpdateColors(const NSTreeNode *node, ImageNodeMap *imageNodes,
                                     AssetCarColorCollection &assetCarColorCollection, PlistDict &dictionary,
                                     const PlistDict &backupDictionary, NSTreeNode *rootTreeNode,
                                     PlistDict &svgKeyPaths);
    // The image nodes UpdateColors lists, alone: they need nothing else the walk gathers.
    static ImageNodeMap listImageNodes(const NSTreeNode *node);
    // The image nodes under `name`, created empty when absent.
    static VTNodeList &imageNodesFor(ImageNodeMap &imageNodes, const QString &name);
    static const VTNodeList *findImageNodes(const ImageNodeMap &imageNodes, const QString &name);

    // The most plug-in groups a theme may carry, far above any real use: each group may add two
    // images to the host, so a theme with more is refused before anything is written.
    static constexpr qsizetype kMaxPluginGroups = 256;
    // The groups of the theme's node "Asset Sets:PluginGroups" (empty without one).
    static PluginGroupList pluginGroupsOf(const NSTreeNode *rootTreeNode);

    // Gives every plug-in group of the theme its insert-button image, asset set and entries in the
    // bundle's "PluginGroupMapV2", after removing what an earlier apply wrote for groups. Only the
    // first kMaxPluginGroups groups are written. A failure names each group image that could not be
    // removed or written. With `started` (an apply's images), the group images are recoloured on its
    // tasks and written with the host's images, their failures counted there; without, they are
    // written before this returns. With `previousImagesRemoved`, the caller has already removed
    // the earlier apply's group images (removePreviousGroupImages), with that outcome.
    struct StartedImages;
    Result<void> updatePluginGroups(const ImageNodeMap &imageNodes, NSTreeNode *rootTreeNode,
                                    const PlistDict &svgKeyPaths, PlistDict &dictionary,
                                    const PlistDict &backupDictionary, StartedImages *started = nullptr,
                                    const Result<void> *previousImagesRemoved = nullptr) const;
    // Removes the images an earlier apply wrote for plug-in groups (never the host's own). A
    // failure names each image left.
    static Result<void> removePreviousGroupImages();

    // Applies the theme file of that name from the user's theme folder ("Default.qorvt" restores
    // the host). `completion` is called exactly once in every case, with what the apply did: after
    // the last image, or at once when nothing is applied. A theme is not applied while the backup
    // is not complete; every other step goes on past a failed one and its failure counts.
    void ApplyTheme(const QString &themeFileName, std::function<void(ApplyOutcome)> completion);
    // "Default": the host's files back from the backup, Tintora's own images removed.
    Result<void> restoreDefault();
    // Whether a theme name is one plain file name ending ".qorvt".
    static bool isThemeFileName(const QString &themeFileName);
    // The values the application supplies for every theme, written with force.
    void updateCustomImagesData(PlistDict &dictionary, const PlistDict &backupDict,
                                const NSTreeNode *rootTreeNode) const;
    // Hosts up to 10.7.7: the swap-locators glyph is recoloured with the forward glyph's nodes.
    static void fixImageNodes(ImageNodeMap &imageNodes);
    // The host's own colours by key path, against which the recolouring finds the source colours:
    // the default tree's leaves coloured from the backup asset dictionary.
    static std::optional<PlistDict> referenceColours(const PlistDict &defaultTreeDictionary,
                                                     const PlistDict &backupDictionary);
    // Recolours every image of `imageNodes` in parallel (one task per image name) and waits, then
    // the gradients and the template images; `completion` runs when the last is done, with every
    // image's failure. `reference` is what referenceColours gives.
    void updateImages(const ImageNodeMap &imageNodes, const NSTreeNode *rootTreeNode,
                      const PlistDict &svgKeyPaths, const PlistDict &backupDictionary,
                      const std::optional<PlistDict> &reference,
                      std::function<void(Result<void>)> completion) const;
    // The two halves of updateImages, so an apply can write other files while the images are
    // recoloured: startImages sets a task per image name going on the pool (everything it is given
    // must outlive the result), finishImages waits for them, then does the gradients and the
    // template images and calls `completion` with every image's failure. With `holdWrites`, the
    // images are recoloured at once but written only from StartedImages::open() on.
    std::unique_ptr<StartedImages> startImages(const ImageNodeMap &imageNodes, const NSTreeNode *rootTreeNode,
                                               const PlistDict &svgKeyPaths,
                                               const PlistDict &backupDictionary,
                                               const std::optional<PlistDict> &reference,
                                               bool holdWrites = false) const;
    void finishImages(std::unique_ptr<StartedImages> started, const NSTreeNode *rootTreeNode,
                      const PlistDict &svgKeyPaths, const ImageNodeMap &imageNodes,
                      const PlistDict &backupDictionary, const std::optional<PlistDict> &reference,
                      std::function<void(Result<void>)> completion) const;
    // Benchmarks: the image tasks run one after another on the calling thread.
    static void setSerialImageStepForTesting(bool serial);

    // The points of an apply where a test may stop it. The images' points come while the lists
    // and the catalogues are written (after the bundle's settings); the gradients and templates last.
    enum class Step { AssetLists, Catalogues, CatalogueWritten, Images, ImageWritten, Gradients, Templates };
    // Tests only: called on the writing thread each time an apply reaches a point.
    static void setStepObserverForTesting(std::function<void(Step)> observer);
    static void reached(Step step);

private:
    ColorizeThemeHelper(); // init: loads the tables

    struct Reference
    {
        QString path;
        QString name; // the name the parameters are looked up under
        bool substitute = false;
    };
    std::optional<Reference> referenceCopy(const QString &imageName, bool substituteMustExist) const;
    HeldWrites::Write prepareGradientImage(const QString &imageName, const VTNodeList &nodes,
                                           const std::optional<PlistDict> &collection,
                                           const NSTreeNode *rootTreeNode,
                                           const PlistDict &backupDictionary) const;
    HeldWrites::Write gradientImageWrite(const QString &imageName, const VTNodeList &nodes,
                                         const std::optional<PlistDict> &collection,
                                         const QString &destImageFile, const QString &backupImageFile,
                                         const NSTreeNode *rootTreeNode,
                                         const PlistDict &backupDictionary) const;
    // The gradient images drawn on the apply's image tasks; written after every image of theirs.
    void queueGradients(StartedImages &run, const NSTreeNode *rootTreeNode, const PlistDict &backupDictionary,
                        const std::optional<PlistDict> &reference) const;
    Result<void> writeTemplateImage(const QString &imageName, const QImage &nsImage,
                                    const QString &svgPath) const;
    // Which of the host's images a batch recolours: the ones listed in "SVGImages" need the SVG
    // key paths of the whole walk, the others only the image nodes.
    enum class ImageBatch { All, WithoutSVGKeyPaths, WithSVGKeyPaths };
    void queueImages(StartedImages &run, ImageBatch batch, const ImageNodeMap &imageNodes,
                     const NSTreeNode *rootTreeNode, const PlistDict &svgKeyPaths,
                     const PlistDict &backupDictionary, const std::optional<PlistDict> &reference) const;
    static Result<void> putBackup(const QString &backupImageFile, const QString &destImageFile);
    static Result<void> noBackup(const QString &destImageFile);
    // Waits for the group's pool tasks; a caller on a pool thread gives its slot back meanwhile,
    // so the tasks it waits for can run.
    static void waitOnPool(dispatch::Group &group);
    // Runs work(0) .. work(count - 1) among the apply's images: on its tasks (one after another here
    // for the serial benchmark), writes held as theirs, failures counted with theirs.
    static void queueImageWork(StartedImages &run, size_t count,
                               std::function<Result<void>(size_t, HeldWrites *)> work);

    PlistDict m_referenceImageCollection;
    PlistDict m_gradientImageCollection;
    QSet<QString> m_specialBlendImageCollection;
    PlistDict m_newBlendImageCollection;
    PlistDict m_ignoreImageAlphaCollection;
    QStringList m_multilayerImageCollection;
    PlistDict m_svgImageCollection;

    // The template images an apply waits for, each counted as the renderer hands it over.
    struct TemplateImages;
    mutable std::mutex m_templateMutex;
    mutable std::shared_ptr<TemplateImages> m_templateImages;
};
