/*
 * Feeds hand-written JSON replies to the model decoders and checks what they accept and what they
 * refuse. A table with one sample per model drives the general rule: each key is in turn removed,
 * set to null and given a wrong type, and whether it is required decides the expected answer. The
 * later tests take single models for what the table does not show, such as number ranges, the
 * values read, bad parts inside lists, and replies that are not objects.
 */
#include "storemodels.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

namespace {

// Turns an edited object back into reply bytes, so that the edited samples pass through the parser
// as a reply would.
QByteArray bytes(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Text that does not parse gives an empty object and no failure here. A slip in a sample shows
// only later, as missing keys.
QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// The four addresses all differ, so a value read from a neighbouring key is noticed when the
// values are compared.
const char *const kImage =
    R"({"position":0,"thumb_webp":"https://img.test/t.webp","thumb_jpeg":"https://img.test/t.jpg",
    "full_webp":"https://img.test/f.webp","full_jpeg":"https://img.test/f.jpg","width":1600,"height":900})";

QJsonObject image()
{
    return object(kImage);
}

// Returns an object of the caller's own, which tests edit freely: removing the cover from one
// leaves the next call's whole.
QJsonObject summary()
{
    QJsonObject o = object(R"({"id":12,"name":"Dusk","vendor":"Ana","currency":"EUR","price_cents":499,
        "sales_count":3,"logic_versions":"11, 12"})");
    o.insert(QStringLiteral("cover"), image());
    return o;
}

// One well-formed reply per model, with its required and optional keys.
struct ModelCase
{
    const char *name;
    QJsonObject sample;
    // Each of these must be present, not null and of its own type, or the whole reply is refused.
    QStringList required;
    // These may be absent or null, but a value of the wrong type still refuses the reply.
    QStringList optional;
    // Tells only whether the bytes decoded. Hiding the model's type behind one signature lets a
    // single table hold them all.
    std::function<bool(const QByteArray &)> decodes;
};

template<typename Model> std::function<bool(const QByteArray &)> decoder()
{
    return [](const QByteArray &data) {
        return storemodels::decode<Model>(data).has_value();
    };
}

// In each row the required and optional lists together name every key of the sample. A key added
// to a sample but to neither list would go through the plain decode only, and never be removed,
// nulled or mistyped.
std::vector<ModelCase> modelCases()
{
    QJsonObject page = object(R"({"total":1,"page":1,"per_page":60})");
    page.insert(QStringLiteral("items"), QJsonArray{summary()});
    QJsonObject detail =
        object(R"({"id":12,"name":"Dusk","description":"Warm","vendor":"Ana","currency":"EUR",
        "owned":false,"price_cents":499,"sales_count":3,"logic_versions":"12"})");
    detail.insert(QStringLiteral("images"), QJsonArray{image(), image()});
    const QJsonObject purchase = object(R"({"name":"Dusk","vendor":"Ana","source":"order","downloadable":true,
        "theme_id":12,"purchased_at":"2026-01-02 10:00:00"})");
    QJsonObject purchases;
    purchases.insert(QStringLiteral("items"), QJsonArray{purchase});
    const QJsonObject listing = object(R"({"name":"Dusk","status":"live","currency":"EUR","theme_id":12,
        "price_cents":499,"sales_count":3,"gross_cents":1497})");
    QJsonObject listings;
    listings.insert(QStringLiteral("items"), QJsonArray{listing});
    return {
        {"StoreImageSet",
         image(),
         {"position", "thumb_webp", "thumb_jpeg", "full_webp", "full_jpeg", "width", "height"},
         {},
         decoder<StoreImageSet>()},
        {"StoreThemeSummary",
         summary(),
         {"id", "name", "vendor", "currency", "price_cents", "sales_count"},
         {"cover", "logic_versions"},
         decoder<StoreThemeSummary>()},
        {"StoreCatalogPage", page, {"total", "page", "items", "per_page"}, {}, decoder<StoreCatalogPage>()},
        {"StoreThemeDetail",
         detail,
         {"id", "name", "vendor", "currency", "owned", "images", "price_cents", "sales_count"},
         {"description", "logic_versions"},
         decoder<StoreThemeDetail>()},
        {"StorePurchase",
         purchase,
         {"name", "vendor", "source", "downloadable", "theme_id", "purchased_at"},
         {},
         decoder<StorePurchase>()},
        {"StorePurchaseList", purchases, {"items"}, {}, decoder<StorePurchaseList>()},
        {"StoreCheckoutSession",
         object(R"({"pay_url":"https://pay.test/p?o=1","order_id":7,"total_cents":998,"currency":"EUR",
             "vendor_count":2})"),
         {"pay_url", "order_id", "total_cents", "currency", "vendor_count"},
         {},
         decoder<StoreCheckoutSession>()},
        {"StoreOrderStatus",
         object(R"({"status":"complete","items":[{"name":"Dusk","status":"paid","theme_id":12}],
             "paid_theme_ids":[12]})"),
         {"status", "items", "paid_theme_ids"},
         {},
         decoder<StoreOrderStatus>()},
        {"StoreOrderStatus.Item",
         object(R"({"name":"Dusk","status":"paid","theme_id":12})"),
         {"name", "status", "theme_id"},
         {},
         [](const QByteArray &data) {
             // The item is decoded from an object instead of from bytes, so the parse is a step of
             // its own. Data that is not an object stops at the first operand, before the optional
             // is dereferenced.
             const auto o = storemodels::parseObject(data);
             return o && StoreOrderStatus::Item::fromJson(*o).has_value();
         }},
        {"URLResponse2", object(R"({"url":"https://dash.test/"})"), {"url"}, {}, decoder<URLResponse2>()},
        {"SimpleOK", object(R"({"theme_id":12})"), {}, {"theme_id"}, decoder<SimpleOK>()},
        {"VendorStatus",
         object(
             R"({"has_account":true,"charges_enabled":false,"details_submitted":true,"needs_onboarding":false,
             "display_name":"Ana","listing_count":4})"),
         {"has_account", "charges_enabled", "details_submitted", "needs_onboarding"},
         {"display_name", "listing_count"},
         decoder<VendorStatus>()},
        {"VendorOnboarding",
         object(R"({"onboarded":false,"onboarding_url":"https://pay.test/onboard","account_id":"acct_1"})"),
         {"onboarded"},
         {"onboarding_url", "account_id"},
         decoder<VendorOnboarding>()},
        {"VendorListing",
         listing,
         {"name", "status", "currency", "theme_id", "price_cents", "sales_count", "gross_cents"},
         {},
         decoder<VendorListing>()},
        {"VendorListingList", listings, {"items"}, {}, decoder<VendorListingList>()},
        {"VendorPublishResult",
         object(R"({"name":"Dusk","status":"draft","warning":"No cover","theme_id":31})"),
         {"name", "status", "theme_id"},
         {"warning"},
         decoder<VendorPublishResult>()},
    };
}

} // namespace

