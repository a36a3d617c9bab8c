/*
 * Runs the store's network operations: reads over GET, form posts, one multipart upload and theme
 * downloads. Each operation first asks withToken for the token; on an error, all but fetchTheme
 * stop there and pass it on. The request address must then get through usableURL. Apart from
 * downloads and publishing, getModel or postForm sends the request, decodes the reply into a model
 * and maps that to the caller's value. Downloads use their own sessions, have their bytes checked
 * by downloadTarget and are written on the pool by writeDownloadedTheme. Success and failure reach
 * the caller through the same completion.
 */
#include "crypto/crypto.h"
#include "foundation/atomicfile.h"
#include "foundation/dispatch.h"
#include "foundation/folders.h"
#include "storeapi.h"
#include "storelogging.h"
#include "utility.h"

#include <QFileInfo>
#include <QUrlQuery>

namespace {

// Plain digits without grouping or locale, so the result can go straight into a query: 42 becomes
// "42".
QByteArray decimal(qint64 value)
{
    return QByteArray::number(value);
}

// The map for replies whose decoded model is already what the caller wants: it wraps the value
// unchanged. With it, getModel and postForm need no separate path for such replies.
template<typename T> std::function<StoreResult<T>(T)> same()
{
    return [](T value) {
        return StoreResult<T>(std::move(value));
    };
}

} // namespace

// Model is the type the reply is decoded into, Value the type the caller asked for. The map runs
// only after a successful decode and may still return an error, as the one in fetchDashboardURL
// does. The template's body is in this source file, so code elsewhere cannot instantiate it.
template<typename Model, typename Value>
void StoreAPI::getModel(const QByteArray &pathAndQuery, Completion<Value> completion,
                        std::function<StoreResult<Value>(Model)> map)
{
    const std::optional<QUrl> url = usableURL(requestURLText(pathAndQuery));
    // An address that usableURL turns down ends the call here, with no request made: completion
    // runs before getModel returns, so callers must be ready for an immediate answer.
    if (!url) {
        completion(StoreAPIError::badResponse());
        return;
    }
    get(*url, [completion = std::move(completion), map = std::move(map)](StoreReplyOutcome outcome) {
        // Model and Value can be different types, so a failed result cannot be handed on whole:
        // its error is taken out and becomes a StoreResult<Value>.
        StoreResult<Model> decoded = decodeResponse<Model>(outcome);
        if (!decoded.ok())
            completion(decoded.error());
        else
            completion(map(decoded.value()));
    });
}

// The POST twin of getModel, with the same address check, decoding and mapping. Callers list the
// field values unencoded, since the whole list goes through formEncode, whereas the GET callers
// have to encode what they put in the path themselves.
template<typename Model, typename Value>
void StoreAPI::postForm(const QByteArray &path, const QList<std::pair<QString, QString>> &fields,
                        Completion<Value> completion, std::function<StoreResult<Value>(Model)> map)
{
    const std::optional<QUrl> url = usableURL(requestURLText(path));
    if (!url) {
        completion(StoreAPIError::badResponse());
        return;
    }
    post(*url, "application/x-www-form-urlencoded", formEncode(fields),
         [completion = std::move(completion), map = std::move(map)](StoreReplyOutcome outcome) {
             StoreResult<Model> decoded = decodeResponse<Model>(outcome);
             if (!decoded.ok())
                 completion(decoded.error());
             else
                 completion(map(decoded.value()));
         });
}

void StoreAPI::fetchTheme(qint64 themeId, Completion<StoreThemeDetail> completion)
{
    // The detail is public: without a token it is fetched all the same, only without "owned".
    withToken([this, themeId, completion = std::move(completion)](std::optional<QString> token,
                                                                  std::optional<StoreAPIError>) mutable {
        // For id 42 the path is "theme.php?id=42"; "&token=" and the encoded token follow only if
        // there is a token.
        QByteArray path = "theme.php?id=" + decimal(themeId);
        if (token)
            path += "&token=" + percentEncode(*token);
        getModel<StoreThemeDetail, StoreThemeDetail>(path, std::move(completion), same<StoreThemeDetail>());
    });
}

void StoreAPI::fetchPurchases(Completion<QList<StorePurchase>> completion)
{
    // The callback is mutable because it moves completion out of its own capture. It can therefore
    // serve one call only: a second run would find completion already moved away.
    withToken([this, completion = std::move(completion)](std::optional<QString> token,
                                                         std::optional<StoreAPIError> error) mutable {
        // The error has to be tested before token is dereferenced, as reading an empty optional is
        // undefined. This relies on withToken giving a token whenever it gives no error; the
        // operations below rely on it too.
        if (error)
            return completion(*error);
        // The list type serves for decoding; the map moves its items out, so the caller gets a
        // plain QList.
        getModel<StorePurchaseList, QList<StorePurchase>>(
            "purchases.php?token=" + percentEncode(*token), std::move(completion),
            [](StorePurchaseList list) { return StoreResult<QList<StorePurchase>>(std::move(list.items)); });
    });
}

