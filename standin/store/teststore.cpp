/*
 * Runs a small HTTPS shop on two loopback ports, one for the catalogue, orders and pages and one
 * for tokens, while a test scripts its answers and reads back what arrived. A request is recorded
 * first, then met by a fault set for its path, and otherwise answered from the fixtures. Handlers
 * run on server threads while the test calls the setters from its own, so the shared state sits
 * behind one mutex, which is released during delays. start() has to succeed before the URLs carry
 * usable ports; stop() joins the listening threads before the servers are destroyed.
 */
#include "teststore.h"

#include "testcertificates.h"

#include <QBuffer>
#include <QColor>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSet>
#include <QUrlQuery>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>

namespace {

// faultKey() strips this prefix to get names such as "theme.php". baseUrl() spells the same path
// without the last slash, so the two must change together.
const char kApiPrefix[] = "/storeapi/";
// Used to build tokenUrl(). The token server itself answers whatever path it is asked for.
const char kTokenPath[] = "/store_token.php";
// Carries a multipart request's real content type past the server's own form parser, so the
// body is kept byte for byte.
const char kHiddenContentType[] = "X-Test-Store-Content-Type";
// Carries the client's identity on token requests. Its value is recorded, and an empty one is
// refused when a token would be issued.
const char kIdentityHeader[] = "X-Store-Identity";
// For each of the two servers. A delayed, held or endless reply keeps its thread until it ends, so
// this bounds how many can be under way before further requests queue.
constexpr std::size_t kServerThreads = 16;

// The server library listens with room for five connections not yet accepted: a purchase opens
// eight at once, and a connection the kernel dropped for want of room came back only with the
// client's retry a second later. Listening again on the bound socket gives it the system's room.
bool widenListenQueue(int port)
{
    // The socket is looked up by its port among the process's open descriptors, which Linux lists
    // under /proc/self/fd. If the folder cannot be read, the loop is empty and the result false.
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        int fd = -1;
        try {
            // The entry names are descriptor numbers; one that does not parse is passed over.
            fd = std::stoi(entry.path().filename().string());
        } catch (const std::exception &) {
            continue;
        }
        int listening = 0;
        socklen_t size = sizeof listening;
        sockaddr_in address{};
        socklen_t addressSize = sizeof address;
        // Files and pipes fail the first call. A connection accepted on this port has the same
        // local port number, so the listening flag is what tells the two apart. The port is stored
        // in network byte order, hence ntohs.
        if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) != 0 || !listening ||
            ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &addressSize) != 0 ||
            address.sin_family != AF_INET || ntohs(address.sin_port) != port)
            continue;
        // Listening again on a socket that already listens changes its queue length and keeps its
        // address.
        return ::listen(fd, SOMAXCONN) == 0;
    }
    return false;
}

// The length is passed on, so zero bytes inside a theme file or an image do not end the copy
// early.
std::string str(const QByteArray &bytes)
{
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

// The opposite direction, again by length, so that recorded bodies stay byte for byte.
QByteArray bytes(const std::string &text)
{
    return QByteArray(text.data(), qsizetype(text.size()));
}

QByteArray json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The JSON form of the API's refusals: the text "Invalid token" becomes {"error":"Invalid token"}.
QByteArray errorReply(const QString &text)
{
    return json(QJsonObject{{QStringLiteral("error"), text}});
}

// The default theme folder, built from an environment variable. If the folder does not exist, the
// listing is empty and the store has no themes.
QString themeFolderOfBundle()
{
    const QByteArray bundle = qgetenv("TINTORA_BUNDLE_DIR");
    return QString::fromLocal8Bit(bundle) + QStringLiteral("/Contents/Resources/theme");
}

} // namespace

// Header names are compared without regard to case, and the first match wins. An absent header and
// an empty one give the same result.
QByteArray TestStore::Request::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

// The state and request handling behind TestStore. Handlers reach it from server threads, the
// public methods from the test's thread.
struct TestStore::Impl
{
    Options options;
    // Guards the scripted answers and the records below. It is not recursive: a method that locks
    // it, such as theme() or tokenValid(), must not be called while it is held.
    mutable std::mutex mutex;
    QList<Theme> themes;
    // Keyed as faultKey() writes paths: "theme.php" for an API endpoint, "/pay.php" with its slash
    // for other pages.
    QHash<QString, Fault> faults;
    TokenMode tokenMode = TokenMode::Issue;
    QString tokenError;
    Fault tokenFault;
    // In seconds, counted from the moment of issue.
    double tokenLifetime = 3600;
    // Seconds since the epoch. When set, it takes the place of the lifetime.
    std::optional<double> tokenExpiry;
    // Handed out once in place of a random value, then emptied.
    QString nextTokenValue;
    QHash<QString, double> validTokens; // token -> expiry
    // The tokens handed out, in order. Revoking leaves them here, and the list's size numbers the
    // next one.
    QStringList issued;
    QStringList identities;
    QList<Request> requests;
    qint64 nextOrder = 1;
    QHash<qint64, QList<qint64>> orders;
    // Replies for successive status polls. Each order moves through it by its own count in
    // orderReplies, and the last step repeats.
    QList<OrderStep> orderScript;
    QList<QByteArray> vendorStatuses;
    int vendorStatusReplies = 0;
    QList<Listing> listings;
    QStringList listingUpdates;
    std::optional<QString> publishWarning;
    QList<QList<Part>> published;
    QHash<qint64, int> orderReplies; // order id -> status replies sent
    // Negative means that the pay page waits for the button; 0 pays as soon as the page's timer
    // runs.
    int payAutoSuccessMs = -1;
    // Keyed by the full path, "/images/1/thumb.webp".
    QHash<QString, int> imageDelays;
    QHash<QString, int> arrivals; // requests for a held path since its fault was set
    // Shared by held faults and held downloads, so wake-ups use notify_all and a woken waiter
    // tests its own condition again.
    std::condition_variable arrived;
    // Nothing removes an id, so a release made before the request arrives counts too, and later
    // downloads of that theme pass at once.
    QSet<qint64> releasedDownloads; // theme ids whose held download may be answered
    // Ends both kinds of waiting early; start() clears it again.
    bool stopping = false;

