#include "launchenvironment.h"

#include "sessionlaunch.h"

#include <QFileInfo>
#include <QProcess>

namespace workspace {

bool isInsertableLibraryPath(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isAbsolute() && !path.contains(QLatin1Char(' ')) &&
           !path.contains(QLatin1Char(':'));
}

QProcessEnvironment environmentWithInsertedLibrary(const QString &library)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Whatever this process was started with is not the host's to carry.
    environment.remove(QLatin1String(kLibraryInsertionVariable));
    if (!library.isEmpty())
        environment.insert(QLatin1String(kLibraryInsertionVariable), library);
    return environment;
}

std::optional<pid_t> openApplicationWithEnvironment(const QString &bundlePath,
                                                    const QProcessEnvironment &environment)
{
    return openBundleInNewSession(bundlePath, {}, environment);
}

} // namespace workspace
