// Set-up of the main window's content, the intake of files and the copy of the remote
// configuration into the settings.
#include "VQViewController.h"

#include "VQFileListModel.h"
#include "VQFileListViewController.h"
#include "VQFooterViewController.h"
#include "VQOperationQueueManager.h"

#include "BrennApp/Common/VQFileChooser.h"
#include "BrennApp/Common/VQNotificationCenter.h"
#include "BrennApp/Common/VQSheetQueue.h"
#include "BrennApp/Common/VQUtil.h"
#include "Shared/VQSharedIdentifiers.h"
#include "Shared/VQUserDefaults.h"
#include "Shared/VQWormholeListener.h"

#include "VQArchiveKit/VQFileControl.h"
#include "VQArchiveKit/VQQuestionScope.h"

#include <QApplication>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>
#include <QVersionNumber>

VQViewController::VQViewController(QWidget* parent)
    : QWidget(parent)
    , m_questions(std::make_shared<VQQuestionScope>())
    , m_fileListViewController(new VQFileListViewController(this))
    , m_footerViewController(new VQFooterViewController(this))
    , m_finderChecks(std::make_unique<QThreadPool>())
{
    m_finderChecks->setMaxThreadCount(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_fileListViewController, 1);
    layout->addWidget(m_footerViewController);

    m_footerViewController->setDelegate(this);
    m_footerViewController->setFileListViewController(m_fileListViewController);
    addNotificationObservers();
    VQPendingQuestion::installQuitHooks();
    VQWormholeListener::shared().listenForMessage(
        QString::fromLatin1(VQShared::kRightMouseIdentifier), this,
        [this](const QByteArray& document) { return receiveFinderMessage(document); });
}

VQViewController::~VQViewController()
{
    // Questions still waiting are answered first: their engine threads must be free to
    // stop. The tasks are stopped while this controller, their engines' delegate, is whole.
    m_questions->close();
    delete m_operationQueueManager;
}

VQFileChooser& VQViewController::openPanel() const
{
    return VQFileChooser::shared();
}

VQOperationQueueManager* VQViewController::operationQueueManager()
{
    if (!m_operationQueueManager)
        m_operationQueueManager = new VQOperationQueueManager(this);
    return m_operationQueueManager;
}

void VQViewController::addNotificationObservers()
{
    VQNotificationCenter& center = VQNotificationCenter::defaultCenter();
    center.observe(QString::fromLatin1(serverConfigLoadedNotification), this,
                   [this](const QVariantMap& userInfo) { handleServerConfigLoaded(userInfo); });
    center.observe(QString::fromLatin1(kNotificationGlobalOpenAndExtract), this,
                   [this](const QVariantMap& userInfo) { openFilesAndExtract(userInfo); });
    center.observe(QString::fromLatin1(kNotificationGlobalOpen), this,
                   [this](const QVariantMap&) { openFiles(); });
}

void VQViewController::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    processPendingFinderRequest();
}

QList<VQFile> VQViewController::files() const
{
    return m_fileListViewController->files();
}

void VQViewController::setFiles(const QList<VQFile>& files)
{
    m_fileListViewController->setFiles(files);
}

std::optional<int> VQViewController::indexOfFile(size_t hash) const
{
    const QList<VQFile>& rows = m_fileListViewController->files();
    for (qsizetype row = 0; row < rows.size(); ++row) {
        if (rows.at(row).fileObject.hash() == hash)
            return int(row);
    }
    return std::nullopt;
}

QList<VQFile> VQViewController::filesAtIndexes(QList<int> indexes) const
{
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    const QList<VQFile>& rows = m_fileListViewController->files();
    QList<VQFile> result;
    for (int index : std::as_const(indexes)) {
        if (index < 0 || index >= rows.size())
            break;
        result.append(rows.at(index));
    }
    return result;
}

void VQViewController::updateRow(int row, const std::function<void(VQFile&)>& change)
{
    const QList<VQFile>& rows = m_fileListViewController->files();
    if (row < 0 || row >= rows.size())
        return;
    VQFile file = rows.at(row);
    change(file);
    m_fileListViewController->setFile(row, file);
    m_fileListViewController->reloadRow(row, {statusColumn});
}

