#include "loginitem.h"

#include "foundation/atomicfile.h"
#include "foundation/standardpaths.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace loginitem {

namespace {

// The entry's keys of its [Desktop Entry] group.
QHash<QString, QString> desktopEntry(const QString &path, bool *readable)
{
    QHash<QString, QString> keys;
    QFile file(path);
    *readable = file.open(QIODevice::ReadOnly);
    bool inGroup = false;
    while (*readable && !file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (inGroup && equals > 0 && !line.startsWith(QLatin1Char('#')))
            keys.insert(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
    }
    return keys;
}

// The program of an Exec value: its first argument, quotes and escapes undone.
QString execProgram(const QString &exec)
{
    if (!exec.startsWith(QLatin1Char('"')))
        return exec.section(QLatin1Char(' '), 0, 0);
    QString program;
    for (qsizetype i = 1; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (c == QLatin1Char('\\') && i + 1 < exec.size()) {
            program += exec[++i];
            continue;
        }
        if (c == QLatin1Char('"'))
            return program;
        program += c;
    }
    return {};
}

bool fail(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return false;
}

} // namespace

QString entryPath(const QString &identifier)
{
    return standardpaths::preferences() + QStringLiteral("/autostart/") + identifier +
           QStringLiteral(".desktop");
}

QString quotedExecArgument(const QString &path)
{
    QString quoted = QStringLiteral("\"");
    for (const QChar c : path) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return {};
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted += QLatin1Char('"');
    // The entry's own string escapes double every backslash once more.
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return quoted;
}

int status(const QString &identifier)
{
    const QString path = entryPath(identifier);
    if (!QFileInfo::exists(path))
        return kNotRegistered;
    bool readable = false;
    const QHash<QString, QString> keys = desktopEntry(path, &readable);
    if (keys.value(QStringLiteral("Hidden")).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
        keys.value(QStringLiteral("X-GNOME-Autostart-enabled"))
                .compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return kRequiresApproval;
    QString exec = keys.value(QStringLiteral("Exec"));
    exec.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
    const QString program = execProgram(exec);
    if (!readable || program.isEmpty() || !QFileInfo(program).isExecutable())
        return kNotFound;
    return kEnabled;
}

bool registerItem(const QString &identifier, const QString &executable, QString *error)
{
    const QString exec = quotedExecArgument(executable);
    if (exec.isEmpty())
        return fail(error, QStringLiteral("the program path cannot be written into a desktop entry"));
    const QString entry = QStringLiteral("[Desktop Entry]\nType=Application\nName=Tintora Helper\nExec=") +
                          exec + QStringLiteral("\nX-GNOME-Autostart-enabled=true\nNoDisplay=true\n");
    if (!atomicfile::write(entryPath(identifier), entry.toUtf8()))
        return fail(
            error,
            QStringLiteral("the autostart entry could not be written at %1").arg(entryPath(identifier)));
    return true;
}

bool unregisterItem(const QString &identifier, QString *error)
{
    const QString path = entryPath(identifier);
    if (QFileInfo::exists(path) && !QFile::remove(path))
        return fail(error, QStringLiteral("the autostart entry could not be removed at %1").arg(path));
    return true;
}

} // namespace loginitem
