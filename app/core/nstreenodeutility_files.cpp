// Theme files: reading their stored forms, writing, saving a tree, import and export.
#include "crypto/crypto.h"
#include "foundation/atomicfile.h"
#include "foundation/bundle.h"
#include "foundation/json.h"
#include "foundation/plistio.h"
#include "nstreenodeutility.h"
#include "thememodellogging.h"
#include "utility.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace {

const QString kDefaultTreeFileName = QStringLiteral("data.bin");

// A compressed theme is never larger than what it decompresses to by more than the gzip and
// cipher overhead, so a bigger file cannot hold a theme we would accept.
constexpr qint64 kMaxFileSize = NSTreeNodeUtility::kMaxThemeSize + (qint64(1) << 20);

// What the file holds, read in pieces so the buffer grows with the file and never to the limit;
// none past the limit or on a read error. A missing file reads as no data.
std::optional<QByteArray> readWholeFile(const QString &path, qint64 limit)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    const qint64 size = file.size();
    if (size > limit)
        return std::nullopt;
    QByteArray bytes;
    constexpr qint64 kPiece = 64 * 1024;
    for (;;) {
        // The size may be stale or 0 (special files): ask for one byte more, then go on in pieces.
        const qint64 want = std::min(bytes.isEmpty() ? size + 1 : kPiece, limit + 1 - bytes.size());
        const qsizetype before = bytes.size();
        bytes.resize(before + want);
        const qint64 got = file.read(bytes.data() + before, want);
        if (got < 0) {
            qCWarning(lcThemeModel) << "cannot read" << path << file.errorString();
            return std::nullopt;
        }
        bytes.resize(before + got);
        if (bytes.size() > limit)
            return std::nullopt;
        // A short read of a plain file is its end.
        if (got == 0 || (got < want && !file.isSequential()))
            return bytes;
    }
}

// The theme key is a setting of the application kept among its resources, never a literal in
// the code; it is padded with zero bytes to the 32 bytes of an AES-256 key. It is never logged.
std::optional<QByteArray> themeKey()
{
    const QString path =
        Bundle::main().pathForResource(QStringLiteral("ThemeSettings"), QStringLiteral("plist"));
    const auto settings = plist::readDictionaryFile(path);
    if (!settings) {
        qCWarning(lcThemeModel) << "no theme settings resource: enciphered themes cannot be read";
        return std::nullopt;
    }
    QByteArray key = settings->value(QStringLiteral("ThemeKey")).toString().toUtf8();
    if (key.isEmpty() || key.size() > 32) {
        qCWarning(lcThemeModel) << "the theme key setting is not usable";
        return std::nullopt;
    }
    key.append(QByteArray(32 - key.size(), '\0'));
    return key;
}

std::optional<PlistDict> dictionaryFromJSON(const QByteArray &text)
{
    const std::optional<PlistValue> value = json::parse(text);
    if (!value || !value->isDict())
        return std::nullopt;
    return value->toDict();
}

// Theme files never go inside the application: neither a path that names the bundle nor one
// that leads into it through a link or "..".
bool isInsideApplication(const QString &path)
{
    const QString bundle = Bundle::main().bundlePath();
    if (bundle.isEmpty())
        return false;
    if (path.contains(bundle))
        return true;
    const QString canonicalBundle = QFileInfo(bundle).canonicalFilePath();
    if (canonicalBundle.isEmpty())
        return false;
    // The nearest folder that exists stands for where the file would land.
    QFileInfo folder(QFileInfo(path).absolutePath());
    while (!folder.exists() && !folder.isRoot())
        folder.setFile(folder.absolutePath());
    const QString canonical = folder.canonicalFilePath();
    return canonical == canonicalBundle || canonical.startsWith(canonicalBundle + QLatin1Char('/'));
}

std::optional<QByteArray> compressedJSON(const PlistDict &dict)
{
    return crypto::gzipCompress(json::serialize(PlistValue(dict)));
}

} // namespace

std::optional<PlistDict> NSTreeNodeUtility::readDictionaryFromFile(const QString &path)
{
    const bool defaultTree = QFileInfo(path).fileName() == kDefaultTreeFileName;
    const std::optional<QByteArray> data = readWholeFile(path, defaultTree ? qint64(1) << 30 : kMaxFileSize);
    if (!data) {
        qCWarning(lcThemeModel) << "theme file too large:" << path;
        return std::nullopt;
    }
    if (defaultTree) {
        const std::optional<PlistValue> value = plist::parse(*data);
        if (!value || !value->isDict())
            return std::nullopt;
        return value->toDict();
    }
    std::optional<QByteArray> text = crypto::gzipDecompress(*data, kMaxThemeSize);
    if (!text) {
        const std::optional<QByteArray> key = themeKey();
        if (!key)
            return std::nullopt;
        const std::optional<QByteArray> deciphered = crypto::aes256Decrypt(*data, *key);
        if (!deciphered)
            return std::nullopt;
        text = crypto::gzipDecompress(*deciphered, kMaxThemeSize);
        if (!text)
            return std::nullopt;
    }
    return dictionaryFromJSON(*text);
}

