// Shared pieces of the zip tests: one call of the library's zip entry point waited for
// with everything it reported, fixture files with fixed modes and times, and a look at
// the folders a creation may leave things in.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <mutex>
#include <vector>

namespace VQZipTest {

struct ZipCall
{
    QStringList files;
    QString desPath;
    QString desName = QStringLiteral("Archive");
    QString pwd;
    int level = 6;
    bool useAES = false;
    qint64 volumeSize = 0;
};

struct ZipOutcome
{
    bool finished = false;
    bool success = false;
    bool cancelled = true;
    QString path;
    std::vector<double> progress;
    bool progressOnMainThread = false;
    bool completionOnMainThread = false;
    bool wrapperGiven = false;
};

struct ZipState;

/// Calls archiveZipFile on a fresh wrapper, which the caller drops at once.
std::shared_ptr<ZipState> startZip(const ZipCall& call);
/// Waits for the completion of a started call.
ZipOutcome waitZip(const std::shared_ptr<ZipState>& state);
/// Both of the above.
ZipOutcome createZip(const ZipCall& call);

/// Writes a file with a mode and a modification time.
void makeFile(const QString& path, const QByteArray& bytes, int mode = 0644,
              std::time_t modified = 0);
void makeFolder(const QString& path, int mode = 0755, std::time_t modified = 0);
void setModified(const QString& path, std::time_t modified);

/// A fixed local time, as the zip should store it.
std::time_t localTime(int year, int month, int day, int hour, int minute, int second);
void expectedDos(std::time_t time, std::uint16_t* dosTime, std::uint16_t* dosDate);

/// Names in a folder, hidden ones included.
QStringList folderEntries(const QString& folder);

/// Runs a tool; returns its exit code and keeps its output for messages.
int tool(const QString& program, const QStringList& arguments, QByteArray* output = nullptr,
         const QString& workingDirectory = QString());

/// Skips the test when one of the tools is missing.
#define VQ_REQUIRE_TOOLS(...)                                                                      \
    for (const char* program : {__VA_ARGS__}) {                                                    \
        if (!VQTest::toolAvailable(QString::fromLatin1(program)))                                  \
            GTEST_SKIP() << program << " is not installed";                                        \
    }

} // namespace VQZipTest
