/*
 * Turns the store server's JSON into the records of storemodels.h. parseObject makes an object of
 * the reply bytes, and each fromJson then reads its keys through a Reader into a fresh model and
 * passes both to finish, which drops the model if a read failed. Nested models and lists go back
 * through fromJson of their own type, so a failure deep inside reaches the outermost record.
 * longestList stands apart from decoding and measures the arrays of an object already parsed.
 */
#include "storemodels.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <algorithm>

namespace {

// Reads the fields of one object in turn; the first field that is missing or of the wrong type
// marks the whole object as not decoding, and later reads then do nothing.
class Reader final
{
public:
    // Keeps a reference and no copy, so the object must outlive the reader. The fromJson methods
    // meet this by using a local reader on their own parameter.
    explicit Reader(const QJsonObject &object) : m_object(object) {}

    bool ok() const { return m_ok; }

    // A failed read returns a default such as 0 or an empty string, which looks like real data;
    // only ok() tells them apart, so it has to be checked before the model is used.
    qint64 integer(QLatin1StringView key) { return required<qint64>(key, &Reader::asInteger); }
    QString text(QLatin1StringView key) { return required<QString>(key, &Reader::asText); }
    bool flag(QLatin1StringView key) { return required<bool>(key, &Reader::asFlag); }

    std::optional<qint64> optionalInteger(QLatin1StringView key)
    {
        return optional<qint64>(key, &Reader::asInteger);
    }
    std::optional<QString> optionalText(QLatin1StringView key)
    {
        return optional<QString>(key, &Reader::asText);
    }

    // A nested object that is present but does not decode fails the outer one too: a cover without
    // its width fails the theme summary, and through the list the whole catalogue page.
    template<typename Model> std::optional<Model> optionalModel(QLatin1StringView key)
    {
        return optional<Model>(key, &Reader::asModel<Model>);
    }

    // The key must be there, but an empty array is accepted and gives an empty list.
    template<typename Model> QList<Model> list(QLatin1StringView key)
    {
        return required<QList<Model>>(key, &Reader::asList<Model, &Reader::asModel<Model>>);
    }

    QList<qint64> integerList(QLatin1StringView key)
    {
        return required<QList<qint64>>(key, &Reader::asList<qint64, &Reader::asInteger>);
    }

private:
    // Values are read through references into the document, so no field is copied before it is checked.
    template<typename T> using Convert = std::optional<T> (*)(QJsonValueConstRef);

    // A null value fails like a missing key, because the converters used here check for a number,
    // string, flag, object or array.
    template<typename T> T required(QLatin1StringView key, Convert<T> convert)
    {
        if (!m_ok)
            return T();
        const auto it = m_object.constFind(key);
        std::optional<T> value = it == m_object.constEnd() ? std::nullopt : convert(*it);
        if (!value) {
            m_ok = false;
            return T();
        }
        return std::move(*value);
    }

    // None has two meanings here: a missing or null key leaves the reader ok, while a value of the
    // wrong type also clears m_ok.
    template<typename T> std::optional<T> optional(QLatin1StringView key, Convert<T> convert)
    {
        if (!m_ok)
            return std::nullopt;
        const auto it = m_object.constFind(key);
        if (it == m_object.constEnd() || it->isNull())
            return std::nullopt;
        std::optional<T> value = convert(*it);
        if (!value)
            m_ok = false;
        return value;
    }

    static std::optional<qint64> asInteger(QJsonValueConstRef value)
    {
        if (!value.isDouble())
            return std::nullopt;
        // A whole number within 64 bits, written with or without a fraction ("5" or "5.0"); two
        // different fallbacks tell a real 0 or 1 from a refusal.
        const qint64 a = value.toInteger(0);
        // For 5.5 both calls return their fallbacks, 0 and 1, so the value is refused. A real 0
        // gives 0 both times and is kept; a real 1 gives a = 1 and skips the second call.
        if (a == 0 && value.toInteger(1) == 1)
            return std::nullopt;
        return a;
    }

