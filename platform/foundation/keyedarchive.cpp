/*
 * Turns keyed archives into plain property-list values and back. Decoding parses the bytes, checks
 * the envelope and follows UIDs from the root through the object table, building nested values as
 * the recursion returns. Encoding walks a value depth first and fills such a table, then wraps it
 * in the envelope. In both directions a failure travels upward as an empty optional, so one bad
 * object ends the whole conversion; null is a valid result and not a failure.
 */
#include "keyedarchive.h"

#include "plistio.h"

#include <vector>

namespace keyedarchive {

namespace {

// Must stay the same key as the one plist::uidOf() looks for, or serializeArchive() would write
// the encoder's references as ordinary dictionaries.
const QString kUidKey = QStringLiteral("CF$UID");
constexpr int kMaxDepth = 256;

using plist::uidOf;

class Decoder
{
public:
    // Keeps a reference and no copy, so the object table must outlive the decoder.
    explicit Decoder(const PlistArray &objects) : m_objects(objects) {}
    // The first failure's reason; empty as long as nothing has failed.
    QString error;

    // Resolves one reference to a finished value, calling itself through instance() and list() for
    // what the object holds. The root has depth 0 and each nested reference adds one.
    std::optional<PlistValue> object(const PlistValue &reference, int depth)
    {
        const std::optional<qint64> uid = uidOf(reference);
        if (!uid)
            return fail(QStringLiteral("a reference is no UID"));
        if (*uid < 0 || *uid >= m_objects.size())
            return fail(QStringLiteral("reference %1 is out of range").arg(*uid));
        // m_open holds only the objects on the path from the root to here. An object shared by two
        // siblings is therefore decoded twice without complaint, while one reached from inside
        // itself is refused. The depth limit bounds the recursion for long chains: depth 256 still
        // decodes, 257 does not.
        if (depth > kMaxDepth || std::find(m_open.begin(), m_open.end(), *uid) != m_open.end())
            return fail(QStringLiteral("object %1 refers to itself").arg(*uid));
        const PlistValue &stored = m_objects.at(*uid);
        // The null object is recognised by its text, at whatever index it is stored.
        if (stored.isString() && stored.toString() == QLatin1String("$null"))
            return PlistValue();
        // Texts, numbers and data sit in the table as themselves; only a dictionary describes an
        // instance that has a class.
        if (!stored.isDict())
            return stored;
        // Nothing may return between the push and the pop, or the object would count as open for
        // the rest of the decoding.
        m_open.push_back(*uid);
        std::optional<PlistValue> decoded = instance(stored.toDict(), depth);
        m_open.pop_back();
        return decoded;
    }

private:
    // Keeps the first reason, which is the innermost one: when the text of a URL is a reference
    // out of range, the later "a URL holds no text" does not replace it.
    std::optional<PlistValue> fail(const QString &why)
    {
        if (error.isEmpty())
            error = why;
        return std::nullopt;
    }

    // Follows "$class" to the class entry in the same table and takes its "$classname". The UID is
    // checked here too, as this look-up does not go through object().
    std::optional<QString> className(const PlistDict &instance)
    {
        const std::optional<qint64> uid = uidOf(instance.value(QStringLiteral("$class")));
        if (!uid || *uid < 0 || *uid >= m_objects.size() || !m_objects.at(*uid).isDict())
            return std::nullopt;
        const PlistValue &name = m_objects.at(*uid).toDict().value(QStringLiteral("$classname"));
        if (!name.isString())
            return std::nullopt;
        return name.toString();
    }

    // Resolves the references under the key in their stored order. An item of a class that is not
    // admitted becomes null and keeps its place, so keys and values still match by index; an item
    // that fails ends the list.
    std::optional<PlistArray> list(const PlistDict &instance, const char *key, int depth)
    {
        const PlistValue &references = instance.value(QLatin1String(key));
        if (!references.isArray()) {
            fail(QStringLiteral("%1 is no array").arg(QLatin1String(key)));
            return std::nullopt;
        }
        PlistArray result;
        for (const PlistValue &reference : references.toArray()) {
            std::optional<PlistValue> item = object(reference, depth + 1);
            if (!item)
                return std::nullopt;
            result.append(std::move(*item));
        }
        return result;
    }

