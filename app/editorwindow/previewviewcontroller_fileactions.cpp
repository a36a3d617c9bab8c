// The theme file actions of the editor window: New, Duplicate, Rename, Delete, Revert, Import,
// Export, the favourite toggle and the store button, with the name prompt they share.
#include "common/defaultskeys.h"
#include "foundation/bundle.h"
#include "foundation/userdefaults.h"
#include "modal/modalui.h"
#include "newthemeuiviewcontroller.h"
#include "nstreenodeutility.h"
#include "previewviewcontroller.h"
#include "themefilecopy.h"
#include "thememenu.h"
#include "utility.h"
#include "widgets/currentevent.h"
#include "workspace/urlopener.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPushButton>
#include <QUrl>

Q_LOGGING_CATEGORY(lcThemeFiles, "tintora.editor.themefiles")

namespace {

const QString kLastSelectedTheme = QLatin1String(defaultskeys::kLastSelectedTheme);
const QString kFavoriteThemes = QStringLiteral("FavoriteThemesV3");
// Written in lower case for new files; importThemeFiles accepts it in any case.
const QString kThemeExtension = QStringLiteral("qorvt");
const QString kNewNameMessage = QStringLiteral("Enter a new name for the color theme:");
const QString kClashMessage = QStringLiteral("Theme Already Exists. Enter a new name:");
// Where the web shop lives unless the setting names another place.
const QString kShopAddressKey = QStringLiteral("webShopAddress");
// No slash at the end, because "/shop/" is appended to it.
const QString kDefaultShopAddress = QStringLiteral("https://www.tintora.app");

QString themeFolder()
{
    return Utility::sharedInstance().getThemeFolderPath();
}

// "Dusk" in the folder "/themes" gives "/themes/Dusk.qorvt". The name is used as it stands, so it
// has to be fit for a file name already; the name prompt sees to that for typed names.
QString themeFileIn(const QString &folder, const QString &name)
{
    return folder + QLatin1Char('/') + name + QLatin1Char('.') + kThemeExtension;
}

// Looks at the event being handled now, not at the keyboard, so the answer is false when there is
// no current event.
bool isOptionHeld()
{
    const std::optional<currentevent::Event> event = currentevent::current();
    return event && event->modifiers.testFlag(Qt::AltModifier);
}

bool confirm(const QString &informativeText)
{
    return Utility::sharedInstance().showAlert(QString(), QStringLiteral("OK"), QStringLiteral("Cancel"),
                                               informativeText) == modal::kFirstButton;
}

// The reason names the file; the other chosen files are still imported.
void showImportFailure(const QString &reason)
{
    Utility::sharedInstance().showAlert(QStringLiteral("The theme could not be imported."),
                                        QStringLiteral("OK"), QString(), reason);
}

// Writes the whole list each time and replaces the stored one; an empty list is stored as an empty
// array.
Result<void> storeFavorites(const QStringList &names)
{
    PlistArray array;
    for (const QString &name : names)
        array.append(PlistValue(name));
    return UserDefaults::standard().setObject(kFavoriteThemes, PlistValue(array));
}

// The favourites without `oldName`, and with `newName` when one is given; stored first, so the
// window's list changes only with the file. False, told to the user, when it cannot be stored.
bool replaceFavorite(QStringList &favorites, const QString &oldName, const QString &newName)
{
    QStringList changed = favorites;
    // Removing first and appending after keeps a name from being listed twice, and it moves a
    // renamed favourite to the end: A, B, C with A renamed to D becomes B, C, D.
    changed.removeAll(oldName);
    if (!newName.isEmpty())
        changed.append(newName);
    if (const Result<void> stored = storeFavorites(changed); !stored) {
        Utility::sharedInstance().showFailure(QStringLiteral("The favourite themes could not be saved."),
                                              stored.error());
        return false;
    }
    favorites = changed;
    return true;
}

// Removes a file, saying why when it cannot.
Result<void> removeFile(const QString &path)
{
    QFile file(path);
    if (file.remove())
        return {};
    qCWarning(lcThemeFiles) << "cannot remove" << path << file.errorString();
    return Failure(QStringLiteral("Cannot remove “%1”: %2.").arg(path, file.errorString()));
}

} // namespace

