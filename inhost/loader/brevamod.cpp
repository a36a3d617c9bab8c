/*
 * Loads the theme bundle into the host once the host has finished launching. registerClass creates
 * a runtime class with two class methods, and addLaunchObserver arranges for the launch
 * notification to send it the setup message, so the class must be registered before that
 * notification arrives. The setup checks the host's version, locates the bundle under the user's
 * Application Support folder, has it vetted, and only then loads its code. Whenever a step fails,
 * the host carries on without the bundle.
 */
#include "brevamod.h"

#include "bundlecode.h"
#include "common/bundletrust.h"
#include "common/versioncompare.h"
#include "hostkit/functions.h"
#include "hostkit/names.h"
#include "hostkit/objects.h"
#include "loaderlogging.h"

#include <memory>

namespace brevamod {

namespace {

using rt::operator""_sel;
using hk::Obj;

// Sorts the host's version into three bands. "12.0.0" fails the first comparison and passes the
// second, giving Version12_0_0; "11.1" fails both and gives OlderThan12, as does a missing
// version.
std::int64_t getLogicProversion(rt::Class *, rt::Sel)
{
    const Obj host = rt::send<Obj>(rt::lookUpClass("NSBundle"), "mainBundle"_sel);
    const Obj info = rt::send<Obj>(host, "infoDictionary"_sel);
    // A value that is no text counts as absent.
    const QString version = hk::qstr(hk::objectForKey(info, QStringLiteral("CFBundleShortVersionString")));
    if (version.isEmpty())
        return OlderThan12;
    // The newer bound is tested first because a 12.0.1 host would also pass the 12.0.0 test below.
    if (CompareToVersion::isEqualOrNewerThanVersion(version, QStringLiteral("12.0.1")))
        return Version12_0_1OrLater;
    if (CompareToVersion::isEqualOrNewerThanVersion(version, QStringLiteral("12.0.0")))
        return Version12_0_0;
    return OlderThan12;
}

// Wraps a message as an NSError purely for the log lines in performPostLaunchSetup; no caller
// receives it.
Obj makeError(const QString &description)
{
    const Obj info = hk::dictionary({{hk::str("NSLocalizedDescription"), hk::str(description)}});
    return rt::send<Obj>(rt::lookUpClass("NSError"), "errorWithDomain:code:userInfo:"_sel,
                         hk::str("NSCocoaErrorDomain").get(), std::int64_t(3587), info.get());
}

// An unsupported host or an absent bundle ends the setup silently, while a refused bundle or a
// failed load is logged.
void performPostLaunchSetup(rt::Class *self, rt::Sel)
{
    const QString support = hk::qstr(rt::send<Obj>(
        NSSearchPathForDirectoriesInDomains(NSApplicationSupportDirectory, NSUserDomainMask, true),
        "firstObject"_sel));
    // Only the newest band goes on: a 12.0.0 host stops here, before any folder is made.
    const std::int64_t code = rt::send<std::int64_t>(self, "getLogicProversion"_sel);
    if (code != Version12_0_1OrLater || support.isEmpty())
        return;

    // Comes before the existence check, so it is called even when no bundle has been installed
    // yet.
    bundlecode::makeFolders(support, QLatin1String(kBundleFolder));
    const QString bundlePath = support + QLatin1Char('/') + QLatin1String(kBundleFolder) + QLatin1Char('/') +
                               QLatin1String(kBundleName);
    const Obj files = rt::send<Obj>(rt::lookUpClass("NSFileManager"), "defaultManager"_sel);
    if (!rt::send<bool>(files, "fileExistsAtPath:"_sel, hk::str(bundlePath).get()))
        return;

    // A value here is the reason for refusing, and an empty optional lets the bundle through. The
    // check has to stay ahead of everything that opens the bundle or runs its code.
    if (const std::optional<QString> refusal = bundletrust::refusal(support, bundlePath)) {
        NSLog(QStringLiteral("Tintora: Failed to load bundle: %@"),
              {makeError(QStringLiteral("The bundle was not loaded: %1.").arg(*refusal))});
        return;
    }
    const Obj url = rt::send<Obj>(rt::lookUpClass("NSURL"), "fileURLWithPath:isDirectory:"_sel,
                                  hk::str(bundlePath).get(), true);
    // Creating the NSBundle runs none of the bundle's code; it is needed here for the Info.plist.
    const Obj bundle = rt::send<Obj>(rt::lookUpClass("NSBundle"), "bundleWithURL:"_sel, url.get());
    if (!bundle)
        return;
    // The bundle's own code path is not used: it would follow whatever the Info.plist names.
    const Obj info = rt::send<Obj>(bundle, "infoDictionary"_sel);
    const QString executable = hk::qstr(hk::objectForKey(info, QStringLiteral("CFBundleExecutable")));
    if (const std::optional<QString> failure = bundlecode::load(bundlePath, executable))
        NSLog(QStringLiteral("Tintora: Failed to load bundle: %@"),
              {makeError(QStringLiteral("The bundle was not loaded: %1.").arg(*failure))});
}

} // namespace

bool registerClass()
{
    return rt::ClassBuilder(kClassName, "NSObject")
               .classMethod(rt::def<&getLogicProversion>("getLogicProversion"))
               .classMethod(rt::def<&performPostLaunchSetup>("Qorv_performPostLaunchSetup"))
               .registerClass() != nullptr;
}

// Must be called before the host finishes launching, since the notification is posted once and is
// not replayed to late observers.
void addLaunchObserver()
{
    // The token is shared with the block so the block can remove its own observer.
    auto token = std::make_shared<Obj>();
    // The block is built before the observer token exists, so it captures the shared holder, which
    // is filled in by the registration below.
    const Obj block = hk::block([token](rt::Args) -> rt::Value {
        try {
            rt::send(rt::lookUpClass(kClassName), "Qorv_performPostLaunchSetup"_sel);
        } catch (const std::exception &e) {
            qCWarning(lcLoader) << "post-launch setup failed:" << e.what();
        }
        // Reached even when the setup threw, so the setup is not repeated. Emptying the holder
        // also breaks the cycle in which the observer keeps the block and the block keeps the
        // observer.
        if (*token) {
            const Obj center = rt::send<Obj>(rt::lookUpClass("NSNotificationCenter"), "defaultCenter"_sel);
            rt::send(center, "removeObserver:"_sel, token->get());
            *token = Obj();
        }
        return {};
    });
    const Obj center = rt::send<Obj>(rt::lookUpClass("NSNotificationCenter"), "defaultCenter"_sel);
    // Delivery on the main queue makes the setup, and with it the loading of the bundle, run on
    // the main thread.
    const Obj mainQueue = rt::send<Obj>(rt::lookUpClass("NSOperationQueue"), "mainQueue"_sel);
    *token = rt::send<Obj>(center, "addObserverForName:object:queue:usingBlock:"_sel,
                           hk::str(NSApplicationDidFinishLaunchingNotification).get(), rt::Value(),
                           mainQueue.get(), block.get());
}

} // namespace brevamod
