#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

// Decode-only records of the store server's JSON replies. Field names are the wire keys. A model
// decodes from a JSON object: unlisted keys are ignored, an optional key may be missing or null,
// and a present key must hold its field's type (integers are whole numbers within 64 bits, flags are
// true or false, one bad list element fails the whole reply).

struct StoreImageSet
{
    qint64 position = 0;
    QString thumb_webp;
    QString thumb_jpeg;
    QString full_webp;
    QString full_jpeg;
    qint64 width = 0;
    qint64 height = 0;

    static std::optional<StoreImageSet> fromJson(const QJsonObject &object);
};

struct StoreThemeSummary
{
    qint64 id = 0;
    QString name;
    QString vendor;
    QString currency;
    std::optional<StoreImageSet> cover;
    qint64 price_cents = 0;
    qint64 sales_count = 0;
    std::optional<QString> logic_versions;

    static std::optional<StoreThemeSummary> fromJson(const QJsonObject &object);
};

struct StoreCatalogPage
{
    qint64 total = 0;
    qint64 page = 0;
    QList<StoreThemeSummary> items;
    qint64 per_page = 0;

    static std::optional<StoreCatalogPage> fromJson(const QJsonObject &object);
};

struct StoreThemeDetail
{
    qint64 id = 0;
    QString name;
    std::optional<QString> description;
    QString vendor;
    QString currency;
    bool owned = false;
    QList<StoreImageSet> images;
    qint64 price_cents = 0;
    qint64 sales_count = 0;
    std::optional<QString> logic_versions;

    static std::optional<StoreThemeDetail> fromJson(const QJsonObject &object);
};

struct StorePurchase
{
    QString name;
    QString vendor;
    QString source;
    bool downloadable = false;
    qint64 theme_id = 0;
    QString purchased_at;

    static std::optional<StorePurchase> fromJson(const QJsonObject &object);
};

struct StorePurchaseList
{
    QList<StorePurchase> items;

    static std::optional<StorePurchaseList> fromJson(const QJsonObject &object);
};

struct StoreCheckoutSession
{
    QString pay_url;
    qint64 order_id = 0;
    qint64 total_cents = 0;
    QString currency;
    qint64 vendor_count = 0;

    static std::optional<StoreCheckoutSession> fromJson(const QJsonObject &object);
};

struct StoreOrderStatus
{
    struct Item
    {
        QString name;
        QString status;
        qint64 theme_id = 0;

        static std::optional<Item> fromJson(const QJsonObject &object);
    };

    QString status;
    QList<Item> items;
    QList<qint64> paid_theme_ids;

    static std::optional<StoreOrderStatus> fromJson(const QJsonObject &object);
};

struct URLResponse2
{
    QString url;

    static std::optional<URLResponse2> fromJson(const QJsonObject &object);
};

struct SimpleOK
{
    std::optional<qint64> theme_id;

    static std::optional<SimpleOK> fromJson(const QJsonObject &object);
};

struct VendorStatus
{
    bool has_account = false;
    bool charges_enabled = false;
    bool details_submitted = false;
    bool needs_onboarding = false;
    std::optional<QString> display_name;
    std::optional<qint64> listing_count;

    static std::optional<VendorStatus> fromJson(const QJsonObject &object);
};

struct VendorOnboarding
{
    bool onboarded = false;
    std::optional<QString> onboarding_url;
    std::optional<QString> account_id;

    static std::optional<VendorOnboarding> fromJson(const QJsonObject &object);
};

struct VendorListing
{
    QString name;
    QString status;
    QString currency;
    qint64 theme_id = 0;
    qint64 price_cents = 0;
    qint64 sales_count = 0;
    qint64 gross_cents = 0;

    static std::optional<VendorListing> fromJson(const QJsonObject &object);
};

struct VendorListingList
{
    QList<VendorListing> items;

    static std::optional<VendorListingList> fromJson(const QJsonObject &object);
};

struct VendorPublishResult
{
    QString name;
    QString status;
    std::optional<QString> warning;
    qint64 theme_id = 0;

    static std::optional<VendorPublishResult> fromJson(const QJsonObject &object);
};

namespace storemodels {

// The reply bytes as a JSON object, or none when they are not JSON or not an object.
std::optional<QJsonObject> parseObject(const QByteArray &data);

// The number of elements of the longest array anywhere in the object, nested ones included.
qsizetype longestList(const QJsonObject &object);

// The reply bytes decoded as Model, or none when they are not that model.
template<typename Model> std::optional<Model> decode(const QByteArray &data)
{
    const std::optional<QJsonObject> object = parseObject(data);
    if (!object)
        return std::nullopt;
    return Model::fromJson(*object);
}

} // namespace storemodels
