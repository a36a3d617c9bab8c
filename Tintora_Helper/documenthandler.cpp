/*
 * Registers the helper as an application for host projects and reads or changes which application
 * is the default. ensureInstalled writes a MIME package that ties *.logicx to the type and a
 * desktop entry that claims it. defaultHandler walks the mimeapps.list files in order of
 * precedence and accepts a handler when its desktop entry exists. setDefaultHandler edits the
 * user's own list and then asks defaultHandler for the outcome, so the entry has to be installed
 * before it can report success. Environment and files are read again on each call; the one state
 * kept is the lookup override.
 */
#include "documenthandler.h"

#include "foundation/atomicfile.h"
#include "foundation/standardpaths.h"
#include "loginitem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>

Q_LOGGING_CATEGORY(lcHandler, "tintora.helper.handler")

namespace documenthandler {

namespace {

const QString kDefaultGroup = QStringLiteral("[Default Applications]");
// While set, it answers extensionType in place of the MIME database.
std::function<std::optional<QString>()> g_lookup;

QString dataHome()
{
    return standardpaths::applicationSupport();
}

QString packagePath(const QString &identifier)
{
    return dataHome() + QStringLiteral("/mime/packages/") + identifier + QStringLiteral(".xml");
}

QString desktopEntryPath(const QString &identifier)
{
    return dataHome() + QStringLiteral("/applications/") + identifier + QStringLiteral(".desktop");
}

QByteArray packageText()
{
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                             "  <mime-type type=\"") +
           kProjectMimeType +
           QByteArrayLiteral("\">\n"
                             "    <comment>Logic Pro project</comment>\n"
                             "    <glob pattern=\"*.logicx\"/>\n"
                             "  </mime-type>\n"
                             "</mime-info>\n");
}

// A file that cannot be opened counts as different and is written. *changed is set to true but
// never to false, so the caller has to initialise it; it is set before the write and therefore
// does not prove that the write worked.
bool writeIfDifferent(const QString &path, const QByteArray &bytes, bool *changed)
{
    QFile current(path);
    if (current.open(QIODevice::ReadOnly) && current.readAll() == bytes)
        return true;
    *changed = true;
    return atomicfile::write(path, bytes).hasValue(); // the reason is logged by the writer
}

QStringList desktops()
{
    QStringList names;
    for (const QString &name :
         qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts))
        names.append(name.toLower());
    // Lower case because the names become file name prefixes: "One:Two" leads to one-mimeapps.list
    // and two-mimeapps.list.
    return names;
}

QStringList listFolders(const char *variable, const QString &fallback)
{
    QStringList folders = qEnvironmentVariable(variable).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    // An unset variable, an empty one and one made of colons alone all end up here.
    if (folders.isEmpty())
        folders = fallback.split(QLatin1Char(':'));
    return folders;
}

// mimeapps.list files in the order the XDG rules read them.
QStringList mimeappsFiles()
{
    // The order is the precedence, since defaultHandler stops at the first usable entry: the
    // user's configuration, the system configuration, the user's data folder, then the system data
    // folders.
    QStringList folders{standardpaths::preferences()};
    folders += listFolders("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg"));
    folders.append(dataHome() + QStringLiteral("/applications"));
    for (const QString &dir : listFolders("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share")))
        folders.append(dir + QStringLiteral("/applications"));
    QStringList files;
    for (const QString &folder : folders) {
        // Within a folder the files for the current desktop come before the general one, so they
        // win over the mimeapps.list that setDefaultHandler writes.
        for (const QString &desktop : desktops())
            files.append(folder + QLatin1Char('/') + desktop + QStringLiteral("-mimeapps.list"));
        files.append(folder + QStringLiteral("/mimeapps.list"));
    }
    return files;
}

bool desktopEntryInstalled(const QString &desktopId)
{
    QStringList folders{dataHome() + QStringLiteral("/applications")};
    for (const QString &dir : listFolders("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share")))
        folders.append(dir + QStringLiteral("/applications"));
    for (const QString &folder : folders) {
        if (QFileInfo::exists(folder + QLatin1Char('/') + desktopId))
            return true;
    }
    return false;
}

// The entries listed for the type in a file's [Default Applications] group; none when the file
// has no line for it.
std::optional<QStringList> defaultsIn(const QString &path, const QString &mimeType)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    bool inGroup = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Each header line switches the state, so a line for the same type in another group,
            // such as added associations, is not taken for a default.
            inGroup = line == kDefaultGroup;
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // The first matching line decides. With nothing after the "=" the result is an empty list
        // rather than none, and defaultHandler moves on to the next file in both cases.
        if (inGroup && equals > 0 && line.left(equals).trimmed() == mimeType)
            return line.mid(equals + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    }
    return std::nullopt;
}

} // namespace

QString mimeTypeFor(const QString &contentType)
{
    if (contentType == QLatin1String(kProjectContentType))
        return QLatin1String(kProjectMimeType);
    return contentType;
}

