// The application's one log file, "brenn.log" in the user's cache folder, which goes
// out with every support e-mail. The first line logged in a run replaces the previous
// run's file. Log through VQ_LOG, from any thread; every line is at info level.
#pragma once

#include <QString>
#include <QUrl>

namespace spdlog {
class logger;
}

/// The log file's place; made once, without touching the file.
QUrl logFileURL();
/// The logger, set up at its first use (which removes the previous run's file).
spdlog::logger& appLog();
/// Writes one info line naming the calling file, function and line.
void appLogWrite(const char* file, int line, const char* function, const QString& message);
/// Hands every line written so far to the file (before the file is attached somewhere).
void appLogFlush();

#define VQ_LOG(message)                                                                            \
    appLogWrite(__FILE__, __LINE__, static_cast<const char*>(__func__), (message))