    static std::optional<QString> asText(QJsonValueConstRef value)
    {
        if (!value.isString())
            return std::nullopt;
        return value.toString();
    }

    // Accepts JSON true and false only; 0, 1 or "true" counts as the wrong type.
    static std::optional<bool> asFlag(QJsonValueConstRef value)
    {
        if (!value.isBool())
            return std::nullopt;
        return value.toBool();
    }

    template<typename Model> static std::optional<Model> asModel(QJsonValueConstRef value)
    {
        if (!value.isObject())
            return std::nullopt;
        // The temporary object lives until fromJson returns, which is long enough for the reader
        // inside that refers to it.
        return Model::fromJson(value.toObject());
    }

    // The element converter is a template argument, which gives asList itself the plain Convert
    // signature that required() takes.
    template<typename T, Convert<T> element> static std::optional<QList<T>> asList(QJsonValueConstRef value)
    {
        if (!value.isArray())
            return std::nullopt;
        const QJsonArray array = value.toArray();
        QList<T> result;
        result.reserve(array.size());
        for (QJsonValueConstRef entry : array) {
            std::optional<T> decoded = element(entry);
            // Elements decoded so far are dropped with the bad one: [5, "x"] read as integers
            // gives no list, not a list holding 5.
            if (!decoded)
                return std::nullopt;
            result.append(std::move(*decoded));
        }
        return result;
    }

    const QJsonObject &m_object;
    // Changes only from true to false, so one check after the last read covers all the reads.
    bool m_ok = true;
};

// Callers pass the model with std::move; given an lvalue, Model would be deduced as a reference
// type, which std::optional cannot hold.
template<typename Model> std::optional<Model> finish(const Reader &reader, Model &&model)
{
    if (!reader.ok())
        return std::nullopt;
    return std::move(model);
}

} // namespace

// All seven keys are required. Only their types are checked, so empty addresses and a zero or
// negative width pass through to the user of the model.
std::optional<StoreImageSet> StoreImageSet::fromJson(const QJsonObject &object)
{
    Reader r(object);
    StoreImageSet m;
    m.position = r.integer(QLatin1StringView("position"));
    m.thumb_webp = r.text(QLatin1StringView("thumb_webp"));
    m.thumb_jpeg = r.text(QLatin1StringView("thumb_jpeg"));
    m.full_webp = r.text(QLatin1StringView("full_webp"));
    m.full_jpeg = r.text(QLatin1StringView("full_jpeg"));
    m.width = r.integer(QLatin1StringView("width"));
    m.height = r.integer(QLatin1StringView("height"));
    return finish(r, std::move(m));
}

// A theme may come without a cover or logic_versions; the other keys are required.
std::optional<StoreThemeSummary> StoreThemeSummary::fromJson(const QJsonObject &object)
{
    Reader r(object);
    StoreThemeSummary m;
    m.id = r.integer(QLatin1StringView("id"));
    m.name = r.text(QLatin1StringView("name"));
    m.vendor = r.text(QLatin1StringView("vendor"));
    m.currency = r.text(QLatin1StringView("currency"));
    m.cover = r.optionalModel<StoreImageSet>(QLatin1StringView("cover"));
    m.price_cents = r.integer(QLatin1StringView("price_cents"));
    m.sales_count = r.integer(QLatin1StringView("sales_count"));
    m.logic_versions = r.optionalText(QLatin1StringView("logic_versions"));
    return finish(r, std::move(m));
}

// The counts are taken as sent and not compared with the number of items.
std::optional<StoreCatalogPage> StoreCatalogPage::fromJson(const QJsonObject &object)
{
    Reader r(object);
    StoreCatalogPage m;
    m.total = r.integer(QLatin1StringView("total"));
    m.page = r.integer(QLatin1StringView("page"));
    m.items = r.list<StoreThemeSummary>(QLatin1StringView("items"));
    m.per_page = r.integer(QLatin1StringView("per_page"));
    return finish(r, std::move(m));
}

