/*
 * Builds the addresses and bodies of store requests, sends them through Qt's network managers and
 * hands back either a transport error or the reply's status and body. Plain GETs, downloads, POSTs
 * and the token request all end in send, which bounds the body and sorts the errors. withToken
 * runs a step with the remembered token, or first requests one, which handleTokenReply checks and
 * stores. The senders do not look at the scheme, so an address has to pass usableURL before it
 * reaches them. The token, the download counts and the shared cookie jar have no lock, so calls
 * belong on the main thread.
 */
#include "storeapi.h"

#include "crypto/crypto.h"
#include "foundation/userdefaults.h"
#include "network/boundedreply.h"
#include "nstreenodeutility.h"
#include "storeidentity.h"
#include "storelogging.h"

#include <QDateTime>
#include <QFile>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>

namespace {

const char kDefaultBaseURL[] = "https://store.veltrosa.com/storeapi";
const char kDefaultTokenURL[] = "https://account.veltrosa.com/store_token.php";
const char kIdentityHeader[] = "X-Store-Identity";
constexpr int kTransferTimeoutMs = 60 * 1000;

// One switch for the whole process, not part of the client's state: resetForTesting leaves it as
// it is.
bool g_loopbackHttpAllowed = false;

// An unset setting and one set to empty text both give the fallback. The setting is read anew on
// each call, so a changed address applies from the next request on.
QByteArray settingOr(const QString &key, const char *fallback)
{
    const QString value = UserDefaults::standard().string(key);
    return value.isEmpty() ? QByteArray(fallback) : value.toUtf8();
}

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// The errors Qt raises for an HTTP status: the reply still came whole, so its body is read.
bool isStatusError(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ContentAccessDenied:
    case QNetworkReply::ContentOperationNotPermittedError:
    case QNetworkReply::ContentNotFoundError:
    case QNetworkReply::AuthenticationRequiredError:
    case QNetworkReply::ContentConflictError:
    case QNetworkReply::ContentGoneError:
    case QNetworkReply::UnknownContentError:
    case QNetworkReply::ProtocolInvalidOperationError:
    case QNetworkReply::InternalServerError:
    case QNetworkReply::OperationNotImplementedError:
    case QNetworkReply::ServiceUnavailableError:
    case QNetworkReply::UnknownServerError:
        return true;
    default:
        return false;
    }
}

// Qt's own error text names the request's address, query and token included; these do not.
QString transportText(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("Could not connect to the server.");
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("The network connection was lost.");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("A server with the specified hostname could not be found.");
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError: // only the transfer time-out cancels a store request
        return QStringLiteral("The request timed out.");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral(
            "An SSL error has occurred and a secure connection to the server cannot be made.");
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        return QStringLiteral("The Internet connection appears to be offline.");
    case QNetworkReply::TooManyRedirectsError:
    case QNetworkReply::InsecureRedirectError:
        return QStringLiteral("The server redirected the request to an address that cannot be used.");
    default:
        return QStringLiteral("A network error occurred (code %1).").arg(int(error));
    }
}

// Nothing is kept between requests: no disk cache (a manager has none unless given one), cookies in
// memory only, in the one jar every manager shares, and a transfer time-out for every request.
void configureSession(QNetworkAccessManager &session, QNetworkCookieJar &cookies)
{
    session.setTransferTimeout(kTransferTimeoutMs);
    session.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    session.setCookieJar(&cookies);
    // Without this the first manager destroyed would delete the jar, though the other managers
    // still use it and m_cookies would delete it again.
    cookies.setParent(nullptr); // a manager adopts the jar it is given; the client keeps it
}

// The endpoint's name for diagnostics: the path alone, no query.
QString endpointName(const QUrl &url)
{
    return url.path();
}

} // namespace