TEST(StoreModels, everyModel_decodesWithUnknownKeys_andNeedsEachRequiredKey)
{
    for (const ModelCase &c : modelCases()) {
        SCOPED_TRACE(c.name);
        // The untouched sample has to decode first. If it did not, every refusal expected below
        // would come about for the wrong reason.
        EXPECT_TRUE(c.decodes(bytes(c.sample)));

        // Both extra keys go into one object. "Name" holds a number, so a lookup that ignored case
        // could take it for the text field "name" and refuse the reply.
        QJsonObject extra = c.sample;
        extra.insert(QStringLiteral("unlisted_key"), QJsonArray{1, "two"});
        extra.insert(QStringLiteral("Name"), 5); // keys are matched exactly, not by case
        EXPECT_TRUE(c.decodes(bytes(extra)));

        for (const QString &key : c.required) {
            SCOPED_TRACE(key.toStdString());
            // Each edit starts from a fresh copy of the sample, so a refusal can come only from
            // the one key that was changed.
            QJsonObject missing = c.sample;
            missing.remove(key);
            EXPECT_FALSE(c.decodes(bytes(missing)));
            QJsonObject null = c.sample;
            // Null is stored as a value and the key stays, unlike an undefined value, which would
            // remove it and repeat the case above.
            null.insert(key, QJsonValue::Null);
            EXPECT_FALSE(c.decodes(bytes(null)));
            // No field of any model is a JSON object holding nothing.
            QJsonObject wrongType = c.sample;
            wrongType.insert(key, QJsonObject());
            EXPECT_FALSE(c.decodes(bytes(wrongType)));
        }
        for (const QString &key : c.optional) {
            SCOPED_TRACE(key.toStdString());
            QJsonObject missing = c.sample;
            missing.remove(key);
            EXPECT_TRUE(c.decodes(bytes(missing)));
            QJsonObject null = c.sample;
            null.insert(key, QJsonValue::Null);
            EXPECT_TRUE(c.decodes(bytes(null)));
            QJsonObject wrongType = c.sample;
            // An array here, because no optional field is a list. An empty object would not do for
            // "cover", which is an object itself: it would be refused for its missing keys and not
            // for its type.
            wrongType.insert(key, QJsonArray());
            EXPECT_FALSE(c.decodes(bytes(wrongType)));
        }
    }
}