    std::unique_ptr<httplib::SSLServer> api;
    std::unique_ptr<httplib::SSLServer> token;
    std::thread apiThread;
    std::thread tokenThread;
    // Written by start() before the listening threads exist, so handlers read the ports without
    // the mutex.
    int apiPort = 0;
    int tokenPort = 0;

    QString origin() const { return QStringLiteral("https://127.0.0.1:%1").arg(apiPort); }

    // Runs from the constructor, before there are server threads, and so takes no lock. Files are
    // read in name order, which keeps the ids the same from run to run.
    void loadThemes()
    {
        const QString folder = options.themeFolder.isEmpty() ? themeFolderOfBundle() : options.themeFolder;
        const QStringList files =
            QDir(folder).entryList({QStringLiteral("*.qorvt")}, QDir::Files, QDir::Name);
        qint64 id = 1;
        for (const QString &file : files) {
            QFile in(QDir(folder).filePath(file));
            // A file that cannot be read is skipped without using up an id, so the ids stay
            // consecutive.
            if (!in.open(QIODevice::ReadOnly))
                continue;
            Theme theme;
            theme.id = id;
            // ".qorvt" has six characters: "Ember.qorvt" becomes "Ember".
            theme.name = file.chopped(6);
            theme.vendor = id % 2 ? QStringLiteral("Tintora Studio") : QStringLiteral("Veltro Works");
            // Prices rise and sales fall with the id. With three files the prices are 199, 299 and
            // 399 and the sales 30, 20 and 10, so the default order by sales equals the order by
            // file name.
            theme.priceCents = 199 + 100 * (id - 1);
            theme.salesCount = 10 * (qint64(files.size()) - id + 1);
            theme.file = in.readAll();
            themes.append(theme);
            ++id;
        }
    }

    // Turns a fault into the response. The delay blocks the server thread, so callers must not
    // hold the mutex. An endless body takes precedence over a cut one, and a plain body is what
    // remains.
    static void install(const Request &, httplib::Response &res, const Fault &fault)
    {
        if (fault.delayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(fault.delayMs));
        res.status = fault.status;
        for (const auto &[name, value] : fault.headers)
            res.set_header(str(name), str(value));
        if (fault.endless) {
            // Written a megabyte at a time: small writes over TLS wait on the peer's delayed ACKs.
            std::string body = fault.body.isEmpty() ? std::string(1, ' ') : str(fault.body);
            // Doubling keeps the pattern whole: one byte grows to exactly 1048576, three bytes to
            // 1572864. An empty body starts as one space, since doubling nothing would not end.
            while (body.size() < (std::size_t(1) << 20))
                body += body;
            res.set_chunked_content_provider(
                str(fault.contentType), [body](std::size_t, httplib::DataSink &sink) {
                    return sink.write(body.data(), body.size()); // until the client goes
                });
            return;
        }
        if (fault.resetAfter) {
            const std::string body = str(fault.body);
            // Clamped to the body: a cut of 10 in 4000 bytes sends 10, while 5000 would send the
            // 4000 there are.
            const std::size_t cut =
                std::size_t(std::clamp<qsizetype>(*fault.resetAfter, 0, fault.body.size()));
            // The full size is announced as the content length, so the client can tell that the
            // shorter body is incomplete.
            res.set_content_provider(body.size(), str(fault.contentType),
                                     [body, cut](std::size_t offset, std::size_t, httplib::DataSink &sink) {
                                         if (offset == 0 && cut > 0)
                                             sink.write(body.data(), cut);
                                         return false; // drops the connection mid-body
                                     });
            return;
        }
        res.set_content(str(fault.body), str(fault.contentType));
    }

    // Copies the request and appends it to the log. Handlers call it before anything else, so
    // refused and faulted requests are recorded as well.
    Request record(const httplib::Request &req, bool tokenEndpoint)
    {
        Request r;
        r.method = bytes(req.method);
        r.target = bytes(req.target);
        r.path = bytes(req.path);
        r.requestLine = r.method + ' ' + r.target + ' ' + bytes(req.version);
        // Set when the pre-routing step replaced a multipart content type. The loop below puts the
        // original back and leaves out the helper header, so the record shows what the client
        // sent.
        const QByteArray hidden = bytes(req.get_header_value(kHiddenContentType));
        for (const auto &[key, value] : req.headers) {
            if (key == kHiddenContentType)
                continue;
            if (!hidden.isEmpty() &&
                QByteArray::fromStdString(key).compare("Content-Type", Qt::CaseInsensitive) == 0)
                r.headers.append({bytes(key), hidden});
            else
                r.headers.append({bytes(key), bytes(value)});
        }
        r.body = bytes(req.body);
        r.tokenEndpoint = tokenEndpoint;
        // Locked for the append alone; the copying above touches only this request.
        std::lock_guard lock(mutex);
        requests.append(r);
        return r;
    }

    // Shortens "/storeapi/vendor/status.php" to "vendor/status.php". Other paths keep their
    // leading slash, which keeps the two kinds of key apart.
    static QString faultKey(const QByteArray &path)
    {
        const QString text = QString::fromUtf8(path);
        if (text.startsWith(QLatin1String(kApiPrefix)))
            return text.mid(int(qstrlen(kApiPrefix)));
        return text;
    }

    // Returns a copy, so that the fault can be acted on without the lock, even if the test
    // replaces it meanwhile.
    std::optional<Fault> faultFor(const QString &key)
    {
        std::lock_guard lock(mutex);
        const auto it = faults.constFind(key);
        if (it == faults.constEnd())
            return std::nullopt;
        return *it;
    }

    // Waits until the fault's count of requests for the path has arrived; false when the limit
    // passed first or the store is stopping.
    bool holdUntilArrived(const QString &key, const Fault &fault)
    {
        std::unique_lock lock(mutex);
        // This request counts too: with a target of 2 the first waits and the second releases
        // both. Waiting gives up the mutex, which lets the others arrive. Once the target is
        // reached, later requests pass at once.
        ++arrivals[key];
        arrived.notify_all();
        const bool released = arrived.wait_for(lock, std::chrono::milliseconds(fault.holdLimitMs), [&] {
            return stopping || arrivals.value(key) >= fault.holdUntilArrived;
        });
        // Stopping also satisfies the condition, so it has to be told apart from a real release.
        return released && !stopping;
    }

