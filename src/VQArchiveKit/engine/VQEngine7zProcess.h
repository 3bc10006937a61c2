// One run of 7-Zip's program: started from an argument list (never a shell) with a
// small fixed environment, its output and errors read as one stream, its standard input
// open for the password. Used on one thread, the one that made it.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

class QProcess;

class VQEngine7zProcess
{
public:
    VQEngine7zProcess();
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

    /// Valid after the end: the exit code, or the signal that ended it.
    int exitCode() const { return m_exitCode; }
    bool crashed() const { return m_crashed; }

private:
    void collect();

    std::unique_ptr<QProcess> m_process;
    int m_exitCode = -1;
    bool m_crashed = false;
    bool m_finished = false;
};