TEST(StoreModels, integerField_takesWholeNumbersWithin64Bits_only)
{
    struct Row
    {
        const char *price;
        bool decodes;
        // Compared only when the row decodes; the zeros in the refused rows are fillers.
        qint64 value;
    };
    // The value counts, not the spelling: 5.0 and 5e0 are the integer 5, while 5.5 is refused and
    // not rounded. The largest value, 2^63 - 1, must come back exactly, which rules out a detour
    // through a double: with its 53 bits it would round to 2^63, the first number refused. Neither
    // a number in quotes nor true is converted.
    const Row rows[] = {
        {"5", true, 5},
        {"5.0", true, 5},
        {"5e0", true, 5},
        {"0", true, 0},
        {"1", true, 1},
        {"-3", true, -3},
        {"9223372036854775807", true, std::numeric_limits<qint64>::max()},
        {"-9223372036854775808", true, std::numeric_limits<qint64>::min()},
        {"5.5", false, 0},
        {"0.5", false, 0},
        {"9223372036854775808", false, 0}, // 2^63
        {"1e300", false, 0},
        {"\"5\"", false, 0},
        {"true", false, 0},
        {"null", false, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.price);
        // The price is pasted in as text because the rows are about its spelling, which would be
        // lost by building the reply from a QJsonObject.
        const QByteArray reply =
            QByteArray(R"({"name":"Dusk","status":"live","currency":"EUR","theme_id":1,)") +
            R"("sales_count":0,"gross_cents":0,"price_cents":)" + row.price + "}";
        const auto listing = storemodels::decode<VendorListing>(reply);
        ASSERT_EQ(listing.has_value(), row.decodes);
        if (listing) {
            EXPECT_EQ(listing->price_cents, row.value);
        }
    }
}

TEST(StoreModels, values_areTakenFromTheirKeys)
{
    QJsonObject page = object(R"({"total":1,"page":1,"per_page":60})");
    page.insert(QStringLiteral("items"), QJsonArray{summary()});
    const auto decoded = storemodels::decode<StoreCatalogPage>(bytes(page));
    ASSERT_TRUE(decoded);
    // Must stop the test on a wrong size, as first() may not be called on an empty list.
    ASSERT_EQ(decoded->items.size(), 1);
    const StoreThemeSummary &item = decoded->items.first();
    EXPECT_EQ(item.id, 12);
    EXPECT_EQ(item.name, QStringLiteral("Dusk"));
    EXPECT_EQ(item.vendor, QStringLiteral("Ana"));
    EXPECT_EQ(item.currency, QStringLiteral("EUR"));
    EXPECT_EQ(item.price_cents, 499);
    EXPECT_EQ(item.sales_count, 3);
    EXPECT_EQ(item.logic_versions, QStringLiteral("11, 12"));
    // Ends the test when there is no cover, since the lines below read through the optional.
    ASSERT_TRUE(item.cover);
    EXPECT_EQ(item.cover->thumb_webp, QStringLiteral("https://img.test/t.webp"));
    EXPECT_EQ(item.cover->thumb_jpeg, QStringLiteral("https://img.test/t.jpg"));
    EXPECT_EQ(item.cover->full_webp, QStringLiteral("https://img.test/f.webp"));
    EXPECT_EQ(item.cover->full_jpeg, QStringLiteral("https://img.test/f.jpg"));
    EXPECT_EQ(item.cover->width, 1600);
    EXPECT_EQ(item.cover->height, 900);
    EXPECT_EQ(decoded->per_page, 60);

    // Also shows that an order may list no items and still name paid themes. The ids are compared
    // as a list, so their order counts.
    const auto order = storemodels::decode<StoreOrderStatus>(
        R"({"status":"partial_failure","items":[],"paid_theme_ids":[4,9]})");
    ASSERT_TRUE(order);
    EXPECT_EQ(order->paid_theme_ids, (QList<qint64>{4, 9}));
}

