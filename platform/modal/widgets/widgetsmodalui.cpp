/*
 * Shows the requests of the modal interface as Qt dialogs in one dark style and turns what the
 * user did into a button number, a path, a list of paths or none. The run methods build their
 * dialog on the stack and block in exec(), while beginOpenPanel leaves a heap dialog open and
 * answers through its completion. In the open panels EnableFilter decides which entries can be
 * picked, and ValidatingDialog may refuse to close. The native file dialog is turned off
 * throughout, because it would take neither the proxy model nor the style sheet.
 */
#include "widgetsmodalui.h"

#include "widgets/windowmanager.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QMessageBox>
#include <QPushButton>
#include <QSortFilterProxyModel>

namespace modal {

namespace {

const char kDarkStyle[] = "QWidget { background-color: #2b2b2e; color: #e6e6e6; }"
                          "QPushButton { background-color: #3c3c40; border: 1px solid #56565c;"
                          " padding: 4px 14px; border-radius: 4px; }"
                          "QPushButton:default { background-color: #2f6fd6; }";

// Goes by the ending of the path alone, in any case: "/Apps/Foo.APP" matches, the same path with a
// trailing slash does not.
bool isBundleFolder(const QString &path)
{
    return path.endsWith(QLatin1String(".app"), Qt::CaseInsensitive);
}

// Greys out the entries the caller does not enable.
class EnableFilter final : public QSortFilterProxyModel
{
public:
    explicit EnableFilter(std::function<bool(const QString &)> enable) : m_enable(std::move(enable)) {}

    // The view asks for these flags when it draws an entry and when the user tries to pick it, so
    // clearing both bits greys the entry and refuses the click. The predicate runs on each such
    // query, so a slow one slows the panel.
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        Qt::ItemFlags f = QSortFilterProxyModel::flags(index);
        auto *fs = qobject_cast<QFileSystemModel *>(sourceModel());
        if (!fs || !m_enable)
            return f;
        // The index belongs to this proxy; the file system model understands only its own, hence
        // the mapping.
        const QString path = fs->filePath(mapToSource(index));
        if (!m_enable(path))
            f &= ~(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        return f;
    }

private:
    std::function<bool(const QString &)> m_enable;
};

// Runs the caller's validation before closing; a refused entry keeps the panel open.
class ValidatingDialog final : public QFileDialog
{
public:
    std::function<bool(const QString &)> validate;

    // Closes the dialog without going through accept(), so a path that has already been validated
    // is not validated twice. QFileDialog keeps done() protected, which is why callers need this
    // method.
    void finishWith(int result) { done(result); }

