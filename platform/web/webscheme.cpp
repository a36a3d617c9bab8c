/*
 * Answers page requests on the application's own URL scheme from two sources, HTML held in memory
 * and files under one root folder. A request is looked up among the in-memory documents first and
 * falls through to the disk, where a path counts only if its canonical form stays under the root.
 * The document table and its counter are shared between threads, so they are touched only while
 * the mutex is held.
 */
#include "webscheme.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QMutexLocker>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

namespace web {

void registerScheme()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    QWebEngineUrlScheme scheme(kScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    // Not a local scheme: the engine gives every local document an origin of its own unless local
    // documents may read file: addresses, and these pages must reach neither files nor each other's
    // hosts, yet share one origin with their template frames.
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
}

QUrl urlForPath(const QString &relativePath)
{
    QUrl url;
    url.setScheme(QLatin1String(kScheme));
    url.setHost(QLatin1String(kHost));
    QString path = relativePath;
    // A URL that has a host needs an absolute path, so "a/b.html" becomes "/a/b.html"; a path that
    // already starts with "/" is kept.
    if (!path.startsWith(QLatin1Char('/')))
        path.prepend(QLatin1Char('/'));
    url.setPath(path);
    return url;
}

ResourceSchemeHandler::ResourceSchemeHandler(QString rootFolder, QObject *parent)
    : QWebEngineUrlSchemeHandler(parent)
{
    // resolvedFilePath compares canonical paths with this prefix, so links in the root itself must
    // be resolved too. canonicalFilePath is empty for a folder that does not exist, hence the
    // cleaned path as fallback.
    const QString canonical = QFileInfo(rootFolder).canonicalFilePath();
    m_root = canonical.isEmpty() ? QDir::cleanPath(rootFolder) : canonical;
}

QUrl ResourceSchemeHandler::registerDocument(const QString &baseFolder, const QByteArray &html)
{
    // "pages/x" becomes "/pages/x/", and an empty folder becomes "/", which gets no second slash.
    // The first document in "pages/x" is then keyed "/pages/x/.document-1.html".
    QString folder = QDir::cleanPath(QLatin1Char('/') + baseFolder);
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    QMutexLocker lock(&m_mutex);
    // A name no resource file carries, so a document never hides a file.
    const QString path = folder + QStringLiteral(".document-%1.html").arg(m_nextDocument++);
    m_documents.insert(path, html);
    return urlForPath(path);
}

void ResourceSchemeHandler::forgetDocument(const QUrl &url)
{
    // path() decodes fully by default, the same form requestStarted looks up. An address that is
    // not registered removes nothing.
    QMutexLocker lock(&m_mutex);
    m_documents.remove(url.path());
}

QString ResourceSchemeHandler::resolvedFilePath(const QString &urlPath) const
{
    // Empty components drop out, so "/a//b" and "a/b" name the same file.
    const QStringList parts = urlPath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        if (part == QLatin1String("..") || part == QLatin1String(".") || part.contains(QLatin1Char('\\')) ||
            part.contains(QChar(0)))
            return {};
    }
    if (parts.isEmpty())
        return {};
    // The canonical path resolves every symbolic link, so a link that leads out lands outside.
    const QString canonical =
        QFileInfo(m_root + QLatin1Char('/') + parts.join(QLatin1Char('/'))).canonicalFilePath();
    // The "/" after the root matters: with root "/srv/app", a bare prefix test would also accept
    // "/srv/app2/x". The canonical path is empty when nothing exists there.
    if (canonical.isEmpty() || !canonical.startsWith(m_root + QLatin1Char('/')))
        return {};
    if (!QFileInfo(canonical).isFile())
        return {};
    return canonical;
}

void ResourceSchemeHandler::requestStarted(QWebEngineUrlRequestJob *job)
{
    const QUrl url = job->requestUrl();
    if (url.host() != QLatin1String(kHost) || job->requestMethod() != "GET") {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    // Decoding comes before both lookups, so an escaped ".." reaches the component check as plain
    // dots.
    const QString path = url.path(QUrl::FullyDecoded);
    {
        QMutexLocker lock(&m_mutex);
        const auto document = m_documents.constFind(path);
        if (document != m_documents.cend()) {
            // The job owns the buffer, which must outlive this call because the engine reads it
            // later. The buffer shares the bytes, so forgetDocument may drop the entry meanwhile.
            auto *buffer = new QBuffer(job);
            buffer->setData(*document);
            job->reply("text/html", buffer);
            return;
        }
    }
    const QString file = resolvedFilePath(path);
    if (file.isEmpty()) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    auto *device = new QFile(file, job);
    if (!device->open(QIODevice::ReadOnly)) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    static const QMimeDatabase mimeDatabase;
    // The type comes from the file name alone, without reading the content.
    const QString mime = mimeDatabase.mimeTypeForFile(file, QMimeDatabase::MatchExtension).name();
    job->reply(mime.toUtf8(), device);
}

} // namespace web
