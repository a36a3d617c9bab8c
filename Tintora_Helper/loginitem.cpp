#include "loginitem.h"

#include "foundation/atomicfile.h"
#include "foundation/standardpaths.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <utility>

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

// What a shell started by its plain path runs: the program named by its first argument, with the rest.
const QString kTrampoline = QStringLiteral("exec \"$0\" \"$@\"");
const QString kShell = QStringLiteral("/bin/sh");

// An Exec value's arguments as a launcher reads them: the entry's string escapes undone, then the
// field codes ("%%" a percent sign; the others stand for documents and are left out), then the
// quoting (a double-quoted argument takes "\" before '"', '`', '$' and '\').
QStringList execArguments(const QString &value)
{
    QString unescaped;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            unescaped += c;
            continue;
        }
        const QChar next = value[++i];
        if (next == QLatin1Char('s'))
            unescaped += QLatin1Char(' ');
        else if (next == QLatin1Char('n'))
            unescaped += QLatin1Char('\n');
        else if (next == QLatin1Char('t'))
            unescaped += QLatin1Char('\t');
        else if (next == QLatin1Char('r'))
            unescaped += QLatin1Char('\r');
        else if (next == QLatin1Char('\\'))
            unescaped += QLatin1Char('\\');
        else
            unescaped += QLatin1Char('\\') + QString(next);
    }
    QString expanded;
    for (qsizetype i = 0; i < unescaped.size(); ++i) {
        if (unescaped[i] != QLatin1Char('%')) {
            expanded += unescaped[i];
        } else if (i + 1 < unescaped.size()) {
            if (unescaped[++i] == QLatin1Char('%'))
                expanded += QLatin1Char('%');
        }
    }
    QStringList arguments;
    QString current;
    bool inArgument = false;
    for (qsizetype i = 0; i < expanded.size(); ++i) {
        const QChar c = expanded[i];
        if (c == QLatin1Char(' ')) {
            if (inArgument)
                arguments.append(std::exchange(current, QString()));
            inArgument = false;
            continue;
        }
        inArgument = true;
        if (c != QLatin1Char('"')) {
            current += c;
            continue;
        }
        for (++i; i < expanded.size() && expanded[i] != QLatin1Char('"'); ++i) {
            if (expanded[i] == QLatin1Char('\\') && i + 1 < expanded.size())
                ++i;
            current += expanded[i];
        }
        if (i == expanded.size())
            return {}; // a quote left open: no launcher runs this entry
    }
    if (inArgument)
        arguments.append(current);
    return arguments;
}

// The program an Exec value starts, through the shell of execCommand too.
QString execProgram(const QString &value)
{
    const QStringList arguments = execArguments(value);
    if (arguments.size() >= 4 && arguments[0] == kShell && arguments[1] == QLatin1String("-c") &&
        arguments[2] == kTrampoline)
        return arguments[3];
    return arguments.value(0);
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
        if (c == QLatin1Char('%'))
            quoted += c; // "%%": a lone "%" would start a field code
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
    const QString program = execProgram(keys.value(QStringLiteral("Exec")));
    if (!readable || program.isEmpty() || !QFileInfo(program).isExecutable())
        return kNotFound;
    return kEnabled;
}

QString execCommand(const QString &program)
{
    const QString quoted = quotedExecArgument(program);
    if (quoted.isEmpty() || !program.contains(QLatin1Char('%')))
        return quoted;
    // GLib looks for an entry's program on disk before it undoes "%%", so it never loads an entry whose
    // program path holds a "%": a shell named by its plain path starts the program instead.
    return kShell + QStringLiteral(" -c ") + quotedExecArgument(kTrampoline) + QLatin1Char(' ') + quoted;
}

bool registerItem(const QString &identifier, const QString &executable, QString *error)
{
    const QString exec = execCommand(executable);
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