namespace storeapidetail {

std::optional<StoreAPIError> serverError(const QByteArray &data)
{
    const std::optional<QJsonObject> object = storemodels::parseObject(data);
    return object ? serverError(*object) : std::nullopt;
}

std::optional<StoreAPIError> serverError(const QJsonObject &object)
{
    // A missing key gives an undefined value, which is not a string either, so a reply without
    // "error" and one with an error of another type both count as no server error.
    const QJsonValue error = object.value(QLatin1String("error"));
    if (!error.isString())
        return std::nullopt;
    return StoreAPIError::server(error.toString());
}

} // namespace storeapidetail

StoreAPI &StoreAPI::shared()
{
    // Held by a pointer that is never deleted, so no manager is torn down during static
    // destruction, when the application object is already gone.
    static StoreAPI *instance = new StoreAPI;
    return *instance;
}

StoreAPI::StoreAPI()
    : m_cookies(std::make_unique<QNetworkCookieJar>()), m_session(std::make_unique<QNetworkAccessManager>())
{
    configureSession(*m_session, *m_cookies);
    for (std::unique_ptr<QNetworkAccessManager> &session : m_downloadSessions) {
        session = std::make_unique<QNetworkAccessManager>();
        configureSession(*session, *m_cookies);
    }
}

// Defined here because the header only forward-declares the manager and jar classes, and
// unique_ptr needs the complete types to delete them.
StoreAPI::~StoreAPI() = default;

double StoreAPI::now() const
{
    if (m_clock)
        return m_clock();
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

void StoreAPI::setLoopbackHttpAllowedForTesting(bool allowed)
{
    g_loopbackHttpAllowed = allowed;
}

void StoreAPI::setClockForTesting(std::function<double()> secondsSinceEpoch)
{
    m_clock = std::move(secondsSinceEpoch);
}

void StoreAPI::setUuidSourceForTesting(std::function<QString()> uuid)
{
    m_uuid = std::move(uuid);
}

void StoreAPI::resetForTesting()
{
    // Clearing the clock and UUID source as well puts now() back on the system clock. The cookies
    // and the download counts stay.
    m_token.reset();
    m_tokenExpiry = 0;
    m_tokenIdentity.clear();
    m_clock = nullptr;
    m_uuid = nullptr;
}

qint64 StoreAPI::maxDownloadBytes()
{
    return NSTreeNodeUtility::kMaxThemeFileSize;
}

QByteArray StoreAPI::requestURLText(const QByteArray &pathAndQuery)
{
    // The path and query must already be encoded: usableURL parses the joined text strictly and
    // refuses what is malformed.
    return settingOr(QStringLiteral("StoreAPIBaseURL"), kDefaultBaseURL) + '/' + pathAndQuery;
}

std::optional<QUrl> StoreAPI::usableURL(const QByteArray &text)
{
    // Strict mode turns a stray space or a broken percent sequence into an invalid address, where
    // the tolerant mode would quietly repair it and send something other than what was built.
    const QUrl url = QUrl::fromEncoded(text, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return url;
    if (scheme == QLatin1String("http") && g_loopbackHttpAllowed && isLoopbackHost(url.host()))
        return url;
    return std::nullopt;
}

QByteArray StoreAPI::percentEncode(const QString &value)
{
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray utf8 = value.toUtf8();
    QByteArray out;
    out.reserve(utf8.size() * 3);
    for (const char c : utf8) {
        // char may be signed; without the cast a byte such as 0xC3 would be negative and the shift
        // below would index outside the table.
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9')) {
            out.append(c);
        } else {
            out.append('%');
            // The high half comes first: for "é", the UTF-8 bytes C3 A9, 0xC3 gives 12 and 3, so
            // "%C3", and the whole letter becomes "%C3%A9".
            out.append(hex[byte >> 4]);
            out.append(hex[byte & 0xF]);
        }
    }
    return out;
}

// Only values are encoded; keys go in as they are and so must be plain names. The fields ("theme",
// "7") and ("note", "a b") give "theme=7&note=a%20b", and an empty list gives an empty body.
QByteArray StoreAPI::formEncode(const QList<std::pair<QString, QString>> &fields)
{
    QByteArray body;
    for (const auto &[key, value] : fields) {
        if (!body.isEmpty())
            body.append('&');
        body.append(key.toUtf8()).append('=').append(percentEncode(value));
    }
    return body;
}

// Writes the fields first, then the files, each in the order given. The boundary must occur in
// none of the values or files, since the receiver splits the body wherever it finds it.
QByteArray StoreAPI::multipartBody(const QByteArray &boundary,
                                   const QList<std::pair<QString, QString>> &fields,
                                   const QList<FilePart> &files)
{
    const QByteArray lineEnd = "\r\n";
    QByteArray body;
    for (const auto &[name, value] : fields) {
        body += "--" + boundary + lineEnd;
        body += "Content-Disposition: form-data; name=\"" + name.toUtf8() + "\"" + lineEnd;
        body += lineEnd;
        body += value.toUtf8() + lineEnd;
    }
    for (const FilePart &part : files) {
        QFile file(part.path);
        if (!file.open(QIODevice::ReadOnly))
            continue; // an unreadable file leaves no trace
        const QByteArray bytes = file.readAll();
        // readAll returns whatever it got before a failure, so the error is checked before any of
        // the part is written; otherwise a truncated file would go out as if complete.
        if (file.error() != QFileDevice::NoError)
            continue;
        body += "--" + boundary + lineEnd;
        // Written as browsers write them: a quote or line break in a file name would otherwise end
        // the header early and let the name add headers or parts of its own.
        QByteArray fileName = part.fileName.toUtf8();
        fileName.replace('"', "%22").replace('\r', "%0D").replace('\n', "%0A");
        body += "Content-Disposition: form-data; name=\"" + part.fieldName.toUtf8() + "\"; filename=\"" +
                fileName + "\"" + lineEnd;
        body += "Content-Type: " + part.contentType.toUtf8() + lineEnd;
        body += lineEnd;
        body += bytes + lineEnd;
    }
    // The two trailing dashes mark the end of the whole body; a receiver may take a body without
    // them as cut short.
    body += "--" + boundary + "--" + lineEnd;
    return body;
}

void StoreAPI::get(const QUrl &url, std::function<void(StoreReplyOutcome)> done)
{
    getWith(*m_session, url, kMaxReplyBytes, std::move(done));
}

// Sets no redirect policy, so the manager's applies: a redirect may lead to another host, but not
// from https down to http.
void StoreAPI::getWith(QNetworkAccessManager &session, const QUrl &url, qint64 maxBytes,
                       std::function<void(StoreReplyOutcome)> done)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    send(session.get(request), maxBytes, std::move(done));
}