// Unlike the summary's cover, images is a required key, though its list may be empty.
std::optional<StoreThemeDetail> StoreThemeDetail::fromJson(const QJsonObject &object)
{
    Reader r(object);
    StoreThemeDetail m;
    m.id = r.integer(QLatin1StringView("id"));
    m.name = r.text(QLatin1StringView("name"));
    m.description = r.optionalText(QLatin1StringView("description"));
    m.vendor = r.text(QLatin1StringView("vendor"));
    m.currency = r.text(QLatin1StringView("currency"));
    m.owned = r.flag(QLatin1StringView("owned"));
    m.images = r.list<StoreImageSet>(QLatin1StringView("images"));
    m.price_cents = r.integer(QLatin1StringView("price_cents"));
    m.sales_count = r.integer(QLatin1StringView("sales_count"));
    m.logic_versions = r.optionalText(QLatin1StringView("logic_versions"));
    return finish(r, std::move(m));
}

// purchased_at stays the text the server sent; it is not parsed as a date here.
std::optional<StorePurchase> StorePurchase::fromJson(const QJsonObject &object)
{
    Reader r(object);
    StorePurchase m;
    m.name = r.text(QLatin1StringView("name"));
    m.vendor = r.text(QLatin1StringView("vendor"));
    m.source = r.text(QLatin1StringView("source"));
    m.downloadable = r.flag(QLatin1StringView("downloadable"));
    m.theme_id = r.integer(QLatin1StringView("theme_id"));
    m.purchased_at = r.text(QLatin1StringView("purchased_at"));
    return finish(r, std::move(m));
}

// One purchase that does not decode leaves the caller without the whole list.
std::optional<StorePurchaseList> StorePurchaseList::fromJson(const QJsonObject &object)
{
    Reader r(object);
    StorePurchaseList m;
    m.items = r.list<StorePurchase>(QLatin1StringView("items"));
    return finish(r, std::move(m));
}

// pay_url is checked only for being a string, so whoever opens it must handle text that is no
// usable address.
std::optional<StoreCheckoutSession> StoreCheckoutSession::fromJson(const QJsonObject &object)
{
    Reader r(object);
    StoreCheckoutSession m;
    m.pay_url = r.text(QLatin1StringView("pay_url"));
    m.order_id = r.integer(QLatin1StringView("order_id"));
    m.total_cents = r.integer(QLatin1StringView("total_cents"));
    m.currency = r.text(QLatin1StringView("currency"));
    m.vendor_count = r.integer(QLatin1StringView("vendor_count"));
    return finish(r, std::move(m));
}

std::optional<StoreOrderStatus::Item> StoreOrderStatus::Item::fromJson(const QJsonObject &object)
{
    Reader r(object);
    Item m;
    m.name = r.text(QLatin1StringView("name"));
    m.status = r.text(QLatin1StringView("status"));
    m.theme_id = r.integer(QLatin1StringView("theme_id"));
    return finish(r, std::move(m));
}

// paid_theme_ids is read on its own and not matched against items, so the two may name different
// themes.
std::optional<StoreOrderStatus> StoreOrderStatus::fromJson(const QJsonObject &object)
{
    Reader r(object);
    StoreOrderStatus m;
    m.status = r.text(QLatin1StringView("status"));
    m.items = r.list<Item>(QLatin1StringView("items"));
    m.paid_theme_ids = r.integerList(QLatin1StringView("paid_theme_ids"));
    return finish(r, std::move(m));
}

std::optional<URLResponse2> URLResponse2::fromJson(const QJsonObject &object)
{
    Reader r(object);
    URLResponse2 m;
    m.url = r.text(QLatin1StringView("url"));
    return finish(r, std::move(m));
}

// An empty object decodes as well, with no theme_id; only a theme_id that is present and no whole
// number fails.
std::optional<SimpleOK> SimpleOK::fromJson(const QJsonObject &object)
{
    Reader r(object);
    SimpleOK m;
    m.theme_id = r.optionalInteger(QLatin1StringView("theme_id"));
    return finish(r, std::move(m));
}