    // False when the store stops, or ten seconds pass, before the test releases the download.
    bool waitForDownloadRelease(qint64 themeId)
    {
        std::unique_lock lock(mutex);
        const bool released = arrived.wait_for(
            lock, std::chrono::seconds(10), [&] { return stopping || releasedDownloads.contains(themeId); });
        return released && !stopping;
    }

    // Unknown, revoked and expired tokens look the same to the caller. A token counts as expired
    // in the very second, or fraction of it, that its expiry names.
    bool tokenValid(const QString &value)
    {
        std::lock_guard lock(mutex);
        const auto it = validTokens.constFind(value);
        return it != validTokens.constEnd() && *it > double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    }

    // The token of a request: a query parameter, a form field or a multipart text part.
    static QString tokenOf(const Request &r, const httplib::Request &req)
    {
        // Parameters parsed by the server library come first; the body is searched when they hold
        // no token.
        if (req.has_param("token"))
            return QString::fromStdString(req.get_param_value("token"));
        if (r.header("Content-Type").startsWith("application/x-www-form-urlencoded")) {
            // The value is taken still encoded and decoded once: "a%2Bb" becomes "a+b".
            const QUrlQuery form(QString::fromUtf8(r.body));
            return QUrl::fromPercentEncoding(
                form.queryItemValue(QStringLiteral("token"), QUrl::FullyEncoded).toUtf8());
        }
        // Expects the blank line straight after the name, so a token part with further headers
        // after its disposition is not found.
        const QByteArray marker = "name=\"token\"\r\n\r\n";
        const qsizetype at = r.body.indexOf(marker);
        if (at < 0)
            return {};
        const qsizetype start = at + marker.size();
        return QString::fromUtf8(r.body.mid(start, r.body.indexOf("\r\n", start) - start));
    }

    // The image links of one screenshot. Position 0 has no number ("thumb.webp") and position 2
    // gives "thumb2.webp"; serveImage() reads the position back from that name.
    QJsonObject imageSet(qint64 id, qint64 position) const
    {
        const QString base = origin() + QStringLiteral("/images/%1/").arg(id);
        const QString suffix = position == 0 ? QString() : QString::number(position);
        return QJsonObject{{QStringLiteral("position"), position},
                           {QStringLiteral("thumb_webp"), base + QStringLiteral("thumb%1.webp").arg(suffix)},
                           {QStringLiteral("thumb_jpeg"), base + QStringLiteral("thumb%1.jpg").arg(suffix)},
                           {QStringLiteral("full_webp"), base + QStringLiteral("full%1.webp").arg(suffix)},
                           {QStringLiteral("full_jpeg"), base + QStringLiteral("full%1.jpg").arg(suffix)},
                           {QStringLiteral("width"), 1280},
                           {QStringLiteral("height"), 720}};
    }

    // The fields shared by the catalogue and the detail reply. Detail drops the cover and adds the
    // list of images.
    QJsonObject summary(const Theme &t) const
    {
        QJsonObject object{{QStringLiteral("id"), t.id},
                           {QStringLiteral("name"), t.name},
                           {QStringLiteral("vendor"), t.vendor},
                           {QStringLiteral("currency"), t.currency},
                           {QStringLiteral("cover"), imageSet(t.id, 0)},
                           {QStringLiteral("price_cents"), t.priceCents},
                           {QStringLiteral("sales_count"), t.salesCount}};
        // Left out when unset, so a client can be tested against a theme without the field.
        if (t.logicVersions)
            object.insert(QStringLiteral("logic_versions"), *t.logicVersions);
        return object;
    }

    // Returns a copy made under the lock, so the caller can use it through a delay. With duplicate
    // ids the first theme wins.
    std::optional<Theme> theme(qint64 id)
    {
        std::lock_guard lock(mutex);
        for (const Theme &t : themes) {
            if (t.id == id)
                return t;
        }
        return std::nullopt;
    }

    void reply(httplib::Response &res, int status, const QByteArray &body,
               const char *contentType = "application/json")
    {
        res.status = status;
        res.set_content(str(body), contentType);
    }

