// Dragging entries out of the previewer, offscreen: the drag's data for entries extracted
// here (export copies under their own names, hard links of the cache, copy only) and for
// entries not yet extracted (nothing handed out, an extraction started, the window saying
// to drag again, then the copies), a second drag or a selection of what a drag is still
// extracting (no second write), copies that outlive the cache, and the delivery into a
// folder under free names, with a failed copy told and not reported as delivered.
#include "BrennApp/Common/StringLocalized.h"
#include "SharedWidgets/ArchiveEntryModel.h"
#include "SharedWidgets/ArchiveOutlineView.h"
#include "VQArchiveKit/VQFileControl.h"
#include "VQArchiveKit/drag/VQEntryDragMimeData.h"
#include "VQArchiveKit/drag/VQEntryDragSession.h"
#include "VQPreviewExtension/PreviewViewController.h"
#include "VQPreviewExtension/VQPreviewProcessFolder.h"

#include "support/VQTestArchives.h"
#include "support/VQTestSupport.h"

#include <QApplication>
#include <QDrag>
#include <QLabel>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

QList<QUrl> uriList(const QMimeData* data)
{
    QList<QUrl> urls;
    for (const QByteArray& line : data->data("text/uri-list").split('\n')) {
        if (!line.trimmed().isEmpty())
            urls.append(QUrl::fromEncoded(line.trimmed()));
    }
    return urls;
}

ino_t inode(const QString& path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

} // namespace

class PreviewExtensionDragTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_archive;
    std::unique_ptr<VQPreviewProcessFolder> m_folder;

    std::unique_ptr<PreviewViewController> open()
    {
        auto controller = std::make_unique<PreviewViewController>();
        QSignalSpy listed(controller.get(), &PreviewViewController::archiveListed);
        controller->show();
        controller->preparePreviewOfFileAtURL(QUrl::fromLocalFile(m_archive));
        if (!VQTest::waitUntil([&] { return listed.count() == 1; }))
            qWarning() << "the listing did not end";
        return controller;
    }
    static VQLAArchiveFileItemPtr entry(PreviewViewController* controller, const QString& path)
    {
        return controller->entryModel()->itemForIndex(row(controller, path));
    }
    static QModelIndex row(PreviewViewController* controller, const QString& path)
    {
        return VQTest::indexOfPath(controller->entryModel(), path);
    }
    /// Extracts the entries here, as a selection or an earlier drag would have.
    static bool extractHere(PreviewViewController* controller,
                            const QList<VQLAArchiveFileItemPtr>& items)
    {
        bool done = false;
        bool ok = false;
        controller->extractEntriesForPreview(
            controller->previewFile(), items, nullptr, nullptr,
            [&](const QString&) { done = ok = true; }, [&](bool, bool) { done = true; });
        return VQTest::waitUntil([&] { return done; }) && ok;
    }
    void closeAndWait(PreviewViewController* controller)
    {
        controller->close();
        QVERIFY(controller->stopWork(30000));
    }

private slots:
    void initTestCase();
    void aCachedEntryDragsItsExportCopy();
    void anEntryNotExtractedYetIsExtractedFirst();
    void aSecondDragWaitsForTheFirstsExtraction();
    void aDragOfTheEntryBeingViewedWaitsForIt();
    void theExportCopiesOutliveTheCache();
    void writeItemsDeliversUnderFreeNames_data();
    void writeItemsDeliversUnderFreeNames();
};

void PreviewExtensionDragTest::initTestCase()
{
    installLocalizer();
    m_folder = VQPreviewProcessFolder::create(VQFileControl::processTemporaryDirectory());
    QVERIFY(m_folder);
    VQFileControl::sharedInstance().setTempFilePath(m_folder->path());
    m_archive = m_dir.filePath("drag.zip");
    QVERIFY(VQTest::makeZip(m_archive,
                            {{"a.txt", "alpha"},
                             {"notes", "no extension"},
                             {"odd #%? name ü.txt", "odd"},
                             {"docs/readme.txt", "hello"},
                             {"docs/sub/deep.txt", "deep"}}));
}

