#include "plistio.h"

#include "atomicfile.h"
#include "logging.h"
#include "plistprecheck.h"

#include <QFile>
#include <QTimeZone>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <plist/plist.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Dates in property lists count seconds from 2001-01-01 UTC.
const QDateTime &referenceDate()
{
    static const QDateTime epoch(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    return epoch;
}

struct PlistDeleter
{
    void operator()(void *node) const { plist_free(static_cast<plist_t>(node)); }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

constexpr int kMaxDepth = plist::detail::kMaxNesting; // deeper input is refused rather than recursed into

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
    return PlistValue(static_cast<qint64>(u));
}

std::optional<PlistValue> fromBytes(plist_t node)
{
    uint64_t len = 0;
    if (plist_get_node_type(node) == PLIST_DATA) {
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
    return PlistValue(referenceDate().addMSecs(qint64(sec) * 1000 + usec / 1000));
}

std::optional<PlistValue> fromUid(plist_t node)
{
    // The XML spelling of a keyed-archive reference.
    uint64_t u = 0;
    plist_get_uid_val(node, &u);
    PlistDict ref;
    ref.insert(QStringLiteral("CF$UID"), PlistValue(static_cast<qint64>(u)));
    return PlistValue(ref);
}

std::optional<PlistValue> fromArray(plist_t node, int depth)
{
    PlistArray out;
    const uint32_t n = plist_array_get_size(node);
    for (uint32_t i = 0; i < n; ++i) {
        auto item = fromNode(plist_array_get_item(node, i), depth + 1);
        if (!item)
            return std::nullopt;
        out.append(std::move(*item));
    }
    return PlistValue(out);
}

// Only for trees whose keys hold no U+0000: libplist aborts on reading such a key.
std::optional<PlistValue> fromDict(plist_t node, int depth)
{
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

plist_t toNode(const PlistValue &value)
{
    switch (value.type()) {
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
        if (rem < 0) {
            rem += 1000;
            --sec;
        }
        sec =
            std::clamp<qint64>(sec, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
        return plist_new_date(int32_t(sec), int32_t(rem * 1000));
    }
    case PlistValue::Type::Array: {
        plist_t arr = plist_new_array();
        for (const PlistValue &v : value.toArray()) {
            if (plist_t n = toNode(v))
                plist_array_append_item(arr, n);
        }
        return arr;
    }
    case PlistValue::Type::Dictionary: {
        plist_t dict = plist_new_dict();
        for (const auto &[k, v] : value.toDict()) {
            if (plist_t n = toNode(v))
                plist_dict_set_item(dict, k.toUtf8().constData(), n);
        }
        return dict;
    }
    }
    return nullptr;
}

struct FileDescriptor
{
    int fd;
    ~FileDescriptor() { ::close(fd); }
};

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

// The XML text libplist writes, produced without its node tree: the colour list is written again
// on every colour edit. Data, dates, reals that are not finite and keys with surrogates are left
// to libplist (false), as is the whole value when one of them occurs.
class XmlWriter
{
public:
    static std::optional<QByteArray> write(const PlistValue &value)
    {
        XmlWriter w;
        w.m_out.reserve(4096);
        w.m_out.append("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                       "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                       "<plist version=\"1.0\">\n");
        if (!w.value(value, 0))
            return std::nullopt;
        w.m_out.append("</plist>\n");
        return std::move(w.m_out);
    }

private:
    void tabs(int depth)
    {
        for (int i = 0; i < depth; ++i)
            m_out.append('\t');
    }

    // Only the three characters libplist escapes; the rest goes as UTF-8.
    void text(const QString &s)
    {
        const QByteArray utf8 = s.toUtf8();
        const char *p = utf8.constData();
        const char *const end = p + utf8.size();
        const char *run = p;
        for (; p < end; ++p) {
            const char *entity = *p == '&' ? "&amp;" : *p == '<' ? "&lt;" : *p == '>' ? "&gt;" : nullptr;
            if (!entity)
                continue;
            m_out.append(run, p - run);
            m_out.append(entity);
            run = p + 1;
        }
        m_out.append(run, end - run);
    }

    void element(const char *open, const char *body, qsizetype length, const char *close)
    {
        m_out.append(open);
        m_out.append(body, length);
        m_out.append(close);
    }

    bool value(const PlistValue &v, int depth)
    {
        char buf[32];
        switch (v.type()) {
        case PlistValue::Type::Boolean:
            tabs(depth);
            m_out.append(v.toBool() ? "<true/>\n" : "<false/>\n");
            return true;
        case PlistValue::Type::Integer: {
            const auto end = std::to_chars(buf, buf + sizeof buf, v.toInteger()).ptr;
            tabs(depth);
            element("<integer>", buf, end - buf, "</integer>\n");
            return true;
        }
        case PlistValue::Type::Real: {
            const double d = v.toDouble();
            if (!std::isfinite(d))
                return false;
            // "%.17g" in the C locale, and zero of either sign as "0.0".
            const auto end =
                d == 0 ? std::copy_n("0.0", 3, buf)
                       : std::to_chars(buf, buf + sizeof buf, d, std::chars_format::general, 17).ptr;
            tabs(depth);
            element("<real>", buf, end - buf, "</real>\n");
            return true;
        }
        case PlistValue::Type::String:
            tabs(depth);
            m_out.append("<string>");
            text(v.toString());
            m_out.append("</string>\n");
            return true;
        case PlistValue::Type::Array: {
            // Null entries are left out, as the node tree leaves them out.
            const PlistArray &a = v.toArray();
            const bool empty =
                std::all_of(a.begin(), a.end(), [](const PlistValue &e) { return e.isNull(); });
            tabs(depth);
            if (empty) {
                m_out.append("<array/>\n");
                return true;
            }
            m_out.append("<array>\n");
            for (const PlistValue &e : a) {
                if (!e.isNull() && !value(e, depth + 1))
                    return false;
            }
            tabs(depth);
            m_out.append("</array>\n");
            return true;
        }
        case PlistValue::Type::Dictionary: {
            const PlistDict &d = v.toDict();
            const bool empty =
                std::all_of(d.begin(), d.end(), [](const auto &e) { return e.second.isNull(); });
            tabs(depth);
            if (empty) {
                m_out.append("<dict/>\n");
                return true;
            }
            m_out.append("<dict>\n");
            for (const auto &[k, e] : d) {
                if (e.isNull())
                    continue;
                // Two keys with lone surrogates can end up as one UTF-8 key.
                if (std::any_of(k.begin(), k.end(), [](QChar c) { return c.isSurrogate(); }))
                    return false;
                tabs(depth + 1);
                m_out.append("<key>");
                text(k);
                m_out.append("</key>\n");
                if (!value(e, depth + 1))
                    return false;
            }
            tabs(depth);
            m_out.append("</dict>\n");
            return true;
        }
        default:
            return false;
        }
    }

    QByteArray m_out;
};

bool looksLikeXml(const QByteArray &bytes)
{
    // libplist's XML reader answers an empty tree for non-XML text; require a plist element.
    return bytes.contains("<plist");
}

} // namespace

namespace plist {

std::optional<PlistValue> parse(const QByteArray &bytes)
{
    if (bytes.isEmpty() || bytes.size() > std::numeric_limits<uint32_t>::max())
        return std::nullopt;
    const bool binary = plist_is_binary(bytes.constData(), uint32_t(bytes.size()));
    if (!binary && !looksLikeXml(bytes))
        return std::nullopt;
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
    PlistPtr holder(root);
    if (!root)
        return std::nullopt;
    return fromNode(root, 0);
}

QByteArray serialize(const PlistValue &value, Format format)
{
    // libplist ends text at U+0000, and XML cannot hold it at all: refuse rather than write it cut.
    if (holdsNul(value)) {
        qCWarning(lcFoundation) << "property list not written: a key or string holds U+0000";
        return {};
    }
    if (format == Format::Xml) {
        if (std::optional<QByteArray> text = XmlWriter::write(value))
            return *std::move(text);
    }
    PlistPtr root(toNode(value));
    if (!root)
        return {};
    char *out = nullptr;
    uint32_t len = 0;
    if (format == Format::Binary) {
        plist_to_bin(static_cast<plist_t>(root.get()), &out, &len);
        QByteArray bytes(out, qsizetype(len));
        plist_to_bin_free(out);
        return bytes;
    }
    plist_to_xml(static_cast<plist_t>(root.get()), &out, &len);
    QByteArray bytes(out, qsizetype(len));
    plist_to_xml_free(out);
    return bytes;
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
    bytes.reserve(qsizetype(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        if (bytes.size() + got > kMaxFileSize) {
            qCWarning(lcFoundation) << "property list refused: larger than" << kMaxFileSize
                                    << "bytes:" << path;
            return std::nullopt;
        }
        bytes.append(buffer, got);
    }
    return parse(bytes);
}

std::optional<PlistDict> readDictionaryFile(const QString &path)
{
    auto v = readFile(path);
    if (!v || !v->isDict())
        return std::nullopt;
    return v->toDict();
}

bool writeFile(const QString &path, const PlistValue &value, Format format)
{
    const QByteArray bytes = serialize(value, format);
    if (bytes.isEmpty()) {
        qCWarning(lcFoundation) << "cannot encode property list for" << path;
        return false;
    }
    return atomicfile::write(path, bytes);
}

} // namespace plist
