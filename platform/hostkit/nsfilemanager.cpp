// NSFileManager, NSURL and NSError: what in-host code needs of files, addresses and failures.

#include "accessors.h"
#include "foundation/standardpaths.h"
#include "functions.h"
#include "internal.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace hk {

namespace {

// Backs three runtime classes with small C++ records: addresses, errors and a file manager that
// keeps no state of its own. Addresses and errors are filled once by their factory functions and
// have no setters, so they can be shared freely. File manager methods ask Qt about the disk on
// each call and report failures through an optional error argument, built with makeError. At the
// end stand plain functions for standard folders and the time, which need no receiver.
struct UrlData
{
    QString text; // the absolute string
    QString path; // for file addresses
    bool file = false;
};

// Both objects are owned references, and userInfo may be empty; localizedDescription copes with
// that.
struct ErrorData
{
    Obj domain;
    qint64 code = 0;
    Obj userInfo;
};

IvarSlot<UrlData> g_url;
IvarSlot<ErrorData> g_error;
rt::Class *g_urlClass = nullptr;
rt::Class *g_errorClass = nullptr;
rt::Class *g_fileManagerClass = nullptr;

// Relative paths are resolved against the current folder and dot segments removed. Only the text
// shows that a folder is meant: /tmp/a/../b with directory set gives the path /tmp/b and a text
// ending in /tmp/b/.
Obj makeFileUrl(const QString &rawPath, bool directory)
{
    QString path = QDir::cleanPath(QFileInfo(rawPath).absoluteFilePath());
    Obj u = rt::createInstance(g_urlClass);
    UrlData &d = g_url(u);
    d.path = path;
    d.file = true;
    // Cleaning has dropped any trailing slash except that of the root, which the endsWith test
    // keeps from being doubled.
    d.text = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) +
             (directory && !path.endsWith(u'/') ? "/" : "");
    return u;
}

// Asks the disk whether the path is a folder, so the trailing slash depends on what exists at the
// time of the call; the variant with isDirectory: takes the caller's word.
Obj fileUrl(rt::Class *, rt::Sel, rt::Id path)
{
    return makeFileUrl(qstr(path), QFileInfo(qstr(path)).isDir());
}
Obj fileUrlDirectory(rt::Class *, rt::Sel, rt::Id path, bool directory)
{
    return makeFileUrl(qstr(path), directory);
}

// Strict parsing turns malformed text into nil instead of repairing it. The text is kept as given,
// so absoluteString returns it unchanged.
rt::Value urlWithString(rt::Class *, rt::Sel, rt::Id text)
{
    const QUrl url(qstr(text), QUrl::StrictMode);
    if (qstr(text).isEmpty() || !url.isValid())
        return {};
    Obj u = rt::createInstance(g_urlClass);
    UrlData &d = g_url(u);
    d.text = qstr(text);
    d.file = url.isLocalFile();
    // Both branches give the path with percent escapes decoded.
    d.path = d.file ? url.toLocalFile() : url.path();
    return u;
}

Obj urlPath(rt::Id self, rt::Sel)
{
    return str(g_url(self).path);
}
Obj absoluteString(rt::Id self, rt::Sel)
{
    return str(g_url(self).text);
}
// Compares the text alone, so a folder's address with its trailing slash differs from one without.
// urlHash uses the same field and has to stay in step.
bool urlEqual(rt::Id self, rt::Sel, rt::Id other)
{
    const UrlData *o = g_url.find(other);
    return o && o->text == g_url(self).text;
}
std::int64_t urlHash(rt::Id self, rt::Sel)
{
    return qint64(qHash(g_url(self).text));
}
// No method changes an address after creation, so a copy can be the object itself.
rt::Id copyWithZone(rt::Id self, rt::Sel, rt::Id)
{
    return self;
}

// The receiving class is ignored and the result is a plain NSError, which lets makeError pass a
// null class.
Obj errorWith(rt::Class *, rt::Sel, rt::Id domain, std::int64_t code, rt::Id userInfo)
{
    Obj e = rt::createInstance(g_errorClass);
    g_error(e) = {Obj(domain), code, Obj(userInfo)};
    return e;
}
Obj localizedDescription(rt::Id self, rt::Sel)
{
    const ErrorData &d = g_error(self);
    // A description in userInfo wins. The lookup tolerates an empty userInfo, and then the
    // sentence below is built: domain X with code 5 ends in (X error 5.).
    if (Obj text = objectForKey(d.userInfo, QStringLiteral("NSLocalizedDescription")))
        return text;
    return str(QStringLiteral("The operation couldn\u2019t be completed. (%1 error %2.)")
                   .arg(qstr(d.domain))
                   .arg(d.code));
}
Obj errorDescription(rt::Id self, rt::Sel)
{
    const ErrorData &d = g_error(self);
    return str(QStringLiteral("Error Domain=%1 Code=%2 \"%3\"")
                   .arg(qstr(d.domain))
                   .arg(d.code)
                   .arg(qstr(localizedDescription(self, {}))));
}

Obj defaultManager(rt::Class *, rt::Sel)
{
    // Created on the first call and kept for the life of the process, so every caller gets the
    // same object.
    static const Obj m = rt::createInstance(g_fileManagerClass);
    return m;
}

bool fileExists(rt::Id, rt::Sel, rt::Id path)
{
    return !qstr(path).isEmpty() && QFileInfo::exists(qstr(path));
}
bool fileExistsDirectory(rt::Id, rt::Sel, rt::Id path, bool *isDirectory)
{
    const QFileInfo fi(qstr(path));
    const bool exists = !qstr(path).isEmpty() && fi.exists();
    // Written for a missing path as well, as false, so the caller's variable does not keep an
    // older value.
    if (isDirectory)
        *isDirectory = exists && fi.isDir();
    return exists;
}