void PreviewExtensionDragTest::aCachedEntryDragsItsExportCopy()
{
    auto controller = open();
    const VQLAArchiveFileItemPtr item = entry(controller.get(), "odd #%? name ü.txt");
    QVERIFY(item);
    QVERIFY(extractHere(controller.get(), {item}));
    const quint64 passes = controller->previewWrapper()->extractionsAsked();

    // The drag as the outline starts it, through the runner.
    Qt::DropActions supported;
    QList<QUrl> urls;
    PreviewViewController::setDragRunner([&](QDrag* drag, Qt::DropActions actions, Qt::DropAction) {
        supported = actions;
        auto* data = qobject_cast<VQEntryDragMimeData*>(drag->mimeData());
        if (data && VQTest::waitUntil([&] { return data->session()->isReady(); }))
            urls = uriList(data);
        return Qt::CopyAction;
    });
    controller->archiveOutlineView()->setCurrentIndex(
        controller->entryModel()->index(2, 0)); // the odd name, by the listing's order
    QCOMPARE(controller->selectedItems(), QList<VQLAArchiveFileItemPtr>{item});
    controller->startEntryDrag();
    PreviewViewController::setDragRunner(nullptr);

    QCOMPARE(supported, Qt::DropActions(Qt::CopyAction));
    QCOMPARE(urls.size(), 1);
    const QString copy = urls.first().toLocalFile();
    QCOMPARE(QFileInfo(copy).fileName(), QString("odd #%? name ü.txt"));
    QVERIFY2(copy.startsWith(m_folder->path() + "/drag-"), qPrintable(copy));
    QCOMPARE(VQTest::readFile(copy), QByteArray("odd"));
    // A hard link of the cached file: nothing was copied or extracted again.
    QCOMPARE(inode(copy), inode(VQLAPreviewWrapper::itemPath(m_archive, *item)));
    QCOMPARE(controller->previewWrapper()->extractionsAsked(), passes);
    closeAndWait(controller.get());
}

void PreviewExtensionDragTest::anEntryNotExtractedYetIsExtractedFirst()
{
    auto controller = open();
    const VQLAArchiveFileItemPtr folder = entry(controller.get(), "docs");
    const VQLAArchiveFileItemPtr file = entry(controller.get(), "a.txt");
    QVERIFY(folder && file);
    // A file shown from the folder does not make the folder whole.
    QVERIFY(extractHere(controller.get(), {entry(controller.get(), "docs/readme.txt")}));
    const quint64 passes = controller->previewWrapper()->extractionsAsked();
    std::unique_ptr<QDrag> drag(controller->makeEntryDrag({folder, file}));
    QVERIFY(drag);
    auto* data = qobject_cast<VQEntryDragMimeData*>(drag->mimeData());
    QVERIFY(data);
    // One run for both, started with the drag; asked before it ends, the target gets
    // nothing and the window says to drag again.
    QCOMPARE(controller->previewWrapper()->extractionsAsked(), passes + 1);
    QVERIFY(uriList(data).isEmpty());
    QVERIFY(VQTest::waitUntil([&] { return controller->dragNotice()->isVisible(); }));
    QCOMPARE(controller->dragNotice()->text(), localized(PreviewViewController::dragNotReadyKey));

    QVERIFY(VQTest::waitUntil([&] { return data->session()->isReady(); }));
    const QList<QUrl> urls = uriList(data);
    QCOMPARE(urls.size(), 2);
    QCOMPARE(VQTest::listTree(urls.at(0).toLocalFile()),
             QStringList({"readme.txt", "sub", "sub/deep.txt"}));
    QCOMPARE(VQTest::readFile(urls.at(1).toLocalFile()), QByteArray("alpha"));
    // Asked again, the same answer, and no new work.
    QCOMPARE(uriList(data), urls);
    QCOMPARE(controller->previewWrapper()->extractionsAsked(), passes + 1);
    closeAndWait(controller.get());
}

