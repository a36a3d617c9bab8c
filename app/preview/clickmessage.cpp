/*
 * Filters a page message by its name before parsing anything, then by the shape of its body.
 */
#include "clickmessage.h"

#include "foundation/json.h"

std::optional<PlistDict> clickMessageBody(const QString &name, const QByteArray &bodyJson)
{
    if (name != QLatin1String("onClick"))
        return std::nullopt;
    const std::optional<PlistValue> body = json::parse(bodyJson);
    if (!body || !body->isDict())
        return std::nullopt;
    // A single value that is not text rejects the whole message.
    for (const auto &[key, value] : body->toDict()) {
        if (!value.isString())
            return std::nullopt;
    }
    return body->toDict();
}