// The attributes argument is not used. With intermediates an existing folder counts as success and
// missing parents are created; without them the parent must exist already.
bool createDirectory(rt::Id, rt::Sel, rt::Id path, bool intermediate, rt::Id, ObjectOut *error)
{
    const QString p = qstr(path);
    const QFileInfo fi(p);
    bool ok = false;
    if (fi.isDir())
        ok = intermediate; // an existing folder is a failure only without intermediates, as on the platform
    else if (!p.isEmpty())
        ok = intermediate ? QDir().mkpath(p) : QDir().mkdir(p);
    // Set only on failure, and only if the caller asked for it. The code depends on whether
    // something occupies the path: a plain file there gives 516, a missing parent 513.
    if (!ok && error)
        *error = makeError(QStringLiteral("NSCocoaErrorDomain"), fi.exists() ? 516 : 513,
                           QStringLiteral("Cannot create the folder %1").arg(p));
    return ok;
}

rt::Value contentsOfDirectory(rt::Id, rt::Sel, rt::Id path, ObjectOut *error)
{
    const QDir dir(qstr(path));
    // The empty path is tested by itself because QDir takes it to mean the current folder.
    if (qstr(path).isEmpty() || !dir.exists()) {
        if (error)
            *error = makeError(QStringLiteral("NSCocoaErrorDomain"), 260, QStringLiteral("No such folder"));
        return {};
    }
    std::vector<Obj> names;
    // Bare names of one level, sorted, with hidden entries included and the dot entries left out.
    for (const QString &n : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name))
        names.push_back(str(n));
    return array(names);
}

HK_METHODS(kUrlMethods, rt::def<&urlPath>("path"), rt::def<&absoluteString>("absoluteString"),
           rt::def<&absoluteString>("description"), getter<g_url, &UrlData::file>("isFileURL"),
           rt::def<&urlEqual>("isEqual:"), rt::def<&urlHash>("hash"), rt::def<&copyWithZone>("copyWithZone:"))
HK_METHODS(kUrlClassMethods, rt::def<&fileUrl>("fileURLWithPath:"),
           rt::def<&fileUrlDirectory>("fileURLWithPath:isDirectory:"),
           rt::def<&urlWithString>("URLWithString:"))
HK_METHODS(kErrorMethods, getter<g_error, &ErrorData::domain>("domain"),
           getter<g_error, &ErrorData::code>("code"), getter<g_error, &ErrorData::userInfo>("userInfo"),
           rt::def<&localizedDescription>("localizedDescription"), rt::def<&errorDescription>("description"))
HK_METHODS(kErrorClassMethods, rt::def<&errorWith>("errorWithDomain:code:userInfo:"))
HK_METHODS(kManagerMethods, rt::def<&fileExists>("fileExistsAtPath:"),
           rt::def<&fileExistsDirectory>("fileExistsAtPath:isDirectory:"),
           rt::def<&createDirectory>("createDirectoryAtPath:withIntermediateDirectories:attributes:error:"),
           rt::def<&contentsOfDirectory>("contentsOfDirectoryAtPath:error:"))
HK_METHODS(kManagerClassMethods, rt::def<&defaultManager>("defaultManager"))

} // namespace

// Each slot is bound right after its class is registered, before an object of that class can be
// made.
void registerFileClasses()
{
    g_urlClass = rt::ClassBuilder("NSURL", rt::rootClass())
                     .ivar<UrlData>("_hkURL")
                     .methods(kUrlMethods())
                     .classMethods(kUrlClassMethods())
                     .registerClass();
    g_url.bind(g_urlClass, "_hkURL");
    g_errorClass = rt::ClassBuilder("NSError", rt::rootClass())
                       .ivar<ErrorData>("_hkError")
                       .methods(kErrorMethods())
                       .classMethods(kErrorClassMethods())
                       .registerClass();
    g_error.bind(g_errorClass, "_hkError");
    g_fileManagerClass = rt::ClassBuilder("NSFileManager", rt::rootClass())
                             .methods(kManagerMethods())
                             .classMethods(kManagerClassMethods())
                             .registerClass();
}

// Evaluating the dictionary argument calls ensureRegistered, so g_errorClass is set by the time
// errorWith creates the instance.
Obj makeError(const QString &domain, qint64 code, const QString &description)
{
    return errorWith(nullptr, {}, str(domain), code,
                     dictionary({{str("NSLocalizedDescription"), str(description)}}));
}

} // namespace hk

// Only the user domain is served, with at most one path; other domains or folders give an empty
// array.
rt::Ref<rt::Object> NSSearchPathForDirectoriesInDomains(int directory, int domainMask, bool expandTilde)
{
    if (!(domainMask & NSUserDomainMask))
        return hk::array();
    QString path;
    switch (directory) {
    case NSApplicationSupportDirectory:
        path = standardpaths::applicationSupport();
        break;
    case NSCachesDirectory:
        path = standardpaths::caches();
        break;
    case NSLibraryDirectory:
        path = standardpaths::home() + QLatin1String("/Library");
        break;
    default:
        return hk::array();
    }
    // With a home of /home/u, /home/u/Library becomes ~/Library. A folder outside the home stays
    // absolute.
    if (!expandTilde && path.startsWith(standardpaths::home()))
        path = QLatin1Char('~') + path.mid(standardpaths::home().size());
    return hk::array({hk::str(path)});
}

rt::Ref<rt::Object> NSHomeDirectory()
{
    return hk::str(standardpaths::home());
}

double CFAbsoluteTimeGetCurrent()
{
    return hk::absoluteTime();
}
