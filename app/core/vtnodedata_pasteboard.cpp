// A record on the pasteboard, which here is the Qt clipboard: it writes its name as plain text and
// its image in every format the image writer knows; it is read back from a URL or plain text.
#include "vtnodedata.h"

#include <QBuffer>
#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QImageWriter>
#include <QMimeData>
#include <QMimeDatabase>
#include <QUrl>

// Both strings serve as clipboard format names and as the type tags compared in every branch
// below, so writer and reader agree only while they stay the same.
const QString VTNodeData::kPlainTextType = QStringLiteral("text/plain");
const QString VTNodeData::kURLType = QStringLiteral("text/uri-list");

namespace {

// The types come from the image writer itself, so each one offered can later be turned back into a
// format name by imageFormatsForMimeType.
QStringList imageTypes()
{
    QStringList types;
    for (const QByteArray &mime : QImageWriter::supportedMimeTypes())
        types.append(QString::fromLatin1(mime));
    return types;
}

bool conformsToURL(const QString &type)
{
    return type == VTNodeData::kURLType;
}

// The first URL of a URI list (comment lines start with "#").
QUrl firstURL(const QString &text)
{
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        // Splitting happens at line feeds only; the carriage return of a CRLF list is removed by
        // this trim and never reaches the URL.
        const QString t = line.trimmed();
        if (!t.isEmpty() && !t.startsWith(QLatin1Char('#')))
            return QUrl(t);
    }
    return {};
}

QString lastPathComponent(const QString &path)
{
    QString p = path;
    // Trailing slashes go first, because the section after the last one would be empty: "/a/b/"
    // gives "b". The size check stops at a single "/", which is returned as it is.
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    if (p == QLatin1String("/"))
        return p;
    return p.section(QLatin1Char('/'), -1);
}

QImage iconForFile(const QString &path)
{
    // Icons come from the desktop's theme and need a running GUI application.
    if (!qGuiApp || path.isEmpty() || !QFileInfo::exists(path))
        return {};
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    QIcon icon = QIcon::fromTheme(type.iconName());
    // The specific icon name is tried before the generic one; a theme with neither leaves the
    // record without an image.
    if (icon.isNull())
        icon = QIcon::fromTheme(type.genericIconName());
    if (icon.isNull())
        return {};
    return icon.pixmap(64, 64).toImage();
}

} // namespace

QStringList VTNodeData::writableTypesForPasteboard() const
{
    QStringList types{kPlainTextType};
    // Text is listed even when the record has no name; mimeData() then drops the entry because its
    // value is null.
    if (!image().isNull())
        types += imageTypes();
    return types;
}

int VTNodeData::writingOptionsForType(const QString &type) const
{
    Q_UNUSED(type);
    return 0; // neither text nor a QImage asks for promised data
}

PlistValue VTNodeData::pasteboardPropertyListForType(const QString &type) const
{
    if (type == kPlainTextType) {
        const std::optional<QString> n = name();
        return n ? PlistValue(*n) : PlistValue();
    }
    const QImage img = image();
    if (img.isNull())
        return {};
    // One MIME type may map to several format names, and the first is used. A type the writer does
    // not know gives an empty list and so a null value.
    const QList<QByteArray> formats = QImageWriter::imageFormatsForMimeType(type.toLatin1());
    if (formats.isEmpty())
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!img.save(&buffer, formats.first().constData()))
        return {};
    return PlistValue(bytes);
}

QStringList VTNodeData::readableTypesForPasteboard()
{
    // The order is a preference: fromMimeData() takes the first type present, so a URL wins over
    // plain text.
    return {kURLType, kPlainTextType};
}

VTNodeData::ReadingOption VTNodeData::readingOptionsForType(const QString &type)
{
    if (type == kPlainTextType || conformsToURL(type))
        return ReadingOption::AsString;
    return ReadingOption::AsData;
}

std::shared_ptr<VTNodeData> VTNodeData::initWithPasteboardPropertyList(const PlistValue &propertyList,
                                                                       const QString &type)
{
    if (conformsToURL(type)) {
        auto d = plain();
        const QUrl url = propertyList.isString() ? firstURL(propertyList.toString()) : QUrl();
        QString n = lastPathComponent(url.path());
        if (n.isEmpty())
            n = url.path();
        // Reached for a URL without a path and for a value that is not text.
        if (n.isEmpty())
            n = QStringLiteral("Untitled");
        // The record is written without its lock, which is fine only because no other thread can
        // hold this new object yet.
        d->m_record.name = n;
        // A remote URL leaves this empty, so the record gets its name but is no folder and has no
        // icon. For a local directory "/home/Themes/" the name is "Themes" and both folder flags
        // are set.
        const QString local = url.isLocalFile() ? url.toLocalFile() : QString();
        const bool folder = !local.isEmpty() && QFileInfo(local).isDir();
        d->m_record.container = folder;
        d->m_record.expandable = folder;
        d->m_record.image = iconForFile(local);
        return d;
    }
    if (type == kPlainTextType) {
        auto d = plain();
        // A value that is not text still gives a record, with its name absent.
        if (propertyList.isString())
            d->m_record.name = propertyList.toString();
        return d;
    }
    return nullptr;
}

QMimeData *VTNodeData::mimeData() const
{
    // The caller owns the returned object until it hands it on, as writeToPasteboard() does.
    auto *data = new QMimeData;
    for (const QString &type : writableTypesForPasteboard()) {
        const PlistValue v = pasteboardPropertyListForType(type);
        if (v.isString())
            data->setData(type, v.toString().toUtf8());
        else if (v.isData())
            data->setData(type, v.toData());
    }
    return data;
}

std::shared_ptr<VTNodeData> VTNodeData::fromMimeData(const QMimeData *data)
{
    if (!data)
        return nullptr;
    for (const QString &type : readableTypesForPasteboard()) {
        if (!data->hasFormat(type))
            continue;
        // The first format found decides: if it gives no record, the next one is not tried.
        return initWithPasteboardPropertyList(PlistValue(QString::fromUtf8(data->data(type))), type);
    }
    return nullptr;
}

void VTNodeData::writeToPasteboard() const
{
    // The clipboard takes ownership of the new data. Testing first means nothing is allocated
    // without a GUI application.
    if (qGuiApp)
        QGuiApplication::clipboard()->setMimeData(mimeData());
}

std::shared_ptr<VTNodeData> VTNodeData::readFromPasteboard()
{
    return qGuiApp ? fromMimeData(QGuiApplication::clipboard()->mimeData()) : nullptr;
}