void VQViewController::addFilesToList(const QList<QUrl>& urls)
{
    const QList<int> added = m_fileListViewController->addFiles(urls);
    if (VQUtil::integerForKey(VQSettingsKeys::AddFileBehavior) != 1 || urls.size() != 1)
        return;
    if (!VQFileControl::checkNameTypeForArchive(urls.first().toLocalFile()) || added.isEmpty())
        return;
    m_fileListViewController->setPreviewItemIndex(added.first());
    m_fileListViewController->performSegue(
        QString::fromLatin1(VQFileListViewController::archivePreviewSegue));
}

void VQViewController::openFiles()
{
    const std::optional<QList<QUrl>> urls = VQUtil::applicationOpenFromFileUrls();
    if (!urls)
        return;
    const QList<VQFile> added = filesAtIndexes(m_fileListViewController->addFiles(*urls));
    for (const QUrl& url : *urls) {
        if (!VQFileControl::checkNameTypeForArchive(url.toLocalFile()))
            return;
    }
    // The rows are found again by what they are: the list may change in the meantime.
    QTimer::singleShot(500, this, [this, added] {
        QList<VQFile> rows;
        for (const VQFile& file : added) {
            const qsizetype row = files().indexOf(file);
            if (row >= 0)
                rows.append(files().at(row));
        }
        if (!rows.isEmpty())
            extractTargetFiles(rows);
        VQUtil::setApplicationOpenFromFileUrls(std::nullopt);
    });
}

void VQViewController::openFilesAndExtract(const QVariantMap& userInfo)
{
    const QVariant entry = userInfo.value(QStringLiteral("files"));
    if (!entry.canConvert<QStringList>() || entry.typeId() == QMetaType::QString)
        return;
    const QStringList paths = entry.toStringList();
    if (paths.isEmpty() || paths.first().isEmpty())
        return;
    const QList<VQFile> added =
        filesAtIndexes(m_fileListViewController->addFiles({QUrl::fromLocalFile(paths.first())}));
    QMetaObject::invokeMethod(
        this,
        [this, added] {
            QList<VQFile> rows;
            for (const VQFile& file : added) {
                const qsizetype row = files().indexOf(file);
                if (row >= 0)
                    rows.append(files().at(row));
            }
            extractTargetFiles(rows);
        },
        Qt::QueuedConnection);
}

void VQViewController::handleServerConfigLoaded(const QVariantMap& serverData)
{
    auto set = [](const char* key, const QVariant& value) {
        if (value.isValid())
            VQUtil::set(value, QString::fromLatin1(key));
    };
    auto registered = [](const char* key, const QVariant& value) {
        if (value.isValid())
            VQUtil::registerDefault(QString::fromLatin1(key), value.toBool());
    };
    auto field = [&serverData](const char* name) {
        return serverData.value(QString::fromLatin1(name));
    };

    if (field("rating_interval").isValid())
        set("rating_interval", field("rating_interval").toLongLong());
    if (field("web_ad_list").isValid())
        set("web_ad_list", field("web_ad_list").toStringList());
    if (field("enable_zip_free_promote").isValid())
        set("enableZipFreePromote", field("enable_zip_free_promote").toBool());
    if (field("behavior_after_free_promote").isValid())
        set("flagAfterFreePromote", field("behavior_after_free_promote").toLongLong());
    if (field("bundle_url").isValid())
        set("bundleUrl", field("bundle_url").toString());
    if (field("disable_autologin_reminder").isValid())
        set("disableAutologinReminder", field("disable_autologin_reminder").toBool());
    if (field("version").isValid()) {
        // Numbers, not texts: 1.10 is above 1.9.
        const QVersionNumber served = QVersionNumber::fromString(field("version").toString());
        const QVersionNumber own =
            QVersionNumber::fromString(VQUtil::appVersion().value_or(QString()));
        set("isInReviewMode", QVersionNumber::compare(served, own) < 0);
    }

    registered("enableSecureExtract", field("enable_secure_extract"));
    registered("enableZipForceRecommandPlayer", field("enable_zip_force_recommand_player"));
    registered("enableZipForceRecommandVault", field("enable_zip_force_recommand_vault"));
    registered("enablePasteMonitor", field("enable_zip_force_recommand_paste"));
    if (field("enable_iphone_zip_ad").isValid())
        VQUtil::registerDefault(QStringLiteral("alreadyInstalliPhone"),
                                !field("enable_iphone_zip_ad").toBool());
}

void VQViewController::hideApplication()
{
    // A window whose sheet waits for the user stays where the user can answer it.
    if (VQSheetQueue::anySheetOpen())
        return;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && !window->isMinimized() &&
            !window->testAttribute(Qt::WA_DontShowOnScreen))
            window->showMinimized();
    }
}