    // Catalogue and theme details are open to callers without a token; the endpoints after the
    // token check are not. The order of the branches therefore decides who may call what.
    void serveApi(const QString &endpoint, const Request &r, const httplib::Request &req,
                  httplib::Response &res)
    {
        if (endpoint == QLatin1String("catalog.php"))
            return serveCatalogue(req, res);
        if (endpoint == QLatin1String("theme.php")) {
            const std::optional<Theme> t =
                theme(QByteArray::fromStdString(req.get_param_value("id")).toLongLong());
            if (!t)
                return reply(res, 404, errorReply(QStringLiteral("Theme not found.")));
            QJsonObject detail = summary(*t);
            detail.remove(QStringLiteral("cover"));
            detail.insert(QStringLiteral("description"),
                          QStringLiteral("A theme for the host's dark and light rooms."));
            // Ownership shows only to a caller with a valid token. Without one the theme reads as
            // not owned, and the request still succeeds.
            detail.insert(QStringLiteral("owned"), t->owned && tokenValid(tokenOf(r, req)));
            QJsonArray images;
            for (int position = 0; position < t->imageCount; ++position)
                images.append(imageSet(t->id, position));
            detail.insert(QStringLiteral("images"), images);
            return reply(res, 200, json(detail));
        }
        // Placed before the remaining endpoints, so even an unknown one answers 401 when the token
        // is bad and 404 when it is good. The check locks the mutex itself and must come before
        // the locks below.
        if (!tokenValid(tokenOf(r, req)))
            return reply(res, 401, errorReply(QStringLiteral("Invalid token")));
        if (endpoint == QLatin1String("purchases.php")) {
            QJsonArray items;
            std::lock_guard lock(mutex);
            for (const Theme &t : std::as_const(themes)) {
                if (t.owned)
                    items.append(QJsonObject{{QStringLiteral("name"), t.name},
                                             {QStringLiteral("vendor"), t.vendor},
                                             {QStringLiteral("source"), QStringLiteral("order")},
                                             {QStringLiteral("downloadable"), t.downloadable},
                                             {QStringLiteral("theme_id"), t.id},
                                             {QStringLiteral("purchased_at"), t.purchasedAt}});
            }
            return reply(res, 200, json(QJsonObject{{QStringLiteral("items"), items}}));
        }
        if (endpoint == QLatin1String("download.php")) {
            const std::optional<Theme> t =
                theme(QByteArray::fromStdString(req.get_param_value("theme")).toLongLong());
            // An unknown theme and one that is not owned give the same 403.
            if (!t || !t->owned)
                return reply(res, 403, errorReply(QStringLiteral("You do not own this theme.")));
            // The delay and the hold work on the copy in t, without the mutex, so other requests
            // go on meanwhile.
            if (t->downloadDelayMs > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(t->downloadDelayMs));
            if (t->holdDownload && !waitForDownloadRelease(t->id))
                return reply(res, 503, errorReply(QStringLiteral("The download was held and not released.")));
            return reply(res, 200, t->file, "application/octet-stream");
        }
        if (endpoint == QLatin1String("checkout.php")) {
            const QUrlQuery form(QString::fromUtf8(r.body));
            const QString list = QUrl::fromPercentEncoding(
                form.queryItemValue(QStringLiteral("themes"), QUrl::FullyEncoded).toUtf8());
            QList<qint64> ids;
            qint64 total = 0;
            for (const QString &part : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                // theme() takes the lock itself, so the prices are added up before the order is
                // stored under it. A part that is not a number becomes id 0. One unknown id
                // refuses the whole order: "1,2" costs 199 + 299 = 498 with the loaded fixtures.
                const std::optional<Theme> t = theme(part.toLongLong());
                if (!t)
                    return reply(res, 400, errorReply(QStringLiteral("Unknown theme.")));
                ids.append(t->id);
                total += t->priceCents;
            }
            std::lock_guard lock(mutex);
            // Order numbers rise from 1 and are used up only once the whole list of themes is
            // known to be good.
            const qint64 order = nextOrder++;
            orders.insert(order, ids);
            return reply(res, 200,
                         json(QJsonObject{{QStringLiteral("pay_url"),
                                           origin() + QStringLiteral("/pay.php?order=%1").arg(order)},
                                          {QStringLiteral("order_id"), order},
                                          {QStringLiteral("total_cents"), total},
                                          {QStringLiteral("currency"), QStringLiteral("USD")},
                                          {QStringLiteral("vendor_count"), 1}}));
        }
        if (endpoint == QLatin1String("order_status.php")) {
            std::lock_guard lock(mutex);
            const qint64 order = QByteArray::fromStdString(req.get_param_value("order")).toLongLong();
            if (!orders.contains(order))
                return reply(res, 404, errorReply(QStringLiteral("Order not found.")));
            const QList<qint64> ordered = orders.value(order);
            // Without a script an order is complete at its first poll.
            OrderStep step{QStringLiteral("complete"), std::nullopt};
            if (!orderScript.isEmpty())
                step = orderScript.at(std::min<qsizetype>(orderReplies.value(order), orderScript.size() - 1));
            orderReplies[order] += 1;
            QList<qint64> paidIds;
            // A step can name the paid themes itself, for example to pay for part of an order.
            // Otherwise the final states pay for everything in the order and other states for
            // nothing.
            if (step.paidThemeIds)
                paidIds = *step.paidThemeIds;
            else if (step.status == QLatin1String("complete") ||
                     step.status == QLatin1String("partial_failure"))
                paidIds = ordered;
            QJsonArray items;
            QJsonArray paid;
            for (qint64 id : ordered) {
                const bool isPaid = paidIds.contains(id);
                items.append(QJsonObject{
                    {QStringLiteral("name"), QString::number(id)},
                    {QStringLiteral("status"), isPaid ? QStringLiteral("paid") : QStringLiteral("pending")},
                    {QStringLiteral("theme_id"), id}});
            }
            // A poll is what makes a theme owned, so purchases and downloads change only after the
            // client has asked for the status.
            for (qint64 id : std::as_const(paidIds)) {
                paid.append(id);
                for (Theme &t : themes) {
                    if (t.id == id)
                        t.owned = true;
                }
            }
            return reply(res, 200,
                         json(QJsonObject{{QStringLiteral("status"), step.status},
                                          {QStringLiteral("items"), items},
                                          {QStringLiteral("paid_theme_ids"), paid}}));
        }
        if (endpoint == QLatin1String("vendor/status.php")) {
            std::lock_guard lock(mutex);
            if (!vendorStatuses.isEmpty()) {
                // The last scripted reply repeats, as in the order script. The bytes are sent as
                // they are, so a test can also script text that is not valid JSON.
                const QByteArray body =
                    vendorStatuses.at(std::min<qsizetype>(vendorStatusReplies, vendorStatuses.size() - 1));
                ++vendorStatusReplies;
                return reply(res, 200, body);
            }
            return reply(res, 200,
                         R"({"has_account":false,"charges_enabled":false,"details_submitted":false,)"
                         R"("needs_onboarding":true,"display_name":null,"listing_count":0})");
        }
        if (endpoint == QLatin1String("vendor/onboard.php"))
            return reply(
                res, 200,
                json(QJsonObject{{QStringLiteral("onboarded"), false},
                                 {QStringLiteral("onboarding_url"), origin() + QStringLiteral("/onboard")},
                                 {QStringLiteral("account_id"), QStringLiteral("acct_test")}}));
        if (endpoint == QLatin1String("vendor/dashboard.php"))
            return reply(res, 200,
                         json(QJsonObject{{QStringLiteral("url"), origin() + QStringLiteral("/dashboard")}}));
        if (endpoint == QLatin1String("vendor/listings.php")) {
            std::lock_guard lock(mutex);
            QJsonArray items;
            for (const Listing &l : std::as_const(listings))
                items.append(QJsonObject{{QStringLiteral("theme_id"), l.themeId},
                                         {QStringLiteral("name"), l.name},
                                         {QStringLiteral("status"), l.status},
                                         {QStringLiteral("price_cents"), l.priceCents},
                                         {QStringLiteral("currency"), l.currency},
                                         {QStringLiteral("sales_count"), l.salesCount},
                                         {QStringLiteral("gross_cents"), l.grossCents}});
            return reply(res, 200, json(QJsonObject{{QStringLiteral("items"), items}}));
        }
        if (endpoint == QLatin1String("vendor/update.php")) {
            const QUrlQuery form(QString::fromUtf8(r.body));
            const qint64 id = form.queryItemValue(QStringLiteral("theme_id")).toLongLong();
            const QString action = form.queryItemValue(QStringLiteral("action"));
            std::lock_guard lock(mutex);
            // Recorded as "7:unlist", and also when no listing has that id.
            listingUpdates.append(QStringLiteral("%1:%2").arg(id).arg(action));
            for (Listing &l : listings) {
                // "unlist" takes the listing off sale; another action puts it back to live.
                // Catalogue themes are left as they are.
                if (l.themeId == id)
                    l.status = action == QLatin1String("unlist") ? QStringLiteral("unlisted")
                                                                 : QStringLiteral("live");
            }
            return reply(res, 200, json(QJsonObject{{QStringLiteral("theme_id"), id}}));
        }
        if (endpoint == QLatin1String("vendor/publish.php"))
            return servePublish(r, res);
        reply(res, 404, errorReply(QStringLiteral("No such endpoint.")));
    }

