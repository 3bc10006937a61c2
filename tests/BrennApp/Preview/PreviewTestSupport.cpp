/*
 * Turns the asynchronous work of the preview window into plain values that a test can compare.
 * Listing an archive and opening its window start the work and then wait through
 * VQTest::waitUntil, while the readers of rows, overlays and message boxes return what is there at
 * that moment. Selecting by path looks rows up in the outline's model, so the window has to be
 * listed first. The recorders store what they are handed, with a mutex around the analytics
 * events.
 */
#include "PreviewTestSupport.h"

#include "BrennApp/Kit/HUDNSView.h"
#include "BrennApp/Preview/ArchiveEntryFilterModel.h"
#include "BrennApp/Preview/ArchivePreviewViewController.h"
#include "BrennApp/Preview/ArchivePreviewWindowController.h"

#include "support/VQTestSupport.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

namespace PreviewTest {

// done is set last, after the fields are filled. If the wait ends without a completion, the
// defaults come back: no roots, ok false and a null wrapper.
Listed list(const VQLAPreviewWrapperPtr& wrapper, const QString& archive)
{
    Listed result;
    bool done = false;
    wrapper->loadPreviewArchiveItems(
        archive, [&](const QList<VQLAArchiveFileItemPtr>& items, bool ok, VQLABaseWrapper* w) {
            result.roots = items;
            result.ok = ok;
            result.wrapper = w;
            done = true;
        });
    VQTest::waitUntil([&] { return done; });
    return result;
}

QStringList visiblePaths(QAbstractItemModel& model)
{
    QStringList paths;
    // Depth first in the model's order, without recursion.
    struct Pending
    {
        QModelIndex index;
        QString prefix;
    };
    QList<Pending> stack;
    // Rows go onto the stack from last to first, so takeLast() yields the first row first.
    // Children land above the remaining siblings: a row "a" with child "x", followed by "b", gives
    // a, a/x, b.
    for (int row = model.rowCount() - 1; row >= 0; --row)
        stack.append({model.index(row, 0), QString()});
    while (!stack.isEmpty()) {
        const Pending next = stack.takeLast();
        const QString path = next.prefix + next.index.data().toString();
        paths.append(path);
        for (int row = model.rowCount(next.index) - 1; row >= 0; --row)
            stack.append({model.index(row, 0, next.index), path + QLatin1Char('/')});
    }
    return paths;
}

QStringList hudTexts(QWidget* host)
{
    QStringList texts;
    // Banners count when they sit directly on host, but their labels are found at any depth.
    // Labels without text are left out.
    for (HUDNSView* banner : host->findChildren<HUDNSView*>(Qt::FindDirectChildrenOnly)) {
        for (QLabel* label : banner->findChildren<QLabel*>()) {
            if (!label->text().isEmpty())
                texts.append(label->text());
        }
    }
    return texts;
}

QStringList alertTexts(QWidget* window)
{
    QStringList texts;
    for (QMessageBox* box : window->findChildren<QMessageBox*>()) {
        if (box->isVisible())
            texts.append(box->text());
    }
    return texts;
}

QModelIndex indexOfPath(ArchivePreviewViewController* content, const QString& path)
{
    return VQTest::indexOfPath(content->filterModel(), path);
}

void selectEntries(ArchivePreviewViewController* content, const QStringList& paths)
{
    QItemSelectionModel* selection = content->archiveContentListView()->selectionModel();
    // Cleared once up front, because the loop adds rows with Select, which keeps the earlier ones.
    // A path without a row ends the helper there, with the rows before it still selected.
    selection->clearSelection();
    for (const QString& path : paths) {
        const QModelIndex index = indexOfPath(content, path);
        QVERIFY2(index.isValid(), qPrintable(path));
        selection->setCurrentIndex(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

ArchivePreviewWindowController* openListedWindow(const QString& archive)
{
    ArchivePreviewWindowController* window =
        ArchivePreviewWindowController::showPreviewWindow(archive);
    if (!window)
        return nullptr;
    ArchivePreviewViewController* content = window->archiverPreviewViewController();
    // A listing that does not end is just logged and the window is still returned; null means that
    // no window was made.
    if (!VQTest::waitUntil([&] { return !content->isListing(); }))
        qWarning() << "the listing did not end";
    return window;
}

void RecordingAnalytics::trackEvent(const QString& name, const QMap<QString, QString>&)
{
    QMutexLocker lock(&m_mutex);
    m_events.append(name);
}

QStringList RecordingAnalytics::events() const
{
    // Returns a copy made under the lock, so the caller can read it while further events arrive.
    QMutexLocker lock(&m_mutex);
    return m_events;
}

void AnsweringChooser::beginSheetModal(QWidget*, const VQFileChooserOptions& options,
                                       std::function<void(const QList<QUrl>&)> done)
{
    asked.append(options);
    const QList<QUrl> urls = answer ? QList<QUrl>{*answer} : QList<QUrl>();
    // Queued, so done runs from the event loop after this call has returned. The URLs are captured
    // by value, so changing answer in between has no effect; an empty list stands for a cancelled
    // sheet.
    QMetaObject::invokeMethod(
        qApp, [done, urls] { done(urls); }, Qt::QueuedConnection);
}

FileUrlHandler::FileUrlHandler()
{
    // The handler is registered for the whole process and finds the slot by its name, so renaming
    // open() means changing this string too.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open");
}

FileUrlHandler::~FileUrlHandler()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

} // namespace PreviewTest
