// Set-up of the main window's content, the intake of files and the copy of the remote
// configuration into the settings.
#include "VQViewController.h"

#include "VQFileListModel.h"
#include "VQFileListViewController.h"
#include "VQFooterViewController.h"
#include "VQOperationQueueManager.h"

#include "BrennApp/Common/VQFileChooser.h"
#include "BrennApp/Common/VQNotificationCenter.h"
#include "BrennApp/Common/VQServerData.h"
#include "BrennApp/Common/VQSheetQueue.h"
#include "BrennApp/Common/VQUtil.h"
#include "BrennApp/Common/VQVersionCompare.h"
#include "Shared/VQSharedIdentifiers.h"
#include "Shared/VQUserDefaults.h"
#include "Shared/VQWormholeListener.h"

#include "VQArchiveKit/VQFileControl.h"
#include "VQArchiveKit/VQQuestionScope.h"

#include <QApplication>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>

VQViewController::VQViewController(QWidget* parent)
    : QWidget(parent)
    , m_questions(std::make_shared<VQQuestionScope>())
    , m_fileListViewController(new VQFileListViewController(this))
    , m_footerViewController(new VQFooterViewController(this))
    , m_finderChecks(std::make_unique<QThreadPool>())
{
    // One thread, so the checks given to this pool run one after another, away from the GUI
    // thread.
    m_finderChecks->setMaxThreadCount(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_fileListViewController, 1);
    layout->addWidget(m_footerViewController);

    // The footer needs both: the list tells it which rows are selected, and this controller
    // receives them when a button is clicked.
    m_footerViewController->setDelegate(this);
    m_footerViewController->setFileListViewController(m_fileListViewController);
    // The handlers use the file list, so they are registered once it exists.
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
    // Left to the QObject tree, the manager would be deleted in the base destructor, after this
    // class's members are gone. Deleting it here also destroys its queue, which cancels the
    // remaining operations and waits a few seconds at most. It is null if no queue was ever asked
    // for.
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
    // Runs on each show event, not just the first.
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

// Finds a row by the facts of its file and not by its position, which can change while a task
// runs. The first row with that hash wins; nullopt means that no row has it.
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
    // Sorting gives the result in row order and puts repeats side by side for unique(). With five
    // rows, {3, 1, 1, 9} becomes {1, 3, 9} and yields rows 1 and 3; the loop may stop at 9 because
    // whatever follows is larger still.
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

// The change is made to a copy, which is then written back, and a reload is asked for the status
// column alone. For a row out of range the function returns without calling change.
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
    // The files are in the list by now whatever the setting says. The rest opens the archive
    // preview, and just for a single URL with the setting at 1.
    if (VQUtil::integerForKey(VQSettingsKeys::AddFileBehavior) != 1 || urls.size() != 1)
        return;
    // The list may have added no row for the URL, and then there is no first index to preview.
    if (!VQFileControl::checkNameTypeForArchive(urls.first().toLocalFile()) || added.isEmpty())
        return;
    // Set before the segue, so that the preview opens on the row just added.
    m_fileListViewController->setPreviewItemIndex(added.first());
    m_fileListViewController->performSegue(
        QString::fromLatin1(VQFileListViewController::archivePreviewSegue));
}

void VQViewController::openFiles()
{
    // The URLs wait in the application's state until this handler picks them up; absent means
    // there is nothing to open.
    const std::optional<QList<QUrl>> urls = VQUtil::applicationOpenFromFileUrls();
    if (!urls)
        return;
    const QList<VQFile> added = filesAtIndexes(m_fileListViewController->addFiles(*urls));
    for (const QUrl& url : *urls) {
        // Extraction needs every name to be an archive's. With "a.zip" and "b.txt" both go to the
        // list, but neither is extracted.
        if (!VQFileControl::checkNameTypeForArchive(url.toLocalFile()))
            return;
    }
    // The rows are found again by what they are: the list may change in the meantime.
    QTimer::singleShot(500, this, [this, added] {
        QList<VQFile> rows;
        for (const VQFile& file : added) {
            const qsizetype row = files().indexOf(file);
            // The row is copied afresh, so the extraction sees its present state and not the one
            // from half a second ago. A file removed in between has index -1 and is skipped.
            if (row >= 0)
                rows.append(files().at(row));
        }
        if (!rows.isEmpty())
            extractTargetFiles(rows);
        // Cleared once the request has been dealt with, so that the next openFiles() does not take
        // up the same URLs.
        VQUtil::setApplicationOpenFromFileUrls(std::nullopt);
    });
}

