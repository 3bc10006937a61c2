// A session bus that only one test uses: a dbus-daemon of its own with no service
// folders, so nothing starts by itself on it, ended with the test (even a crashed one).
// Tests that own a well-known name run on one, since ctest runs tests side by side.
#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace VQTest {

class PrivateBus
{
public:
    PrivateBus() = default;
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;
    ~PrivateBus();

    /// Starts the daemon; false when dbus-daemon is missing or does not start.
    bool start();
    /// Makes it this process's session bus; call before anything speaks to the bus.
    void makeSessionBus() const;
    QString address() const { return m_address; }
    void stop();

private:
    QTemporaryDir m_folder;
    QProcess m_daemon;
    QString m_address;
};

/// Ends a helper process when its parent (the test) ends.
void endWithParent(QProcess& process);
/// Terminates a process, killing it when it does not end.
void stopProcess(QProcess& process);

} // namespace VQTest