// listing_count keeps "not sent" apart from a count of 0, so test the optional before using its
// number.
std::optional<VendorStatus> VendorStatus::fromJson(const QJsonObject &object)
{
    Reader r(object);
    VendorStatus m;
    m.has_account = r.flag(QLatin1StringView("has_account"));
    m.charges_enabled = r.flag(QLatin1StringView("charges_enabled"));
    m.details_submitted = r.flag(QLatin1StringView("details_submitted"));
    m.needs_onboarding = r.flag(QLatin1StringView("needs_onboarding"));
    m.display_name = r.optionalText(QLatin1StringView("display_name"));
    m.listing_count = r.optionalInteger(QLatin1StringView("listing_count"));
    return finish(r, std::move(m));
}

// No rule ties the fields together: onboarded may be false while onboarding_url is missing, and
// the reply still decodes.
std::optional<VendorOnboarding> VendorOnboarding::fromJson(const QJsonObject &object)
{
    Reader r(object);
    VendorOnboarding m;
    m.onboarded = r.flag(QLatin1StringView("onboarded"));
    m.onboarding_url = r.optionalText(QLatin1StringView("onboarding_url"));
    m.account_id = r.optionalText(QLatin1StringView("account_id"));
    return finish(r, std::move(m));
}

std::optional<VendorListing> VendorListing::fromJson(const QJsonObject &object)
{
    Reader r(object);
    VendorListing m;
    m.name = r.text(QLatin1StringView("name"));
    m.status = r.text(QLatin1StringView("status"));
    m.currency = r.text(QLatin1StringView("currency"));
    m.theme_id = r.integer(QLatin1StringView("theme_id"));
    m.price_cents = r.integer(QLatin1StringView("price_cents"));
    m.sales_count = r.integer(QLatin1StringView("sales_count"));
    m.gross_cents = r.integer(QLatin1StringView("gross_cents"));
    return finish(r, std::move(m));
}

// An empty items array is a valid reply, while a missing items key is not.
std::optional<VendorListingList> VendorListingList::fromJson(const QJsonObject &object)
{
    Reader r(object);
    VendorListingList m;
    m.items = r.list<VendorListing>(QLatin1StringView("items"));
    return finish(r, std::move(m));
}

// warning is optional, so a result with one decodes just like a result without.
std::optional<VendorPublishResult> VendorPublishResult::fromJson(const QJsonObject &object)
{
    Reader r(object);
    VendorPublishResult m;
    m.name = r.text(QLatin1StringView("name"));
    m.status = r.text(QLatin1StringView("status"));
    m.warning = r.optionalText(QLatin1StringView("warning"));
    m.theme_id = r.integer(QLatin1StringView("theme_id"));
    return finish(r, std::move(m));
}

namespace storemodels {

// Bytes with anything but white space after the JSON text count as a parse error. Empty input and
// a top-level array give none, while "{}" gives an empty object.
std::optional<QJsonObject> parseObject(const QByteArray &data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

namespace {

// Works together with longestList, each calling the other for nested values, so the recursion goes
// as deep as the JSON does. Strings, numbers, flags and null count as 0.
qsizetype longestIn(const QJsonValue &value)
{
    qsizetype longest = 0;
    if (value.isArray()) {
        const QJsonArray array = value.toArray();
        // An array's own size is the starting value and a longer one inside it can replace it: two
        // items, one of them holding an array of three images, give 3.
        longest = array.size();
        for (const QJsonValue element : array)
            longest = std::max(longest, longestIn(element));
    } else if (value.isObject()) {
        longest = longestList(value.toObject());
    }
    return longest;
}

} // namespace

// Takes the maximum over the values and does not count keys, so an object without arrays, or with
// empty ones only, gives 0.
qsizetype longestList(const QJsonObject &object)
{
    qsizetype longest = 0;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
        longest = std::max(longest, longestIn(it.value()));
    return longest;
}

} // namespace storemodels
