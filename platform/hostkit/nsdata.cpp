// NSData and NSMutableData: byte blocks (file contents, encoded images, the bundle's track
// layout records). The bytes of a mutable block stay where they are until its length changes.

#include "foundation/atomicfile.h"
#include "internal.h"

#include <QFile>

namespace hk {

namespace {

// One slot serves both classes, since NSMutableData inherits the ivar that NSData declares.
IvarSlot<QByteArray> g_bytes;
rt::Class *g_dataClass = nullptr;
rt::Class *g_mutableDataClass = nullptr;

Obj make(rt::Class *cls, QByteArray b)
{
    Obj d = rt::createInstance(cls);
    g_bytes(d) = std::move(b);
    return d;
}

Obj dataC(rt::Class *self, rt::Sel)
{
    // The receiver is passed on as the class, so the same factory called on NSMutableData gives a
    // mutable block.
    return make(self, {});
}
Obj withBytes(rt::Class *self, rt::Sel, const void *p, std::int64_t n)
{
    // The negative check also protects the constructor below, because QByteArray takes a negative
    // size to mean a zero-terminated string. A null pointer is accepted with length 0.
    if (n < 0 || (n > 0 && !p))
        rt::raise(rt::InvalidArgumentException, "bytes missing for a non-empty length");
    return make(self, QByteArray(static_cast<const char *>(p), qsizetype(n)));
}
rt::Value withContentsOfFile(rt::Class *self, rt::Sel, rt::Id path)
{
    QFile f(qstr(path));
    // Nil means the file could not be opened; an empty file gives a block of length 0.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return make(self, f.readAll());
}
Obj withData(rt::Class *self, rt::Sel, rt::Id other)
{
    return make(self, bytes(other));
}
Obj withLength(rt::Class *self, rt::Sel, std::int64_t n)
{
    if (n < 0)
        rt::raise(rt::InvalidArgumentException, "negative length");
    return make(self, QByteArray(qsizetype(n), '\0'));
}

std::int64_t length(rt::Id self, rt::Sel)
{
    return g_bytes(self).size();
}
const void *bytesM(rt::Id self, rt::Sel)
{
    return g_bytes(self).constData();
}
// data() detaches a buffer shared with a copy, so writes through this pointer do not show up in
// blocks taken earlier with copyWithZone.
void *mutableBytes(rt::Id self, rt::Sel)
{
    return g_bytes(self).data();
}

bool isEqualToData(rt::Id self, rt::Sel, rt::Id other)
{
    const QByteArray *o = g_bytes.find(other);
    return o && *o == g_bytes(self);
}
// Only the first 80 bytes count, which bounds the cost for large blocks. Blocks that differ
// further on share a hash, and isEqualToData separates them.
std::int64_t hash(rt::Id self, rt::Sel)
{
    return qint64(qHash(g_bytes(self).left(80)));
}

rt::Value copyWithZone(rt::Id self, rt::Sel, rt::Id)
{
    // Tests for the exact class: a plain NSData is its own copy, while a mutable block yields an
    // NSData that later edits do not reach.
    if (rt::classOf(self) == g_dataClass)
        return rt::Value(self);
    return make(g_dataClass, g_bytes(self));
}
Obj mutableCopyWithZone(rt::Id self, rt::Sel, rt::Id)
{
    return make(g_mutableDataClass, g_bytes(self));
}

bool writeToFile(rt::Id self, rt::Sel, rt::Id path, bool atomically)
{
    if (atomically)
        return atomicfile::write(qstr(path), g_bytes(self)).hasValue();
    // Opening truncates the file at once, so a write that then fails has already lost the old
    // contents.
    QFile f(qstr(path));
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           f.write(g_bytes(self)) == g_bytes(self).size();
}

Obj description(rt::Id self, rt::Sel)
{
    // At most 24 bytes are shown, as 48 hex digits. The two bytes FF 00 print as {length = 2,
    // bytes = 0xff00}.
    return str(QStringLiteral("{length = %1, bytes = 0x%2}")
                   .arg(g_bytes(self).size())
                   .arg(QString::fromLatin1(g_bytes(self).left(24).toHex())));
}

void setLength(rt::Id self, rt::Sel, std::int64_t n)
{
    if (n < 0)
        rt::raise(rt::InvalidArgumentException, "negative length");
    g_bytes(self).resize(qsizetype(n), '\0');
}
void appendBytes(rt::Id self, rt::Sel, const void *p, std::int64_t n)
{
    // Unlike in withBytes, a null pointer or a negative length is ignored without an exception.
    if (n > 0 && p)
        g_bytes(self).append(static_cast<const char *>(p), qsizetype(n));
}
void appendData(rt::Id self, rt::Sel, rt::Id other)
{
    g_bytes(self).append(bytes(other));
}

HK_METHODS(kMethods, rt::def<&length>("length"), rt::def<&bytesM>("bytes"),
           rt::def<&isEqualToData>("isEqualToData:"), rt::def<&isEqualToData>("isEqual:"),
           rt::def<&hash>("hash"), rt::def<&copyWithZone>("copyWithZone:"),
           rt::def<&mutableCopyWithZone>("mutableCopyWithZone:"),
           rt::def<&writeToFile>("writeToFile:atomically:"), rt::def<&description>("description"), )
HK_METHODS(kClassMethods, rt::def<&dataC>("data"), rt::def<&withBytes>("dataWithBytes:length:"),
           rt::def<&withContentsOfFile>("dataWithContentsOfFile:"), rt::def<&withData>("dataWithData:"), )
HK_METHODS(kMutableMethods, rt::def<&mutableBytes>("mutableBytes"), rt::def<&setLength>("setLength:"),
           rt::def<&appendBytes>("appendBytes:length:"), rt::def<&appendData>("appendData:"), )
HK_METHODS(kMutableClassMethods, rt::def<&withLength>("dataWithLength:"),
           rt::def<&withLength>("dataWithCapacity:"), )

} // namespace

void registerDataClasses()
{
    g_dataClass = rt::ClassBuilder("NSData", rt::rootClass())
                      .ivar<QByteArray>("_hkBytes")
                      .methods(kMethods())
                      .classMethods(kClassMethods())
                      .registerClass();
    // Bound before NSMutableData is built on top of g_dataClass, which must already be registered
    // to serve as its parent.
    g_bytes.bind(g_dataClass, "_hkBytes");
    g_mutableDataClass = rt::ClassBuilder("NSMutableData", g_dataClass)
                             .methods(kMutableMethods())
                             .classMethods(kMutableClassMethods())
                             .registerClass();
}

Obj data(const QByteArray &b)
{
    ensureRegistered();
    return make(g_dataClass, b);
}

Obj mutableData(const QByteArray &b)
{
    ensureRegistered();
    return make(g_mutableDataClass, b);
}

QByteArray bytes(rt::Id d)
{
    // An object without a byte slot reads as empty, so withData and appendData treat it as holding
    // no bytes.
    const QByteArray *b = g_bytes.find(d);
    return b ? *b : QByteArray();
}

} // namespace hk
