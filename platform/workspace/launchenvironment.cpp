#include "launchenvironment.h"

#include "foundation/bundle.h"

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
    const std::optional<Bundle> bundle = Bundle::fromPath(bundlePath);
    if (!bundle)
        return std::nullopt;
    const QString executable = bundle->executablePath();
    if (executable.isEmpty() || !QFileInfo(executable).isExecutable())
        return std::nullopt;
    QProcess process;
    process.setProgram(executable);
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());
    qint64 pid = 0;
    if (!process.startDetached(&pid))
        return std::nullopt;
    return static_cast<pid_t>(pid);
}

} // namespace workspace