// The buttons must exist by now, as they start out null. It should run once per window, since a
// second call would connect each click twice.
void PreviewViewController::connectFileActions()
{
    connect(btnNewTheme, &QPushButton::clicked, this, &PreviewViewController::newThemeBtnClick);
    connect(btnDuplicateTheme, &QPushButton::clicked, this, &PreviewViewController::duplicateThemeBtnClick);
    connect(btnRenameTheme, &QPushButton::clicked, this, &PreviewViewController::renameThemeBtnClick);
    connect(btnDeleteTheme, &QPushButton::clicked, this, &PreviewViewController::deleteThemeBtnClick);
    connect(btnRevertToOriginalTheme, &QPushButton::clicked, this,
            &PreviewViewController::RevertToOriginalTheme);
    connect(btnImportTheme, &QPushButton::clicked, this, &PreviewViewController::ImportTheme);
    connect(btnExportTheme, &QPushButton::clicked, this, &PreviewViewController::ExportTheme);
    connect(btnAddToFavorite, &QPushButton::clicked, this, &PreviewViewController::addToFavoriteAction);
    connect(btnExploreCustomUserTheme, &QPushButton::clicked, this,
            &PreviewViewController::btnActionExploreCustomUserTheme);
}

bool PreviewViewController::viewHasWindow() const
{
    // A widget without a parent is its own window, so having a window proves nothing; what counts
    // is that it is visible.
    return m_view && m_view->window()->isVisible();
}

void PreviewViewController::refreshAllThemeNames()
{
    // The default theme is always at index 0, and importThemeFiles relies on that when it starts
    // comparing at 1. A folder that cannot be listed leaves the default theme alone in the list.
    allThemeNames =
        QStringList{kDefaultThemeName} + themeNamesInFolder(themeFolder()).value_or(QStringList());
}

QString PreviewViewController::customThemeBackupPath(const QString &themeFilePath)
{
    // Only the file name is kept, so the backup is found by the theme's name wherever the theme
    // file lies. Neither file needs to exist.
    return Utility::sharedInstance().getCustomThemeBackupFolderPath() + QLatin1Char('/') +
           QFileInfo(themeFilePath).fileName();
}

void PreviewViewController::backUpThemeFile(const QString &themeFilePath)
{
    const QString backup = customThemeBackupPath(themeFilePath);
    QDir().mkpath(QFileInfo(backup).absolutePath());
    // QFile::copy does not overwrite, so the old backup has to go first. If it cannot be removed,
    // the copy fails too and the old backup stays. Both failures are only logged: the theme itself
    // is in place and the caller goes on.
    if (QFileInfo::exists(backup) && !QFile::remove(backup))
        qCWarning(lcThemeFiles) << "cannot remove the old backup" << backup;
    if (!QFile::copy(themeFilePath, backup))
        qCWarning(lcThemeFiles) << "cannot back up" << themeFilePath;
}