void PreviewExtensionDragTest::aSecondDragWaitsForTheFirstsExtraction()
{
    auto controller = open();
    const VQLAArchiveFileItemPtr folder = entry(controller.get(), "docs");
    const VQLAArchiveFileItemPtr inner = entry(controller.get(), "docs/sub/deep.txt");
    QVERIFY(folder && inner);
    const quint64 passes = controller->previewWrapper()->extractionsAsked();
    QSignalSpy shown(controller.get(), &PreviewViewController::previewFileShown);
    std::unique_ptr<QDrag> first(controller->makeEntryDrag({folder}));
    // Dragged again before the first run ended: the entry below the folder is not written
    // a second time into the place the first drag's copies link to (it is written in
    // place), nor is it extracted for viewing when a file of the folder is selected.
    std::unique_ptr<QDrag> second(controller->makeEntryDrag({inner}));
    QVERIFY(first && second);
    controller->archiveOutlineView()->setCurrentIndex(row(controller.get(), "docs/readme.txt"));
    QVERIFY(VQTest::waitUntil([&] { return !shown.isEmpty(); }));
    QCOMPARE(shown.first().first().toUrl().fileName(), QString("readme.txt"));
    QCOMPARE(controller->previewWrapper()->extractionsAsked(), passes + 1);
    auto* firstData = qobject_cast<VQEntryDragMimeData*>(first->mimeData());
    auto* secondData = qobject_cast<VQEntryDragMimeData*>(second->mimeData());
    QVERIFY(VQTest::waitUntil(
        [&] { return firstData->session()->isReady() && secondData->session()->isReady(); }));
    const QList<QUrl> urls = uriList(secondData);
    QCOMPARE(urls.size(), 1);
    QCOMPARE(VQTest::readFile(urls.at(0).toLocalFile()), QByteArray("deep"));
    const QString firstCopy = uriList(firstData).value(0).toLocalFile();
    QCOMPARE(VQTest::listTree(firstCopy), QStringList({"readme.txt", "sub", "sub/deep.txt"}));
    // Both drags link the one file the first run wrote.
    QCOMPARE(inode(urls.at(0).toLocalFile()), inode(firstCopy + "/sub/deep.txt"));
    QCOMPARE(controller->previewWrapper()->extractionsAsked(), passes + 1);
    closeAndWait(controller.get());
}

void PreviewExtensionDragTest::aDragOfTheEntryBeingViewedWaitsForIt()
{
    auto controller = open();
    const QModelIndex index = row(controller.get(), "a.txt");
    const VQLAArchiveFileItemPtr item = controller->entryModel()->itemForIndex(index);
    QVERIFY(item);
    const quint64 passes = controller->previewWrapper()->extractionsAsked();
    QSignalSpy shown(controller.get(), &PreviewViewController::previewFileShown);
    // The press on a row selects it, and the drag starts before the entry is shown.
    controller->archiveOutlineView()->setCurrentIndex(index);
    controller->previewSelectedItem(index);
    std::unique_ptr<QDrag> drag(controller->makeEntryDrag({item}));
    auto* data = qobject_cast<VQEntryDragMimeData*>(drag->mimeData());
    QVERIFY(VQTest::waitUntil([&] { return data->session()->isReady() && !shown.isEmpty(); }));
    const QString copy = uriList(data).value(0).toLocalFile();
    QCOMPARE(VQTest::readFile(copy), QByteArray("alpha"));
    QCOMPARE(inode(copy), inode(VQLAPreviewWrapper::itemPath(m_archive, *item)));
    QCOMPARE(controller->previewWrapper()->extractionsAsked(), passes + 1);
    closeAndWait(controller.get());
}