bool NSTreeNodeUtility::writeDictionaryChecked(const PlistDict &dict, const QString &path)
{
    if (isInsideApplication(path)) {
        qCWarning(lcThemeModel) << "refused to write a theme inside the application:" << path;
        return false;
    }
    const std::optional<QByteArray> bytes = compressedJSON(dict);
    if (!bytes) {
        qCWarning(lcThemeModel) << "cannot compress the theme for" << path;
        return false;
    }
    if (!atomicfile::write(path, *bytes)) {
        qCWarning(lcThemeModel) << "cannot write the theme" << path;
        return false;
    }
    return true;
}

bool NSTreeNodeUtility::writeDictionary(const PlistDict &dict, const QString &path)
{
    return writeDictionaryChecked(dict, path);
}

void NSTreeNodeUtility::writeEncrypted(const PlistDict &dict, const QString &path)
{
    if (isInsideApplication(path))
        return;
    const std::optional<QByteArray> key = themeKey();
    const std::optional<QByteArray> bytes = compressedJSON(dict);
    if (!key || !bytes)
        return;
    const auto enciphered = crypto::aes256Encrypt(*bytes, *key);
    if (!enciphered || !atomicfile::write(path, *enciphered))
        qCWarning(lcThemeModel) << "cannot write the enciphered theme" << path;
}

bool NSTreeNodeUtility::saveTheme(const NSTreeNode *root, const QString &path, bool saveAllNodes)
{
    if (!root) {
        qCWarning(lcThemeModel) << "no tree to save into" << path;
        return false;
    }
    PlistDict dict = flattenTree(root, saveAllNodes);
    dict.insert(QStringLiteral("Version"), PlistValue(QLatin1String(kCurrentVersion)));
    return writeDictionary(dict, path);
}

Result<PlistDict> NSTreeNodeUtility::readImportedTheme(const QString &sourcePath)
{
    const QString shown = QDir::toNativeSeparators(sourcePath);
    if (!QFileInfo(sourcePath).suffix().contains(QLatin1String("qorvt"), Qt::CaseInsensitive)) {
        qCWarning(lcThemeModel) << "not imported, no theme extension:" << sourcePath;
        return Failure(QStringLiteral("“%1” is not a theme file.").arg(shown));
    }
    std::optional<PlistDict> dict = readDictionaryFromFile(sourcePath);
    if (!dict) {
        qCWarning(lcThemeModel) << "not imported, unreadable as a theme:" << sourcePath;
        return Failure(QStringLiteral("“%1” cannot be read as a theme.").arg(shown));
    }
    // Any JSON object reads; a theme also has the format version the tree builder needs and its
    // nodes, which every save and export writes.
    if (!versionNumber(dict->value(QStringLiteral("Version"))) ||
        !dict->value(QStringLiteral("children")).isArray()) {
        qCWarning(lcThemeModel) << "not imported, the content is no theme:" << sourcePath;
        return Failure(QStringLiteral("“%1” does not hold a theme.").arg(shown));
    }
    return std::move(*dict);
}

Result<void> NSTreeNodeUtility::importTheme(const QString &sourcePath, const QString &dstPath)
{
    const Result<PlistDict> theme = readImportedTheme(sourcePath);
    if (!theme)
        return Failure(theme.error());
    // Only a theme that really arrived counts as imported.
    if (!writeDictionaryChecked(*theme, dstPath))
        return Failure(QStringLiteral("“%1” could not be copied to “%2”.")
                           .arg(QDir::toNativeSeparators(sourcePath), QDir::toNativeSeparators(dstPath)));
    return ResultOk;
}

bool NSTreeNodeUtility::exportTheme(const QString &themeName, const QString &destinationPath, bool compress)
{
    const QString source = Utility::sharedInstance().getThemeFolderPath() + QLatin1Char('/') + themeName +
                           QLatin1String(".qorvt");
    const NSTreeNode::Ptr tree = treeFromTheme(source);
    if (!tree) {
        qCWarning(lcThemeModel) << "cannot export" << source << "- it does not read as a theme";
        return false;
    }
    PlistDict dict = flattenTree(tree.get(), false);
    dict.insert(QStringLiteral("ThemeName"), PlistValue(QFileInfo(destinationPath).completeBaseName()));
    dict.insert(QStringLiteral("Version"), PlistValue(QLatin1String(kCurrentVersion)));
    if (compress)
        return writeDictionary(dict, destinationPath);
    if (!plist::writeFile(destinationPath, PlistValue(dict), plist::Format::Xml)) {
        qCWarning(lcThemeModel) << "cannot write the exported theme" << destinationPath;
        return false;
    }
    return true;
}