// Shared by New, Duplicate, Rename and the import's name clash. It returns as soon as the prompt
// shows; the work goes on later in `completion`, which gets the controller and the name. An empty
// name stands for a cancelled prompt and reaches `completion` only when `alsoOnCancel` is set.
void PreviewViewController::showNamePrompt(
    const QString &message, const QString &oldName,
    std::function<void(PreviewViewController &, const QString &)> completion, bool alsoOnCancel)
{
    // A theme created, renamed or deleted since the menu was built counts.
    refreshAllThemeNames();
    // Only one prompt is kept: one that still shows is hidden and deleted in favour of the new
    // one.
    if (newThemeUIViewController) {
        newThemeUIViewController->hide();
        newThemeUIViewController->deleteLater();
    }
    auto *prompt = new NewThemeUIViewController;
    newThemeUIViewController = prompt;
    prompt->oldName = oldName;
    prompt->themeNames = allThemeNames;
    prompt->message = message;
    prompt->alertString = QStringLiteral("Theme name already exists.");
    prompt->emptyNameString = QStringLiteral("Theme name should not be empty.");
    // The name becomes the theme's file name.
    prompt->refusesUnsafeFileNames = true;
    prompt->onCompletion = [self = QPointer<PreviewViewController>(this), prompt, alsoOnCancel,
                            completion = std::move(completion)](const QString &name) {
        // This function is stored in the prompt, so deleting the prompt at once would destroy the
        // function while it runs, with its captures. It is scheduled before the check on the
        // controller, so the prompt goes away even when the controller is gone.
        prompt->deleteLater();
        if (!self)
            return;
        // Cleared before `completion` runs, because that may open the next prompt, as a run of
        // imports does. The comparison keeps a newer prompt's pointer from being wiped by an older
        // prompt.
        if (self->newThemeUIViewController == prompt)
            self->newThemeUIViewController = nullptr;
        if (!name.isEmpty() || alsoOnCancel)
            completion(*self, name);
    };
    prompt->showIn(m_view);
}

void PreviewViewController::newThemeBtnClick()
{
    // Worked out at the click and carried into the completion, so the file goes to the folder of
    // that moment.
    const QString folder = themeFolder();
    showNamePrompt(
        kNewNameMessage, QStringLiteral("Custom"),
        [folder](PreviewViewController &self, const QString &name) {
            NSTreeNodeUtility &utility = NSTreeNodeUtility::sharedInstance();
            const NSTreeNode::Ptr tree = utility.defaultTree();
            if (!tree)
                return;
            // The colours are reloaded before the tree is written, here as in duplicating the
            // default theme.
            NSTreeNodeUtility::reloadColorForTheme(tree.get());
            const QString path = themeFileIn(folder, name);
            if (const Result<void> saved = themefilecopy::saveTree(tree.get(), path, true); !saved) {
                Utility::sharedInstance().showFailure(
                    QStringLiteral("The new theme “%1” could not be created.").arg(name), saved.error());
                return; // nothing to open
            }
            // This first copy is what RevertToOriginalTheme goes back to for a theme that is not
            // built in, so it is taken right after creation, before any edit.
            backUpThemeFile(path);
            // selectTheme gets just a name, so the flag has to say beforehand that it is a user
            // theme; it may still be set from an open store theme.
            self.m_isStoreThemeSelected = false;
            self.selectTheme(name);
        });
}

void PreviewViewController::duplicateThemeBtnClick()
{
    const QString folder = themeFolder();
    // Name and source are fixed at the click, so the copy is of the theme that was open then, even
    // if another opens while the prompt shows.
    const QString oldName = m_selectedThemeName;
    // The open theme's own file, also for a store theme (whose copy becomes a user theme).
    const QString source = themeFilePath();
    showNamePrompt(
        kNewNameMessage, oldName + QStringLiteral(" Copy"),
        [folder, oldName, source](PreviewViewController &self, const QString &name) {
            const QString target = themeFileIn(folder, name);
            // The three cases below set one result, so that a failure in each of them is told in
            // the same way and nothing is backed up or opened after it.
            Result<void> written = ResultOk;
            // The default theme is written out from the default tree instead of being copied from
            // a file.
            if (oldName == kDefaultThemeName) {
                NSTreeNodeUtility &utility = NSTreeNodeUtility::sharedInstance();
                const NSTreeNode::Ptr tree = utility.defaultTree();
                if (!tree)
                    return;
                NSTreeNodeUtility::reloadColorForTheme(tree.get());
                written = themefilecopy::saveTree(tree.get(), target, true);
            } else if (source.isEmpty()) {
                written = Failure(QStringLiteral("The theme \"%1\" has no file to copy.").arg(oldName));
            } else {
                written = themefilecopy::copyToNew(source, target);
            }
            if (!written) {
                Utility::sharedInstance().showFailure(
                    QStringLiteral("The theme “%1” could not be duplicated.").arg(oldName), written.error());
                return;
            }
            backUpThemeFile(target);
            self.m_isStoreThemeSelected = false;
            self.selectTheme(name);
        });
}