    // Filters a copy of the themes under the lock, then sorts and answers without it. An unknown
    // or missing sort means most sales first, and stable sorting keeps themes that tie in their
    // stored order.
    void serveCatalogue(const httplib::Request &req, httplib::Response &res)
    {
        const QString query = QString::fromStdString(req.get_param_value("q"));
        const QString sort = QString::fromStdString(req.get_param_value("sort"));
        QList<Theme> list;
        {
            std::lock_guard lock(mutex);
            for (const Theme &t : std::as_const(themes)) {
                // The text may appear anywhere in the theme's or the vendor's name, in upper or
                // lower case.
                if (query.isEmpty() || t.name.contains(query, Qt::CaseInsensitive) ||
                    t.vendor.contains(query, Qt::CaseInsensitive))
                    list.append(t);
            }
        }
        if (sort == QLatin1String("price_asc"))
            std::stable_sort(list.begin(), list.end(),
                             [](auto &a, auto &b) { return a.priceCents < b.priceCents; });
        else if (sort == QLatin1String("price_desc"))
            std::stable_sort(list.begin(), list.end(),
                             [](auto &a, auto &b) { return a.priceCents > b.priceCents; });
        else if (sort == QLatin1String("newest"))
            std::stable_sort(list.begin(), list.end(), [](auto &a, auto &b) { return a.id > b.id; });
        else
            std::stable_sort(list.begin(), list.end(),
                             [](auto &a, auto &b) { return a.salesCount > b.salesCount; });
        QJsonArray items;
        for (const Theme &t : std::as_const(list))
            items.append(summary(t));
        // The total counts the matches. They are sent as a single page, whatever page or size the
        // request asked for.
        reply(res, 200,
              json(QJsonObject{{QStringLiteral("total"), qint64(list.size())},
                               {QStringLiteral("page"), 1},
                               {QStringLiteral("items"), items},
                               {QStringLiteral("per_page"), 60}}));
    }

    // Splits a recorded multipart body into its parts. It works on the record because the server
    // library was kept from parsing the body. Without a boundary the list is empty, and a broken
    // part ends it with the parts read so far.
    static QList<Part> multipartParts(const Request &r)
    {
        QList<Part> parts;
        const QByteArray type = r.header("Content-Type");
        const qsizetype at = type.indexOf("boundary=");
        if (at < 0)
            return parts;
        // "boundary=" has nine characters. With boundary B, parts are separated by "--B" and the
        // body ends with "--B--".
        const QByteArray delimiter = "--" + type.mid(at + 9);
        qsizetype pos = r.body.indexOf(delimiter);
        while (pos >= 0) {
            pos += delimiter.size();
            if (r.body.mid(pos, 2) == "--")
                break;
            pos += 2; // CRLF
            const qsizetype headerEnd = r.body.indexOf("\r\n\r\n", pos);
            // The line break before the delimiter belongs to the delimiter, so it is part of the
            // search and stays out of the data.
            const qsizetype next = r.body.indexOf("\r\n" + delimiter, headerEnd);
            if (headerEnd < 0 || next < 0)
                break;
            Part part;
            for (const QByteArray &line : r.body.mid(pos, headerEnd - pos).split('\n')) {
                const QByteArray header = line.trimmed();
                if (header.toLower().startsWith("content-type:"))
                    part.contentType = header.mid(13).trimmed();
                if (!header.toLower().startsWith("content-disposition:"))
                    continue;
                // Takes the first match, so the name has to stand before filename, whose own text
                // ends in the same letters.
                const qsizetype name = header.indexOf("name=\"");
                if (name >= 0)
                    part.name = header.mid(name + 6, header.indexOf('"', name + 6) - name - 6);
                const qsizetype file = header.indexOf("filename=\"");
                // Read up to the last quote on the line, so quotes inside a file name stay in it.
                // The name therefore has to be the line's last quoted value.
                if (file >= 0)
                    part.fileName = header.mid(file + 10, header.lastIndexOf('"') - file - 10);
            }
            part.data = r.body.mid(headerEnd + 4, next - headerEnd - 4);
            parts.append(part);
            // Steps over the line break, so that the next round starts on the delimiter itself.
            pos = next + 2;
        }
        return parts;
    }

    // Keeps the parts, and puts the theme on sale (or stores it as a draft when a warning is set).
    void servePublish(const Request &r, httplib::Response &res)
    {
        const QList<Part> parts = multipartParts(r);
        std::lock_guard lock(mutex);
        // Stored before the checks below, so a test can also inspect an upload that was refused.
        published.append(parts);
        QString name;
        QByteArray file;
        qint64 price = 0;
        for (const Part &part : parts) {
            if (part.name == "theme") {
                name = QString::fromUtf8(part.fileName);
                // The theme is named after its file: "Dusk.qorvt" becomes "Dusk". A name without
                // the ending is kept whole.
                if (name.endsWith(QLatin1String(".qorvt"), Qt::CaseInsensitive))
                    name.chop(6);
                file = part.data;
            } else if (part.name == "price_cents") {
                price = part.data.toLongLong();
            }
        }
        if (name.isEmpty() || file.isEmpty())
            return reply(res, 400, errorReply(QStringLiteral("No theme file.")));
        // Published themes are numbered from 900 on, clear of the fixtures.
        qint64 id = 899;
        // Looks at listings as well as themes, because a draft exists only as a listing and its id
        // must not be given out twice. The first upload gets 900 and the next 901, unless a higher
        // id is already there.
        for (const Theme &t : std::as_const(themes))
            id = std::max(id, t.id);
        for (const Listing &l : std::as_const(listings))
            id = std::max(id, l.themeId);
        ++id;
        const bool draft = publishWarning.has_value();
        if (!draft) {
            Theme theme;
            theme.id = id;
            theme.name = name;
            theme.vendor = QStringLiteral("You");
            theme.priceCents = price;
            theme.file = file;
            themes.append(theme);
        }
        // A draft is listed for its vendor but was not added to the themes, so the catalogue does
        // not show it.
        listings.append({id, name, draft ? QStringLiteral("draft") : QStringLiteral("live"), price});
        QJsonObject object{
            {QStringLiteral("name"), name},
            {QStringLiteral("status"), draft ? QStringLiteral("draft") : QStringLiteral("live")},
            {QStringLiteral("theme_id"), id}};
        if (draft)
            object.insert(QStringLiteral("warning"), *publishWarning);
        reply(res, 200, json(object));
    }

