#include "VQAppLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <spdlog/logger.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/null_sink.h>

#include <atomic>
#include <cstdio>
#include <cstring>

namespace {

const char kLogFileName[] = "brenn.log";
std::atomic<spdlog::logger*> madeLogger{nullptr};
// time, level, file name, function, line, message: "09:05:03.007 INFO VQBookMarkCacher.store:105 -
// x"
const char kLinePattern[] = "%H:%M:%S.%e %q %w.%!:%# - %v";

// spdlog's own level names are lower case and abbreviated; the log shows these.
class LevelNameFlag : public spdlog::custom_flag_formatter
{
public:
    void format(const spdlog::details::log_msg& message, const std::tm&,
                spdlog::memory_buf_t& destination) override
    {
        const char* name = "INFO";
        switch (message.level) {
        case spdlog::level::trace:
            name = "VERBOSE";
            break;
        case spdlog::level::debug:
            name = "DEBUG";
            break;
        case spdlog::level::info:
            name = "INFO";
            break;
        case spdlog::level::warn:
            name = "WARNING";
            break;
        default:
            name = "ERROR";
            break;
        }
        destination.append(name, name + std::strlen(name));
    }
    std::unique_ptr<custom_flag_formatter> clone() const override
    {
        return spdlog::details::make_unique<LevelNameFlag>();
    }
};

// The source file's last component up to its first dot.
class FileNameFlag : public spdlog::custom_flag_formatter
{
public:
    void format(const spdlog::details::log_msg& message, const std::tm&,
                spdlog::memory_buf_t& destination) override
    {
        const char* path = message.source.filename ? message.source.filename : "";
        const char* name = std::strrchr(path, '/');
        name = name ? name + 1 : path;
        const char* dot = std::strchr(name, '.');
        destination.append(name, dot ? dot : name + std::strlen(name));
    }
    std::unique_ptr<custom_flag_formatter> clone() const override
    {
        return spdlog::details::make_unique<FileNameFlag>();
    }
};

std::shared_ptr<spdlog::logger> makeLogger()
{
    const QString path = logFileURL().toLocalFile();
    spdlog::sink_ptr sink;
    if (!path.isEmpty()) {
        QFile::remove(path);
        QDir().mkpath(QFileInfo(path).absolutePath());
        try {
            sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(
                QFile::encodeName(path).toStdString(), true);
        } catch (const spdlog::spdlog_ex& error) {
            std::fprintf(stderr, "The log file cannot be opened: %s\n", error.what());
        }
    }
    if (!sink)
        sink = std::make_shared<spdlog::sinks::null_sink_mt>();
    auto logger = std::make_shared<spdlog::logger>("brenn", sink);
    auto formatter = std::make_unique<spdlog::pattern_formatter>();
    formatter->add_flag<LevelNameFlag>('q');
    formatter->add_flag<FileNameFlag>('w');
    formatter->set_pattern(kLinePattern);
    logger->set_formatter(std::move(formatter));
    logger->set_level(spdlog::level::trace);
    // Hand each line to the system at once, so that a crash keeps the lines before it;
    // nothing forces the file to disk.
    logger->flush_on(spdlog::level::trace);
    return logger;
}

} // namespace

QUrl logFileURL()
{
    static const QUrl url = [] {
        const QString folder =
            QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
        if (folder.isEmpty())
            return QUrl();
        return QUrl::fromLocalFile(folder + QLatin1Char('/') + QLatin1String(kLogFileName));
    }();
    return url;
}

spdlog::logger& appLog()
{
    static const std::shared_ptr<spdlog::logger> logger = [] {
        auto made = makeLogger();
        madeLogger.store(made.get());
        return made;
    }();
    return *logger;
}

void appLogWrite(const char* file, int line, const char* function, const QString& message)
{
    appLog().log(spdlog::source_loc{file, line, function}, spdlog::level::info, "{}",
                 message.toStdString());
}

void appLogFlush()
{
    // Flushing must not set the logger up: that would remove the previous run's file,
    // which is the one to attach when this run has logged nothing.
    if (spdlog::logger* logger = madeLogger.load())
        logger->flush();
}
