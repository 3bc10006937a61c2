// One run of 7-Zip's program: started from an argument list (never a shell) with a
// small fixed environment and a memory limit, its output and errors read as one stream
// through a pipe, its standard input a pipe for the password. Ends with its parent. A
// run that reads and writes nothing for the watchdog's time is killed. Used on one
// thread, the one that made it.
#pragma once

#include "VQEngineChildProcess.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>

class VQEngine7zProcess
{
public:
    struct Limits
    {
        /// No byte read or written for this long (while no question is open): killed.
        std::chrono::milliseconds watchdog{30000};
        /// The program's address space; 0 picks a share of the machine's memory.
        quint64 memory = 0;
    };
    /// The limits of every run from now on (tests make them small).
    static Limits limits();
    static void setLimits(const Limits& limits);

    VQEngine7zProcess() = default;
    ~VQEngine7zProcess();
    VQEngine7zProcess(const VQEngine7zProcess&) = delete;
    VQEngine7zProcess& operator=(const VQEngine7zProcess&) = delete;

    bool start(const QString& program, const QStringList& arguments);
    /// Output that came within timeoutMs (possibly none); ended becomes true once the
    /// program has exited and everything it wrote was read.
    QByteArray read(int timeoutMs, bool* ended);
    bool writeInput(const QByteArray& bytes);
    void closeInput();
    /// Ends the program: asked at once, killed after a second. Waits for it.
    void stop();
    /// The watchdog does not count the time until the next output (a question is open).
    void pauseWatchdog();

    /// Valid after the end: the exit code, or the signal that ended it.
    int exitCode() const { return m_exitCode; }
    bool crashed() const { return m_crashed; }
    /// The watchdog or the memory limit ended it.
    bool timedOut() const { return m_timedOut; }

private:
    void finish();
    bool idleTooLong();

    VQEngineChildProcess m_child;
    int m_output = -1;
    int m_input = -1;
    bool m_outputDone = false;
    int m_exitCode = -1;
    bool m_crashed = false;
    bool m_finished = false;
    bool m_timedOut = false;
    Limits m_limits;
    quint64 m_lastIo = 0;
    std::chrono::steady_clock::time_point m_lastActivity;
};
