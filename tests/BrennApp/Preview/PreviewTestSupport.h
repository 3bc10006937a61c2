// Helpers of the preview window's tests: the archive writers of the test support, a
// listing awaited in place, the rows an outline shows, and recorders for what the
// window hands to the desktop.
#pragma once

#include "BrennApp/Common/NotificationsManager.h"
#include "BrennApp/Common/VQAnalytics.h"
#include "BrennApp/Common/VQFileChooser.h"
#include "BrennApp/Common/VQFileRevealer.h"

#include "support/VQDesktopFakes.h"
#include "support/VQTestArchives.h"

#include "VQArchiveKit/VQLAArchiveFileItem.h"
#include "VQArchiveKit/VQLAPreviewWrapper.h"

#include <QAbstractItemModel>
#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

class ArchivePreviewViewController;
class ArchivePreviewWindowController;
class QWidget;

namespace PreviewTest {

using Entry = VQTest::ArchiveEntry;
using VQTest::makeAesZip;
using VQTest::makeTar;
using VQTest::makeZip;

struct Listed
{
    QList<VQLAArchiveFileItemPtr> roots;
    bool ok = false;
    VQLABaseWrapper* wrapper = nullptr;
};
/// Lists the archive with the wrapper and waits for the completion.
Listed list(const VQLAPreviewWrapperPtr& wrapper, const QString& archive);

/// Every row the model shows, opened all the way down, as "a/b/c" paths of the names of
/// column 0, in the model's order.
QStringList visiblePaths(QAbstractItemModel& model);

/// The texts of the message overlays on host.
QStringList hudTexts(QWidget* host);
/// The texts of the visible message boxes of a window.
QStringList alertTexts(QWidget* window);

/// The row of the outline that shows the entry at path ("a/b/c"); invalid when none does.
QModelIndex indexOfPath(ArchivePreviewViewController* content, const QString& path);
/// Selects the rows of these entries, the last one current.
void selectEntries(ArchivePreviewViewController* content, const QStringList& paths);

/// The preview window of the archive, shown and listed.
ArchivePreviewWindowController* openListedWindow(const QString& archive);

class RecordingAnalytics : public VQAnalyticsClient
{
public:
    void trackEvent(const QString& name, const QMap<QString, QString>&) override;
    QStringList events() const;

private:
    mutable QMutex m_mutex;
    QStringList m_events;
};

using RecordingRevealer = VQTest::RecordingRevealer;

/// The folder sheet, answered by itself a moment after it was asked.
class AnsweringChooser : public VQFileChooser
{
public:
    /// The folder chosen; none cancels.
    std::optional<QUrl> answer;
    QList<VQFileChooserOptions> asked;
    void beginSheetModal(QWidget* window, const VQFileChooserOptions& options,
                         std::function<void(const QList<QUrl>&)> done) override;
};

/// The notifications the windows post, by kind, with their paths.
class RecordingNotifications : public NotificationsManager
{
public:
    QStringList extractSucceeded;
    QStringList extractFailed;
    void showExtractSuccessNotification(const QString& path) override
    {
        extractSucceeded.append(path);
    }
    void showExtractFailedNotification(const QString& path) override { extractFailed.append(path); }
};

/// Takes the "file" URLs the desktop would be asked to open.
class FileUrlHandler : public QObject
{
    Q_OBJECT
public:
    FileUrlHandler();
    ~FileUrlHandler() override;
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.append(url); }
};

} // namespace PreviewTest