std::optional<QString> extensionType()
{
    if (g_lookup)
        return g_lookup();
    // Matched by name alone, so no file called project.logicx has to exist.
    const QMimeType type =
        QMimeDatabase().mimeTypeForFile(QStringLiteral("project.logicx"), QMimeDatabase::MatchExtension);
    if (!type.isValid() || type.isDefault())
        return std::nullopt;
    return type.name();
}

void setExtensionTypeLookupForTesting(std::function<std::optional<QString>()> lookup)
{
    g_lookup = std::move(lookup);
}

bool ensureInstalled(const QString &identifier, const QString &executable)
{
    const QString exec = loginitem::quotedExecArgument(executable);
    // Without a usable Exec argument there is no valid entry to write, so both files are left as
    // they are.
    if (exec.isEmpty())
        return false;
    const QByteArray entry =
        (QStringLiteral("[Desktop Entry]\nType=Application\nName=Tintora Helper\nExec=") + exec +
         QStringLiteral(" %F\nMimeType=") + QLatin1String(kProjectMimeType) +
         QStringLiteral(";\nNoDisplay=true\n"))
            .toUtf8();
    bool packageChanged = false;
    bool entryChanged = false;
    // The package goes first, and if it fails the desktop entry is not attempted.
    const bool written = writeIfDifferent(packagePath(identifier), packageText(), &packageChanged) &&
                         writeIfDifferent(desktopEntryPath(identifier), entry, &entryChanged);
    if (!written) {
        qCWarning(lcHandler) << "the project type or the helper's desktop entry could not be written";
        return false;
    }
    // The MIME database is built from the packages, so a changed desktop entry alone needs no
    // refresh. A missing or failing tool is logged but does not change the result, because both
    // files are already in place.
    if (packageChanged) {
        const QString tool = QStandardPaths::findExecutable(QStringLiteral("update-mime-database"));
        if (tool.isEmpty() || QProcess::execute(tool, {dataHome() + QStringLiteral("/mime")}) != 0)
            qCWarning(lcHandler) << "the MIME database was not refreshed";
    }
    return true;
}

std::optional<QString> defaultHandler(const QString &mimeType)
{
    for (const QString &file : mimeappsFiles()) {
        const std::optional<QStringList> listed = defaultsIn(file, mimeType);
        if (!listed)
            continue;
        for (const QString &desktopId : *listed) {
            // An entry left behind by a removed application is passed over, and the search goes on
            // with the next id and then the next file.
            if (desktopEntryInstalled(desktopId))
                return desktopId;
        }
    }
    return std::nullopt;
}

bool setDefaultHandler(const QString &mimeType, const QString &identifier)
{
    const QString path = standardpaths::preferences() + QStringLiteral("/mimeapps.list");
    const QString desktopId = identifier + QStringLiteral(".desktop");
    const QString entry = mimeType + QLatin1Char('=') + desktopId + QLatin1Char(';');
    QStringList lines;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    file.close();
    // Text that ends in a newline splits into one extra empty string. Dropping it keeps the file
    // from growing by a blank line on each rewrite, as the join below adds the final newline
    // again.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();

    // group is the index of the first [Default Applications] header, or -1. groupEnd is the index
    // of the next header after it; lines.size() means that none has been met yet, which no header
    // index can equal.
    qsizetype group = -1;
    qsizetype groupEnd = lines.size();
    bool replaced = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            if (group >= 0 && groupEnd == lines.size())
                groupEnd = i;
            if (line == kDefaultGroup && group < 0)
                group = i;
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // True only between the group's header and the next one, so lines for this type in other
        // groups stay untouched.
        if (group >= 0 && groupEnd == lines.size() && equals > 0 && line.left(equals).trimmed() == mimeType) {
            // The whole line is replaced, including any further handlers it listed.
            lines[i] = entry;
            replaced = true;
            break;
        }
    }
    if (!replaced) {
        if (group < 0) {
            lines.append(kDefaultGroup);
            lines.append(entry);
        } else {
            // After the group's last line that is not blank.
            qsizetype at = groupEnd;
            // With the header at 0, an entry at 1, a blank line at 2 and the next header at 3, at
            // goes from 3 to 2, so the new entry joins the group and the blank line still
            // separates the two. The lower bound keeps it below the header in an empty group.
            while (at > group + 1 && lines[at - 1].trimmed().isEmpty())
                --at;
            lines.insert(at, entry);
        }
    }
    if (!atomicfile::write(path, (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8()))
        return false;
    // Writing the line is not enough: a desktop-specific list may take precedence, or the desktop
    // entry may not be installed. Reading the default back shows what really applies.
    const std::optional<QString> now = defaultHandler(mimeType);
    return now && now->compare(desktopId, Qt::CaseInsensitive) == 0;
}

} // namespace documenthandler