std::size_t StoreAPI::quietestDownloadSession() const
{
    std::size_t quietest = 0;
    for (std::size_t i = 1; i < kDownloadSessions; ++i) {
        // Strictly fewer, so a tie goes to the lowest index: counts of 1, 1, 0, 0 pick index 2,
        // and eight equal counts pick index 0. The counts are only read here, not raised.
        if (m_downloadsUnderWay[i] < m_downloadsUnderWay[quietest])
            quietest = i;
    }
    return quietest;
}

void StoreAPI::post(const QUrl &url, const QByteArray &contentType, const QByteArray &body,
                    std::function<void(StoreReplyOutcome)> done)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    // The body carries the token: a redirect that keeps the body (307, 308) may not take it elsewhere.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    send(m_session->post(request, body), kMaxReplyBytes, std::move(done));
}

void StoreAPI::send(QNetworkReply *reply, qint64 maxBytes, std::function<void(StoreReplyOutcome)> done)
{
    // The manager lives on the main thread, so the reply finishes there. The body is counted as it
    // arrives: a reply that streams without end is cut off at the limit.
    network::collect(
        reply, maxBytes, [maxBytes, done = std::move(done)](QNetworkReply *reply, network::BoundedBody body) {
            // Deletion waits for the event loop, so the reply can still be read below.
            reply->deleteLater();
            StoreReplyOutcome outcome;
            const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            const QNetworkReply::NetworkError error = reply->error();
            // Tested before the error: should cutting the reply off leave a cancellation error on
            // it, the next branch would report a time-out instead.
            if (body.tooLarge) {
                outcome.transportError = StoreAPIError::replyTooLarge();
                qCWarning(lcStore) << "Store request" << endpointName(reply->url())
                                   << "cut off: its reply passed" << maxBytes << "bytes";
            } else if (error != QNetworkReply::NoError && !(status.isValid() && isStatusError(error))) {
                // A connection lost after a 200 header ends here despite its valid status, because
                // its error is not a status error, and the partial body is dropped. A 404 carries
                // a status error instead, so it takes the branch below and its body is kept.
                outcome.transportError = StoreAPIError::transport(transportText(error));
                qCDebug(lcStore) << "Store request" << endpointName(reply->url())
                                 << "failed in transport, code" << int(error);
            } else {
                outcome.status = status.toInt();
                outcome.data = std::move(body.data);
                qCDebug(lcStore) << "Store request" << endpointName(reply->url()) << "answered with status"
                                 << outcome.status;
            }
            done(std::move(outcome));
        });
}