    void accept() override
    {
        const QStringList files = selectedFiles();
        // An empty selection skips the validation and is left to QFileDialog::accept().
        if (validate && !files.isEmpty() && !validate(files.first()))
            return;
        QFileDialog::accept();
    }
};

// Panels shown from a window are modal to that window only, as sheets are.
void attachToActiveWindow(QFileDialog &dialog)
{
    // With no active window the dialog stays on its own, and exec() makes it modal to the
    // application.
    if (QWidget *window = QApplication::activeWindow()) {
        // setParent() replaces the window flags, so they are passed again with Qt::Dialog; without
        // that the dialog would become a child widget drawn inside the window.
        dialog.setParent(window, dialog.windowFlags() | Qt::Dialog);
        dialog.setWindowModality(Qt::WindowModal);
    }
}

// Turns {"png", "jpg"} into {"*.png", "*.jpg"}.
QStringList nameFilters(const QStringList &types)
{
    QStringList patterns;
    for (const QString &type : types)
        patterns.append(QStringLiteral("*.") + type);
    return patterns;
}

} // namespace

// Blocks until the box closes, then finds the answer by comparing the pressed button with the
// pointer kept from addButton().
int WidgetsModalUI::runAlert(const AlertRequest &request)
{
    QMessageBox box;
    box.setIcon(request.style == AlertStyle::Informational ? QMessageBox::Information
                : request.style == AlertStyle::Critical    ? QMessageBox::Critical
                                                           : QMessageBox::Warning);
    box.setStyleSheet(QLatin1String(kDarkStyle));
    box.setText(request.title);
    box.setInformativeText(request.informativeText);
    QPushButton *first = box.addButton(request.firstButton, QMessageBox::AcceptRole);
    QPushButton *second = nullptr;
    // As the box's one RejectRole button, this is also the button that Escape presses.
    if (!request.secondButton.isEmpty())
        second = box.addButton(request.secondButton, QMessageBox::RejectRole);
    box.setDefaultButton(first);
    // Modal to no other window: exec() keeps it modal to itself and leaves the rest answering.
    if (m_alertScope == AlertScope::Itself)
        box.setWindowModality(Qt::WindowModal);
    if (request.activatesApplication) {
        // The platform's modal alerts float above every application's ordinary windows, and one
        // that activates its application also takes the keyboard, even where the window manager
        // keeps a background application's new window behind the window in front.
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
        // Has to come before exec(), which returns only after the box has closed.
        windowmanager::bringToFront(&box);
    }
    box.exec();
    // clickedButton() is null when the box closed without a press, so that case goes on to the
    // line below.
    if (box.clickedButton() == first)
        return kFirstButton;
    // Escape, or the application quitting under it, answers as the second button would.
    return second ? kSecondButton : kFirstButton;
}

// A path can leave here in two ways. The confirming button goes through accept(), and the path is
// read from selectedFiles(); entering a bundle folder goes through choose(), which stores the path
// in `chosen` and closes the dialog itself.
std::optional<QString> WidgetsModalUI::runOpenPanel(const OpenPanelRequest &request)
{
    ValidatingDialog dialog;
    dialog.validate = request.validate;
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setStyleSheet(QLatin1String(kDarkStyle));
    dialog.setWindowTitle(request.message);
    dialog.setLabelText(QFileDialog::LookIn, request.message);
    // A request that allows both files and folders gets ExistingFile mode, where a folder is
    // entered rather than returned; a bundle folder is still picked, through choose().
    dialog.setFileMode(request.canChooseDirectories && !request.canChooseFiles ? QFileDialog::Directory
                                                                               : QFileDialog::ExistingFile);
    if (!request.directory.isEmpty())
        dialog.setDirectory(request.directory);
    // The dialog becomes the proxy's parent and sets its own file system model as the source, so
    // nothing here deletes the proxy.
    dialog.setProxyModel(new EnableFilter(request.shouldEnable));

    std::optional<QString> chosen;
    // finishWith() passes accept() by, so both of the caller's checks are made here. False means
    // that the folder was refused and the dialog is still open.
    auto choose = [&](const QString &path) {
        if (request.shouldEnable && !request.shouldEnable(path))
            return false;
        if (request.validate && !request.validate(path))
            return false;
        chosen = path;
        dialog.finishWith(QDialog::Accepted);
        return true;
    };
    // Opening an "*.app" folder selects it rather than showing its inside.
    QObject::connect(&dialog, &QFileDialog::directoryEntered, &dialog, [&](const QString &dir) {
        // A refused "/Apps/Foo.app" sends the panel back to "/Apps".
        if (isBundleFolder(dir) && !choose(dir))
            dialog.setDirectory(QFileInfo(dir).absolutePath());
    });
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // Looked at first: once a bundle folder has been entered, the dialog's own selection need not
    // name it.
    if (chosen)
        return chosen;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty())
        return std::nullopt;
    return files.first();
}

// Returns while the panel is still open, so the dialog lives on the heap and keeps what it needs
// of the request; the finished handler takes over the completion. Accepting without a selection
// completes with none, as cancelling does.
void WidgetsModalUI::beginOpenPanel(const OpenPanelRequest &request, OpenPanelCompletion completion)
{
    auto *dialog = new ValidatingDialog;
    // Qt puts the deletion off to the event loop, so the finished handler can still read
    // selectedFiles().
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->validate = request.validate;
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    // Qt's ReadOnly option disables the creation of folders in the panel.
    dialog->setOption(QFileDialog::ReadOnly, !request.canCreateDirectories);
    dialog->setStyleSheet(QLatin1String(kDarkStyle));
    dialog->setWindowTitle(request.title.isEmpty() ? request.message : request.title);
    dialog->setLabelText(QFileDialog::LookIn, request.message);
    if (!request.prompt.isEmpty())
        dialog->setLabelText(QFileDialog::Accept, request.prompt);
    dialog->setFileMode(request.canChooseDirectories && !request.canChooseFiles ? QFileDialog::Directory
                                                                                : QFileDialog::ExistingFile);
    if (!request.directory.isEmpty())
        dialog->setDirectory(request.directory);
    dialog->setProxyModel(new EnableFilter(request.shouldEnable));
    QObject::connect(dialog, &QDialog::finished, dialog,
                     [dialog, completion = std::move(completion)](int result) {
                         const QStringList files = dialog->selectedFiles();
                         if (result != QDialog::Accepted || files.isEmpty())
                             completion(std::nullopt);
                         else
                             completion(files.first());
                     });
    // Shows the dialog and returns at once. open() makes it window-modal, and without a parent
    // there is no window for it to block.
    dialog->open();
}

