#include "VQEngine7zProcess.h"

#include <QProcess>
#include <QProcessEnvironment>

namespace {

constexpr int kStopGraceMs = 1000;

} // namespace

VQEngine7zProcess::VQEngine7zProcess() = default;

VQEngine7zProcess::~VQEngine7zProcess()
{
    if (m_process && m_process->state() != QProcess::NotRunning)
        stop();
}

bool VQEngine7zProcess::start(const QString& program, const QStringList& arguments)
{
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    // Names are read and written as UTF-8 whatever the user's locale; nothing else of
    // the caller's environment reaches the program (a password never travels there).
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    const QProcessEnvironment inherited = QProcessEnvironment::systemEnvironment();
    if (inherited.contains(QStringLiteral("TZ")))
        environment.insert(QStringLiteral("TZ"), inherited.value(QStringLiteral("TZ")));
    m_process->setProcessEnvironment(environment);
    m_process->start(program, arguments, QIODevice::ReadWrite | QIODevice::Unbuffered);
    if (!m_process->waitForStarted(-1)) {
        m_finished = true;
        m_crashed = false;
        m_exitCode = -1;
        return false;
    }
    return true;
}

void VQEngine7zProcess::collect()
{
    if (m_finished || m_process->state() != QProcess::NotRunning)
        return;
    m_finished = true;
    m_crashed = m_process->exitStatus() == QProcess::CrashExit;
    m_exitCode = m_process->exitCode();
}

QByteArray VQEngine7zProcess::read(int timeoutMs, bool* ended)
{
    *ended = false;
    if (!m_process) {
        *ended = true;
        return {};
    }
    QByteArray bytes = m_process->readAll();
    if (bytes.isEmpty() && m_process->state() != QProcess::NotRunning) {
        m_process->waitForReadyRead(timeoutMs);
        bytes = m_process->readAll();
    }
    if (bytes.isEmpty() && m_process->state() == QProcess::NotRunning) {
        collect();
        *ended = true;
    }
    return bytes;
}

bool VQEngine7zProcess::writeInput(const QByteArray& bytes)
{
    if (!m_process || m_process->write(bytes) != bytes.size())
        return false;
    return m_process->waitForBytesWritten(kStopGraceMs);
}

void VQEngine7zProcess::closeInput()
{
    if (m_process)
        m_process->closeWriteChannel();
}

void VQEngine7zProcess::stop()
{
    if (!m_process)
        return;
    if (m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(kStopGraceMs)) {
            m_process->kill();
            m_process->waitForFinished(-1);
        }
    }
    collect();
}
