// Backup of the host's shipped resources per host version, the restore that puts them back, and
// where an image lives in the host, in the backup and among the application's own resources.
#include "backupcheckrecord.h"
#include "colorizethemehelper.h"
#include "common/exchangepaths.h"
#include "common/hostversion.h"
#include "coreconstants.h"
#include "foundation/atomicfile.h"
#include "foundation/bundle.h"
#include "foundation/dispatch.h"
#include "foundation/filecopy.h"
#include "foundation/folders.h"
#include "foundation/plistio.h"
#include "foundation/standardpaths.h"
#include "hostfiles.h"
#include "portinglogging.h"
#include "utility.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QStringList kRestorableKinds{"png", "tif", "tiff", "jp2", "psd", "car"};

// Whether a file of a framework part's folder is one Tintora itself wrote into the host.
bool isTintorasOwn(const QString &fileName, const QString &partKey, const QStringList &customImages)
{
    if (atomicfile::isTemporaryName(fileName) || hostfiles::isPluginGroupImageName(fileName))
        return true;
    if (customImages.isEmpty())
        return false;
    const QString name = partKey.isEmpty() ? fileName : partKey + QLatin1Char(':') + fileName;
    return customImages.contains(name);
}

QString join(const QString &a, const QString &b)
{
    return a + QLatin1Char('/') + b;
}

// Kinds Tintora itself rewrites in the host: a backup of them may differ from its source.
bool isCheckableKind(const QString &path)
{
    static const QStringList kinds{"png", "tif", "tiff", "car", "plist"};
    return kinds.contains(QFileInfo(path).suffix());
}

// An existing backup entry: whole when it matches its source's size, or when the source was
// since rewritten by an apply and the entry still reads as its kind. One that is not whole is
// taken again while its source reads whole; else it is reported and stays broken (the restore
// never copies it over a live file).
bool checkExistingEntry(const QString &from, const QString &to)
{
    const QFileInfo backup(to), source(from);
    if (backup.size() == source.size())
        return true;
    const bool checkable = isCheckableKind(to);
    if (checkable && hostfiles::decodesAsItsKind(to))
        return true;
    if (checkable && !hostfiles::decodesAsItsKind(from)) {
        qCWarning(lcPorting) << "the backup" << to << "is not whole and its source has changed since:"
                             << "it cannot be taken again";
        return false;
    }
    qCWarning(lcPorting) << "the backup" << to << "is not whole: taking it again";
    if (!QFile::remove(to)) {
        qCWarning(lcPorting) << "cannot remove the broken backup" << to;
        return false;
    }
    return filecopy::copyNewFile(from, to).hasValue();
}

bool copyMissing(const QString &from, const QString &to, const QString &partKey,
                 const QStringList &customImages, bool unpublished = false, const QStringList &sweep = {});
bool isTemporaryEntryName(const QByteArray &name);
void removeLeftover(int folderFd, const QString &folder, const filecopy::FolderEntry &e);
void sweepFolders(const QStringList &folders);

