// The start-up promotion: once per launch, when its host calls checkPromotion(), fetches
// the promotion document of the user's language from the maker's service and, when the
// promotion is on, not shown before, its application not installed and its icon loads,
// shows the promotion window and records the promotion's id so it never shows again.
// Every failure ends the check silently. Without a service address nothing is fetched.
#pragma once

#include "PromotionContent.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QSslConfiguration>
#include <QStringList>
#include <QUrl>

#include <memory>

class QNetworkAccessManager;

namespace StartUpPromotion {

class StartUpPromotionWindowController;

class StartupPromotionManager : public QObject
{
    Q_OBJECT
public:
    static constexpr char historyPromotionKey[] = "historyPromotionKey";

    /// Where and how the documents are fetched; fromBuild() gives the build's values,
    /// tests their own server.
    struct Configuration
    {
        /// Not owned; null makes the manager use one of its own.
        QNetworkAccessManager* manager = nullptr;
        /// The service's https address followed by "/promotion/"; empty: no service.
        QString remoteUrl;
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        int timeoutMs = 15000;
        qint64 maxDocumentBytes = 64 * 1024;
        qint64 maxIconBytes = 2 * 1024 * 1024;
        QSize maxIconSize{1024, 1024};
        /// The user's languages, first preferred first; empty: the system's.
        QStringList preferredLanguages;

        static Configuration fromBuild();
    };

    /// Why a check ended; reported by checkEnded().
    enum class Outcome {
        noService, // no service address: nothing fetched
        busy, // a check was already running
        unreachable, // the document did not download
        unreadable, // it is no promotion document
        noId,
        alreadyShown,
        incomplete, // "enable", "bundle_url", "bundle_id_list" or "icon" is missing
        disabled,
        installed, // the promoted application is installed
        noIcon, // the icon is no web address, did not download or is no small image
        shown,
    };
    Q_ENUM(Outcome)

    explicit StartupPromotionManager(Configuration configuration, QObject* parent = nullptr);
    ~StartupPromotionManager() override;

    /// The manager over the build's configuration, made on first use. GUI thread.
    static StartupPromotionManager& shared();

    const QString& remoteUrl() const { return m_configuration.remoteUrl; }

    /// Starts the check and returns at once. GUI thread.
    void checkPromotion();

    /// The promotion window, made on first use and kept.
    StartUpPromotionWindowController* startUpPromotionWC();

    /// The document for a language tag ("zh-Hans-CN", "zh-TW", "en-US"...).
    static QString documentNameForLanguage(const QString& language);
    /// The first of the configured languages, else the system's first.
    QString firstPreferredLanguage() const;
    /// The ids of the promotions shown, oldest first; empty when none (or not a list of
    /// texts).
    static QStringList history();

signals:
    /// Every check ends with exactly one of these, on the GUI thread.
    void checkEnded(StartUpPromotion::StartupPromotionManager::Outcome outcome);

private:
    void loadPromotion(const QUrl& url);
    void documentArrived(const QByteArray& document);
    void loadIcon(const PromotionContent& content);
    void presentPromotion(const PromotionContent& content, const QImage& icon);
    void finish(Outcome outcome);
    QImage readIcon(const QByteArray& bytes) const;

    Configuration m_configuration;
    QNetworkAccessManager* m_manager = nullptr;
    QPointer<StartUpPromotionWindowController> m_startUpPromotionWC;
    bool m_checking = false;
};

} // namespace StartUpPromotion
