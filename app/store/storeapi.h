#pragma once

#include "storeapierror.h"
#include "storemodels.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QNetworkAccessManager;
class QNetworkCookieJar;
class QNetworkReply;

// What a finished transfer left: a transport error, or the reply's status and body.
struct StoreReplyOutcome
{
    std::optional<StoreAPIError> transportError;
    int status = 0; // 0 when the server sent none
    QByteArray data;
};

// The store server's only client. Every operation reports exactly once through its completion,
// on the main thread; a started request cannot be cancelled. Only https is spoken: a base, token
// or download address of another scheme fails before anything is sent.
class StoreAPI final
{
public:
    template<typename T> using Completion = std::function<void(StoreResult<T>)>;

    struct FilePart
    {
        QString fieldName;
        QString fileName;
        QString contentType;
        QString path;
    };

    struct CheckoutStarted
    {
        StoreCheckoutSession session;
        QUrl payURL;
    };

    // Created on first use, on the main thread, and never released.
    static StoreAPI &shared();

    void fetchTheme(qint64 themeId, Completion<StoreThemeDetail> completion);
    void fetchPurchases(Completion<QList<StorePurchase>> completion);
    void downloadTheme(qint64 themeId, QString fileName, Completion<QString> completion);
    void createCheckout(QList<qint64> themeIds, Completion<CheckoutStarted> completion);
    void fetchOrderStatus(qint64 orderId, Completion<StoreOrderStatus> completion);
    void fetchVendorStatus(Completion<VendorStatus> completion);
    void startOnboarding(std::optional<QString> displayName, Completion<VendorOnboarding> completion);
    void fetchDashboardURL(Completion<QUrl> completion);
    void fetchListings(Completion<QList<VendorListing>> completion);
    void updateListing(qint64 themeId, std::optional<qint64> priceCents, std::optional<QString> description,
                       std::optional<QString> action, Completion<StoreNothing> completion);
    void publishTheme(QString themePath, qint64 priceCents, QString description, QString logicVersions,
                      QList<QString> screenshotPaths, Completion<VendorPublishResult> completion);

    static QString formatPrice(qint64 cents, const QString &currency);

    // The building blocks the catalogue request shares.
    // The base address (setting "StoreAPIBaseURL", else the built-in one) + "/" + path.
    static QByteArray requestURLText(const QByteArray &pathAndQuery);
    // A request address that may be used: valid, https (plain http to a loopback address only
    // while the test switch is on). None otherwise.
    static std::optional<QUrl> usableURL(const QByteArray &text);
    // Letters and digits pass; every other byte of the UTF-8 form becomes "%XX" (upper-case hex).
    static QByteArray percentEncode(const QString &value);
    static QByteArray formEncode(const QList<std::pair<QString, QString>> &fields);
    static QByteArray multipartBody(const QByteArray &boundary,
                                    const QList<std::pair<QString, QString>> &fields,
                                    const QList<FilePart> &files);
    // A plain GET; the outcome reaches the callback on the main thread. The reply is a JSON reply
    // (kMaxReplyBytes).
    void get(const QUrl &url, std::function<void(StoreReplyOutcome)> done);
    template<typename Model> static StoreResult<Model> decodeResponse(const StoreReplyOutcome &outcome);

    // Limits of what the store may send, well above any real reply: a JSON reply (a catalogue page
    // of 60 themes is some 40 KB), a downloaded theme (what the theme reader accepts) and the
    // elements of any one list in a reply. A reply past them is refused as too large.
    static constexpr qint64 kMaxReplyBytes = qint64(4) << 20;
    static qint64 maxDownloadBytes();
    static constexpr qsizetype kMaxListItems = 1000;

    // Tests only: plain http to 127.0.0.1 / ::1 / localhost, the clock of the token expiry, the
    // source of the multipart boundary's UUID.
    static void setLoopbackHttpAllowedForTesting(bool allowed);
    void setClockForTesting(std::function<double()> secondsSinceEpoch);
    void setUuidSourceForTesting(std::function<QString()> uuid);
    // Forgets the token, as a new launch would.
    void resetForTesting();

private:
    StoreAPI();
    ~StoreAPI();

    using TokenStep = std::function<void(std::optional<QString> token, std::optional<StoreAPIError> error)>;
    // Runs next with a usable token, or with the token step's error.
    void withToken(TokenStep next);
    std::optional<StoreAPIError> handleTokenReply(const StoreReplyOutcome &outcome, const QString &identity);

    template<typename Model, typename Value>
    void getModel(const QByteArray &pathAndQuery, Completion<Value> completion,
                  std::function<StoreResult<Value>(Model)> map);
    template<typename Model, typename Value>
    void postForm(const QByteArray &path, const QList<std::pair<QString, QString>> &fields,
                  Completion<Value> completion, std::function<StoreResult<Value>(Model)> map);
    void post(const QUrl &url, const QByteArray &contentType, const QByteArray &body,
              std::function<void(StoreReplyOutcome)> done);
    void getWith(QNetworkAccessManager &session, const QUrl &url, qint64 maxBytes,
                 std::function<void(StoreReplyOutcome)> done);
    // The outcome of a reply whose body may hold at most maxBytes.
    void send(QNetworkReply *reply, qint64 maxBytes, std::function<void(StoreReplyOutcome)> done);
    // The download manager with the fewest downloads under way.
    std::size_t quietestDownloadSession() const;
    // The file a download reply is to be saved as, or the error it stands for. Main thread.
    StoreResult<QString> downloadTarget(const StoreReplyOutcome &outcome, const QString &fileName);
    // Saves a downloaded theme at path; safe on any thread. The file name on success.
    static StoreResult<QString> writeDownloadedTheme(const QString &path, const QByteArray &data,
                                                     const QString &fileName);

    double now() const;

    // Downloads have managers of their own, one each for a purchase of up to eight: a manager opens
    // at most six connections to a host over HTTP/1.1, and over TLS it opens its first alone and the
    // others only once that handshake has told whether the server speaks HTTP/2, so downloads that
    // share a manager start a handshake late.
    static constexpr std::size_t kDownloadSessions = 8;

    std::unique_ptr<QNetworkCookieJar> m_cookies; // every manager's; declared first, so it outlives them
    std::unique_ptr<QNetworkAccessManager> m_session;
    std::array<std::unique_ptr<QNetworkAccessManager>, kDownloadSessions> m_downloadSessions;
    std::array<int, kDownloadSessions> m_downloadsUnderWay{};
    std::optional<QString> m_token;
    double m_tokenExpiry = 0;
    QString m_tokenIdentity; // the store identity the token was issued for
    std::function<double()> m_clock;
    std::function<QString()> m_uuid;
};

namespace storeapidetail {
std::optional<StoreAPIError> serverError(const QByteArray &data);
std::optional<StoreAPIError> serverError(const QJsonObject &object);
} // namespace storeapidetail

template<typename Model> StoreResult<Model> StoreAPI::decodeResponse(const StoreReplyOutcome &outcome)
{
    // The status is never looked at: a body that decodes is a success whatever the status.
    if (outcome.transportError)
        return *outcome.transportError;
    const std::optional<QJsonObject> object = storemodels::parseObject(outcome.data);
    if (!object)
        return StoreAPIError::badResponse();
    if (storemodels::longestList(*object) > kMaxListItems)
        return StoreAPIError::replyTooLarge();
    if (std::optional<Model> model = Model::fromJson(*object))
        return std::move(*model);
    if (std::optional<StoreAPIError> error = storeapidetail::serverError(*object))
        return *error;
    return StoreAPIError::badResponse();
}