// Closes a descriptor when it goes.
struct Descriptor
{
    int fd;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// copyMissing of a folder's entries into a new folder no one reads yet, reaching each entry
// through the open folders: a first backup copies thousands of files, and looking up and
// examining each by its whole path cost more than the copy itself. Links and anything but files
// and folders go through copyMissing as before. The folders in `sweep` have the leftovers of
// killed writes removed on the way, from the listing the copy makes anyway. `fromFolder` is opened
// for this call: it is listed through that descriptor, once.
bool copyEntriesUnpublished(int fromFolder, const QString &from, int toFolder, const QString &to,
                            const QString &partKey, const QStringList &customImages,
                            const QStringList &sweep = {})
{
    const auto entries =
        filecopy::listFolder(fromFolder, filecopy::ListOrder::ByName, filecopy::ListPosition::Used);
    if (!entries) {
        qCWarning(lcPorting) << "cannot read the folder" << from << strerror(errno);
        return false;
    }
    const bool sweepHere = sweep.contains(from);
    bool ok = true;
    for (const filecopy::FolderEntry &e : *entries) {
        if (sweepHere && isTemporaryEntryName(e.name)) {
            removeLeftover(fromFolder, from, e);
            continue;
        }
        const QString name = QFile::decodeName(e.name);
        if (isTintorasOwn(name, partKey, customImages))
            continue;
        const QString fromPath = join(from, name), toPath = join(to, name);
        if (e.kind == filecopy::FolderEntry::File) {
            ok = filecopy::copyIntoUnpublishedFolderAt(fromFolder, toFolder, e.name, fromPath, toPath)
                     .hasValue() &&
                 ok;
            continue;
        }
        if (e.kind != filecopy::FolderEntry::Folder) {
            ok = copyMissing(fromPath, toPath, partKey, customImages, true) && ok;
            continue;
        }
        // The folder's mode is set exactly, as folders::makePath does.
        if ((::mkdirat(toFolder, e.name.constData(), folders::kFolderMode) != 0 && errno != EEXIST) ||
            ::fchmodat(toFolder, e.name.constData(), folders::kFolderMode, 0) != 0) {
            qCWarning(lcPorting) << "cannot make folder" << toPath << strerror(errno);
            ok = false;
            continue;
        }
        const Descriptor sub{::openat(fromFolder, e.name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
        const Descriptor subTo{::openat(toFolder, e.name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
        if (sub.fd < 0 || subTo.fd < 0) {
            qCWarning(lcPorting) << "cannot back up the folder" << fromPath << "as" << toPath
                                 << strerror(errno);
            ok = false;
            continue;
        }
        ok = copyEntriesUnpublished(sub.fd, fromPath, subTo.fd, toPath, partKey, customImages, sweep) && ok;
    }
    return ok;
}

// Copies a file or a whole folder, never over anything whole that exists, leaving out Tintora's
// own files. False when anything could not be copied. `unpublished`: `to` lies in a new folder no
// one reads until it is renamed into place whole, so files are written straight to their names;
// the folders in `sweep` then lose their leftovers of killed writes on the way.
bool copyMissing(const QString &from, const QString &to, const QString &partKey,
                 const QStringList &customImages, bool unpublished, const QStringList &sweep)
{
    const QFileInfo source(from);
    if (isTintorasOwn(source.fileName(), partKey, customImages))
        return true;
    if (unpublished && !source.isSymLink() && !source.isDir())
        return filecopy::copyIntoUnpublishedFolder(from, to).hasValue();
    if (unpublished && !source.isSymLink()) {
        if (!folders::makePath(to))
            return false;
        const Descriptor fromFolder{
            ::open(QFile::encodeName(from).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
        const Descriptor toFolder{
            ::open(QFile::encodeName(to).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
        if (fromFolder.fd < 0 || toFolder.fd < 0) {
            qCWarning(lcPorting) << "cannot back up the folder" << from << "as" << to << strerror(errno);
            return false;
        }
        return copyEntriesUnpublished(fromFolder.fd, from, toFolder.fd, to, partKey, customImages, sweep);
    }
    const QFileInfo target(to);
    if (source.isSymLink()) {
        if (target.exists() || target.isSymLink())
            return true;
        if (QFile::link(source.symLinkTarget(), to))
            return true;
        qCWarning(lcPorting) << "cannot back up the link" << from << "as" << to;
        return false;
    }
    if (!source.isDir()) {
        if (target.exists())
            return checkExistingEntry(from, to);
        return filecopy::copyNewFile(from, to).hasValue();
    }
    if (!folders::makePath(to))
        return false;
    bool ok = true;
    const QFileInfoList entries =
        QDir(from).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &e : entries)
        ok = copyMissing(e.filePath(), join(to, e.fileName()), partKey, customImages, unpublished) && ok;
    return ok;
}

// Whether a listed name may be a temporary one, told from its bytes: nearly every name is settled
// without decoding it.
bool isTemporaryEntryName(const QByteArray &name)
{
    return name.startsWith('.') && atomicfile::isTemporaryName(QFile::decodeName(name));
}

// Removes one entry a killed writer left in a folder: a temporary file, or a temporary folder of a
// first backup (a real folder only, never a link's target).
void removeLeftover(int folderFd, const QString &folder, const filecopy::FolderEntry &e)
{
    const QString name = QFile::decodeName(e.name);
    const QString path = join(folder, name);
    if (e.kind == filecopy::FolderEntry::Folder) {
        if (QDir(path).removeRecursively())
            qCInfo(lcPorting) << "removed the unfinished backup" << path;
        return;
    }
    struct stat st
    {
    };
    if (e.kind == filecopy::FolderEntry::Link && ::fstatat(folderFd, e.name.constData(), &st, 0) == 0 &&
        S_ISDIR(st.st_mode))
        return; // a link to a folder: neither a temporary file nor a real folder
    if (QFile::remove(path))
        qCInfo(lcPorting) << "removed a temporary file left by an interrupted write:" << folder << name;
}

// Removes what a killed writer left in a folder opened for this. One listing, with no look-up of the
// entries that are not temporary: the host's image folders hold thousands.
void removeLeftoversAt(int folderFd, const QString &folder)
{
    const auto entries =
        filecopy::listFolder(folderFd, filecopy::ListOrder::AsStored, filecopy::ListPosition::Used);
    if (!entries)
        return;
    for (const filecopy::FolderEntry &e : *entries) {
        if (isTemporaryEntryName(e.name))
            removeLeftover(folderFd, folder, e);
    }
}

void removeLeftovers(const QString &folder)
{
    const Descriptor fd{::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (fd.fd >= 0)
        removeLeftoversAt(fd.fd, folder);
}

// What a lookup of a regular file tells the walk: a backup entry is whole when both sides are
// regular files of the same size.
struct Examined
{
    bool regular = false;
    off_t size = 0;
};

Examined examine(int folderFd, const QByteArray &name)
{
    struct stat st
    {
    };
    if (::fstatat(folderFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return {};
    return {S_ISREG(st.st_mode), st.st_size};
}

// Whether `copy` is a regular file of the same size as the regular file `from`: the whole backup
// copyMissing would pass over, told by a lookup on each side.
bool isWholeCopy(const QString &from, const QString &copy)
{
    const Examined source = examine(AT_FDCWD, QFile::encodeName(from));
    if (!source.regular)
        return false;
    const Examined backup = examine(AT_FDCWD, QFile::encodeName(copy));
    return backup.regular && backup.size == source.size;
}

// A backup folder's files examined in one listing, its leftovers removed on the way.
struct ExaminedFolder
{
    QHash<QByteArray, Examined> files;
};

ExaminedFolder examineBackupFolder(int folderFd, const QString &folder)
{
    ExaminedFolder examined;
    const auto entries =
        filecopy::listFolder(folderFd, filecopy::ListOrder::AsStored, filecopy::ListPosition::Used);
    if (!entries)
        return examined; // every entry then goes through copyMissing, which reports what fails
    examined.files.reserve(qsizetype(entries->size()));
    for (const filecopy::FolderEntry &e : *entries) {
        if (isTemporaryEntryName(e.name))
            removeLeftover(folderFd, folder, e);
        else if (e.kind == filecopy::FolderEntry::File)
            examined.files.insert(e.name, examine(folderFd, e.name));
    }
    return examined;
}

// From this many entries on, a live folder and its backup folder are examined side by side: each
// side is one listing and a lookup per entry, and a warm start's backup check is mostly these.
constexpr size_t kSideBySideEntries = 512;

// The entries of a live folder whose backup folder exists, both opened for this call (each is
// listed once, through that descriptor). Nearly all are backed up already and whole: a regular
// file whose backup is a regular file of the same size is settled by a lookup on each side, and a
// folder whose backup is a folder is walked the same way; everything else goes through copyMissing
// as before. With `sweep` (the image folders themselves), the leftovers of killed writes in both
// folders are removed on the way, from the listings the walk makes anyway; a large backup folder
// is then listed and examined on a second thread meanwhile.
bool copyMissingAt(int liveFd, const QString &livePath, int backupFd, const QString &backupPath,
                   const QString &partKey, const QStringList &customImages, bool sweep = false,
                   backupcheckrecord::Walked *walked = nullptr)
{
    const auto entries =
        filecopy::listFolder(liveFd, filecopy::ListOrder::AsStored, filecopy::ListPosition::Used);
    if (!entries) {
        if (sweep)
            removeLeftoversAt(backupFd, backupPath);
        qCWarning(lcPorting) << "cannot read the folder" << livePath << strerror(errno);
        return false;
    }
    std::optional<ExaminedFolder> backupSide;
    std::vector<Examined> liveSide;
    if (sweep && entries->size() >= kSideBySideEntries) {
        dispatch::Ahead<ExaminedFolder> other(
            [backupFd, backupPath] { return examineBackupFolder(backupFd, backupPath); });
        liveSide.reserve(entries->size());
        for (const filecopy::FolderEntry &e : *entries)
            liveSide.push_back(e.kind == filecopy::FolderEntry::File ? examine(liveFd, e.name) : Examined{});
        backupSide = other.take();
    } else if (sweep) {
        removeLeftoversAt(backupFd, backupPath);
    }
    bool ok = true;
    for (size_t i = 0; i < entries->size(); ++i) {
        const filecopy::FolderEntry &e = (*entries)[i];
        if (sweep && isTemporaryEntryName(e.name)) {
            removeLeftover(liveFd, livePath, e);
            continue;
        }
        // A whole backup is passed over before the name is examined: Tintora's own files are passed
        // over as well, so the order changes nothing.
        if (e.kind == filecopy::FolderEntry::File) {
            const Examined source = backupSide ? liveSide[i] : examine(liveFd, e.name);
            Examined copy;
            if (source.regular)
                copy = backupSide ? backupSide->files.value(e.name) : examine(backupFd, e.name);
            if (source.regular && copy.regular && source.size == copy.size)
                continue;
        }
        const QString name = QFile::decodeName(e.name);
        if (isTintorasOwn(name, partKey, customImages))
            continue;
        if (e.kind == filecopy::FolderEntry::Folder) {
            const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
            const Descriptor liveSub{::openat(liveFd, e.name.constData(), flags)};
            const Descriptor backupSub{::openat(backupFd, e.name.constData(), flags)};
            if (liveSub.fd >= 0 && backupSub.fd >= 0) {
                // Stamped before they are listed: a change from here on shows in the stamp.
                if (walked) {
                    walked->add(liveSub.fd, QFile::encodeName(join(livePath, name)));
                    walked->add(backupSub.fd, QFile::encodeName(join(backupPath, name)));
                }
                ok = copyMissingAt(liveSub.fd, join(livePath, name), backupSub.fd, join(backupPath, name),
                                   partKey, customImages, false, walked) &&
                     ok;
                continue;
            }
        }
        ok = copyMissing(join(livePath, name), join(backupPath, name), partKey, customImages) && ok;
    }
    return ok;
}

// The live image folder of a part whose backup exists, into its backup image folder. With `sweep`,
// the leftovers of killed writes in both folders are removed too, found in the walk's listings.
bool copyMissingImages(const QString &liveImages, const QString &backupImages, const QString &partKey,
                       const QStringList &customImages, bool sweep, backupcheckrecord::Walked &walked)
{
    const Descriptor live{
        ::open(QFile::encodeName(liveImages).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    const Descriptor backup{
        ::open(QFile::encodeName(backupImages).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (live.fd >= 0 && backup.fd >= 0)
        return copyMissingAt(live.fd, liveImages, backup.fd, backupImages, partKey, customImages, sweep,
                             &walked);
    if (sweep) {
        removeLeftovers(liveImages);
        removeLeftovers(backupImages);
    }
    bool ok = true;
    const QFileInfoList infos =
        QDir(liveImages).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &e : infos)
        ok = copyMissing(e.filePath(), join(backupImages, e.fileName()), partKey, customImages) && ok;
    return ok;
}

// The first backup of a framework part goes into a temporary folder renamed into place when
// whole: a process killed meanwhile leaves only the temporary folder, which the next run removes.
// The folders in `sweep` lose their leftovers of killed writes, on the copy's way when it runs.
bool copyWholeFramework(const QString &from, const QString &to, const QString &partKey,
                        const QStringList &customImages, const QStringList &sweep)
{
    if (!folders::makePath(QFileInfo(to).absolutePath())) {
        sweepFolders(sweep);
        return false;
    }
    QByteArray temp = atomicfile::temporaryTemplate(to);
    if (!::mkdtemp(temp.data())) {
        qCWarning(lcPorting) << "cannot make a temporary folder beside" << to << strerror(errno);
        sweepFolders(sweep);
        return false;
    }
    const QString tempPath = QFile::decodeName(temp);
    bool ok = ::chmod(temp.constData(), folders::kFolderMode) == 0;
    if (!ok)
        sweepFolders(sweep);
    ok = ok && copyMissing(from, tempPath, partKey, customImages, true, sweep);
    if (ok && ::rename(temp.constData(), QFile::encodeName(to).constData()) != 0) {
        qCWarning(lcPorting) << "cannot put the backup in place at" << to << strerror(errno);
        ok = false;
    }
    if (!ok) {
        qCWarning(lcPorting) << "the backup of" << from << "failed and was not kept";
        QDir(tempPath).removeRecursively();
    }
    return ok;
}

// The parts a sweep or a backup looks at: every valid one but the bundle's, which lives among the
// application's own files and is never swept or backed up.
bool isBackedUpPart(int i, int code)
{
    return i != core::kPluginHelper && Utility::isFrameworkValidForLPVersion(i, code);
}

// The folders where a killed writer of part i may have left something, the live and backup image
// folders last (the backup walk lists those two itself).
QStringList sweptFolders(const Utility::Tables &t, int i)
{
    return {t.logicProFrameworkPaths.value(i),
            QFileInfo(t.logicFrameworkAssetPlistPaths.value(i)).absolutePath(),
            QFileInfo(t.backupResourceFolderPaths.value(i)).absolutePath(),
            t.backupResourceFolderPaths.value(i),
            t.logicProFrameworkImagesPaths.value(i),
            t.backupImagesFolderPaths.value(i)};
}

// The part's name in what the user reads ("MAMixer").
QString partName(int i)
{
    return QLatin1String(hostparts::part(hostparts::Index(i)).name);
}

// The names of a live folder's entries that its backup folder lacks, Tintora's own files left out.
QStringList missingFromBackup(const QString &live, const QString &backup, const QString &partKey,
                              const QStringList &customImages)
{
    const QDir::Filters filters = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    const QStringList backedUp = QDir(backup).entryList(filters);
    const QSet<QString> present(backedUp.cbegin(), backedUp.cend());
    QStringList missing;
    for (const QString &name : QDir(live).entryList(filters)) {
        if (!present.contains(name) && !isTintorasOwn(name, partKey, customImages))
            missing.append(name);
    }
    return missing;
}

// Sweeps each of the folders once, though several parts share some of them.
void sweepFolders(const QStringList &folders)
{
    QStringList done;
    for (const QString &folder : folders) {
        if (folder.isEmpty() || folder == QLatin1String(".") || done.contains(folder))
            continue;
        done.append(folder);
        removeLeftovers(folder);
    }
}

// Removes the plug-in group images an apply wrote into a live images folder; a failure names each
// image that stays.
Result<void> removePluginGroupImages(const QString &folder)
{
    ResultCollector removed;
    QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!hostfiles::isPluginGroupImageName(name))
            continue;
        QFile file(dir.filePath(name));
        if (!file.remove()) {
            qCWarning(lcPorting) << "cannot remove the plug-in group image" << file.fileName() << "-"
                                 << file.errorString();
            removed.addFailure(
                QStringLiteral("Cannot remove “%1”: %2.").arg(file.fileName(), file.errorString()));
        }
    }
    return removed.result();
}

// How long a folder must have been left alone before a check's record may vouch for it.
std::atomic<std::chrono::nanoseconds> g_recordMargin{std::chrono::seconds(5)};

// What a record is valid for besides the folders' stamps: whether the host carried a theme (the
// check differs then) and which files Tintora takes as its own (a newer Tintora may know others).
QByteArray backupCheckHeader(bool themed, const QStringList &customImages)
{
    quint64 own = 14695981039346656037ull; // FNV-1a, the same in every process
    for (const QString &name : customImages) {
        for (const char byte : name.toUtf8() + '\n')
            own = (own ^ quint8(byte)) * 1099511628211ull;
    }
    return QByteArrayLiteral("tintora backup check 1\nthemed ") + (themed ? '1' : '0') + "\nown " +
           QByteArray::number(own, 16) + '\n';
}

} // namespace

void Utility::setBackupRecordMarginForTesting(std::chrono::nanoseconds margin)
{
    g_recordMargin = margin;
}

QString Utility::backupCheckRecordPath()
{
    std::lock_guard lock(m_mutex);
    return standardpaths::applicationSupport() + QStringLiteral("/Tintora/Backup Checks/") +
           m_logicProVersionStr;
}

void Utility::removeInterruptedWrites()
{
    std::lock_guard lock(m_mutex);
    const int code = getLogicProversion();
    const std::shared_ptr<const Tables> t = tables();
    QStringList folders;
    for (int i = 0; i < core::kFrameworkCount; ++i) {
        if (isBackedUpPart(i, code))
            folders += sweptFolders(*t, i);
    }
    sweepFolders(folders);
}

bool Utility::hostCarriesTheme()
{
    const QString settings = logicFrameworkAssetPlistPaths().value(core::kPluginHelper);
    if (settings.isEmpty() || !QFileInfo::exists(settings))
        return false;
    const std::optional<PlistDict> dict = plist::readDictionaryFile(settings);
    // Settings that do not read cannot tell: the host may carry a theme.
    if (!dict)
        return true;
    const PlistValue versions = dict->value(QStringLiteral("supportedVersions"));
    return versions.isArray() && versions.toArray().contains(PlistValue(getLogicProVersionStr()));
}

QString Utility::backupAdvice()
{
    return hostCarriesTheme()
               ? QStringLiteral(
                     "Logic Pro carries a theme, so the backup cannot be taken from it now. Restore "
                     "Logic Pro's original resources first; Tintora downloads them for its version.")
               : QStringLiteral("Quit and reopen Tintora to take the backup again.");
}

Result<void> Utility::checkBackup()
{
    std::lock_guard lock(m_mutex);
    if (m_backupFailure) {
        // Tried once more: the host may have been restored since, or what failed may copy now.
        if (const Result<void> retaken = CreateBackup(); !retaken)
            return Failure(retaken.error() + QLatin1Char('\n') + backupAdvice());
    }
    const int code = getLogicProversion();
    const std::shared_ptr<const Tables> t = tables();
    QStringList incomplete;
    for (int i = 0; i < core::kFrameworkCount; ++i) {
        if (!isBackedUpPart(i, code))
            continue;
        const QString folder = t->backupResourceFolderPaths.value(i);
        const bool folders =
            QFileInfo(folder).isDir() && QFileInfo(t->backupImagesFolderPaths.value(i)).isDir();
        const bool list = !QFileInfo::exists(t->logicFrameworkAssetPlistPaths.value(i)) ||
                          QFileInfo::exists(t->backupAssetPlistPaths.value(i));
        const bool catalogue =
            !QFileInfo::exists(join(t->logicProFrameworkPaths.value(i), QStringLiteral("Assets.car"))) ||
            QFileInfo::exists(join(folder, QStringLiteral("Assets.car")));
        if (!folders || !list || !catalogue)
            incomplete.append(partName(i));
    }
    if (incomplete.isEmpty())
        return {};
    qCWarning(lcPorting) << "no complete backup of" << incomplete;
    return Failure(QStringLiteral("Tintora has no complete backup of Logic Pro's %1 resources, so Default "
                                  "could not put Logic Pro back afterwards. ")
                       .arg(incomplete.join(QStringLiteral(", "))) +
                   backupAdvice());
}

Result<void> Utility::CreateBackup()
{
    std::lock_guard lock(m_mutex);
    const int code = getLogicProversion();
    const std::shared_ptr<const Tables> t = tables();
    // A host that carries a theme no longer holds the files it shipped with: nothing is taken from it.
    const bool themed = hostCarriesTheme();
    // Nothing changed in the folders this check reads since it last found everything in place: it
    // would find the same again.
    QStringList stamped;
    for (int i = 0; i < core::kFrameworkCount; ++i) {
        if (!isBackedUpPart(i, code))
            continue;
        for (const QString &folder : sweptFolders(*t, i)) {
            if (!stamped.contains(folder))
                stamped.append(folder);
        }
    }
    const QString record = backupCheckRecordPath();
    const QByteArray header = backupCheckHeader(themed, m_customImagesCollection);
    if (backupcheckrecord::matches(record, header, stamped)) {
        m_backupFailure.reset();
        return {};
    }
    const backupcheckrecord::Gathered gathered(header, stamped);
    // What killed writers left goes first. The image folders of a part whose backup exists are swept
    // by its walk below, which lists them anyway, and the live folders of a part copied whole by
    // the copy, which lists them too; the rest here, each folder once.
    QList<bool> walked(core::kFrameworkCount, false);
    QList<QStringList> copySwept(core::kFrameworkCount);
    QStringList folders, walkedFolders;
    for (int i = 0; i < core::kFrameworkCount; ++i) {
        if (!isBackedUpPart(i, code))
            continue;
        QStringList partFolders = sweptFolders(*t, i);
        // A first backup's temporary folder lies beside the backup folder: swept before it is looked for.
        walked[i] = QFileInfo::exists(t->backupResourceFolderPaths.value(i));
        if (walked[i])
            walkedFolders += partFolders.mid(partFolders.size() - 2);
        else if (!themed)
            walkedFolders +=
                copySwept[i] = {t->logicProFrameworkPaths.value(i), t->logicProFrameworkImagesPaths.value(i)};
        folders += walked[i] ? partFolders.mid(0, partFolders.size() - 2) : partFolders;
    }
    QStringList unwalked;
    for (const QString &folder : folders) {
        if (!walkedFolders.contains(folder))
            unwalked.append(folder);
    }
    sweepFolders(unwalked);

    // Each part's folders are its own, so the parts are walked side by side; the shared folders were
    // swept above. Each part's reasons are kept apart and reported in the parts' order. A part is
    // walked on the pool while this thread holds the lock: its work must not call this object's
    // locked methods, or it would wait for ever.
    QList<int> backedUp;
    for (int i = 0; i < core::kFrameworkCount; ++i) {
        if (isBackedUpPart(i, code))
            backedUp.append(i);
    }
    std::vector<ResultCollector> partResults(size_t(backedUp.size()));
    std::vector<backupcheckrecord::Walked> partStamps(size_t(backedUp.size()));
    const auto backUpPart = [&](size_t at) {
        const int i = backedUp[qsizetype(at)];
        ResultCollector &parts = partResults[at];
        const QString partKey = t->frameworkNamePrefixes.value(i);
        const QString backupFolder = t->backupResourceFolderPaths.value(i);
        const QString liveFolder = t->logicProFrameworkPaths.value(i);
        const QString liveImages = t->logicProFrameworkImagesPaths.value(i);
        const QString backupImages = t->backupImagesFolderPaths.value(i);
        const QString notCopied =
            QStringLiteral("The backup of Logic Pro's %1 resources is not complete: some files of “%2” "
                           "could not be copied into “%3”.")
                .arg(partName(i), liveFolder, backupFolder);
        const bool exists = QFileInfo::exists(backupFolder);
        if (themed) {
            if (walked[i]) // the walk that would have swept them does not run
                sweepFolders({liveImages, backupImages});
            QStringList missing;
            if (exists) {
                const QString liveAssets = t->logicFrameworkAssetPlistPaths.value(i);
                if (QFileInfo::exists(liveAssets) && !QFileInfo::exists(t->backupAssetPlistPaths.value(i)))
                    missing.append(QFileInfo(liveAssets).fileName());
                missing += missingFromBackup(liveImages, backupImages, partKey, m_customImagesCollection);
            }
            if (!exists)
                parts.addFailure(QStringLiteral("Logic Pro's %1 resources have no backup, and none can be "
                                                "taken while Logic Pro carries a theme.")
                                     .arg(partName(i)));
            else if (!missing.isEmpty())
                parts.addFailure(QStringLiteral("The backup of Logic Pro's %1 resources lacks %2 (%3), which "
                                                "cannot be taken while Logic Pro carries a theme.")
                                     .arg(partName(i),
                                          missing.size() == 1
                                              ? QStringLiteral("1 file")
                                              : QStringLiteral("%1 files").arg(missing.size()),
                                          missing.mid(0, 3).join(QStringLiteral(", ")) +
                                              (missing.size() > 3 ? QStringLiteral(", …") : QString())));
            return;
        }
        if (!exists) {
            if (walked[i]) // gone since: its image folders are swept as the others were
                sweepFolders({liveImages, backupImages});
            if (!copyWholeFramework(liveFolder, backupFolder, partKey, m_customImagesCollection,
                                    copySwept[i]))
                parts.addFailure(notCopied);
            return;
        }
        sweepFolders(copySwept[i]); // appeared since: no copy lists them
        bool ok = true;
        const QString backupAssets = t->backupAssetPlistPaths.value(i);
        const QString liveAssets = t->logicFrameworkAssetPlistPaths.value(i);
        if (!isWholeCopy(liveAssets, backupAssets) && QFileInfo::exists(liveAssets))
            ok = copyMissing(liveAssets, backupAssets, partKey, m_customImagesCollection);
        if (!folders::makePath(backupImages)) {
            if (walked[i])
                sweepFolders({liveImages, backupImages});
            parts.addFailure(notCopied);
            return;
        }
        ok = copyMissingImages(liveImages, backupImages, partKey, m_customImagesCollection, walked[i],
                               partStamps[at]) &&
             ok;
        if (!ok)
            parts.addFailure(notCopied);
    };
    dispatch::concurrentPerform(size_t(backedUp.size()), backUpPart);
    ResultCollector parts;
    for (const ResultCollector &part : partResults) {
        for (const QString &reason : part.reasons())
            parts.addFailure(reason);
    }
    Result<void> outcome = parts.result();
    if (!outcome)
        qCWarning(lcPorting).noquote() << "the backup of the host is not complete:" << outcome.error();
    m_backupFailure = outcome ? std::nullopt : std::optional<QString>(outcome.error());
    if (outcome) {
        backupcheckrecord::Gathered settled = gathered;
        for (const backupcheckrecord::Walked &part : partStamps)
            settled.addWalked(part);
        settled.settle(record, g_recordMargin.load());
    } else {
        backupcheckrecord::forget(record);
    }
    return outcome;
}

namespace {

// Takes this host version out of the bundle's settings, removing the file when none is left.
Result<void> unlistVersion(const QString &settingsFile, const QString &version)
{
    if (!QFileInfo::exists(settingsFile))
        return {};
    std::optional<PlistDict> settings = plist::readDictionaryFile(settingsFile);
    PlistArray versions;
    if (settings && settings->value(QStringLiteral("supportedVersions")).isArray()) {
        versions = settings->value(QStringLiteral("supportedVersions")).toArray();
        while (versions.contains(PlistValue(version)))
            versions.removeAt(versions.indexOf(PlistValue(version)));
    }
    if (!versions.isEmpty()) {
        settings->insert(QStringLiteral("supportedVersions"), PlistValue(versions));
        return hostfiles::writeAtomically(settingsFile, plist::serialize(PlistValue(*settings)));
    }
    QFile file(settingsFile);
    if (!file.remove()) {
        qCWarning(lcPorting) << "cannot remove" << settingsFile << file.errorString();
        return Failure(QStringLiteral("Cannot remove “%1”: %2.").arg(settingsFile, file.errorString()));
    }
    return {};
}

} // namespace

Result<void> Utility::RestoreLogicState()
{
    removeInterruptedWrites();
    ResultCollector steps;
    {
        std::lock_guard lock(m_mutex);
        const int code = getLogicProversion();
        for (int i = core::kFrameworkCount - 1; i >= 0; --i) {
            if (!isFrameworkValidForLPVersion(i, code))
                continue;
            if (!QFileInfo::exists(backupResourceFolderPaths().value(i))) {
                qCWarning(lcPorting) << "no backup of part" << i << "- it was not restored";
                steps.addFailure(QStringLiteral("There is no backup of Logic Pro's %1 resources: they were "
                                                "not restored.")
                                     .arg(partName(i)));
                continue;
            }
            // The bundle's settings are the last step, below.
            const QString live = logicFrameworkAssetPlistPaths().value(i);
            if (i != core::kPluginHelper && QFileInfo::exists(live))
                steps.add(hostfiles::putBack(backupAssetPlistPaths().value(i), live));

            const QString backupImages = backupImagesFolderPaths().value(i);
            const QString liveImages = logicProFrameworkImagesPaths().value(i);
            const QFileInfoList entries = QDir(backupImages).entryInfoList(QDir::Files | QDir::Hidden);
            for (const QFileInfo &e : entries) {
                if (!kRestorableKinds.contains(e.suffix()) || atomicfile::isTemporaryName(e.fileName()))
                    continue; // exact and case-sensitive: "PNG" is not restored
                steps.add(hostfiles::putBack(e.filePath(), join(liveImages, e.fileName())));
            }
            // The host as shipped has no plug-in group images: the apply made them (the backup
            // never takes them in), so they go.
            steps.add(removePluginGroupImages(liveImages));
        }
        // The host version stays listed while any part could not be put back: the host still
        // carries part of a theme, and no backup may be taken from it.
        if (!steps.failed())
            steps.add(unlistVersion(logicFrameworkAssetPlistPaths().value(core::kPluginHelper),
                                    m_logicProVersionStr));
    }
    steps.add(ColorizeThemeHelper::UpdateTrackGridPreferences({}));
    Result<void> outcome = steps.result();
    if (!outcome)
        qCWarning(lcPorting) << "the host was not restored completely";
    return outcome;
}

std::optional<QString> Utility::imagePathForName(const QString &imageName, const Tables &t,
                                                 const QStringList Tables::*folders)
{
    const QStringList &in = t.*folders;
    const qsizetype colon = imageName.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return join(in.value(core::kMAResources), imageName);
    const qsizetype part = t.frameworkNamePrefixes.indexOf(imageName.left(colon));
    if (part < 0 || !isFrameworkValidForLPVersion(int(part), getLogicProversion()))
        return std::nullopt;
    return join(in.value(part), imageName.mid(colon + 1));
}

// Without m_mutex: an apply's image tasks ask these for every image while its sweep, its
// catalogues or a backup hold it over their file work.
std::optional<QString> Utility::GetBackupImagePathForName(const QString &imageName)
{
    return imagePathForName(imageName, *tables(), &Tables::backupImagesFolderPaths);
}

std::optional<QString> Utility::GetResourceImagePathForName(const QString &imageName)
{
    return imagePathForName(imageName, *tables(), &Tables::logicProFrameworkImagesPaths);
}

std::optional<QString> Utility::GetImageResourcePath(const QString &imageName)
{
    return GetImageResourcePath(imageName, [](const QString &path) { return QFileInfo::exists(path); });
}

std::optional<QString> Utility::GetImageResourcePath(const QString &imageName,
                                                     const std::function<bool(const QString &)> &exists)
{
    // No lock held over the file tests: an apply's image tasks all ask this at once.
    const int code = getLogicProversion();
    const QString images = Bundle::main().resourcePath() + QLatin1String("/Images/");
    const QString base =
        images + (code < hostversion::k10_7_0 ? QLatin1String("10.3") : QLatin1String("10.7"));
    const qsizetype colon = imageName.indexOf(QLatin1Char(':'));
    if (colon >= 0) {
        if (!frameworkNamePrefixes().contains(imageName.left(colon)))
            return std::nullopt;
        QString relative = imageName;
        relative.replace(QLatin1Char(':'), QLatin1Char('/'));
        return join(base, relative);
    }
    if (code >= hostversion::k11_0_0) {
        QString path = images + QLatin1String("11.0/") + imageName;
        if (exists(path))
            return path;
    }
    if (code >= hostversion::k10_7_8) {
        QString path = images + QLatin1String("10.7.8/") + imageName;
        if (exists(path))
            return path;
    }
    return join(base, imageName);
}

Result<void> Utility::removeCustomImages()
{
    ResultCollector removals;
    for (const QString &name : m_customImagesCollection) {
        const auto path = GetResourceImagePathForName(name);
        if (!path || !QFileInfo::exists(*path))
            continue;
        QFile image(*path);
        if (!image.remove()) {
            qCWarning(lcPorting) << "cannot remove Tintora's image" << *path << image.errorString();
            removals.addFailure(QStringLiteral("Cannot remove “%1”: %2.").arg(*path, image.errorString()));
        }
    }
    return removals.result();
}

bool Utility::isCustomImage(const QString &imageName) const
{
    return m_customImagesCollection.contains(imageName); // fixed for the process: no lock
}
