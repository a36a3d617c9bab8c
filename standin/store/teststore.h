#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

// A local theme store for tests: the store API over HTTPS on 127.0.0.1 below "/storeapi", the
// theme images below "/images", and the token endpoint on a second port. Its certificate is made
// when the first store starts, signed by a certificate authority of its own that the test must
// trust (caCertificatePem). Replies come from fixtures (the built-in themes and generated
// screenshots) unless a fault is set for the path. Every request is recorded as it arrived.
class TestStore final
{
public:
    // What one path answers in place of its fixture.
    struct Fault
    {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json";
        // The connection is dropped after this many bytes of a body announced whole.
        std::optional<qsizetype> resetAfter;
        // Server-side wait before the reply, for tests of requests that overlap.
        int delayMs = 0;
        // Each request is held until this many requests for the path have arrived (counted from
        // when the fault was set), for tests of requests that must be under way together. One
        // still held after holdLimitMs is answered 503 with an error reply in place of the fault.
        int holdUntilArrived = 0;
        int holdLimitMs = 10000;
    };

    // One request as it arrived: the raw request line, the headers in the form the server read
    // them, and the body's bytes.
    struct Request
    {
        QByteArray method;
        QByteArray target; // path and query, exactly as sent
        QByteArray path;   // the path without the query, percent-decoded
        QByteArray requestLine;
        QList<std::pair<QByteArray, QByteArray>> headers;
        QByteArray body;
        bool tokenEndpoint = false;

        QByteArray header(const QByteArray &name) const; // the first of that name, any case
    };

    // A theme on sale.
    struct Theme
    {
        qint64 id = 0;
        QString name;
        QString vendor;
        QString currency = QStringLiteral("USD");
        qint64 priceCents = 0;
        qint64 salesCount = 0;
        QByteArray file; // the theme file as downloaded
        bool owned = false;
        int imageCount = 2;                                                 // screenshots in the detail reply
        std::optional<QString> logicVersions = QStringLiteral("10.7 - 12"); // none: the key is left out
        QString purchasedAt = QStringLiteral("2026-11-02 09:30:00");
        bool downloadable = true;
        int downloadDelayMs = 0; // server-side wait before the download's reply
        // The download's reply waits until releaseDownload(id); one not released within 10 s is
        // answered 503.
        bool holdDownload = false;
    };

    // One reply of the order status endpoint. Paid ids: the listed ones, or when none are given
    // every theme of the order for "complete" and "partial_failure" and none otherwise. Paid
    // themes become owned.
    struct OrderStep
    {
        QString status;
        std::optional<QList<qint64>> paidThemeIds;
    };

    // How the token endpoint answers.
    enum class TokenMode { Issue, RefuseWithError, RefuseWithoutError, NotJson, Fault };

    struct Options
    {
        // Serve a certificate for another host name (signed by the same authority).
        bool wrongNameCertificate = false;
        // Folder of the theme files for the catalogue; the built bundle's themes when empty.
        QString themeFolder;
    };

    TestStore();
    explicit TestStore(Options options);
    ~TestStore();
    TestStore(const TestStore &) = delete;
    TestStore &operator=(const TestStore &) = delete;

    bool start();
    void stop();

    // The certificate authority (PEM) that signs every test store's certificate.
    static QByteArray caCertificatePem();

    QString origin() const;   // "https://127.0.0.1:<port>"
    QString baseUrl() const;  // origin + "/storeapi"
    QString tokenUrl() const; // "https://127.0.0.1:<token port>/store_token.php"
    QString imageUrl(qint64 themeId, const QString &name) const;

    // Faults by path: a path below the base ("theme.php", "vendor/status.php") or a full path
    // ("/images/1/thumb.jpg").
    void setFault(const QString &path, Fault fault);
    void clearFault(const QString &path);

    void setTokenMode(TokenMode mode, QString error = QString());
    void setTokenFault(Fault fault);
    // Expiry of the tokens issued from now on, in seconds after the moment of issue.
    void setTokenLifetime(double seconds);
    // The expiry (seconds since the epoch) of the tokens issued from now on, whatever the lifetime.
    void setTokenExpiry(std::optional<double> expiry);
    // The value of the next token issued (else a random one).
    void setNextTokenValue(QString value);
    // Tokens that the API refuses from now on ("Invalid token").
    void revokeTokens();

    void setThemes(QList<Theme> themes);
    // Lets the held download of a theme (holdDownload) be answered, now or when it comes.
    void releaseDownload(qint64 themeId);
    QList<Theme> themes() const;

    // The order status replies in order, for every order; the last one repeats. Empty (the
    // default): "complete" with every theme paid.
    void setOrderScript(QList<OrderStep> steps);
    // Theme ids of every order made so far, by order id.
    QHash<qint64, QList<qint64>> orders() const;
    // The pay page ("/pay.php?order=N") goes to "pay_success.php" by itself after this many
    // milliseconds (never when negative, the default); its "Pay" button goes there at once.
    void setPayPageAutoSuccess(int delayMs);
    // Server-side wait before a generated image's reply (a full path, "/images/1/full.webp").
    void setImageDelay(const QString &path, int delayMs);

    // A listing of the seller's.
    struct Listing
    {
        qint64 themeId = 0;
        QString name;
        QString status = QStringLiteral("live");
        qint64 priceCents = 0;
        QString currency = QStringLiteral("USD");
        qint64 salesCount = 0;
        qint64 grossCents = 0;
    };
    // One part of a multipart request as the store read it.
    struct Part
    {
        QByteArray name;
        QByteArray fileName; // as written between the quotes; empty for a text field
        QByteArray contentType;
        QByteArray data;
    };

    // The seller status replies (JSON objects) in order; the last one repeats. Empty (the default):
    // no account.
    void setVendorStatuses(QList<QByteArray> replies);
    void setListings(QList<Listing> listings);
    QList<Listing> listings() const;
    // The actions "vendor/update.php" received, as "<theme id>:<action>".
    QStringList listingUpdates() const;
    // A publish reply carries this warning and stores the theme as a draft (none: live).
    void setPublishWarning(std::optional<QString> warning);
    // The parts of every publish request, in the order they came.
    QList<QList<Part>> publishedParts() const;

    QList<Request> requests() const;
    // Requests for a path (as for setFault; "store_token.php" counts the token endpoint).
    int count(const QString &path) const;
    // Every token issued so far, and the identities the token endpoint saw.
    QStringList issuedTokens() const;
    QStringList identities() const;
    void clearRecords();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
