// printf-style formats over message values: what stringWithFormat:, localizedStringWithFormat: and
// NSLog share.

#include "hostkitlogging.h"
#include "internal.h"
#include "testing.h"

#include <QLocale>
#include <cstdio>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace hk {

namespace {

// A width or precision of -1 means none was given, which differs from an explicit 0.
struct Conversion
{
    QString flags;
    int width = -1;
    int precision = -1;
    QChar conversion;
};

// Pads with spaces, on the right when the "-" flag is set. Longer text is never cut, and the
// default width of -1 returns it unchanged.
QString pad(const QString &text, const Conversion &conv)
{
    if (conv.width <= text.size())
        return text;
    const QString fill(conv.width - text.size(), u' ');
    return conv.flags.contains(u'-') ? text + fill : fill + text;
}

// Numbers go through the C library so flags, width and precision mean what they mean in C.
QString cFormat(const Conversion &conv, const rt::Value &v, bool localized)
{
    QByteArray f = "%" + conv.flags.toLatin1();
    if (conv.width >= 0)
        f += QByteArray::number(conv.width);
    if (conv.precision >= 0)
        f += "." + QByteArray::number(conv.precision);
    // Sized for what the conversion produces, however wide the caller asks it to be.
    auto print = [](const QByteArray &conv, auto value) {
        // The first call only measures. Its count excludes the terminating zero, hence the extra
        // byte in the buffer.
        const int n = std::snprintf(nullptr, 0, conv.constData(), value);
        if (n <= 0)
            return QString();
        std::vector<char> out(size_t(n) + 1);
        std::snprintf(out.data(), out.size(), conv.constData(), value);
        return QString::fromLatin1(out.data(), n);
    };
    const char c = char(conv.conversion.toLatin1());
    switch (c) {
    case 'd':
    case 'i':
        // Integers are passed as 64-bit values, so the length modifier is added here whatever the
        // format said: "%05d" becomes "%05lld" and prints 42 as "00042".
        return print(f + "lld", (long long)v.toInteger());
    case 'u':
    case 'o':
    case 'x':
    case 'X':
        return print(f + "ll" + c, (unsigned long long)v.toInteger());
    case 'c':
    case 'C':
        // The value is taken as one UTF-16 unit and bypasses the C library, so characters beyond
        // Latin-1 survive.
        return pad(QString(QChar(char16_t(v.toInteger()))), conv);
    case 'p':
        // For an object this prints its address, not its description.
        return print(f + "p",
                     v.kind() == rt::ValueKind::Object ? static_cast<void *>(v.toObject()) : v.toPointer());
    default: { // f F e E g G a A
        QString text = print(f + c, v.toReal());
        if (localized) {
            const QString point = QLocale::system().decimalPoint();
            if (point != u".")
                text.replace(u'.', point);
        }
        return text;
    }
    }
}

using Argument = std::function<rt::Value(int position)>;

// One conversion as written: its "n$" position (0: the next argument) and its fields.
struct Directive
{
    int position = 0;
    Conversion conv;
};

// The digits at i as a number (0 for none); i moves past them.
int readDigits(const QString &format, qsizetype &i)
{
    const qsizetype start = i;
    while (i < format.size() && format.at(i).isDigit())
        ++i;
    return format.mid(start, i - start).toInt();
}

// Reads what follows a "%", from i up to the conversion character, where i stops. A "*" width or
// precision takes the next argument, in the order written. None when the format ends first.
std::optional<Directive> readDirective(const QString &format, qsizetype &i, const Argument &argument)
{
    // Leading digits are a position only if "$" follows, so j looks ahead while i stays put. In
    // "2$08d" the position is 2, then flag 0 and width 8; in "08d" the digits are read again as
    // flag and width.
    Directive directive;
    qsizetype j = i;
    const int number = readDigits(format, j);
    if (j > i && j < format.size() && format.at(j) == u'$') {
        directive.position = number;
        i = j + 1;
    }
    Conversion &conv = directive.conv;
    // The apostrophe is accepted but dropped, so it never reaches snprintf.
    while (i < format.size() && QStringLiteral("-+ #0'").contains(format.at(i))) {
        if (format.at(i) != u'\'')
            conv.flags += format.at(i);
        ++i;
    }
    if (i < format.size() && format.at(i) == u'*') {
        // Position 0 takes the next argument, so the width is consumed before the value: "%*d"
        // with 5 and 42 gives 42 in five columns.
        conv.width = int(argument(0).toInteger());
        ++i;
    } else {
        // Comparing positions tells a missing width from a number, since readDigits() returns 0
        // for both no digits and a zero.
        const qsizetype start = i;
        const int width = readDigits(format, i);
        if (i > start)
            conv.width = width;
    }
    if (i < format.size() && format.at(i) == u'.') {
        ++i;
        if (i < format.size() && format.at(i) == u'*') {
            conv.precision = int(argument(0).toInteger());
            ++i;
        } else {
            // A "." without digits gives precision 0, as in C.
            conv.precision = readDigits(format, i);
        }
    }
    // Length modifiers are skipped because the arguments carry their own kind; "%ld" and "%d"
    // behave alike.
    while (i < format.size() && QStringLiteral("hlqLzjt").contains(format.at(i)))
        ++i;
    if (i >= format.size())
        return std::nullopt;
    conv.conversion = format.at(i);
    return directive;
}

QString render(const Directive &directive, const Argument &argument, bool localized)
{
    const Conversion &conv = directive.conv;
    switch (char(conv.conversion.toLatin1())) {
    case '@':
    case 's':
    case 'S': {
        const rt::Value v = argument(directive.position);
        // The three conversions share one path, so "%s" also accepts objects. Nil is tested first
        // and prints "(null)".
        QString text = v.isNil()                           ? QStringLiteral("(null)")
                       : v.kind() == rt::ValueKind::Object ? describe(v.toObject())
                                                           : QString::fromStdString(v.description());
        // Precision cuts the text before padding: "%.3@" turns "hostkit" into "hos".
        if (conv.precision >= 0)
            text = text.left(conv.precision);
        return pad(text, conv);
    }
    case 'd':
    case 'i':
    case 'u':
    case 'o':
    case 'x':
    case 'X':
    case 'c':
    case 'C':
    case 'p':
    case 'f':
    case 'F':
    case 'e':
    case 'E':
    case 'g':
    case 'G':
    case 'a':
    case 'A':
        return cFormat(conv, argument(directive.position), localized);
    default: // an unknown conversion is copied as it stands
        // The value for an unknown conversion is not fetched, so the next conversion can still
        // take it.
        return QString(u'%') + conv.conversion;
    }
}

// Guards g_logSink, which nsLog() reads and setLogSink() replaces, possibly on different threads.
std::mutex g_sinkMutex;
std::function<void(const QString &)> g_logSink;

} // namespace

