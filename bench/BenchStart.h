// What every benchmark does first in main(): it keeps the environment it was started with,
// in which its peers (bsdtar, 7zz, zip, cp) and its own child processes are run as a user
// runs them, then names the time zone as every program of ours does.
#pragma once

#include "VQArchiveKit/VQArchiveKit.h"

#include <QByteArray>
#include <QFile>
#include <QProcessEnvironment>
#include <QStringList>

#include <vector>

namespace BenchStart {

/// The environment the benchmark was started with, before it named the time zone.
inline const QProcessEnvironment& startEnvironment()
{
    static const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    return environment;
}

/// Call first in main(), before the application object and any other thread exist.
inline void nameTimeZone()
{
    startEnvironment();
    VQArchiveKit::ensureLocalTimeZone();
}

/// The start environment as "NAME=value" strings for execve; keep it alive until the exec.
inline std::vector<QByteArray> startEnvironmentStrings()
{
    std::vector<QByteArray> strings;
    for (const QString& entry : startEnvironment().toStringList())
        strings.push_back(QFile::encodeName(entry));
    return strings;
}

} // namespace BenchStart