void PreviewExtensionDragTest::theExportCopiesOutliveTheCache()
{
    auto controller = open();
    const VQLAArchiveFileItemPtr item = entry(controller.get(), "a.txt");
    std::unique_ptr<QDrag> drag(controller->makeEntryDrag({item}));
    auto* data = qobject_cast<VQEntryDragMimeData*>(drag->mimeData());
    QVERIFY(VQTest::waitUntil([&] { return data->session()->isReady(); }));
    const QString copy = uriList(data).value(0).toLocalFile();
    QVERIFY(!copy.isEmpty());
    closeAndWait(controller.get());
    // As when the process ends: the cache goes, what the drop target reads stays.
    m_folder->removeCache();
    QVERIFY(!QFileInfo::exists(VQLAPreviewWrapper::cacheFolderPath(m_archive)));
    QCOMPARE(VQTest::readFile(copy), QByteArray("alpha"));
}

void PreviewExtensionDragTest::writeItemsDeliversUnderFreeNames_data()
{
    QTest::addColumn<QString>("entryPath");
    QTest::addColumn<bool>("extractedBefore");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QString>("delivered");
    QTest::newRow("cached, free name") << "a.txt" << true << QStringList() << "a.txt";
    QTest::newRow("cached, a.txt and a 2.txt taken")
        << "a.txt" << true << QStringList{"a.txt", "a 2.txt"} << "a 3.txt";
    QTest::newRow("not extracted, no extension")
        << "notes" << false << QStringList{"notes"} << "notes 2";
    QTest::newRow("cached folder, whole") << "docs" << true << QStringList() << "docs";
}

void PreviewExtensionDragTest::writeItemsDeliversUnderFreeNames()
{
    QFETCH(QString, entryPath);
    QFETCH(bool, extractedBefore);
    QFETCH(QStringList, present);
    QFETCH(QString, delivered);
    auto controller = open();
    const VQLAArchiveFileItemPtr item = entry(controller.get(), entryPath);
    QVERIFY(item);
    if (extractedBefore)
        QVERIFY(extractHere(controller.get(), {item}));
    QTemporaryDir folder;
    for (const QString& name : present)
        QVERIFY(VQTest::writeFile(folder.filePath(name), "already here"));

    QList<QUrl> urls;
    QList<std::optional<VQError>> errors;
    controller->writeItems(
        {item}, folder.path(),
        [&](const VQLAArchiveFileItemPtr&, const QUrl& url, std::optional<VQError> error) {
            urls.append(url);
            errors.append(error);
        });
    QVERIFY(VQTest::waitUntil([&] { return !urls.isEmpty(); }));
    QCOMPARE(errors, QList<std::optional<VQError>>{std::nullopt});
    QCOMPARE(urls, QList<QUrl>{QUrl::fromLocalFile(folder.filePath(delivered))});
    for (const QString& name : present)
        QCOMPARE(VQTest::readFile(folder.filePath(name)), QByteArray("already here"));
    if (entryPath == "docs")
        QCOMPARE(VQTest::listTree(folder.filePath("docs")),
                 QStringList({"readme.txt", "sub", "sub/deep.txt"}));
    else
        QVERIFY(!VQTest::readFile(folder.filePath(delivered)).isEmpty());

    // A folder that cannot be written (a file where it should be): the copy fails, the
    // window says so once, and the entry is not reported as delivered.
    QVERIFY(VQTest::writeFile(folder.filePath("plain"), "x"));
    urls.clear();
    errors.clear();
    controller->writeItems(
        {item}, folder.filePath("plain/inside"),
        [&](const VQLAArchiveFileItemPtr&, const QUrl& url, std::optional<VQError> error) {
            urls.append(url);
            errors.append(error);
        });
    QVERIFY(VQTest::waitUntil([&] { return !errors.isEmpty(); }));
    QCOMPARE(errors, QList<std::optional<VQError>>{VQError::copyFileError});
    QCOMPARE(urls, QList<QUrl>{QUrl()});
    QMessageBox* box = nullptr;
    QVERIFY(VQTest::waitUntil([&] {
        box = controller->findChild<QMessageBox*>();
        return box && box->isVisible();
    }));
    QVERIFY(box->text().startsWith(localized(PreviewViewController::copyFailedKey)));
    box->accept();
    closeAndWait(controller.get());
}

VQ_QTEST_MAIN(PreviewExtensionDragTest)
#include "PreviewExtensionDragTest.moc"
