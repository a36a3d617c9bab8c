// A preview page's click messages: the body as the page sends it (JSON text), then, when it is one
// the editor takes, its route over the default tree of the bundle in TINTORA_BUNDLE_DIR.
#include "clickmessage.h"
#include "clickrouting.h"
#include "fuzzinput.h"
#include "keypathlist.h"
#include "nstreenodeutility.h"

#include <QCoreApplication>

namespace {

NSTreeNode::Ptr g_tree;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    g_tree = NSTreeNodeUtility::sharedInstance().defaultTree();
    if (!g_tree)
        qFatal("no default tree: set TINTORA_BUNDLE_DIR");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (const std::optional<PlistDict> body =
            clickMessageBody(QStringLiteral("onClick"), fuzzinput::bytes(data, size)))
        (void)clickrouting::routeClick(*body, g_tree.get(), keypathlist::keyPathList());
    return 0;
}