TEST(StoreModels, nestedAndListValues_failTheWholeReply_whenOnePartIsBad)
{
    QJsonObject noCover = summary();
    noCover.remove(QStringLiteral("cover"));
    QJsonObject nullCover = summary();
    nullCover.insert(QStringLiteral("cover"), QJsonValue::Null);
    // The cover may be missing or null, but one that is there must be complete: without thumb_jpeg
    // it fails its theme, and with it the page.
    QJsonObject coverWithoutJpeg = summary();
    QJsonObject partialImage = image();
    partialImage.remove(QStringLiteral("thumb_jpeg"));
    coverWithoutJpeg.insert(QStringLiteral("cover"), partialImage);
    QJsonObject badItem = summary();
    badItem.insert(QStringLiteral("price_cents"), QStringLiteral("499"));

    struct Row
    {
        const char *name;
        QJsonArray items;
        bool decodes;
    };
    // A bad element is not dropped from the list. In "one bad element" it stands between two good
    // ones, so the decoder has to look past the first and then refuse the page, not return the
    // other two.
    const Row rows[] = {
        {"no cover", {summary(), noCover}, true},
        {"null cover", {nullCover}, true},
        {"empty list", {}, true},
        {"cover missing thumb_jpeg", {summary(), coverWithoutJpeg}, false},
        {"one bad element", {summary(), badItem, summary()}, false},
        {"element not an object", {summary(), 3}, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QJsonObject page = object(R"({"total":1,"page":1,"per_page":60})");
        page.insert(QStringLiteral("items"), row.items);
        const auto decoded = storemodels::decode<StoreCatalogPage>(bytes(page));
        EXPECT_EQ(decoded.has_value(), row.decodes);
        // In the rows that decode, the last element is the one without a cover, absent in one and
        // null in the other; both must read as no cover. The empty list has no last element and is
        // left out.
        if (decoded && !row.items.isEmpty()) {
            EXPECT_FALSE(decoded->items.last().cover.has_value());
        }
    }

    // The first id is good and the second is not, so the ids are checked one by one. A text "9"
    // and the fraction 1.5 are refused just as in a single integer field.
    EXPECT_FALSE(storemodels::decode<StoreOrderStatus>(
        R"({"status":"complete","items":[],"paid_theme_ids":[4,"9"]})"));
    EXPECT_FALSE(storemodels::decode<StoreOrderStatus>(
        R"({"status":"complete","items":[],"paid_theme_ids":[4,1.5]})"));
}

TEST(StoreModels, detailFlagsAndOptionalTexts_followTheirTypes)
{
    struct Row
    {
        const char *name;
        // This and the description are raw JSON, pasted into the reply as they stand. A text
        // therefore carries its own quotes, and null without quotes is the JSON null.
        const char *owned;
        const char *description;
        bool decodes;
    };
    // A flag takes only true and false: neither 1 nor the text "true" is converted.
    const Row rows[] = {
        {"true and a text", "true", R"("Warm")", true},
        {"false and null", "false", "null", true},
        {"owned 1", "1", "null", false},
        {"owned \"true\"", R"("true")", "null", false},
        {"description a number", "true", "5", false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Starting from a QByteArray makes each following + append bytes; two plain literals could
        // not be added.
        const QByteArray reply =
            QByteArray(R"({"id":1,"name":"Dusk","vendor":"Ana","currency":"EUR","images":[],)") +
            R"("price_cents":0,"sales_count":0,"logic_versions":null,"owned":)" + row.owned +
            R"(,"description":)" + row.description + "}";
        const auto detail = storemodels::decode<StoreThemeDetail>(reply);
        ASSERT_EQ(detail.has_value(), row.decodes);
        if (detail) {
            // Every row sends logic_versions as null, which must read as no value and not as an
            // empty text.
            EXPECT_FALSE(detail->logic_versions.has_value());
        }
    }
}

TEST(StoreModels, simpleOK_decodesFromAnyObject_withAbsentNullOrIntegerThemeId)
{
    struct Row
    {
        const char *reply;
        bool decodes;
        std::optional<qint64> themeId;
    };
    // An object with an error text and no theme_id decodes as well, so a decoded SimpleOK does not
    // by itself tell that the request succeeded. The last four rows fail before any key is looked
    // at: two are JSON but not objects, two are not complete JSON.
    const Row rows[] = {
        {"{}", true, std::nullopt},
        {R"({"theme_id":null})", true, std::nullopt},
        {R"({"theme_id":42})", true, 42},
        {R"({"error":"Not yours"})", true, std::nullopt},
        {R"({"theme_id":"42"})", false, std::nullopt},
        {R"({"theme_id":4.2})", false, std::nullopt},
        {"[]", false, std::nullopt},
        {"\"ok\"", false, std::nullopt},
        {"", false, std::nullopt},
        {"{", false, std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.reply);
        const auto ok = storemodels::decode<SimpleOK>(QByteArray(row.reply));
        ASSERT_EQ(ok.has_value(), row.decodes);
        if (ok) {
            // Compares the optionals themselves, so an id of 0 would not pass for an absent one.
            EXPECT_EQ(ok->theme_id, row.themeId);
        }
    }
}