// With a remembered token, or when no request can be made, next runs before this method returns;
// otherwise it runs once the reply is in. Callers must cope with both.
void StoreAPI::withToken(TokenStep next)
{
    const QString identity = storeidentity::current();
    // The token is given up 60 seconds early so that it does not expire on the way: with an expiry
    // of 1000 it is used while the clock is below 940. It also has to belong to the current
    // identity, so a changed identity forces a new request.
    if (m_token && now() < m_tokenExpiry - 60 && !identity.isEmpty() && identity == m_tokenIdentity) {
        next(m_token, std::nullopt);
        return;
    }
    const std::optional<QUrl> url = usableURL(settingOr(QStringLiteral("StoreTokenURL"), kDefaultTokenURL));
    if (!url || identity.isEmpty()) {
        next(std::nullopt, StoreAPIError::badResponse());
        return;
    }
    QNetworkRequest request(*url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setRawHeader(kIdentityHeader, identity.toLatin1());
    // A redirect keeps the request's headers: the identity goes to no other server.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    // The identity is captured by value, so the token is stored under the one that was sent, even
    // if the current one changes before the reply arrives.
    send(m_session->get(request), kMaxReplyBytes,
         [this, identity, next = std::move(next)](StoreReplyOutcome outcome) {
             if (std::optional<StoreAPIError> error = handleTokenReply(outcome, identity))
                 next(std::nullopt, std::move(error));
             else
                 next(m_token, std::nullopt);
         });
}

// Stores the token on success and returns none; on failure it returns the error and leaves the
// remembered token untouched. The HTTP status is not consulted, only the body.
std::optional<StoreAPIError> StoreAPI::handleTokenReply(const StoreReplyOutcome &outcome,
                                                        const QString &identity)
{
    if (outcome.transportError)
        return outcome.transportError;
    const std::optional<QJsonObject> object = storemodels::parseObject(outcome.data);
    if (!object)
        return StoreAPIError::badResponse();
    const QJsonValue token = object->value(QLatin1String("token"));
    const QJsonValue expires = object->value(QLatin1String("expires"));
    // Both must have the right type: an expiry sent as text is refused even beside a valid token.
    // The expiry is compared with now(), so it counts in seconds since the epoch.
    if (token.isString() && expires.isDouble()) {
        // These three change together, because withToken judges the token by the other two.
        m_token = token.toString();
        m_tokenExpiry = expires.toDouble();
        m_tokenIdentity = identity;
        return std::nullopt;
    }
    const QJsonValue error = object->value(QLatin1String("error"));
    if (error.isString())
        return StoreAPIError::authFailed(error.toString());
    // Reached when the object holds neither a complete grant nor an error text.
    return StoreAPIError::authFailed(QStringLiteral("The Theme Store did not grant access."));
}