// Works on the user's own themes only. The file is renamed first, and the records that hold the
// old name (backup, last selection, favourites) follow only once that has worked.
void PreviewViewController::renameThemeBtnClick()
{
    if (m_selectedThemeName == kDefaultThemeName || m_isStoreThemeSelected)
        return;
    const QString folder = themeFolder();
    const QString oldName = m_selectedThemeName;
    showNamePrompt(
        kNewNameMessage, oldName, [folder, oldName](PreviewViewController &self, const QString &name) {
            UserDefaults &defaults = UserDefaults::standard();
            const QString lastSelected = defaults.string(kLastSelectedTheme);
            const QString oldPath = themeFileIn(folder, oldName);
            const QString newPath = themeFileIn(folder, name);
            QFile file(oldPath);
            // QFile::rename refuses a target that already exists, so another theme's file is not
            // overwritten.
            if (!file.rename(newPath)) {
                // The theme keeps its name: no default changes, the open theme stays.
                qCWarning(lcThemeFiles)
                    << "cannot rename" << oldPath << "to" << newPath << file.errorString();
                Utility::sharedInstance().showFailure(
                    QStringLiteral("The theme “%1” could not be renamed.").arg(oldName),
                    QStringLiteral("Cannot rename “%1” to “%2”: %3.")
                        .arg(oldPath, newPath, file.errorString()));
                return;
            }
            // The theme file has its new name; what follows only keeps the records in step.
            const QString oldBackup = customThemeBackupPath(oldPath);
            // The backup is looked up by the theme's name, so without this step the renamed theme
            // would have nothing to revert to. A failure is logged only, and the rename stands.
            if (QFileInfo::exists(oldBackup) && !QFile::rename(oldBackup, customThemeBackupPath(newPath)))
                qCWarning(lcThemeFiles) << "cannot rename the backup" << oldBackup;
            // The record is changed only when it named this theme; a failure is told, but the
            // rename goes on.
            if (lastSelected == oldName) {
                if (const Result<void> stored = defaults.setObject(kLastSelectedTheme, PlistValue(name));
                    !stored)
                    Utility::sharedInstance().showFailure(
                        QStringLiteral("The selected theme could not be recorded."), stored.error());
            }
            // The outcome can be ignored, since replaceFavorite tells the user itself and then
            // leaves the list as it was.
            if (self.favoriteThemeNames.contains(oldName))
                replaceFavorite(self.favoriteThemeNames, oldName, name);
            // Opened again under the new name, so that later saves go to the renamed file.
            self.selectTheme(name);
        });
}

// The theme file goes first, because a failure there must leave everything else untouched. After
// it come the backup and the favourite, and last the default theme is opened in place of the
// deleted one.
void PreviewViewController::deleteThemeBtnClick()
{
    if (m_selectedThemeName == kDefaultThemeName || m_isStoreThemeSelected)
        return;
    const QString name = m_selectedThemeName;
    if (!confirm(QStringLiteral("Are you sure you want to delete the ") + name + QStringLiteral(" theme?")))
        return;
    const QString path = themeFileIn(themeFolder(), name);
    if (const Result<void> removed = removeFile(path); !removed) {
        // The theme is still there: it stays open and listed.
        Utility::sharedInstance().showFailure(
            QStringLiteral("The theme “%1” could not be deleted.").arg(name), removed.error());
        return;
    }
    const QString backup = customThemeBackupPath(path);
    if (QFileInfo::exists(backup))
        (void)removeFile(backup); // logged; a stale backup only offers an older revert
    // The empty new name makes this a plain removal.
    if (favoriteThemeNames.contains(name))
        replaceFavorite(favoriteThemeNames, name, QString());
    // The store flag needs no change: a store theme was turned away at the top.
    selectTheme(kDefaultThemeName);
}

