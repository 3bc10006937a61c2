// A real keyring for the tests that talk to one: a keyring daemon on a private session bus,
// its login keyring made and unlocked with the empty password in the test's private home,
// and another client of it (secret-tool) to check what was stored.
#pragma once

#include <QProcess>
#include <QString>

#include <optional>

namespace VQTest {

class TestKeyring
{
public:
    TestKeyring() = default;
    TestKeyring(const TestKeyring&) = delete;
    TestKeyring& operator=(const TestKeyring&) = delete;
    ~TestKeyring();

    /// Makes the real keyring store the shared one and points it at the Secret Service in
    /// a runtime folder of the test's own. Call before anything speaks to the bus.
    static void useRealKeyring();
    /// Starts the daemon on the bus at busAddress, once; false when the daemon or
    /// secret-tool is missing or the service does not come up.
    bool start(const QString& busAddress);
    void stop();
    /// Whether a Secret Service is on the bus at busAddress.
    static bool serviceRuns(const QString& busAddress);
    /// The default compression password as secret-tool reads it; absent when there is none.
    static std::optional<QString> defaultPasswordSeenByAnotherClient();

private:
    QProcess m_daemon;
    bool m_tried = false;
    bool m_up = false;
};

} // namespace VQTest