void VQViewController::openFilesAndExtract(const QVariantMap& userInfo)
{
    const QVariant entry = userInfo.value(QStringLiteral("files"));
    // A plain string also converts to a string list, so it has to be refused by its type.
    if (!entry.canConvert<QStringList>() || entry.typeId() == QMetaType::QString)
        return;
    const QStringList paths = entry.toStringList();
    // Just the first path is used: of "/a.zip" and "/b.zip", the first alone is added and
    // extracted.
    if (paths.isEmpty() || paths.first().isEmpty())
        return;
    const QList<VQFile> added =
        filesAtIndexes(m_fileListViewController->addFiles({QUrl::fromLocalFile(paths.first())}));
    // Queued, so the extraction starts from the event loop after this handler has returned. As in
    // openFiles(), the added files are looked up again, because rows may have moved or gone by
    // then.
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
    // Every field is written: one the document lacked (or gave in another kind) keeps
    // its built-in value.
    const VQServerData data = VQServerData::withDocument(serverData);
    // These values overwrite what was stored, unlike the defaults registered further down. The
    // keys do not always match the field names, so a renamed key must also be changed where it is
    // read.
    VQUtil::set(data.rating_interval, QStringLiteral("rating_interval"));
    VQUtil::set(data.web_ad_list, QStringLiteral("web_ad_list"));
    VQUtil::set(data.enable_zip_free_promote, QStringLiteral("enableZipFreePromote"));
    VQUtil::set(data.behavior_after_free_promote, QStringLiteral("flagAfterFreePromote"));
    VQUtil::set(data.bundle_url, QStringLiteral("bundleUrl"));
    VQUtil::set(data.disable_autologin_reminder, QStringLiteral("disableAutologinReminder"));
    // By number, not by text: 1.10 is above 1.9, and 1.0 is 1.0.0.
    const bool reviewed =
        VQCompareVersions(data.version, VQUtil::appVersion().value_or(QString())) < 0;
    // True when the program is newer than the version the server names: program 2.10 against
    // server 2.9 gives true, equal versions give false.
    VQUtil::set(reviewed, QStringLiteral("isInReviewMode"));

    // Defaults only: what the user or the program stored under these keys stays.
    VQUtil::registerDefault(QStringLiteral("enableSecureExtract"), data.enable_secure_extract);
    VQUtil::registerDefault(QStringLiteral("enableZipForceRecommandPlayer"),
                            data.enable_zip_force_recommand_player);
    VQUtil::registerDefault(QStringLiteral("enableZipForceRecommandVault"),
                            data.enable_zip_force_recommand_vault);
    VQUtil::registerDefault(QStringLiteral("enablePasteMonitor"),
                            data.enable_zip_force_recommand_paste);
    // The field is inverted: with the advertisement enabled the default is false, and with it
    // disabled the phone application counts as installed.
    VQUtil::registerDefault(QStringLiteral("alreadyInstalliPhone"), !data.enable_iphone_zip_ad);
}

void VQViewController::hideApplication()
{
    // A window whose sheet waits for the user stays where the user can answer it.
    if (VQSheetQueue::anySheetOpen())
        return;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // showMinimized() would also bring up a hidden window as an icon, so just windows now on
        // screen are touched. Those marked as not shown on screen report themselves visible all
        // the same and are left out by their attribute.
        if (window->isVisible() && !window->isMinimized() &&
            !window->testAttribute(Qt::WA_DontShowOnScreen))
            window->showMinimized();
    }
}
