#pragma once

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QString>
#include <QUrl>
#include <QWebEngineUrlSchemeHandler>

namespace web {

// The scheme every application page is served from. Its host syntax makes all pages of one host
// one origin, so a page's script reaches its template frames.
inline constexpr char kScheme[] = "tintora";
inline constexpr char kHost[] = "resources";

// Registers the scheme with the web engine. Must run before the application object exists; later
// calls do nothing.
void registerScheme();

// The address of `relativePath` (a path under the served folder, "/"-separated) on the scheme.
QUrl urlForPath(const QString &relativePath);

// Serves the files under one folder and the documents registered in memory. A request whose path
// names a place outside the folder (a ".." component, or a symbolic link that leads out) fails.
class ResourceSchemeHandler final : public QWebEngineUrlSchemeHandler
{
    Q_OBJECT
public:
    explicit ResourceSchemeHandler(QString rootFolder, QObject *parent = nullptr);

    QString rootFolder() const { return m_root; }

    // Keeps `html` under a fresh address in the folder `baseFolder` (relative to the served folder)
    // and answers that address, so the document's relative references resolve in that folder.
    QUrl registerDocument(const QString &baseFolder, const QByteArray &html);
    void forgetDocument(const QUrl &url);

    // The file a path on the scheme names, or empty when it names none inside the folder.
    QString resolvedFilePath(const QString &urlPath) const;

    void requestStarted(QWebEngineUrlRequestJob *job) override;

private:
    QString m_root;         // canonical, without a trailing "/"
    mutable QMutex m_mutex; // documents are registered on the main thread, read by the engine's
    QHash<QString, QByteArray> m_documents; // by URL path
    quint64 m_nextDocument = 1;
};

} // namespace web