// Here fileName is the bare name, without folder or suffix, and a successful completion gives the
// same name back. The reply goes through downloadTarget first, and the write starts only if that
// yields a path.
void StoreAPI::downloadTheme(qint64 themeId, QString fileName, Completion<QString> completion)
{
    withToken([this, themeId, fileName = std::move(fileName), completion = std::move(completion)](
                  std::optional<QString> token, std::optional<StoreAPIError> error) mutable {
        if (error)
            return completion(*error);
        const std::optional<QUrl> url = usableURL(
            requestURLText("download.php?theme=" + decimal(themeId) + "&token=" + percentEncode(*token)));
        if (!url)
            return completion(StoreAPIError::badResponse());
        // Spread over the download managers, so that a purchase's downloads all run at once.
        const std::size_t session = quietestDownloadSession();
        // Counted before the request goes out, so that the figure already includes this download
        // when the next one picks its session.
        ++m_downloadsUnderWay[session];
        getWith(*m_downloadSessions[session], *url, maxDownloadBytes(),
                [this, session, fileName, completion = std::move(completion)](StoreReplyOutcome outcome) {
                    // The count drops before any check can return early, so a failed download
                    // frees its place as well. The disk write that follows is no longer counted.
                    --m_downloadsUnderWay[session];
                    // The reply is only read by reference here, which leaves its bytes intact to
                    // be moved into the pool job. Moving them any earlier would leave
                    // downloadTarget nothing to check.
                    StoreResult<QString> target = downloadTarget(outcome, fileName);
                    if (!target.ok())
                        return completion(std::move(target));
                    // Written on the pool: a purchase's themes arrive together, and their durable
                    // writes overlap there instead of waiting for the disk one after the other on
                    // the main thread. The completion runs on the main thread, as the others do.
                    dispatch::globalAsync([path = target.value(), data = std::move(outcome.data), fileName,
                                           completion = std::move(completion)]() mutable {
                        // This job captures no "this" and works from its own copies, so it reads
                        // no StoreAPI member off the main thread.
                        StoreResult<QString> saved = writeDownloadedTheme(path, data, fileName);
                        dispatch::mainAsync([saved = std::move(saved), completion = std::move(completion)] {
                            completion(saved);
                        });
                    });
                });
    });
}

// Decides what a download reply is, and gives the full path to save it under or an error. The
// order matters: a transport error wins over whatever bytes came with it, then the leading bytes
// mark a theme, and only other data is read as a server message.
StoreResult<QString> StoreAPI::downloadTarget(const StoreReplyOutcome &outcome, const QString &fileName)
{
    if (outcome.transportError)
        return *outcome.transportError;
    const QByteArray &data = outcome.data;
    // The size test comes first, so an empty or one-byte reply is not indexed past its end. The
    // casts are needed where char is signed: there 0x8B reads as -117 and would not equal 139.
    if (data.size() >= 2 && static_cast<unsigned char>(data[0]) == 0x1F &&
        static_cast<unsigned char>(data[1]) == 0x8B) {
        const QString folder = Utility::sharedInstance().getStoreThemeFolderPath();
        if (folder.isEmpty())
            return StoreAPIError::server(QStringLiteral("Could not locate the store themes folder."));
        // The name must stay a single component of the path. A slash would place the file in
        // another directory, as "../x" would, and a zero character could end the path early in
        // system calls. "Night" passes and gives the folder plus "/Night.qorvt".
        if (fileName.isEmpty() || fileName == QLatin1String(".") || fileName == QLatin1String("..") ||
            fileName.contains(QLatin1Char('/')) || fileName.contains(QChar(0)))
            return StoreAPIError::server(QStringLiteral("The theme's name cannot be used as a file name."));
        return folder + QLatin1Char('/') + fileName + QStringLiteral(".qorvt");
    }
    // A reply without the leading bytes may still explain itself, so a message from the server is
    // preferred to the general badResponse.
    if (std::optional<StoreAPIError> error = storeapidetail::serverError(data))
        return *error;
    return StoreAPIError::badResponse();
}

