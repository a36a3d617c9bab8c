// Theme files as the application loads them: gzip (or enciphered gzip) of JSON, read, migrated
// from its format version and laid over the default tree of the bundle in TINTORA_BUNDLE_DIR.
#include "fuzzinput.h"
#include "nstreenodeutility.h"

#include <QCoreApplication>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = fuzzinput::scratchFile(QStringLiteral("theme.qorvt"), fuzzinput::bytes(data, size));
    if (const std::optional<PlistDict> dict = NSTreeNodeUtility::readDictionaryFromFile(path)) {
        PlistDict collection;
        NSTreeNodeUtility::GetCollectionOfColorAndKeyPath(collection, *dict, nullptr);
        NSTreeNodeUtility::unflattenTree(*dict);
        NSTreeNodeUtility::sharedInstance().treeFromTheme(path);
    }
    return 0;
}
