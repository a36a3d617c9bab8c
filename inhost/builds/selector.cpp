// The bundle's own executable: a small selector. It reads the running host's short version, picks
// the build for that host and loads that build's code from the bundle's Contents/Frameworks; the
// build binds to the host's classes, and once it is bound the entry makes its LoaderClass and
// sends it initialize, once per process. A build the host cannot bind (a class it lacks) fails as
// a link failure does: one log line naming the class, and the host runs uncoloured.

#include "bundlecode.h"
#include "bundleenter.h"
#include "helperbuilds.h"
#include "hostkit/functions.h"
#include "hostkit/objects.h"

#include <QFile>
#include <QLoggingCategory>
#include <QString>
#include <dlfcn.h>

namespace {

using rt::operator""_sel;
using hk::Obj;

Q_LOGGING_CATEGORY(lcSelector, "tintora.bundle.selector")

constexpr char kBindSymbol[] = "tintoraHelperBind";

QString hostShortVersion()
{
    const Obj host = rt::send<Obj>(rt::lookUpClass("NSBundle"), "mainBundle"_sel);
    const Obj info = rt::send<Obj>(host, "infoDictionary"_sel);
    return hk::qstr(hk::objectForKey(info, QStringLiteral("CFBundleShortVersionString")));
}

// The bundle folder this code was loaded from. The host and the loader may load it through a
// descriptor, so the file's own name is read from the process's mappings, which name the file.
QString ownBundlePath()
{
    const auto here = reinterpret_cast<quintptr>(&ownBundlePath);
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {};
    // The file reports size 0, so it is read whole rather than up to its end.
    const QList<QByteArray> lines = maps.readAll().split('\n');
    for (const QByteArray &line : lines) {
        const int dash = line.indexOf('-');
        const int space = line.indexOf(' ');
        if (dash <= 0 || space <= dash)
            continue;
        bool okFrom = false;
        bool okTo = false;
        const quintptr from = line.left(dash).toULongLong(&okFrom, 16);
        const quintptr to = line.mid(dash + 1, space - dash - 1).toULongLong(&okTo, 16);
        if (!okFrom || !okTo || here < from || here >= to)
            continue;
        const int slash = line.indexOf('/');
        if (slash < 0)
            return {};
        const QString file = QFile::decodeName(line.mid(slash));
        const int at = file.lastIndexOf(QLatin1String("/Contents/MacOS/"));
        return at > 0 ? file.left(at) : QString();
    }
    return {};
}

void logFailure(const QString &reason)
{
    const Obj info =
        hk::dictionary({{hk::str("NSLocalizedDescription"),
                         hk::str(QStringLiteral("The bundle was not loaded: %1.").arg(reason))}});
    const Obj error = rt::send<Obj>(rt::lookUpClass("NSError"), "errorWithDomain:code:userInfo:"_sel,
                                    hk::str("NSCocoaErrorDomain").get(), std::int64_t(3587), info.get());
    NSLog(QStringLiteral("Tintora: Failed to load bundle: %@"), {error});
}

const helperbuilds::HelperBuild *chosenBuild(const QString &version)
{
    // Tests force a build into a host that it does not serve; only the bundle's own builds count.
    const QByteArray forced = qgetenv(helperbuilds::kTestBuildVariable);
    if (!forced.isEmpty())
        return helperbuilds::buildNamed(QString::fromUtf8(forced));
    return helperbuilds::buildForHostVersion(version);
}

void selectBuild()
{
    // A second copy of the bundle, loaded from another place, finds a build bound already.
    if (rt::lookUpClass("LoaderClass"))
        return;
    const QString version = hostShortVersion();
    const helperbuilds::HelperBuild *build = chosenBuild(version);
    if (!build) {
        logFailure(
            QStringLiteral("no build of TintoraHelper serves host version \u201c%1\u201d").arg(version));
        return;
    }
    const QString bundlePath = ownBundlePath();
    if (bundlePath.isEmpty()) {
        logFailure(QStringLiteral("TintoraHelper couldn\u2019t find its own bundle folder"));
        return;
    }
    void *handle = nullptr;
    if (const std::optional<QString> failure = bundlecode::loadFromContents(
            bundlePath, "Frameworks", QString::fromLatin1(build->codeFile), &handle)) {
        logFailure(*failure);
        return;
    }
    using Bind = const char *(*)();
    const auto bind = reinterpret_cast<Bind>(::dlsym(handle, kBindSymbol));
    if (!bind) {
        logFailure(
            QStringLiteral("the %1 build of TintoraHelper has no entry").arg(QLatin1String(build->name)));
        ::dlclose(handle);
        return;
    }
    if (const char *missing = bind()) {
        logFailure(
            QStringLiteral("the %1 build of TintoraHelper binds the class \u201c%2\u201d, which this host "
                           "does not have")
                .arg(QLatin1String(build->name), QLatin1String(missing)));
        ::dlclose(handle);
        return;
    }
    qCDebug(lcSelector) << "bound the" << build->name << "build for host" << version;
    bundleentry::queueEntry();
}

__attribute__((constructor)) void selectorEntry()
{
    try {
        selectBuild();
    } catch (const std::exception &e) {
        // Nothing may escape into the host.
        qCWarning(lcSelector) << "the bundle's selector failed:" << e.what();
    }
}

} // namespace
