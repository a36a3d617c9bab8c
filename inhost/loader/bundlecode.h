#pragma once

#include <QString>
#include <optional>

// What the loader does on disk: the folders the bundle lives in, and loading the bundle's code.
namespace bundlecode {

// Makes relativePath below baseFolder, folder by folder. Each folder it makes gets mode 0755
// whatever the umask: a folder others may write would make every bundle below it untrusted.
// Existing folders are left as they are.
void makeFolders(const QString &baseFolder, const QString &relativePath);

// Loads the executable that the bundle's Info.plist names. The name must be a plain file name in
// the bundle's own Contents/MacOS, and the file it leads to must really lie inside the bundle (the
// launcher's check, BundleCodeFile); it is checked through its descriptor (a regular file of this
// user that no one else may write) and loaded from that descriptor, so nothing can be swapped in
// between the check and the load. None on success, else why not.
std::optional<QString> load(const QString &bundlePath, const QString &executableName);

// The same for a code file in another folder of the bundle's Contents (a plain folder name, such
// as "Frameworks"), with the same checks; handle, when given, receives the loaded code's handle.
std::optional<QString> loadFromContents(const QString &bundlePath, const char *contentsFolder,
                                        const QString &fileName, void **handle = nullptr);

} // namespace bundlecode
