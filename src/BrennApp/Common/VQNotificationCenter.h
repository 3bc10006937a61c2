// The process's notification centre: windows announce named events (files to open,
// archives to extract) without knowing who listens. Post and observe on the GUI thread;
// posting from another thread delivers on the GUI thread.
#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>

/// Files the application was asked to open are stored (VQUtil::applicationOpenFromFileUrls).
inline constexpr char kNotificationGlobalOpen[] = "kNotificationGlobalOpen";
/// Archives to extract; user information "files": a list of paths.
inline constexpr char kNotificationGlobalOpenAndExtract[] = "kNotificationGlobalOpenAndExtract";

class VQNotificationCenter : public QObject
{
    Q_OBJECT
public:
    static VQNotificationCenter& defaultCenter();

    void post(const QString& name, const QVariantMap& userInfo = QVariantMap());
    /// Calls handler for each notification of that name while context lives.
    QMetaObject::Connection observe(const QString& name, QObject* context,
                                    std::function<void(const QVariantMap& userInfo)> handler);

    /// Tells the login-item helper to quit (a session-bus signal naming the application).
    static bool postKillLaucher();

signals:
    void posted(const QString& name, const QVariantMap& userInfo);
};