// Takes the original from the application's own themes when it has one of that name, otherwise
// from the backup copy. Either way the user's file is replaced and all edits in it are lost, hence
// the question.
void PreviewViewController::RevertToOriginalTheme()
{
    const QString name = m_selectedThemeName;
    const QString question =
        QStringLiteral("Are you sure you want to reset ") + name + QStringLiteral(" theme to original?");
    QString source;
    QString target;
    if (isSelectedThemeBundled()) {
        if (!confirm(question))
            return;
        source = Bundle::main().resourcePath() + QStringLiteral("/theme/") + name + QLatin1Char('.') +
                 kThemeExtension;
        target = themeFolder() + QLatin1Char('/') + QFileInfo(source).fileName();
    } else {
        source = Utility::sharedInstance().getCustomThemeBackupFolderPath() + QLatin1Char('/') + name +
                 QLatin1Char('.') + kThemeExtension;
        // Checked before the question, so the user is not asked to confirm a revert that has
        // nothing to go back to.
        if (!QFileInfo::exists(source))
            return;
        if (!confirm(question))
            return;
        target = themeFileIn(themeFolder(), name);
    }
    if (const Result<void> copied = themefilecopy::replaceWithCopy(source, target); !copied) {
        qCWarning(lcThemeFiles) << "cannot revert" << target << "from" << source;
        Utility::sharedInstance().showFailure(
            QStringLiteral("The theme “%1” could not be reverted.").arg(name), copied.error());
        return;
    }
    // Selecting the same name again reads the restored file, so the window no longer shows the
    // replaced colours.
    selectTheme(m_selectedThemeName);
}

void PreviewViewController::ImportTheme()
{
    if (!viewHasWindow())
        return;
    modal::OpenPanelRequest request;
    request.message = QStringLiteral("Import Theme");
    request.allowsMultipleSelection = true;
    request.canChooseFiles = true;
    request.canChooseDirectories = false;
    request.allowedFileTypes = {kThemeExtension};
    const std::optional<QStringList> chosen = modal::runOpenPanelMultiple(request);
    if (!chosen || chosen->isEmpty())
        return;
    // Whether a single file was chosen is settled here and passed along, because the list shrinks:
    // the last of three files must not count as the only one.
    importThemeFiles(*chosen, chosen->size() == 1);
}

// Works through its own copy of the list until a name clashes, then returns and lets the prompt's
// answer carry on. With a, b, c where b clashes, a is imported, the prompt for b holds the list
// with c, and its answer imports b and calls this again for c.
void PreviewViewController::importThemeFiles(QStringList paths, bool oneChosen)
{
    while (!paths.isEmpty()) {
        const QString path = paths.takeFirst();
        const QFileInfo file(path);
        // A file with another extension is passed over without a message.
        if (file.suffix().compare(kThemeExtension, Qt::CaseInsensitive) != 0)
            continue;
        // A file that holds no theme is refused before a clash would ask for a name for it.
        if (const Result<PlistDict> theme = NSTreeNodeUtility::readImportedTheme(path); !theme) {
            showImportFailure(theme.error());
            continue;
        }
        // Cuts only the last extension: "My.Theme.qorvt" gives "My.Theme".
        const QString name = file.completeBaseName();
        // Names that differ only in case would be two files here but are one theme to the user.
        refreshAllThemeNames();
        bool clash = false;
        // Index 0 is the entry for the default theme and is not compared. The list was just read
        // again, so a theme imported earlier in the same run counts as well.
        for (qsizetype i = 1; i < allThemeNames.size(); ++i)
            clash = clash || allThemeNames.at(i).compare(name, Qt::CaseInsensitive) == 0;
        if (!clash) {
            importThemeFile(path, name, oneChosen);
            continue;
        }
        // One prompt at a time: the files after this one wait for its answer, also when it is cancelled.
        showNamePrompt(
            kClashMessage, name,
            [path, paths, oneChosen](PreviewViewController &self, const QString &entered) {
                // An empty name means this one file is skipped. The call after it runs in both
                // cases, which is why the prompt is asked to report a cancel too; otherwise the
                // waiting files would be lost.
                if (!entered.isEmpty())
                    self.importThemeFile(path, entered, oneChosen);
                self.importThemeFiles(paths, oneChosen);
            },
            true);
        return;
    }
}

