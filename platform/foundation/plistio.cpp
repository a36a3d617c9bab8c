/*
 * Reads and writes property lists, converting between PlistValue and the node trees of libplist.
 * parse() tries a reader for plain XML first, then runs a check on the raw bytes and only after
 * that lets libplist build a tree, which fromNode() copies out recursively. Writing refuses
 * U+0000, streams XML directly where it can and builds a node tree for everything else. The file
 * functions add limits on size and file type around these two paths. The order of checks matters,
 * since libplist aborts the process on some keys.
 */
#include "plistio.h"

#include "atomicfile.h"
#include "logging.h"
#include "plistplainxml.h"
#include "plistprecheck.h"
#include "plistxmlstream.h"

#include <QFile>
#include <QTimeZone>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <plist/plist.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kUidKey = QStringLiteral("CF$UID");

// Dates in property lists count seconds from 2001-01-01 UTC.
const QDateTime &referenceDate()
{
    static const QDateTime epoch(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    return epoch;
}

// Freeing the root frees the whole tree, so only a root may be held this way, never a node inside
// it.
struct PlistDeleter
{
    void operator()(void *node) const { plist_free(static_cast<plist_t>(node)); }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

constexpr int kMaxDepth = plist::detail::kMaxNesting; // deeper input is refused rather than recursed into

// Declared ahead because arrays and dictionaries call back into it for their items.
std::optional<PlistValue> fromNode(plist_t node, int depth);

std::optional<PlistValue> fromNumber(plist_t node)
{
    if (plist_get_node_type(node) == PLIST_REAL) {
        double r = 0;
        plist_get_real_val(node, &r);
        return PlistValue(r);
    }
    // libplist keeps integers unsigned; the 64-bit pattern of a negative integer reads back as it.
    uint64_t u = 0;
    plist_get_uint_val(node, &u);
    // A pattern with all 64 bits set, for example, becomes -1.
    return PlistValue(static_cast<qint64>(u));
}

std::optional<PlistValue> fromBytes(plist_t node)
{
    uint64_t len = 0;
    if (plist_get_node_type(node) == PLIST_DATA) {
        // The pointer belongs to the node, so the bytes are copied; a null pointer gives empty
        // data.
        const char *p = plist_get_data_ptr(node, &len);
        return PlistValue(QByteArray(p ? p : "", p ? qsizetype(len) : 0));
    }
    // The length, not the terminator, ends the text: a U+0000 inside stays.
    const char *p = plist_get_string_ptr(node, &len);
    return PlistValue(QString::fromUtf8(p ? p : "", p ? qsizetype(len) : 0));
}

std::optional<PlistValue> fromDate(plist_t node)
{
    int32_t sec = 0, usec = 0;
    plist_get_date_val(node, &sec, &usec);
    // Anything below a millisecond is dropped: 1 second and 500999 microseconds become 1500
    // milliseconds.
    return PlistValue(referenceDate().addMSecs(qint64(sec) * 1000 + usec / 1000));
}

std::optional<PlistValue> fromUid(plist_t node)
{
    // The XML spelling of a keyed-archive reference.
    uint64_t u = 0;
    plist_get_uid_val(node, &u);
    // keyedarchive::decode() recognises this shape through uidOf().
    PlistDict ref;
    ref.insert(kUidKey, PlistValue(static_cast<qint64>(u)));
    return PlistValue(ref);
}

std::optional<PlistValue> fromArray(plist_t node, int depth)
{
    PlistArray out;
    const uint32_t n = plist_array_get_size(node);
    for (uint32_t i = 0; i < n; ++i) {
        auto item = fromNode(plist_array_get_item(node, i), depth + 1);
        // One item that cannot be converted fails the whole array, and with it the whole tree.
        if (!item)
            return std::nullopt;
        out.append(std::move(*item));
    }
    return PlistValue(out);
}

// Only for trees whose keys hold no U+0000: libplist aborts on reading such a key.
std::optional<PlistValue> fromDict(plist_t node, int depth)
{
    // libplist allocates the iterator with malloc, so it is released with free(), also on the
    // early return for a bad item.
    struct IterDeleter
    {
        void operator()(void *it) const { free(it); }
    };
    plist_dict_iter raw = nullptr;
    plist_dict_new_iter(node, &raw);
    const std::unique_ptr<void, IterDeleter> it(raw);
    PlistDict out;
    for (;;) {
        char *key = nullptr;
        plist_t val = nullptr;
        // The key is a copy this function has to free, and a null value marks the end. The key is
        // therefore converted and freed before that test, so no path leaks it.
        plist_dict_next_item(node, it.get(), &key, &val);
        const QString k = QString::fromUtf8(key ? key : "");
        free(key);
        if (!val)
            return PlistValue(out);
        auto item = fromNode(val, depth + 1);
        if (!item)
            return std::nullopt;
        out.insert(k, std::move(*item));
    }
}

std::optional<PlistValue> fromNode(plist_t node, int depth)
{
    // The root has depth 0, so a node at depth kMaxDepth is still converted and the next level is
    // refused.
    if (!node || depth > kMaxDepth)
        return std::nullopt;
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t b = 0;
        plist_get_bool_val(node, &b);
        return PlistValue(b != 0);
    }
    case PLIST_UINT:
    case PLIST_REAL:
        return fromNumber(node);
    case PLIST_STRING:
    case PLIST_KEY:
    case PLIST_DATA:
        return fromBytes(node);
    case PLIST_DATE:
        return fromDate(node);
    case PLIST_UID:
        return fromUid(node);
    case PLIST_ARRAY:
        return fromArray(node, depth);
    case PLIST_DICT:
        return fromDict(node, depth);
    default:
        return std::nullopt;
    }
}

