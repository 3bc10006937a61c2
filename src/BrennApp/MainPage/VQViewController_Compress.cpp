// The compression road of the main window: from selected rows to the settings sheet, one
// placeholder row and one operation per archive, its progress in that row and the row of
// the written archive at the end. Each sheet answers for the rows it was opened with, and
// nothing waits for a sheet: its ending continues the road on the GUI thread.
#include "VQViewController.h"

#include "ConfirmCompressionViewController.h"
#include "VQAsyncCompressionOperation.h"
#include "VQFileListModel.h"
#include "VQFileListViewController.h"
#include "VQFileTableView.h"
#include "VQOperationQueueManager.h"
#include "VQOutputNameReservation.h"

#include "BrennApp/Common/NotificationsManager.h"
#include "BrennApp/Common/StringLocalized.h"
#include "BrennApp/Common/VQAnalytics.h"
#include "BrennApp/Common/VQDownloadMonitorControl.h"
#include "BrennApp/Common/VQFileRevealer.h"
#include "BrennApp/Common/VQPasswordManager.h"
#include "BrennApp/Common/VQSheetQueue.h"
#include "BrennApp/Common/VQUtil.h"
#include "BrennApp/Kit/VQMessageHUD.h"

#include "VQArchiveKit/VQFileControl.h"
#include "VQArchiveKit/VQLAWrapper.h"

#include <QFileInfo>
#include <QPointer>
#include <QThreadPool>

namespace {
// Megabytes of split volumes are decimal, as the size a user reads on a disk.
constexpr qint64 kBytesPerMegabyte = 1000 * 1000;

// Every file the writer made for an archive: the archive and its numbered volumes.
QStringList outputFilesOf(const QString& outputPath, bool splitVolumes)
{
    // The archive's own path goes in without a look at the disk, and the volumes are then counted
    // from 1 until a number has no file. With volumes 1 and 2 present and 3 missing, the list has
    // three entries. A gap ends the count, so a volume after it would be left out. Without
    // splitting, the loop body does not run.
    QStringList files{outputPath};
    for (int number = 1; splitVolumes; ++number) {
        const QString volume = VQLAWrapper::zipVolumePath(outputPath, number);
        if (!QFileInfo::exists(volume))
            break;
        files.append(volume);
    }
    return files;
}
} // namespace

void VQViewController::compressFiles(const QList<VQFile>& files)
{
    if (files.isEmpty()) {
        showHUD(localized("Error.EmptySelection"), HudType::Warning);
        return;
    }
    auto* sheet = new ConfirmCompressionViewController(files, this);
    // Connected before the sheet is presented, so its ending cannot be missed. The lambda carries
    // its own copy of the rows, so changes to the list while the sheet is open do not reach this
    // request.
    connect(sheet, &QDialog::finished, this,
            [this, sheet, files](int result) { compressionSheetFinished(sheet, files, result); });
    VQSheetQueue::present(this, sheet);
}

void VQViewController::compressionSheetFinished(ConfirmCompressionViewController* sheet,
                                                const QList<VQFile>& files, int result)
{
    // The answers are read while the sheet still exists. This slot runs inside the sheet's own
    // finished signal, so the sheet goes through deleteLater(); a plain delete would destroy the
    // sender in the middle of its emission.
    const QString savePath = sheet->savePath();
    const QString password = sheet->realPassword();
    const int level = sheet->compressionLevel();
    sheet->deleteLater();
    if (result != QDialog::Accepted || savePath.isEmpty())
        return;

    const VQFileControl& control = VQFileControl::sharedInstance();
    // One file or one filled folder is enough to go on, and the empty folders beside it are then
    // passed along too. all_of is true for an empty list, but compressFiles() has already turned
    // that case away.
    const bool onlyEmptyFolders = std::all_of(files.cbegin(), files.cend(), [&](const VQFile& f) {
        const QString path = f.fileObject.path();
        return control.checkIsDir(path) && control.checkIsEmptyDir(path);
    });
    if (onlyEmptyFolders) {
        showHUD(localized("Error.Empty"), HudType::Error);
        return;
    }
    // startCompression() takes no level and reads it back from the settings, so the level must be
    // stored before the call.
    VQUtil::set(qint64(level), QString::fromLatin1(VQSettingsKeys::CompressionLevel.key));
    startCompression(files, savePath, password);
}

// A placeholder is found by the path it is being written to, not by a remembered index, because
// rows can move or go while the writer works. The comparison is exact, so callers must pass the
// reserved path, not the name the user chose.
std::optional<int> VQViewController::indexOfPlaceholder(const QString& outputPath) const
{
    const QList<VQFile>& rows = m_fileListViewController->files();
    for (qsizetype row = 0; row < rows.size(); ++row) {
        const VQFile& file = rows.at(row);
        if (file.tmpArchiveObject && file.tmpArchiveObject->path() == outputPath)
            return int(row);
    }
    return std::nullopt;
}

