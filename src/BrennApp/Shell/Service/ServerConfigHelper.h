// Fetches the remote configuration once at start and announces it: a document that reads
// as a JSON object updates serverInfo field by field and posts "ServerConfigLoaded"
// carrying every field, which the main window copies into the settings. Anything else
// (no service, a failure, a document that is not an object) posts nothing.
#pragma once

#include "BrennApp/Common/VQServerData.h"
#include "VQServiceClient.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <optional>

class ServerConfigHelper : public QObject
{
    Q_OBJECT
public:
    /// Posted on the process's notification centre with serverInfo().toVariantMap() as its
    /// user information.
    static constexpr char serverConfigLoadedNotification[] = "ServerConfigLoaded";
    /// Where the document lives below the service's base address.
    static constexpr char configPath[] = "/zip/native_config.json";

    /// client is not owned and must outlive the helper.
    explicit ServerConfigHelper(VQServiceClient& client, QObject* parent = nullptr);

    /// The helper over the build's service client, made on first use on the GUI thread.
    static ServerConfigHelper& shared();

    /// Starts the download and returns at once; later calls do nothing. GUI thread.
    void fetchServerConfig();
    /// The completion of the download: parses and, for an object, posts.
    void parseServerConfig(const VQServiceReply& reply);

    const VQServerData& serverInfo() const { return m_serverInfo; }

    /// current with every field that bytes (a JSON object) gives with the field's type
    /// and within its rule; none when bytes is not a JSON object, with the reason in
    /// error when given.
    static std::optional<VQServerData> parse(const QByteArray& bytes, const VQServerData& current,
                                             QString* error = nullptr);

signals:
    /// The fetch is over, whether or not it posted.
    void fetchEnded(bool posted);

private:
    VQServiceClient& m_client;
    VQServerData m_serverInfo;
    bool m_started = false;
};