// With `uids`, a {"CF$UID": n} dictionary becomes the UID n again.
plist_t toNode(const PlistValue &value, bool uids)
{
    // Tested before the switch, because a reference is itself a dictionary and would otherwise be
    // written as one.
    if (uids) {
        if (const std::optional<qint64> uid = plist::uidOf(value))
            return plist_new_uid(uint64_t(*uid));
    }
    switch (value.type()) {
    // Null has no node here. Containers leave such entries out, so [1, null, 2] is written with
    // two elements, and a null root makes written() return empty bytes.
    case PlistValue::Type::Null:
        return nullptr;
    case PlistValue::Type::Boolean:
        return plist_new_bool(value.toBool() ? 1 : 0);
    case PlistValue::Type::Integer:
        return plist_new_uint(static_cast<uint64_t>(value.toInteger()));
    case PlistValue::Type::Real:
        return plist_new_real(value.toDouble());
    case PlistValue::Type::String:
        return plist_new_string(value.toString().toUtf8().constData());
    case PlistValue::Type::Data: {
        const QByteArray d = value.toData();
        return plist_new_data(d.constData(), uint64_t(d.size()));
    }
    case PlistValue::Type::Date: {
        const qint64 ms = referenceDate().msecsTo(value.toDate());
        qint64 sec = ms / 1000;
        qint64 rem = ms % 1000;
        // Division rounds toward zero, but the fraction has to count forward from the second. For
        // -1500 ms it gives -1 and -500, which become -2 seconds and +500 ms.
        if (rem < 0) {
            rem += 1000;
            --sec;
        }
        // libplist takes 32-bit seconds, about 68 years either side of 2001; dates beyond that are
        // moved to the nearest limit.
        sec =
            std::clamp<qint64>(sec, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
        return plist_new_date(int32_t(sec), int32_t(rem * 1000));
    }
    case PlistValue::Type::Array: {
        plist_t arr = plist_new_array();
        for (const PlistValue &v : value.toArray()) {
            // The container takes over the node, so freeing the root later frees it too.
            if (plist_t n = toNode(v, uids))
                plist_array_append_item(arr, n);
        }
        return arr;
    }
    case PlistValue::Type::Dictionary: {
        plist_t dict = plist_new_dict();
        for (const auto &[k, v] : value.toDict()) {
            if (plist_t n = toNode(v, uids))
                plist_dict_set_item(dict, k.toUtf8().constData(), n);
        }
        return dict;
    }
    }
    return nullptr;
}

// Closes the descriptor on every way out of the function. It must not be copied, or the descriptor
// would be closed twice.
struct FileDescriptor
{
    int fd;
    ~FileDescriptor() { ::close(fd); }
};

// Searches keys and texts at every level. Data may hold zero bytes, as it is written with its
// length.
bool holdsNul(const PlistValue &value)
{
    switch (value.type()) {
    case PlistValue::Type::String:
        return value.toString().contains(QChar(0));
    case PlistValue::Type::Array:
        return std::any_of(value.toArray().begin(), value.toArray().end(), holdsNul);
    case PlistValue::Type::Dictionary:
        for (const auto &[k, v] : value.toDict()) {
            if (k.contains(QChar(0)) || holdsNul(v))
                return true;
        }
        return false;
    default:
        return false;
    }
}

// The XML text libplist writes, produced without its node tree. Data, dates, reals that are not
// finite and keys with surrogates are left to libplist (none), as is the whole value when one of
// them occurs.
bool writeXml(plist::XmlStream &out, const PlistValue &v)
{
    switch (v.type()) {
    case PlistValue::Type::Boolean:
        out.boolean(v.toBool());
        return true;
    case PlistValue::Type::Integer:
        out.integer(v.toInteger());
        return true;
    case PlistValue::Type::Real:
        out.real(v.toDouble());
        return true;
    case PlistValue::Type::String:
        out.string(v.toString());
        return true;
    case PlistValue::Type::Array:
        // Null entries are left out, as the node tree leaves them out.
        out.beginArray();
        for (const PlistValue &e : v.toArray()) {
            if (!e.isNull() && !writeXml(out, e))
                return false;
        }
        out.endArray();
        return true;
    case PlistValue::Type::Dictionary:
        out.beginDict();
        for (const auto &[k, e] : v.toDict()) {
            // Skipped before the key is written, or the key would stand without a value.
            if (e.isNull())
                continue;
            out.key(k);
            if (!writeXml(out, e))
                return false;
        }
        out.endDict();
        return true;
    // A null root also ends here and goes on to the node tree, which has no node for it.
    default:
        return false;
    }
}

std::optional<QByteArray> xmlText(const PlistValue &value)
{
    plist::XmlStream out;
    // After a false the stream holds half a document, so it is dropped and the caller starts again
    // with libplist.
    if (!writeXml(out, value))
        return std::nullopt;
    return out.finish();
}

bool looksLikeXml(const QByteArray &bytes)
{
    // libplist's XML reader answers an empty tree for non-XML text; require a plist element.
    return bytes.contains("<plist");
}

} // namespace