std::optional<QStringList> WidgetsModalUI::runOpenPanelMultiple(const OpenPanelRequest &request)
{
    // A request that uses neither extra is a plain open panel: runOpenPanel serves it, bundle
    // folders included, and its path comes back as a list of one.
    if (!request.allowsMultipleSelection && request.allowedFileTypes.isEmpty()) {
        const std::optional<QString> one = runOpenPanel(request);
        return one ? std::optional<QStringList>(QStringList{*one}) : std::nullopt;
    }
    ValidatingDialog dialog;
    dialog.validate = request.validate;
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setStyleSheet(QLatin1String(kDarkStyle));
    dialog.setWindowTitle(request.message);
    dialog.setFileMode(request.allowsMultipleSelection ? QFileDialog::ExistingFiles
                                                       : QFileDialog::ExistingFile);
    if (!request.directory.isEmpty())
        dialog.setDirectory(request.directory);
    const QStringList types = request.allowedFileTypes;
    const auto enable = request.shouldEnable;
    // The type test ignores case; folders stay open to browse.
    dialog.setProxyModel(new EnableFilter([types, enable](const QString &path) {
        // Without this a folder such as "/in" would fail the type test, be greyed out and could
        // not be entered.
        if (QFileInfo(path).isDir())
            return true;
        return hasAllowedFileType(path, types) && (!enable || enable(path));
    }));
    attachToActiveWindow(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    QStringList files;
    // Checked again because a typed name does not pass through the greyed-out view, and folders
    // were enabled there only for browsing. With types {"png"}, the selection a.png and b.txt
    // gives a.png alone; if nothing is left, the answer is none.
    for (const QString &file : dialog.selectedFiles()) {
        if (hasAllowedFileType(file, types) && (!enable || enable(file)))
            files.append(file);
    }
    if (files.isEmpty())
        return std::nullopt;
    return files;
}

std::optional<QString> WidgetsModalUI::runSavePanel(const SavePanelRequest &request)
{
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setStyleSheet(QLatin1String(kDarkStyle));
    dialog.setWindowTitle(request.message);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::ReadOnly, !request.canCreateDirectories);
    if (!request.directory.isEmpty())
        dialog.setDirectory(request.directory);
    if (!request.allowedFileTypes.isEmpty()) {
        // The patterns are joined into one filter, so files of all the types show together:
        // {"png", "jpg"} gives "*.png *.jpg". Allowing other types adds "*" as a second choice.
        QStringList filters{nameFilters(request.allowedFileTypes).join(QLatin1Char(' '))};
        if (request.allowsOtherFileTypes)
            filters.append(QStringLiteral("*"));
        dialog.setNameFilters(filters);
        // The dialog adds this to a name without an extension: with "txt" first, "notes" becomes
        // "notes.txt".
        dialog.setDefaultSuffix(request.allowedFileTypes.first());
    }
    dialog.selectFile(request.nameFieldStringValue);
    attachToActiveWindow(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty())
        return std::nullopt;
    // With types {"txt"} and no others allowed, "a.md" becomes "a.md.txt" and "a.TXT" stays as it
    // is. An empty type list accepts any path, so first() is not called on an empty list.
    QString path = files.first();
    // A name typed with another extension gets the required one added.
    if (!request.allowsOtherFileTypes && !hasAllowedFileType(path, request.allowedFileTypes))
        path += QLatin1Char('.') + request.allowedFileTypes.first();
    return path;
}

} // namespace modal