// Runs on the pool, without access to an instance. Both failures are reported as transport errors,
// though by now the network part is over; success returns fileName and not the path.
StoreResult<QString> StoreAPI::writeDownloadedTheme(const QString &path, const QByteArray &data,
                                                    const QString &fileName)
{
    // The folder has to exist before the write. It is derived from path itself, so the two cannot
    // disagree: for "/a/b/Night.qorvt" it is "/a/b".
    if (!folders::makePath(QFileInfo(path).absolutePath()))
        return StoreAPIError::transport(QStringLiteral("The store themes folder could not be created."));
    // Replaced atomically: a write cut short must not leave a damaged theme where the good copy was.
    if (!atomicfile::write(path, data))
        return StoreAPIError::transport(QStringLiteral("The theme file could not be saved."));
    qCInfo(lcStore) << "Saved a downloaded store theme";
    return fileName;
}

// Opens a checkout for a set of themes and returns the session together with the pay page's
// address, to which the token has been added.
void StoreAPI::createCheckout(QList<qint64> themeIds, Completion<CheckoutStarted> completion)
{
    withToken([this, themeIds = std::move(themeIds), completion = std::move(completion)](
                  std::optional<QString> token, std::optional<StoreAPIError> error) mutable {
        if (error)
            return completion(*error);
        QStringList ids;
        // The ids are sent as one comma-separated field: 7 and 9 become "7,9". The const view
        // keeps the loop from detaching the implicitly shared list, which is not const in a
        // mutable lambda.
        for (qint64 id : std::as_const(themeIds))
            ids.append(QString::number(id));
        // Copied out of the optional because the map below needs the token again when the reply
        // arrives, long after this callback has returned.
        const QString value = *token;
        postForm<StoreCheckoutSession, CheckoutStarted>(
            "checkout.php",
            {{QStringLiteral("token"), value}, {QStringLiteral("themes"), ids.join(QLatin1Char(','))}},
            std::move(completion), [value](StoreCheckoutSession session) -> StoreResult<CheckoutStarted> {
                // The token rides on the pay page's address, so that address must be one we may use.
                const std::optional<QUrl> parsed = usableURL(session.pay_url.toUtf8());
                if (!parsed)
                    return StoreAPIError::badResponse();
                QUrl pay = *parsed;
                // Starting from the address's own query keeps the parameters the server put there;
                // the token is appended to them.
                QUrlQuery query(pay);
                // QUrlQuery expects reserved characters to be encoded already. A token "a&b" goes
                // in as "a%26b"; unencoded, the "&" would be taken for the start of another
                // parameter.
                query.addQueryItem(QStringLiteral("token"),
                                   QString::fromLatin1(QUrl::toPercentEncoding(value)));
                pay.setQuery(query);
                if (!pay.isValid())
                    return StoreAPIError::badResponse();
                // The session keeps pay_url as the server sent it; the address with the token is
                // carried separately beside it.
                return CheckoutStarted{std::move(session), pay};
            });
    });
}

// Asks once and reports that one answer. Repeating the question until an order settles is up to
// the caller.
void StoreAPI::fetchOrderStatus(qint64 orderId, Completion<StoreOrderStatus> completion)
{
    withToken([this, orderId, completion = std::move(completion)](
                  std::optional<QString> token, std::optional<StoreAPIError> error) mutable {
        if (error)
            return completion(*error);
        getModel<StoreOrderStatus, StoreOrderStatus>("order_status.php?order=" + decimal(orderId) +
                                                         "&token=" + percentEncode(*token),
                                                     std::move(completion), same<StoreOrderStatus>());
    });
}

// The decoded reply is the result itself, so same() serves as the map.
void StoreAPI::fetchVendorStatus(Completion<VendorStatus> completion)
{
    withToken([this, completion = std::move(completion)](std::optional<QString> token,
                                                         std::optional<StoreAPIError> error) mutable {
        if (error)
            return completion(*error);
        getModel<VendorStatus, VendorStatus>("vendor/status.php?token=" + percentEncode(*token),
                                             std::move(completion), same<VendorStatus>());
    });
}

void StoreAPI::startOnboarding(std::optional<QString> displayName, Completion<VendorOnboarding> completion)
{
    withToken([this, displayName = std::move(displayName), completion = std::move(completion)](
                  std::optional<QString> token, std::optional<StoreAPIError> error) mutable {
        if (error)
            return completion(*error);
        QList<std::pair<QString, QString>> fields{{QStringLiteral("token"), *token}};
        // An empty name counts as no name: the field is left out and not sent blank.
        if (displayName && !displayName->isEmpty())
            fields.append({QStringLiteral("display_name"), *displayName});
        postForm<VendorOnboarding, VendorOnboarding>("vendor/onboard.php", fields, std::move(completion),
                                                     same<VendorOnboarding>());
    });
}