namespace plist {

std::optional<PlistValue> parse(const QByteArray &bytes)
{
    // libplist takes a 32-bit length; a larger size would be cut by the casts below.
    if (bytes.isEmpty() || bytes.size() > std::numeric_limits<uint32_t>::max())
        return std::nullopt;
    const bool binary = plist_is_binary(bytes.constData(), uint32_t(bytes.size()));
    if (!binary && !looksLikeXml(bytes))
        return std::nullopt;
    if (!binary) {
        // None only means that this reader does not handle the text, so parsing goes on with
        // libplist.
        if (std::optional<PlistValue> plain = detail::parsePlainXml(bytes))
            return plain;
    }
    // Only Usable leaves the switch; every other answer returns before libplist sees the bytes.
    switch (binary ? detail::checkBinary(bytes) : detail::checkXmlNesting(bytes)) {
    case detail::Precheck::Usable:
        break;
    case detail::Precheck::KeyHoldsNul:
        qCWarning(lcFoundation) << "property list refused: a dictionary key holds U+0000";
        return std::nullopt;
    case detail::Precheck::Overlapping:
        qCWarning(lcFoundation) << "property list refused: its objects overlap";
        return std::nullopt;
    case detail::Precheck::TooDeep:
        qCWarning(lcFoundation) << "property list refused: nested deeper than" << detail::kMaxNesting;
        return std::nullopt;
    case detail::Precheck::Expanding:
        qCWarning(lcFoundation) << "property list refused: its shared references unfold into too many values";
        return std::nullopt;
    }
    plist_t root = nullptr;
    if (binary)
        plist_from_bin(bytes.constData(), uint32_t(bytes.size()), &root);
    else
        plist_from_xml(bytes.constData(), uint32_t(bytes.size()), &root);
    // Frees the tree on return. fromNode() copies texts and data, so the result does not point
    // into it.
    PlistPtr holder(root);
    if (!root)
        return std::nullopt;
    return fromNode(root, 0);
}

namespace {

// Empty bytes stand for failure. The uids flag acts only on the node tree, and serializeArchive(),
// which sets it, asks for the binary format, so the XML stream never meets it.
QByteArray written(const PlistValue &value, Format format, bool uids)
{
    // libplist ends text at U+0000, and XML cannot hold it at all: refuse rather than write it cut.
    if (holdsNul(value)) {
        qCWarning(lcFoundation) << "property list not written: a key or string holds U+0000";
        return {};
    }
    if (format == Format::Xml) {
        if (std::optional<QByteArray> text = xmlText(value))
            return *std::move(text);
    }
    PlistPtr root(toNode(value, uids));
    if (!root)
        return {};
    char *out = nullptr;
    uint32_t len = 0;
    if (format == Format::Binary) {
        plist_to_bin(static_cast<plist_t>(root.get()), &out, &len);
        // The buffer belongs to libplist: it is copied first and then released with the library's
        // own function for that format.
        QByteArray bytes(out, qsizetype(len));
        plist_to_bin_free(out);
        return bytes;
    }
    plist_to_xml(static_cast<plist_t>(root.get()), &out, &len);
    QByteArray bytes(out, qsizetype(len));
    plist_to_xml_free(out);
    return bytes;
}

} // namespace

// A {"CF$UID": n} dictionary stays a dictionary here; only serializeArchive() turns it into a UID.
QByteArray serialize(const PlistValue &value, Format format)
{
    return written(value, format, false);
}

// A reference is a dictionary with this one key and an integer: {"CF$UID": 5} gives 5, while a
// second key makes it an ordinary dictionary. The sign is not checked here; the archive decoder
// tests the range itself.
std::optional<qint64> uidOf(const PlistValue &value)
{
    if (!value.isDict() || value.toDict().size() != 1)
        return std::nullopt;
    const PlistValue &uid = value.toDict().value(kUidKey);
    if (!uid.isInteger())
        return std::nullopt;
    return uid.toInteger();
}

QByteArray serializeArchive(const PlistValue &value)
{
    return written(value, Format::Binary, true);
}

std::optional<PlistValue> readFile(const QString &path)
{
    if (path.isEmpty())
        return std::nullopt;
    // Non-blocking, so that opening a FIFO cannot wait for a writer; it is refused below.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    const FileDescriptor closer{fd};
    struct stat info
    {
    };
    // Asks the open descriptor and not the path, so the checks concern the very file that is read,
    // even if the path is replaced meanwhile.
    if (::fstat(fd, &info) != 0)
        return std::nullopt;
    if (!S_ISREG(info.st_mode)) {
        qCWarning(lcFoundation) << "property list refused: not a regular file:" << path;
        return std::nullopt;
    }
    if (info.st_size > kMaxFileSize) {
        qCWarning(lcFoundation) << "property list refused: larger than" << kMaxFileSize << "bytes:" << path;
        return std::nullopt;
    }
    // The file may grow while it is read: never take more than the limit allows.
    QByteArray bytes;
    // Only a starting capacity; the loop reads until the end of the file, whatever its size has
    // become.
    bytes.reserve(qsizetype(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        // A signal interrupted the read before any bytes came, so it is tried again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        // Tested before appending, so the collected bytes never exceed the limit.
        if (bytes.size() + got > kMaxFileSize) {
            qCWarning(lcFoundation) << "property list refused: larger than" << kMaxFileSize
                                    << "bytes:" << path;
            return std::nullopt;
        }
        bytes.append(buffer, got);
    }
    return parse(bytes);
}

// A readable property list whose root is no dictionary gives none, the same as an unreadable file.
std::optional<PlistDict> readDictionaryFile(const QString &path)
{
    auto v = readFile(path);
    if (!v || !v->isDict())
        return std::nullopt;
    return v->toDict();
}

Result<void> writeFile(const QString &path, const PlistValue &value, Format format)
{
    // Encoded in full before the file is touched, so a value that cannot be stored leaves an
    // existing file as it was.
    const QByteArray bytes = serialize(value, format);
    if (bytes.isEmpty()) {
        qCWarning(lcFoundation) << "cannot encode property list for" << path;
        return Failure(
            QStringLiteral("Cannot write “%1”: its contents cannot be stored in a property list.").arg(path));
    }
    return atomicfile::write(path, bytes);
}

} // namespace plist
