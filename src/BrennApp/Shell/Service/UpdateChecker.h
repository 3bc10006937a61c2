// Asks the service whether a newer version exists: silently at start, where it only speaks
// up for a new version the user has not chosen to ignore, and from the main menu, where it
// always answers. A new version is fetched by opening the download page in the browser;
// nothing is downloaded or run here. Its texts follow the system's language.
#pragma once

#include "VQServiceClient.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QWidget;

/// The answer of one check: with newVersionAvailable the text is the newest version's
/// number (absent when the service named none, or none that can be shown); without it a
/// message for the user.
struct UpdateAnswer
{
    bool newVersionAvailable = false;
    std::optional<QString> text;

    bool operator==(const UpdateAnswer&) const = default;
};

class UpdateChecker : public QObject
{
    Q_OBJECT
public:
    /// The version the user chose to ignore at the start-up prompt (text setting).
    static constexpr char ignoreVersionKey[] = "ignoreVersion";
    static constexpr char versionPath[] = "/homepage/version";

    static constexpr char networkErrorKey[] = "CheckUpdate.Msg.NetworkError";
    static constexpr char alreadyLatestKey[] = "CheckUpdate.Msg.AlreadyLatest";
    static constexpr char newVersionKey[] = "CheckUpdate.Msg.NewVersion";
    static constexpr char ignoreCurrentKey[] = "CheckUpdate.Msg.IgnoreCurrent";

    /// client is not owned and must outlive the checker. enabled false makes every check
    /// answer the network-error message without a request.
    UpdateChecker(VQServiceClient& client, QString appId, QString currentVersion, QUrl downloadPage,
                  bool enabled, QObject* parent = nullptr);

    /// The checker of the build (its store identifier, version, download page and update
    /// option), made on first use on the GUI thread.
    static UpdateChecker& shared();

    /// Whether checks can reach a service: the build allows them and names one. The main
    /// menu shows "Check for Update" only then.
    bool isEnabled() const;
    const QString& appId() const { return m_appId; }
    const QString& currentVersion() const { return m_currentVersion; }
    const QUrl& downloadPage() const { return m_downloadPage; }

    /// The application's version when it has one, else "1.0".
    static QString bundleVersion();

    /// Sends the request; completion runs once, later, on the GUI thread.
    void checkForUpdate(std::function<void(const UpdateAnswer& answer)> completion);

    /// The check of the start-up sequence: nothing without a service; a new version that
    /// is not the ignored one asks on window (or on its own when null).
    void checkAtStartup(QWidget* window);
    /// The menu's "Check for Update": records the choice, checks, then shows the answer
    /// on window or opens the download page.
    void checkFromMenu(QWidget* window);

    /// The start-up prompt for an answer: "OK" opens the download page, the second button
    /// stores the version as ignored. Escape and closing do neither.
    void promptForUpdate(const UpdateAnswer& answer, QWidget* window);
    /// The menu's answer: an alert for no new version, the download page for one.
    void showUpdateResult(const UpdateAnswer& answer, QWidget* window);

    /// What the service's reply means, and the debug line it prints (empty for none).
    struct Reading
    {
        UpdateAnswer answer;
        QString printedLine;
    };
    static Reading readAnswer(const VQServiceReply& reply);

    /// A message key's text in the system's language (English, then the key, if missing).
    static QString systemText(const char* key);
    /// Whether a version text from the service may be shown: 1 to 32 of [0-9A-Za-z.+-].
    static bool isShowableVersion(const QString& version);

private:
    VQServiceClient& m_client;
    QString m_appId;
    QString m_currentVersion;
    QUrl m_downloadPage;
    bool m_enabled;
};