void StoreAPI::fetchDashboardURL(Completion<QUrl> completion)
{
    withToken([this, completion = std::move(completion)](std::optional<QString> token,
                                                         std::optional<StoreAPIError> error) mutable {
        if (error)
            return completion(*error);
        // A reply that decodes well can still end in badResponse, because the address inside it is
        // checked by the map.
        getModel<URLResponse2, QUrl>("vendor/dashboard.php?token=" + percentEncode(*token),
                                     std::move(completion), [](URLResponse2 reply) -> StoreResult<QUrl> {
                                         // The desktop opener starts whatever handles a scheme: only
                                         // https (loopback http under the test switch) is a usable page.
                                         const std::optional<QUrl> url = usableURL(reply.url.toUtf8());
                                         if (!url)
                                             return StoreAPIError::badResponse();
                                         return *url;
                                     });
    });
}

// Works like fetchPurchases: the wrapper is decoded and its items are moved out.
void StoreAPI::fetchListings(Completion<QList<VendorListing>> completion)
{
    withToken([this, completion = std::move(completion)](std::optional<QString> token,
                                                         std::optional<StoreAPIError> error) mutable {
        if (error)
            return completion(*error);
        getModel<VendorListingList, QList<VendorListing>>(
            "vendor/listings.php?token=" + percentEncode(*token), std::move(completion),
            [](VendorListingList list) { return StoreResult<QList<VendorListing>>(std::move(list.items)); });
    });
}

// Sends only what is to change. With a price of 499 and neither description nor action, the form
// holds token, theme_id and price_cents=499.
void StoreAPI::updateListing(qint64 themeId, std::optional<qint64> priceCents,
                             std::optional<QString> description, std::optional<QString> action,
                             Completion<StoreNothing> completion)
{
    withToken([this, themeId, priceCents, description = std::move(description), action = std::move(action),
               completion = std::move(completion)](std::optional<QString> token,
                                                   std::optional<StoreAPIError> error) mutable {
        if (error)
            return completion(*error);
        QList<std::pair<QString, QString>> fields{{QStringLiteral("token"), *token},
                                                  {QStringLiteral("theme_id"), QString::number(themeId)}};
        // The test is for presence, not for the value, so a price of 0 is sent as "0".
        if (priceCents)
            fields.append({QStringLiteral("price_cents"), QString::number(*priceCents)});
        // Unlike the display name in startOnboarding, an empty description is sent, which lets a
        // caller submit a blank text.
        if (description)
            fields.append({QStringLiteral("description"), *description});
        if (action)
            fields.append({QStringLiteral("action"), *action});
        // A good reply carries nothing the caller needs, so an empty StoreNothing stands for
        // success.
        postForm<SimpleOK, StoreNothing>("vendor/update.php", fields, std::move(completion),
                                         [](SimpleOK) { return StoreResult<StoreNothing>(StoreNothing()); });
    });
}

// Uploads a theme with its screenshots. It calls post directly because postForm sends URL-encoded
// fields only, and it decodes the reply itself with no map.
void StoreAPI::publishTheme(QString themePath, qint64 priceCents, QString description, QString logicVersions,
                            QList<QString> screenshotPaths, Completion<VendorPublishResult> completion)
{
    withToken([this, themePath = std::move(themePath), priceCents, description = std::move(description),
               logicVersions = std::move(logicVersions), screenshotPaths = std::move(screenshotPaths),
               completion = std::move(completion)](std::optional<QString> token,
                                                   std::optional<StoreAPIError> error) mutable {
        if (error)
            return completion(*error);
        const std::optional<QUrl> url = usableURL(requestURLText("vendor/publish.php"));
        if (!url)
            return completion(StoreAPIError::badResponse());
        // A set m_uuid replaces the random source, which makes the boundary predictable. The same
        // boundary must go into the body and the content type below, or the server could not split
        // the parts.
        const QByteArray boundary =
            "qorv-" + (m_uuid ? m_uuid() : crypto::randomUuidString()).toUpper().toLatin1();
        QList<FilePart> files{{QStringLiteral("theme"), QFileInfo(themePath).fileName(),
                               QStringLiteral("application/octet-stream"), themePath}};
        // The screenshots share the field name "images[]" and follow the theme in the order given.
        for (const QString &path : std::as_const(screenshotPaths))
            files.append(
                {QStringLiteral("images[]"), QFileInfo(path).fileName(), QStringLiteral("image/png"), path});
        // The whole body is held in memory as one byte array before the request starts.
        const QByteArray body = multipartBody(boundary,
                                              {{QStringLiteral("token"), *token},
                                               {QStringLiteral("price_cents"), QString::number(priceCents)},
                                               {QStringLiteral("description"), description},
                                               {QStringLiteral("logic_versions"), logicVersions}},
                                              files);
        post(*url, "multipart/form-data; boundary=" + boundary, body,
             [completion = std::move(completion)](StoreReplyOutcome outcome) {
                 completion(decodeResponse<VendorPublishResult>(outcome));
             });
    });
}