    std::optional<PlistValue> instance(const PlistDict &instance, int depth)
    {
        const std::optional<QString> name = className(instance);
        if (!name)
            return fail(QStringLiteral("an object has no class"));
        if (*name == QLatin1String("NSDictionary") || *name == QLatin1String("NSMutableDictionary")) {
            const std::optional<PlistArray> keys = list(instance, "NS.keys", depth);
            // Values are decoded only after the keys succeeded, so a failure in the keys is
            // returned at once.
            const std::optional<PlistArray> values =
                keys ? list(instance, "NS.objects", depth) : std::nullopt;
            if (!values)
                return std::nullopt;
            if (keys->size() != values->size())
                return fail(QStringLiteral("a dictionary has %1 keys and %2 values")
                                .arg(keys->size())
                                .arg(values->size()));
            PlistDict dict;
            for (qsizetype i = 0; i < keys->size(); ++i) {
                // This also refuses a key that decoded to null, such as a reference to "$null".
                if (!keys->at(i).isString())
                    return fail(QStringLiteral("a dictionary key is no text"));
                dict.insert(keys->at(i).toString(), values->at(i));
            }
            return PlistValue(dict);
        }
        // All of these become a plain array in stored order; for the sets nothing is sorted and no
        // duplicates are dropped.
        for (const char *listClass :
             {"NSArray", "NSMutableArray", "NSSet", "NSMutableSet", "NSOrderedSet", "NSMutableOrderedSet"}) {
            if (*name == QLatin1String(listClass)) {
                std::optional<PlistArray> items = list(instance, "NS.objects", depth);
                return items ? std::optional(PlistValue(*items)) : std::nullopt;
            }
        }
        // Texts and data hold their content directly under the key and not behind a UID, hence
        // typed() and not object().
        if (*name == QLatin1String("NSString") || *name == QLatin1String("NSMutableString"))
            return typed(instance.value(QStringLiteral("NS.string")), PlistValue::Type::String);
        if (*name == QLatin1String("NSData") || *name == QLatin1String("NSMutableData"))
            return typed(instance.value(QStringLiteral("NS.data")), PlistValue::Type::Data);
        if (*name == QLatin1String("NSUUID"))
            return typed(instance.value(QStringLiteral("NS.uuidbytes")), PlistValue::Type::Data);
        // The text of a URL is itself a reference, so it is resolved one level deeper. Only the
        // relative part is looked at.
        if (*name == QLatin1String("NSURL")) {
            const std::optional<PlistValue> relative =
                object(instance.value(QStringLiteral("NS.relative")), depth + 1);
            if (!relative || !relative->isString())
                return fail(QStringLiteral("a URL holds no text"));
            return relative;
        }
        return PlistValue(); // a class the reader does not admit
    }

    // Passes the value on only when it already has the wanted type; nothing is converted.
    std::optional<PlistValue> typed(const PlistValue &value, PlistValue::Type type)
    {
        if (value.type() != type)
            return fail(QStringLiteral("an object holds a value of the wrong kind"));
        return value;
    }

    const PlistArray &m_objects;
    // UIDs of the objects now being decoded, outermost first.
    std::vector<qint64> m_open;
};

// Builds the object table. A container takes its index before its children are added, so it
// precedes them: {"a": 1} gives the dictionary index 1, the key 2, the number 3 and the class
// entry 4, with 1 as the root's UID.
class Encoder
{
public:
    // Index 0 is the null object from the start, so add() answers 0 for null without a new entry.
    PlistArray objects{PlistValue(QStringLiteral("$null"))};

