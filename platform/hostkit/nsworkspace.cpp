// NSWorkspace: opening web addresses and files with the user's default application, through the
// workspace layer, or through an opener tests install to record what would have been opened.

#include "hostkitlogging.h"
#include "hostservices.h"
#include "internal.h"
#include "workspace/urlopener.h"

#include <mutex>

namespace hk {

namespace {

rt::Class *g_workspaceClass = nullptr;
std::mutex g_openerMutex;
std::function<bool(const QString &)> g_opener;

bool open(const QString &url)
{
    std::function<bool(const QString &)> opener;
    {
        std::lock_guard lock(g_openerMutex);
        opener = g_opener;
    }
    if (url.isEmpty())
        return false;
    return opener ? opener(url) : workspace::openURL(url);
}

Obj sharedWorkspace(rt::Class *, rt::Sel)
{
    static const Obj w = rt::createInstance(g_workspaceClass);
    return w;
}
bool openURL(rt::Id, rt::Sel, rt::Id url)
{
    return url && open(qstr(rt::send<Obj>(url, "absoluteString"_sel)));
}
bool openFile(rt::Id, rt::Sel, rt::Id path)
{
    return path && open(qstr(path));
}

HK_METHODS(kMethods, rt::def<&openURL>("openURL:"), rt::def<&openFile>("openFile:"))
HK_METHODS(kClassMethods, rt::def<&sharedWorkspace>("sharedWorkspace"))

} // namespace

void registerWorkspaceClasses()
{
    g_workspaceClass = rt::ClassBuilder("NSWorkspace", rt::rootClass())
                           .methods(kMethods())
                           .classMethods(kClassMethods())
                           .registerClass();
}

void setURLOpener(std::function<bool(const QString &url)> opener)
{
    std::lock_guard lock(g_openerMutex);
    g_opener = std::move(opener);
}

} // namespace hk