QString describe(rt::Id object)
{
    if (!object)
        return QStringLiteral("(null)");
    // Strings are returned directly, without sending them a description message.
    if (isString(object))
        return qstr(object);
    return qstr(rt::send<rt::Ref<rt::Object>>(object, "description"_sel));
}

QString formatString(const QString &format, rt::Args args, bool localized)
{
    QString out;
    size_t next = 0;
    // Only position 0 advances next; explicit positions count from 1 and leave it alone. In "%2$@
    // %@" the second argument is printed first, then the first one. Running past the end raises an
    // exception instead of indexing outside args.
    const Argument argument = [&](int position) -> rt::Value {
        const size_t index = position > 0 ? size_t(position - 1) : next++;
        if (index >= args.size())
            rt::raise(rt::InvalidArgumentException, "format has more conversions than arguments");
        return args[index];
    };
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar ch = format.at(i);
        if (ch != u'%') {
            out += ch;
            continue;
        }
        // A lone "%" at the end of the format is dropped.
        if (++i >= format.size())
            break;
        if (format.at(i) == u'%') {
            out += u'%';
            continue;
        }
        // Leaves i on the conversion character, which the loop's own increment then steps over.
        const std::optional<Directive> directive = readDirective(format, i, argument);
        // Text produced so far is kept, so "abc%5" yields "abc".
        if (!directive)
            break; // the format ends inside a conversion
        out += render(*directive, argument, localized);
    }
    return out;
}

void nsLog(const QString &format, std::initializer_list<rt::Value> args)
{
    const std::vector<rt::Value> values(args);
    // Formatting comes first, so a format short of arguments raises before anything is logged.
    const QString line = formatString(format, rt::Args(values));
    qCInfo(lcHostLog).noquote() << line;
    std::function<void(const QString &)> sink;
    {
        // The sink is copied under the lock but called after it is released, so a sink may itself
        // call nsLog() or setLogSink() without deadlocking.
        std::lock_guard lock(g_sinkMutex);
        sink = g_logSink;
    }
    if (sink)
        sink(line);
}

namespace testing {
void setLogSink(std::function<void(const QString &)> sink)
{
    // An empty function turns the sink off. An nsLog() call that already copied the old sink may
    // still run it after this returns.
    std::lock_guard lock(g_sinkMutex);
    g_logSink = std::move(sink);
}
} // namespace testing

} // namespace hk