    // The provider's page stand-in: a "Pay" button, and optionally a page that pays by itself.
    void servePayPage(const httplib::Request &req, httplib::Response &res)
    {
        const qint64 order = QByteArray::fromStdString(req.get_param_value("order")).toLongLong();
        // Copied out under the lock, so the page can be built without it.
        int autoMs = -1;
        {
            std::lock_guard lock(mutex);
            if (!orders.contains(order))
                return reply(res, 404, "<html><body>No such order</body></html>", "text/html");
            autoMs = payAutoSuccessMs;
        }
        // A relative address, so the browser stays on this server and goes on to its payment page.
        // Loading that page does not pay for the order; the status polls do.
        const QByteArray target = "pay_success.php?order=" + QByteArray::number(order);
        QByteArray html = "<html><head><title>Pay</title></head><body><h1>Order " +
                          QByteArray::number(order) + "</h1><button id=\"pay\" onclick=\"location.href='" +
                          target + "'\">Pay</button>";
        if (autoMs >= 0)
            html += "<script>setTimeout(function(){location.href='" + target + "';}," +
                    QByteArray::number(autoMs) + ");</script>";
        html += "</body></html>";
        reply(res, 200, html, "text/html");
    }

    // "/images/<id>/<thumb|full><n>.<webp|jpg>": a screenshot drawn in the theme's own colour.
    void serveImage(const QByteArray &path, httplib::Response &res)
    {
        // The delay is looked up first, so a path that ends in 404 can be slowed down too.
        int delay = 0;
        {
            std::lock_guard lock(mutex);
            delay = imageDelays.value(QString::fromUtf8(path));
        }
        if (delay > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        // The leading slash makes an empty first piece: "/images/3/full2.webp" gives "", "images",
        // "3" and "full2.webp", which is four.
        const QList<QByteArray> parts = path.split('/');
        if (parts.size() != 4)
            return reply(res, 404, "<html><body>Not found</body></html>", "text/html");
        const qint64 id = parts.at(2).toLongLong();
        const QByteArray file = parts.at(3);
        const bool thumb = file.startsWith("thumb");
        const QByteArray format = file.endsWith(".webp")  ? "webp"
                                  : file.endsWith(".jpg") ? "jpeg"
                                                          : QByteArray();
        // theme() locks the mutex, so it is called after the block above has let it go.
        if (!theme(id) || format.isEmpty())
            return reply(res, 404, "<html><body>Not found</body></html>", "text/html");
        // A file name that does not start with "thumb" gets the full size.
        QImage image(thumb ? QSize(320, 180) : QSize(1280, 720), QImage::Format_RGB32);
        // Each screenshot of a theme in a colour of its own: "full2.webp" is position 2.
        const qint64 position =
            QByteArray(file).replace("thumb", "").replace("full", "").split('.').value(0).toLongLong();
        // Theme 3 at position 2 gets hue (141 + 180) % 360 = 321. Steps of 90 give four
        // neighbouring positions of one theme different hues.
        image.fill(QColor::fromHsv(int((id * 47 + position * 90) % 360), 160, 200));
        QByteArray encoded;
        QBuffer buffer(&encoded);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, format);
        // Fails when Qt has no writer for the format, as where its WebP plugin is not installed.
        if (!writer.write(image))
            return reply(res, 404, "<html><body>No such format</body></html>", "text/html");
        reply(res, 200, encoded, format == "webp" ? "image/webp" : "image/jpeg");
    }

    // Entry point of the main server. The request is recorded, then a fault for its path is
    // applied, then it is routed. A fault thus replaces the whole answer, the token check
    // included.
    void handleApi(const httplib::Request &req, httplib::Response &res)
    {
        const Request r = record(req, false);
        const QString key = faultKey(r.path);
        if (const std::optional<Fault> fault = faultFor(key)) {
            // A fault without a hold count goes straight to install(). A hold that runs out
            // answers 503 and leaves the fault's own reply unused.
            if (fault->holdUntilArrived > 0 && !holdUntilArrived(key, *fault))
                return reply(res, 503, errorReply(QStringLiteral("Held past its limit.")));
            return install(r, res, *fault);
        }
        if (r.path.startsWith(kApiPrefix))
            return serveApi(key, r, req, res);
        if (r.path.startsWith("/images/") && r.method == "GET")
            return serveImage(r.path, res);
        if (r.path == "/pay.php" && r.method == "GET")
            return servePayPage(req, res);
        if (r.path == "/pay_success.php")
            return reply(res, 200, "<html><body><h1>Payment received</h1></body></html>", "text/html");
        reply(res, 404, "<html><body>Not found</body></html>", "text/html");
    }

