// printf-style formats over message values: what stringWithFormat:, localizedStringWithFormat: and
// NSLog share.

#include "hostkitlogging.h"
#include "internal.h"
#include "testing.h"

#include <QLocale>

#include <cstdio>
#include <mutex>

namespace hk {

namespace {

struct Spec
{
    QString flags;
    int width = -1;
    int precision = -1;
    QChar conversion;
};

QString pad(const QString &text, const Spec &spec)
{
    if (spec.width <= text.size())
        return text;
    const QString fill(spec.width - text.size(), u' ');
    return spec.flags.contains(u'-') ? text + fill : fill + text;
}

// Numbers go through the C library so flags, width and precision mean what they mean in C.
QString cFormat(const Spec &spec, const rt::Value &v, bool localized)
{
    QByteArray f = "%" + spec.flags.toLatin1();
    if (spec.width >= 0)
        f += QByteArray::number(spec.width);
    if (spec.precision >= 0)
        f += "." + QByteArray::number(spec.precision);
    char buffer[512];
    const char c = char(spec.conversion.toLatin1());
    switch (c) {
    case 'd':
    case 'i':
        std::snprintf(buffer, sizeof buffer, (f + "lld").constData(), (long long)v.toInteger());
        break;
    case 'u':
    case 'o':
    case 'x':
    case 'X':
        std::snprintf(buffer, sizeof buffer, (f + "ll" + c).constData(), (unsigned long long)v.toInteger());
        break;
    case 'c':
    case 'C':
        return pad(QString(QChar(char16_t(v.toInteger()))), spec);
    case 'p':
        std::snprintf(buffer, sizeof buffer, (f + "p").constData(),
                      v.kind() == rt::ValueKind::Object ? static_cast<void *>(v.toObject()) : v.toPointer());
        break;
    default: { // f F e E g G a A
        std::snprintf(buffer, sizeof buffer, (f + c).constData(), v.toReal());
        QString text = QString::fromLatin1(buffer);
        if (localized) {
            const QString point = QLocale::system().decimalPoint();
            if (point != u".")
                text.replace(u'.', point);
        }
        return text;
    }
    }
    return QString::fromLatin1(buffer);
}

std::mutex g_sinkMutex;
std::function<void(const QString &)> g_logSink;

} // namespace

QString describe(rt::Id object)
{
    if (!object)
        return QStringLiteral("(null)");
    if (isString(object))
        return qstr(object);
    return qstr(rt::send<rt::Ref<rt::Object>>(object, "description"_sel));
}

QString formatString(const QString &format, rt::Args args, bool localized)
{
    QString out;
    size_t next = 0;
    auto argument = [&](int position) -> rt::Value {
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
        if (++i >= format.size())
            break;
        if (format.at(i) == u'%') {
            out += u'%';
            continue;
        }
        // An "n$" position?
        int position = 0;
        qsizetype j = i;
        while (j < format.size() && format.at(j).isDigit())
            ++j;
        if (j > i && j < format.size() && format.at(j) == u'$') {
            position = format.mid(i, j - i).toInt();
            i = j + 1;
        }
        Spec spec;
        while (i < format.size() && QStringLiteral("-+ #0'").contains(format.at(i))) {
            if (format.at(i) != u'\'')
                spec.flags += format.at(i);
            ++i;
        }
        if (i < format.size() && format.at(i) == u'*') {
            spec.width = int(argument(0).toInteger());
            ++i;
        } else {
            qsizetype k = i;
            while (k < format.size() && format.at(k).isDigit())
                ++k;
            if (k > i)
                spec.width = format.mid(i, k - i).toInt();
            i = k;
        }
        if (i < format.size() && format.at(i) == u'.') {
            ++i;
            if (i < format.size() && format.at(i) == u'*') {
                spec.precision = int(argument(0).toInteger());
                ++i;
            } else {
                qsizetype k = i;
                while (k < format.size() && format.at(k).isDigit())
                    ++k;
                spec.precision = format.mid(i, k - i).toInt();
                i = k;
            }
        }
        while (i < format.size() && QStringLiteral("hlqLzjt").contains(format.at(i)))
            ++i;
        if (i >= format.size())
            break;
        spec.conversion = format.at(i);
        const char c = char(spec.conversion.toLatin1());
        switch (c) {
        case '@':
        case 's':
        case 'S': {
            const rt::Value v = argument(position);
            QString text = v.isNil() ? QStringLiteral("(null)")
                           : v.kind() == rt::ValueKind::Object ? describe(v.toObject())
                                                               : QString::fromStdString(v.description());
            if (spec.precision >= 0)
                text = text.left(spec.precision);
            out += pad(text, spec);
            break;
        }
        case 'd': case 'i': case 'u': case 'o': case 'x': case 'X': case 'c': case 'C': case 'p':
        case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': case 'a': case 'A':
            out += cFormat(spec, argument(position), localized);
            break;
        default: // an unknown conversion is copied as it stands
            out += u'%';
            out += spec.conversion;
            break;
        }
    }
    return out;
}

void nsLog(const QString &format, std::initializer_list<rt::Value> args)
{
    const std::vector<rt::Value> values(args);
    const QString line = formatString(format, rt::Args(values));
    qCInfo(lcHostLog).noquote() << line;
    std::function<void(const QString &)> sink;
    {
        std::lock_guard lock(g_sinkMutex);
        sink = g_logSink;
    }
    if (sink)
        sink(line);
}

namespace testing {
void setLogSink(std::function<void(const QString &)> sink)
{
    std::lock_guard lock(g_sinkMutex);
    g_logSink = std::move(sink);
}
} // namespace testing

} // namespace hk
