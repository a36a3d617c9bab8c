#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>
#include <cstddef>
#include <cstdint>

// What every driver shares: the input as bytes, and a scratch file for the readers that take a path.
namespace fuzzinput {

inline QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// One file per process in the temporary folder, rewritten for every input.
inline QString scratchFile(const QString &name, const QByteArray &contents)
{
    const QString path =
        QDir::tempPath() +
        QStringLiteral("/tintora-fuzz-%1-%2").arg(QCoreApplication::applicationPid()).arg(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(contents);
    return path;
}

} // namespace fuzzinput