    // Entry point of the token server. Faults set by path do not apply here; the token mode
    // chooses the answer.
    void handleToken(const httplib::Request &req, httplib::Response &res)
    {
        const Request r = record(req, true);
        std::unique_lock lock(mutex);
        // Kept for refused requests too, and as an empty string when the header is missing, so the
        // list has one entry per token request.
        identities.append(QString::fromUtf8(r.header(kIdentityHeader)));
        switch (tokenMode) {
        case TokenMode::Fault: {
            // Copied and unlocked first: the fault may sleep or stream without end, and holding
            // the mutex would stop both servers.
            const Fault fault = tokenFault;
            lock.unlock();
            return install(r, res, fault);
        }
        case TokenMode::RefuseWithError:
            lock.unlock();
            return reply(res, 403, errorReply(tokenError));
        case TokenMode::RefuseWithoutError:
            lock.unlock();
            return reply(res, 403, R"({"status":"refused"})");
        case TokenMode::NotJson:
            lock.unlock();
            return reply(res, 200, "<html><body>Maintenance</body></html>", "text/html");
        case TokenMode::Issue:
            break;
        }
        // Checked only when a token would be issued; the other modes answer without an identity.
        if (r.header(kIdentityHeader).isEmpty()) {
            lock.unlock();
            return reply(res, 400, errorReply(QStringLiteral("No store identity.")));
        }
        // Sixteen hexadecimal digits, padded with zeros, then the running number, so two generated
        // values differ even if the random part should repeat.
        QString value = QStringLiteral("tok_%1%2")
                            .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'))
                            .arg(issued.size() + 1);
        if (!nextTokenValue.isEmpty())
            value = std::exchange(nextTokenValue, QString());
        // A fixed expiry wins over the lifetime. One in the past gives a token that the API
        // refuses at once.
        const double expires =
            tokenExpiry ? *tokenExpiry : double(QDateTime::currentMSecsSinceEpoch()) / 1000.0 + tokenLifetime;
        validTokens.insert(value, expires);
        issued.append(value);
        lock.unlock();
        reply(res, 200,
              json(QJsonObject{{QStringLiteral("token"), value}, {QStringLiteral("expires"), expires}}));
    }
};

TestStore::TestStore() : TestStore(Options())
{}

// The themes are loaded here and not in start(), so themes() can be read or replaced before the
// servers run.
TestStore::TestStore(Options options) : d(std::make_unique<Impl>())
{
    d->options = std::move(options);
    d->loadThemes();
}

// The server threads use this object, so they have to end before its members go.
TestStore::~TestStore()
{
    stop();
}

// What a client must trust to accept the store's certificates. Empty when they could not be made.
QByteArray TestStore::caCertificatePem()
{
    const testcertificates::Set *set = testcertificates::shared();
    return set ? bytes(set->authorityPem) : QByteArray();
}

