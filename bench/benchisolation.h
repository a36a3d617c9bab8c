#pragma once

// Points a benchmark process's home, XDG folders and applications folder below `root`, as the test
// main does for tests, so a benchmark never touches the real home.

#include <QDir>
#include <QFile>
#include <QString>

inline void isolateBenchmark(const QString &root)
{
    const auto set = [&](const char *variable, const char *sub) {
        const QString path = root + QLatin1Char('/') + QLatin1String(sub);
        QDir().mkpath(path);
        qputenv(variable, QFile::encodeName(path));
    };
    set("HOME", "home");
    set("XDG_DATA_HOME", "home/.local/share");
    set("XDG_CONFIG_HOME", "home/.config");
    set("XDG_CACHE_HOME", "home/.cache");
    set("XDG_RUNTIME_DIR", "runtime");
    set("TINTORA_APPLICATIONS_DIR", "Applications");
    QFile::setPermissions(root + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}