void VQViewController::startCompression(const QList<VQFile>& files, const QString& savePath,
                                        const QString& password)
{
    // files.first() below needs a list with at least one entry.
    if (files.isEmpty() || savePath.isEmpty())
        return;
    const int level = int(VQUtil::integerForKey(VQSettingsKeys::CompressionLevel));
    // Zero megabytes means one unsplit archive, whether the setting is off or the stored size is
    // 0. A stored size of 100 reaches the operation as 100 * 1,000,000 = 100,000,000 bytes.
    const qint64 megabytes = VQUtil::boolForKey(VQSettingsKeys::SplitToVolumes)
        ? VQUtil::integerForKey(VQSettingsKeys::EachVolumeSize)
        : 0;

    // An archive still waiting in the queue may have no file on disk yet, so the names already
    // promised to rows are collected here and taken into account for the new one.
    QStringList placeholders;
    for (const VQFile& row : m_fileListViewController->files()) {
        if (row.tmpArchiveObject)
            placeholders.append(row.tmpArchiveObject->path());
    }
    // Held until the writer reports back: a second compression to this name gets another.
    const QString outputPath =
        VQOutputNameReservation::reserve(savePath, megabytes > 0, placeholders);

    // The archive does not exist yet, so the row borrows the file object of the first source item.
    // What marks it as a placeholder, and lets indexOfPlaceholder() find it, is tmpArchiveObject.
    VQFile placeholder(VQFileActionStatus::pending, files.first().fileObject);
    placeholder.tmpArchiveObject = TmpArchiveFileObject(outputPath);
    VQFileListModel* model = m_fileListViewController->model();
    model->appendFiles({placeholder});
    m_fileListViewController->tableView()->scrollToLastRow();

    if (!password.isEmpty()) {
        QThreadPool::globalInstance()->start([password] {
            VQPasswordManager::shared().insertCompressPasswordWithPassword(password);
        });
    }

    auto operation = std::make_shared<VQAsyncCompressionOperation>(
        files, outputPath, password, level, megabytes * kBytesPerMegabyte);
    // The downloads monitor must not offer the archive being written as a download.
    VQDownloadMonitorControl::shared().beginHold();

    QPointer<VQViewController> weakSelf(this);
    // The flag outlives this function and belongs to this one operation: its progress reports
    // share it, so the first can be told from the later ones.
    auto started = std::make_shared<bool>(false);
    operation->compressionProgressBlock = [weakSelf, outputPath, started](double value) {
        if (weakSelf)
            weakSelf->compressionProgressed(outputPath, value, *started);
    };
    const bool splitVolumes = megabytes > 0;
    operation->compressionCompletionBlock = [weakSelf, outputPath, splitVolumes](
                                                bool success, bool cancelled,
                                                const QStringList& resultPaths, VQLAWrapper*) {
        // The name and the monitor's hold are given back before the window is checked, so both are
        // freed even if the window has gone. An early return above these lines would leave the
        // name reserved and the hold open.
        VQOutputNameReservation::release(outputPath);
        VQDownloadMonitorControl::shared().endHold(outputFilesOf(outputPath, splitVolumes));
        if (!resultPaths.isEmpty()) {
            if (success)
                NotificationsManager::shared().showArchiveSuccessNotification(resultPaths.first());
            else
                NotificationsManager::shared().showArchiveFailedNotification(resultPaths.first());
        }
        if (!weakSelf)
            return;
        // If the row has been removed meanwhile, there is nothing to update and no failure message
        // is shown. compressionCompleted() looks the row up again, because it runs later and the
        // list may have changed by then.
        if (weakSelf->indexOfPlaceholder(outputPath)) {
            QMetaObject::invokeMethod(
                weakSelf.data(),
                [weakSelf, outputPath, success, cancelled, resultPaths] {
                    if (weakSelf)
                        weakSelf->compressionCompleted(outputPath, success, cancelled, resultPaths);
                },
                Qt::QueuedConnection);
        }
    };
    // Queued last: the operation may start as soon as it is added, so its callbacks and the hold
    // must already be in place.
    operationQueueManager()->actionQueue()->addOperation(operation);
}

void VQViewController::compressionProgressed(const QString& outputPath, double value, bool& started)
{
    const std::optional<int> row = indexOfPlaceholder(outputPath);
    if (!row)
        return;
    // files() returns a copy, so the changed row has to be written back with setFile() in both
    // branches below.
    VQFile file = files().at(*row);
    file.progress = value;
    if (started) {
        // Only the status cell is drawn again; the row itself is not reloaded.
        m_fileListViewController->setFile(*row, file);
        VQFileListModel* model = m_fileListViewController->model();
        m_fileListViewController->tableView()->update(model->index(*row, statusColumn));
        return;
    }
    file.actionStatus = VQFileActionStatus::compressing;
    m_fileListViewController->setFile(*row, file);
    m_fileListViewController->reloadRow(*row, {statusColumn});
    // Set only once a row was found and switched to compressing; a report that finds no row leaves
    // the flag as it was.
    started = true;
}

void VQViewController::compressionCompleted(const QString& outputPath, bool success, bool cancelled,
                                            const QStringList& resultPaths)
{
    const std::optional<int> row = indexOfPlaceholder(outputPath);
    if (!row)
        return;
    // Success counts only with a path that yields a file item. A success without paths, or with a
    // path that gives no item, falls through to the end like a plain failure: the row is removed
    // and the message shown.
    if (success && !resultPaths.isEmpty()) {
        if (const auto item = VQLocalFileItem::fromPath(resultPaths.first())) {
            VQFile done(VQFileActionStatus::compressingDone, *item);
            done.progress = 100.0;
            m_fileListViewController->setFile(*row, done);
            // Every column: the row now shows the archive's own name, size and type.
            m_fileListViewController->reloadRow(*row);
            if (VQUtil::boolForKey(VQSettingsKeys::OpenTargetCompressFolder))
                VQFileRevealer::shared().activateFileViewerSelectingURLs({item->url()});
            return;
        }
    } else if (cancelled && !success) {
        return; // nobody cancels a compression; the row keeps its last state
    }
    // The index is still good here, since nothing between the look-up and this line on the failing
    // path changes the list.
    m_fileListViewController->model()->removeFileAt(*row);
    showArchiveFailure();
}

void VQViewController::showArchiveFailure()
{
    VQAnalytics::trackEvent(QStringLiteral("Archive_Failed"));
    showHUD(localized("Error.Archive"), HudType::Error);
}