// Imports one file under a name already settled by the caller. On failure it tells the user and
// returns false, with no backup made and the open theme unchanged.
bool PreviewViewController::importThemeFile(const QString &path, const QString &name, bool oneChosen)
{
    const QString destination = themeFileIn(themeFolder(), name);
    if (const Result<void> imported = NSTreeNodeUtility::sharedInstance().importTheme(path, destination);
        !imported) {
        showImportFailure(imported.error());
        return false;
    }
    backUpThemeFile(destination);
    // Only a file chosen alone is opened; after a choice of several the open theme stays.
    if (oneChosen) {
        m_isStoreThemeSelected = false;
        selectTheme(name);
    }
    return true;
}

void PreviewViewController::ExportTheme()
{
    // The same themes are turned away as in validateMenuItem, since the button leads here without
    // passing through the menu.
    if (m_selectedThemeName == kDefaultThemeName || m_isStoreThemeSelected || !viewHasWindow())
        return;
    const QString name = m_selectedThemeName;
    modal::SavePanelRequest request;
    request.message = QStringLiteral("Export Theme");
    request.allowsOtherFileTypes = false;
    request.nameFieldStringValue = name;
    request.canCreateDirectories = true;
    request.extensionHidden = false;
    request.canSelectHiddenExtension = true;
    request.allowedFileTypes = {kThemeExtension};
    const std::optional<QString> chosen = modal::runSavePanel(request);
    // No value or an empty path means that nothing was chosen, so nothing is written.
    if (!chosen || chosen->isEmpty())
        return;
    // The Option key is read here, after the save panel has closed, not at the click that opened
    // it.
    if (!NSTreeNodeUtility::sharedInstance().exportTheme(name, *chosen, !isOptionHeld())) {
        qCWarning(lcThemeFiles) << "export failed" << *chosen;
        Utility::sharedInstance().showExportFailure(*chosen);
    }
}

void PreviewViewController::addToFavoriteAction()
{
    const bool isFavorite = favoriteThemeNames.contains(m_selectedThemeName);
    // One call serves both directions: a favourite is replaced by nothing, any other theme by
    // itself, which appends it to the list.
    replaceFavorite(favoriteThemeNames, m_selectedThemeName, isFavorite ? QString() : m_selectedThemeName);
    // The star shows what is stored: a click whose change could not be saved leaves it as it was.
    btnAddToFavorite->setChecked(favoriteThemeNames.contains(m_selectedThemeName));
}

void PreviewViewController::btnActionExploreCustomUserTheme()
{
    if (isOptionHeld()) {
        QString address = UserDefaults::standard().string(kShopAddressKey);
        if (address.isEmpty())
            address = kDefaultShopAddress;
        // Strict parsing makes a malformed address invalid instead of repairing it.
        const QUrl shop(address + QStringLiteral("/shop/"), QUrl::StrictMode);
        // An address such as "myshop" still parses, as a relative one, so scheme and host are
        // asked for as well. When one is missing, the click falls through to the store window.
        if (shop.isValid() && !shop.scheme().isEmpty() && !shop.host().isEmpty()) {
            workspace::openURL(shop.toString());
            return;
        }
    }
    if (m_showStoreWindow)
        m_showStoreWindow();
    else
        qCInfo(lcThemeFiles) << "no store window";
}