// Returns true once both servers accept connections. False when the certificates could not be
// made, the store is already started or a server cannot be set up.
bool TestStore::start()
{
    const testcertificates::Set *set = testcertificates::shared();
    if (!set || d->api)
        return false;
    {
        // Lets a store run again after stop(). Its records and scripted answers stay, but the
        // ports can change.
        std::lock_guard lock(d->mutex);
        d->stopping = false;
    }
    const testcertificates::Pair &pair = d->options.wrongNameCertificate ? set->wrongName : set->loopback;
    d->api = std::make_unique<httplib::SSLServer>(pair.certificate, pair.key);
    d->token = std::make_unique<httplib::SSLServer>(pair.certificate, pair.key);
    if (!d->api->is_valid() || !d->token->is_valid())
        return false;

    // One request per connection, and a client that stalls (a test that stopped running its event
    // loop with a request under way) is given up after two seconds: stop() waits for every connection.
    for (httplib::SSLServer *server : {d->api.get(), d->token.get()}) {
        server->set_keep_alive_max_count(1);
        server->set_keep_alive_timeout(2);
        server->set_read_timeout(2, 0);
        // Room for every request a test has under way at once, with a thread to spare for a connection
        // the client opened but has sent nothing on yet (it holds its thread until the read time-out).
        server->new_task_queue = [] {
            // The library calls this once for each server that starts listening and owns the pool
            // it gets.
            return new httplib::ThreadPool(kServerThreads);
        };
    }

    // Multipart bodies are kept whole: the server's own parser would take them apart.
    d->api->set_pre_routing_handler([](const httplib::Request &req, httplib::Response &) {
        if (req.is_multipart_form_data()) {
            // The library hands the request over as const, but its headers have to change before
            // the body is read, which happens after this step. The content type is erased first
            // because headers may repeat and emplace would add a second one.
            auto &request = const_cast<httplib::Request &>(req);
            const std::string original = req.get_header_value("Content-Type");
            request.headers.erase("Content-Type");
            request.headers.emplace("Content-Type", "application/octet-stream");
            request.headers.emplace(kHiddenContentType, original);
        }
        // Lets the request go on to the handlers below; this step only rewrites headers.
        return httplib::Server::HandlerResponse::Unhandled;
    });
    const auto api = [this](const httplib::Request &req, httplib::Response &res) {
        d->handleApi(req, res);
    };
    // The pattern matches every path, so the routing is left to handleApi() and unknown paths are
    // recorded too.
    d->api->Get(".*", api);
    d->api->Post(".*", api);
    const auto token = [this](const httplib::Request &req, httplib::Response &res) {
        d->handleToken(req, res);
    };
    d->token->Get(".*", token);
    d->token->Post(".*", token);

    // The system picks free ports, so several stores can run side by side.
    d->apiPort = d->api->bind_to_any_port("127.0.0.1");
    d->tokenPort = d->token->bind_to_any_port("127.0.0.1");
    // The sockets listen once bound: connections made before the threads accept them wait.
    if (d->apiPort <= 0 || d->tokenPort <= 0 || !widenListenQueue(d->apiPort) ||
        !widenListenQueue(d->tokenPort))
        return false;
    // listen_after_bind() blocks until the server stops, so each server needs a thread of its own.
    d->apiThread = std::thread([this] { d->api->listen_after_bind(); });
    d->tokenThread = std::thread([this] { d->token->listen_after_bind(); });
    // stop() only stops a server whose loop runs, so a store stopped at once must wait for it.
    while (!d->api->is_running() || !d->token->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

// Can be called more than once, and on a store that was not started: the steps skip what is not
// there.
void TestStore::stop()
{
    {
        // Held requests are let go, or the server would wait for their limit.
        std::lock_guard lock(d->mutex);
        d->stopping = true;
    }
    d->arrived.notify_all();
    if (d->api)
        d->api->stop();
    if (d->token)
        d->token->stop();
    // Joined before the servers are destroyed below, since the threads are still running inside
    // them.
    if (d->apiThread.joinable())
        d->apiThread.join();
    if (d->tokenThread.joinable())
        d->tokenThread.join();
    // An empty pointer is also what lets start() run again.
    d->api.reset();
    d->token.reset();
}

QString TestStore::origin() const
{
    return d->origin();
}

// Has no slash at the end; callers add "/catalog.php" and the like.
QString TestStore::baseUrl() const
{
    return d->origin() + QStringLiteral("/storeapi");
}

QString TestStore::tokenUrl() const
{
    return QStringLiteral("https://127.0.0.1:%1%2").arg(d->tokenPort).arg(QLatin1String(kTokenPath));
}

// The name is one of those in the image links, such as "thumb.webp" or "full2.jpg".
QString TestStore::imageUrl(qint64 themeId, const QString &name) const
{
    return d->origin() + QStringLiteral("/images/%1/%2").arg(themeId).arg(name);
}

// The path is written as faultKey() gives it: "theme.php", or "/pay.php" outside the API. Setting
// a fault restarts the count of arrivals, so a hold applies afresh.
void TestStore::setFault(const QString &path, Fault fault)
{
    std::lock_guard lock(d->mutex);
    d->faults.insert(path, std::move(fault));
    d->arrivals.remove(path);
}

// A request already being held keeps its copy of the fault, but its count starts again from zero.
void TestStore::clearFault(const QString &path)
{
    std::lock_guard lock(d->mutex);
    d->faults.remove(path);
    d->arrivals.remove(path);
}

// The error text is sent by RefuseWithError alone. It is replaced on each call, so leaving it out
// drops an earlier one.
void TestStore::setTokenMode(TokenMode mode, QString error)
{
    std::lock_guard lock(d->mutex);
    d->tokenMode = mode;
    d->tokenError = std::move(error);
}

// Sets the mode along with the fault, so one call is enough.
void TestStore::setTokenFault(Fault fault)
{
    std::lock_guard lock(d->mutex);
    d->tokenMode = TokenMode::Fault;
    d->tokenFault = std::move(fault);
}

// Applies to tokens issued from now on; those already out keep their expiry.
void TestStore::setTokenLifetime(double seconds)
{
    std::lock_guard lock(d->mutex);
    d->tokenLifetime = seconds;
}

// Passing no value brings the lifetime back into use.
void TestStore::setTokenExpiry(std::optional<double> expiry)
{
    std::lock_guard lock(d->mutex);
    d->tokenExpiry = expiry;
}

void TestStore::setNextTokenValue(QString value)
{
    std::lock_guard lock(d->mutex);
    d->nextTokenValue = std::move(value);
}

// Tokens stop working at once but stay in issuedTokens(). New ones can still be issued.
void TestStore::revokeTokens()
{
    std::lock_guard lock(d->mutex);
    d->validTokens.clear();
}

// Replaces the loaded fixtures as a whole. Ids should differ, since lookups stop at the first
// match.
void TestStore::setThemes(QList<Theme> themes)
{
    std::lock_guard lock(d->mutex);
    d->themes = std::move(themes);
}

// The id is added under the lock and the waiters are woken after it, so they do not wake just to
// wait for the mutex.
void TestStore::releaseDownload(qint64 themeId)
{
    {
        std::lock_guard lock(d->mutex);
        d->releasedDownloads.insert(themeId);
    }
    d->arrived.notify_all();
}

// A copy, as with the other getters: later changes in the store do not show in it.
QList<TestStore::Theme> TestStore::themes() const
{
    std::lock_guard lock(d->mutex);
    return d->themes;
}

QList<TestStore::Request> TestStore::requests() const
{
    std::lock_guard lock(d->mutex);
    return d->requests;
}

int TestStore::count(const QString &path) const
{
    std::lock_guard lock(d->mutex);
    int n = 0;
    for (const Request &r : std::as_const(d->requests)) {
        // Token requests lose just their slash and count as "store_token.php"; the others are
        // named as for faults. The query is not part of the path, so requests that differ only
        // there count together.
        const QString key = r.tokenEndpoint ? QString::fromUtf8(r.path).mid(1) : Impl::faultKey(r.path);
        if (key == path)
            ++n;
    }
    return n;
}

QStringList TestStore::issuedTokens() const
{
    std::lock_guard lock(d->mutex);
    return d->issued;
}

QStringList TestStore::identities() const
{
    std::lock_guard lock(d->mutex);
    return d->identities;
}

// Forgets requests and identities. Issued tokens, orders, listing updates and published parts
// stay.
void TestStore::clearRecords()
{
    std::lock_guard lock(d->mutex);
    d->requests.clear();
    d->identities.clear();
}

// The counts of polls are kept: an order polled twice before continues with the third step of the
// new script.
void TestStore::setOrderScript(QList<OrderStep> steps)
{
    std::lock_guard lock(d->mutex);
    d->orderScript = std::move(steps);
}

QHash<qint64, QList<qint64>> TestStore::orders() const
{
    std::lock_guard lock(d->mutex);
    return d->orders;
}

void TestStore::setPayPageAutoSuccess(int delayMs)
{
    std::lock_guard lock(d->mutex);
    d->payAutoSuccessMs = delayMs;
}

// The path is the full one with its leading slash, without scheme, host or port.
void TestStore::setImageDelay(const QString &path, int delayMs)
{
    std::lock_guard lock(d->mutex);
    d->imageDelays.insert(path, delayMs);
}

// Starts the count over, so the next request gets the first of the new replies.
void TestStore::setVendorStatuses(QList<QByteArray> replies)
{
    std::lock_guard lock(d->mutex);
    d->vendorStatuses = std::move(replies);
    d->vendorStatusReplies = 0;
}

void TestStore::setListings(QList<Listing> listings)
{
    std::lock_guard lock(d->mutex);
    d->listings = std::move(listings);
}

QList<TestStore::Listing> TestStore::listings() const
{
    std::lock_guard lock(d->mutex);
    return d->listings;
}

QStringList TestStore::listingUpdates() const
{
    std::lock_guard lock(d->mutex);
    return d->listingUpdates;
}

// While a warning is set, uploads become drafts and carry it in their reply. Passing no value puts
// them on sale again.
void TestStore::setPublishWarning(std::optional<QString> warning)
{
    std::lock_guard lock(d->mutex);
    d->publishWarning = std::move(warning);
}

// One list of parts for each upload that reached the publish step, in order of arrival.
QList<QList<TestStore::Part>> TestStore::publishedParts() const
{
    std::lock_guard lock(d->mutex);
    return d->published;
}