    // The UID of the encoded value, or none for what the encoder does not write.
    std::optional<qint64> add(const PlistValue &value)
    {
        // Each value gets an entry of its own: equal texts are stored twice, and only class
        // entries are shared.
        switch (value.type()) {
        case PlistValue::Type::Null:
            return 0;
        case PlistValue::Type::Boolean:
        case PlistValue::Type::Integer:
        case PlistValue::Type::Real:
        case PlistValue::Type::String:
        case PlistValue::Type::Data:
            objects.append(value);
            return objects.size() - 1;
        case PlistValue::Type::Array: {
            const qint64 self = reserve();
            PlistArray references;
            for (const PlistValue &item : value.toArray()) {
                const std::optional<qint64> uid = add(item);
                if (!uid)
                    return std::nullopt;
                references.append(reference(*uid));
            }
            // The right side is evaluated before objects[self] is looked up, so classReference()
            // may still grow the table here.
            objects[self] = PlistValue(PlistDict{{QStringLiteral("NS.objects"), references},
                                                 {QStringLiteral("$class"), classReference("NSArray")}});
            return self;
        }
        case PlistValue::Type::Dictionary: {
            const qint64 self = reserve();
            PlistArray keys;
            PlistArray values;
            for (const auto &[key, item] : value.toDict()) {
                // Adding a text cannot fail, so the result is used unchecked.
                keys.append(reference(*add(PlistValue(key))));
                const std::optional<qint64> uid = add(item);
                if (!uid)
                    return std::nullopt;
                values.append(reference(*uid));
            }
            objects[self] = PlistValue(PlistDict{{QStringLiteral("NS.keys"), keys},
                                                 {QStringLiteral("NS.objects"), values},
                                                 {QStringLiteral("$class"), classReference("NSDictionary")}});
            return self;
        }
        // The none climbs through every enclosing container and makes encode() return empty bytes.
        case PlistValue::Type::Date:
            return std::nullopt;
        }
        return std::nullopt;
    }

    // The dictionary spelling of a UID; plist::serializeArchive() turns it into a real UID node.
    static PlistValue reference(qint64 uid) { return PlistValue(PlistDict{{kUidKey, uid}}); }

private:
    // Takes the next index with a null placeholder, which the caller overwrites once the
    // children's UIDs are known.
    qint64 reserve()
    {
        objects.append(PlistValue());
        return objects.size() - 1;
    }

    // Writes the class entry on first use and answers its UID from then on, so a thousand arrays
    // share one entry.
    PlistValue classReference(const char *name)
    {
        const QString className = QLatin1String(name);
        auto found = m_classes.find(className);
        if (found == m_classes.end()) {
            objects.append(PlistValue(
                PlistDict{{QStringLiteral("$classname"), className},
                          {QStringLiteral("$classes"),
                           PlistArray{PlistValue(className), PlistValue(QStringLiteral("NSObject"))}}}));
            found = m_classes.insert(className, objects.size() - 1);
        }
        return reference(found.value());
    }

    // Class name to the UID of its entry in objects.
    QHash<QString, qint64> m_classes;
};

} // namespace

// The caller's error text is set only on failure and left as it was on success.
std::optional<PlistValue> decode(const QByteArray &bytes, QString *error)
{
    const auto fail = [error](const QString &why) -> std::optional<PlistValue> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    const std::optional<PlistValue> archive = plist::parse(bytes);
    if (!archive || !archive->isDict())
        return fail(QStringLiteral("the data is no property-list dictionary"));
    const PlistDict &top = archive->toDict();
    if (top.value(QStringLiteral("$archiver")).toString() != QLatin1String("NSKeyedArchiver"))
        return fail(QStringLiteral("the data is no keyed archive"));
    const PlistValue &objects = top.value(QStringLiteral("$objects"));
    const PlistValue &roots = top.value(QStringLiteral("$top"));
    // Only a top-level object named "root" is accepted.
    if (!objects.isArray() || !roots.isDict() || !roots.toDict().contains(QStringLiteral("root")))
        return fail(QStringLiteral("the archive has no object table or no root"));
    Decoder decoder(objects.toArray());
    std::optional<PlistValue> root = decoder.object(roots.toDict().value(QStringLiteral("root")), 0);
    if (!root)
        return fail(decoder.error);
    return root;
}

QByteArray encode(const PlistValue &root)
{
    Encoder encoder;
    const std::optional<qint64> rootUid = encoder.add(root);
    if (!rootUid)
        return {};
    const PlistDict archive{
        {QStringLiteral("$version"), qint64(100000)},
        {QStringLiteral("$archiver"), QStringLiteral("NSKeyedArchiver")},
        {QStringLiteral("$top"), PlistDict{{QStringLiteral("root"), Encoder::reference(*rootUid)}}},
        {QStringLiteral("$objects"), encoder.objects},
    };
    // Plain serialize() would leave the references as dictionaries, and decoders that expect UID
    // nodes could not follow them.
    return plist::serializeArchive(PlistValue(archive));
}

} // namespace keyedarchive
