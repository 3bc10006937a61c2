// The previewer companion on real archives: the outline's columns and size texts, entries
// shown from this process's cache (even with the archive gone) while empty ones are
// extracted again, folders showing the label, a protected zip that asks nothing, entries
// too large to extract for viewing, a newer selection winning, files that would run never
// opened, arguments refused before anything is read, the cache removed when the window
// closes, the folders of previewers that are gone (and the working folders a killed one
// left in the user's folders) removed at start, and a picture.
#include "BrennApp/Common/StringLocalized.h"
#include "BrennApp/Common/VQFileRevealer.h"
#include "SharedWidgets/ArchiveEntryModel.h"
#include "SharedWidgets/ArchiveOutlineView.h"
#include "SharedWidgets/DarkAwareView.h"
#include "SharedWidgets/VQQuickLookView.h"
#include "VQArchiveKit/VQFileControl.h"
#include "VQPreviewExtension/PreviewProgressIndicator.h"
#include "VQPreviewExtension/PreviewViewController.h"
#include "VQPreviewExtension/VQPreviewExtensionProgram.h"
#include "VQPreviewExtension/VQPreviewProcessFolder.h"

#include "support/VQDesktopFakes.h"
#include "support/VQTestArchives.h"
#include "support/VQTestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QtTest>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using VQTest::ArchiveEntry;

namespace {

const QString kProgram = QStringLiteral(VQPREVIEW_PROGRAM);

QModelIndex indexOfPath(PreviewViewController* controller, const QString& path)
{
    return VQTest::indexOfPath(controller->entryModel(), path);
}

void select(PreviewViewController* controller, const QString& path)
{
    const QModelIndex index = indexOfPath(controller, path);
    QVERIFY2(index.isValid(), qPrintable(path));
    controller->archiveOutlineView()->setCurrentIndex(index);
}

bool shows(PreviewViewController* controller, const QString& path)
{
    return controller->preview()->previewItemURL() == QUrl::fromLocalFile(path);
}

// What the process writes to its standard output while it lives.
class StandardOutput
{
public:
    StandardOutput()
    {
        std::fflush(stdout);
        m_saved = ::dup(STDOUT_FILENO);
        m_file.open();
        ::dup2(m_file.handle(), STDOUT_FILENO);
    }
    ~StandardOutput() { restore(); }
    QString text()
    {
        std::fflush(stdout);
        return QString::fromUtf8(VQTest::readFile(m_file.fileName()));
    }
    void restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stdout);
        ::dup2(m_saved, STDOUT_FILENO);
        ::close(m_saved);
        m_saved = -1;
    }

private:
    QTemporaryFile m_file;
    int m_saved = -1;
};

} // namespace

class PreviewExtensionTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_archive;
    std::unique_ptr<VQPreviewProcessFolder> m_folder;

    QString cachePath(const QString& archive, const QString& entry) const
    {
        return VQLAPreviewWrapper::cacheFolderPath(archive) + "/" + entry;
    }

    /// A shown window with the archive listed.
    std::unique_ptr<PreviewViewController> open(const QString& archive, bool expectListed = true)
    {
        auto controller = std::make_unique<PreviewViewController>();
        QSignalSpy listed(controller.get(), &PreviewViewController::archiveListed);
        controller->show();
        controller->preparePreviewOfFileAtURL(QUrl::fromLocalFile(archive));
        if (!VQTest::waitUntil([&] { return listed.count() == 1; }))
            qWarning() << "the listing did not end";
        else if (expectListed && !listed.first().first().toBool())
            qWarning() << "the listing failed";
        return controller;
    }
    void closeAndWait(PreviewViewController* controller)
    {
        controller->close();
        QVERIFY(controller->stopWork(30000));
    }

private slots:
    void initTestCase();
    void sizeTexts_data();
    void sizeTexts();
    void outlineColumns_data();
    void outlineColumns();
    void aCachedEntryIsShownWithoutTheArchive();
    void anEmptyEntryIsExtractedEachTime();
    void aFolderShowsTheLabel();
    void aProtectedZipAsksNothing();
    void aCacheThatCannotBeWrittenSaysSo();
    void unreadableArchivesSaySo_data();
    void unreadableArchivesSaySo();
    void tooLargeEntriesShowTheirFacts();
    void theCapCountsTheBytesWritten();
    void aLyingHeaderWritesNoMoreThanItSays();
    void aNewerSelectionWins();
    void filesThatWouldRunAreNotOpened_data();
    void filesThatWouldRunAreNotOpened();
    void thePaneFollowsThePalette();
    void argumentsAreRefusedBeforeReading_data();
    void argumentsAreRefusedBeforeReading();
    void theCacheGoesWhenTheWindowCloses();
    void foldersOfGonePreviewersGoAtStart();
    void pictureOfTheWindow();
};

void PreviewExtensionTest::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    installLocalizer();
    m_folder = VQPreviewProcessFolder::create(VQFileControl::processTemporaryDirectory());
    QVERIFY(m_folder);
    VQFileControl::sharedInstance().setTempFilePath(m_folder->path());
    m_archive = m_dir.filePath("previewer.zip");
    QVERIFY(VQTest::makeZip(m_archive,
                            {
                                {"docs/readme.txt", "hello\nworld\n"},
                                {"docs/sub/deep.txt", "deep"},
                                {"empty.txt", ""},
                                {"big.pdf", VQTest::randomBytes(1234567)},
                                // Large enough that a stop, which reaches the engine's
                                // helper some tens of milliseconds after the cap was
                                // passed, lands while the entry is still being written.
                                {"huge.bin", VQTest::randomBytes(96 * 1024 * 1024, 2)},
                                {"small.txt", "small"},
                                {"tool.desktop", "[Desktop Entry]\nType=Application\nExec=true\n"},
                                {"run", "#!/bin/sh\necho hi\n", false, 0755},
                            }));
}

void PreviewExtensionTest::sizeTexts_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("text");
    QTest::newRow("negative") << qint64(-1) << QString();
    QTest::newRow("nothing") << qint64(0) << "0 bytes";
    QTest::newRow("bytes") << qint64(999) << "999 bytes";
    QTest::newRow("1,234,567") << qint64(1234567) << "1.2 MB";
    QTest::newRow("decimal kilobytes") << qint64(1500) << "1.5 kB";
}

void PreviewExtensionTest::sizeTexts()
{
    QFETCH(qint64, size);
    QFETCH(QString, text);
    QCOMPARE(ArchiveEntryModel::sizeText(size), text);
}

void PreviewExtensionTest::outlineColumns_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("size");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("expandable");
    const QString folder = VQFileControl::typeDescriptionFor("inode/directory");
    QTest::newRow("folder") << "docs" << QString() << folder << true;
    QTest::newRow("folder the archive only implies") << "docs/sub" << QString() << folder << true;
    QTest::newRow("empty file") << "empty.txt"
                                << "0 bytes"
                                << VQFileControl::humanReadableFileTypeForFileName("a.txt")
                                << false;
    QTest::newRow("1,234,567 bytes")
        << "big.pdf"
        << "1.2 MB" << VQFileControl::humanReadableFileTypeForFileName("a.pdf") << false;
}

void PreviewExtensionTest::outlineColumns()
{
    QFETCH(QString, path);
    QFETCH(QString, size);
    QFETCH(QString, kind);
    QFETCH(bool, expandable);
    auto controller = open(m_archive);
    QAbstractItemModel* model = controller->archiveOutlineView()->model();
    QCOMPARE(model->columnCount(), 3);
    QStringList identifiers;
    for (int column = 0; column < 3; ++column)
        identifiers << model
                           ->headerData(column, Qt::Horizontal,
                                        ArchiveEntryModel::ColumnIdentifierRole)
                           .toString();
    QCOMPARE(identifiers, QStringList({"NameCell", "SizeCell", "TypeCell"}));
    const QModelIndex name = indexOfPath(controller.get(), path);
    QVERIFY(name.isValid());
    QCOMPARE(name.siblingAtColumn(ArchiveEntryModel::SizeColumn).data().toString(), size);
    QCOMPARE(name.siblingAtColumn(ArchiveEntryModel::TypeColumn).data().toString(), kind);
    QCOMPARE(model->hasChildren(name), expandable);
    QVERIFY(!name.data(Qt::DecorationRole).value<QIcon>().isNull());
    closeAndWait(controller.get());
}

void PreviewExtensionTest::aCachedEntryIsShownWithoutTheArchive()
{
    const QString archive = m_dir.filePath("moving.zip");
    QVERIFY(VQTest::makeZip(archive, {{"small.txt", "small"}, {"other.txt", "other"}}));
    auto controller = open(archive);
    select(controller.get(), "small.txt");
    const QString small = cachePath(archive, "small.txt");
    QVERIFY(VQTest::waitUntil([&] { return shows(controller.get(), small); }));
    QCOMPARE(controller->preview()->shownText(), QString("small"));
    const quint64 extractions = controller->previewWrapper()->extractionsAsked();

    // With the archive gone no extraction can succeed: what shows comes from the cache.
    QVERIFY(QFile::rename(archive, archive + ".gone"));
    select(controller.get(), "other.txt");
    QVERIFY(VQTest::waitUntil([&] { return controller->previewLabel()->isVisible(); }));
    QCOMPARE(controller->previewLabel()->text(), localized(PreviewViewController::entryFailedKey));
    QVERIFY(controller->progressCircle()->isHidden());
    StandardOutput output;
    select(controller.get(), "small.txt");
    QVERIFY(VQTest::waitUntil([&] { return shows(controller.get(), small); }));
    QCOMPARE(controller->preview()->shownText(), QString("small"));
    QVERIFY(output.text().contains("file exist:" + small));
    QCOMPARE(controller->previewWrapper()->extractionsAsked(), extractions + 1);
    closeAndWait(controller.get());
}

void PreviewExtensionTest::anEmptyEntryIsExtractedEachTime()
{
    auto controller = open(m_archive);
    const QString empty = cachePath(m_archive, "empty.txt");
    quint64 before = controller->previewWrapper()->extractionsAsked();
    for (int round = 0; round < 2; ++round) {
        select(controller.get(), "small.txt");
        QVERIFY(VQTest::waitUntil(
            [&] { return shows(controller.get(), cachePath(m_archive, "small.txt")); }));
        select(controller.get(), "empty.txt");
        QVERIFY(VQTest::waitUntil([&] { return shows(controller.get(), empty); }));
        // A copy of nothing proves nothing: each selection extracts it again.
        QVERIFY(controller->previewWrapper()->extractionsAsked() > before);
        before = controller->previewWrapper()->extractionsAsked();
    }
    closeAndWait(controller.get());
}

void PreviewExtensionTest::aFolderShowsTheLabel()
{
    auto controller = open(m_archive);
    QVERIFY(controller->previewLabel()->isVisible());
    QVERIFY(!controller->preview()->openButton()->isEnabled());
    select(controller.get(), "small.txt");
    QVERIFY(VQTest::waitUntil(
        [&] { return shows(controller.get(), cachePath(m_archive, "small.txt")); }));
    QVERIFY(controller->previewLabel()->isHidden());
    const quint64 extractions = controller->previewWrapper()->extractionsAsked();
    select(controller.get(), "docs");
    QVERIFY(VQTest::waitUntil([&] { return controller->previewLabel()->isVisible(); }));
    QCOMPARE(controller->previewLabel()->text(), localized(PreviewViewController::selectFileKey));
    QCOMPARE(controller->preview()->shownKind(), VQQuickLookView::Kind::Nothing);
    QVERIFY(controller->progressCircle()->isHidden());
    QCOMPARE(controller->previewWrapper()->extractionsAsked(), extractions);
    closeAndWait(controller.get());
}

void PreviewExtensionTest::aProtectedZipAsksNothing()
{
    const QString archive = m_dir.filePath("protected.zip");
    QVERIFY(VQTest::makeAesZip(archive, {{"secret.txt", "the secret"}}, "right password"));
    auto controller = open(archive);
    StandardOutput output;
    select(controller.get(), "secret.txt");
    QVERIFY(VQTest::waitUntil([&] {
        return controller->previewLabel()->text() ==
            localized(PreviewViewController::entryPasswordKey);
    }));
    QVERIFY(controller->previewLabel()->isVisible());
    QVERIFY(controller->progressCircle()->isHidden());
    QVERIFY(output.text().contains("Password error\n"));
    QVERIFY(output.text().contains("failed to extract file: " + archive));
    for (QWidget* widget : QApplication::topLevelWidgets())
        QVERIFY2(!qobject_cast<QDialog*>(widget) || !widget->isVisible(),
                 qPrintable(widget->metaObject()->className()));
    QVERIFY(!QFileInfo::exists(cachePath(archive, "secret.txt")));
    closeAndWait(controller.get());
}

void PreviewExtensionTest::aCacheThatCannotBeWrittenSaysSo()
{
    // A full disk, or a file where the cache's folder should be: the entry cannot be
    // written, and the pane says so.
    auto controller = open(m_archive);
    const QString saved = VQFileControl::sharedInstance().tempFilePath();
    QVERIFY(VQTest::writeFile(m_dir.filePath("plain-file"), "x"));
    VQFileControl::sharedInstance().setTempFilePath(m_dir.filePath("plain-file/cache"));
    select(controller.get(), "docs/readme.txt");
    const bool said = VQTest::waitUntil([&] {
        return controller->previewLabel()->text() ==
            localized(PreviewViewController::entryFailedKey);
    });
    VQFileControl::sharedInstance().setTempFilePath(saved);
    QVERIFY(said);
    QVERIFY(controller->previewLabel()->isVisible());
    QVERIFY(controller->progressCircle()->isHidden());
    QCOMPARE(VQTest::readFile(m_dir.filePath("plain-file")), QByteArray("x"));
    closeAndWait(controller.get());
}

void PreviewExtensionTest::unreadableArchivesSaySo_data()
{
    QTest::addColumn<QString>("archive");
    QTest::addColumn<QString>("key");
    const QString noise = m_dir.filePath("noise.zip");
    QVERIFY(VQTest::writeFile(noise, VQTest::randomBytes(5000, 7)));
    QTest::newRow("random bytes") << noise << PreviewViewController::listingFailedKey;
    const QString empty = m_dir.filePath("nothing.zip");
    QVERIFY(VQTest::writeFile(empty, QByteArray()));
    QTest::newRow("0 bytes") << empty << PreviewViewController::listingFailedKey;
    const QString cut = m_dir.filePath("cut.zip");
    QVERIFY(VQTest::writeFile(cut, VQTest::readFile(m_archive).left(300)));
    QTest::newRow("truncated") << cut << PreviewViewController::listingFailedKey;
}

void PreviewExtensionTest::unreadableArchivesSaySo()
{
    QFETCH(QString, archive);
    QFETCH(QString, key);
    auto controller = open(archive, false);
    QVERIFY(controller->listingSpinner()->isHidden());
    if (controller->rootItems().isEmpty()) {
        QVERIFY(controller->previewLabel()->isVisible());
        QCOMPARE(controller->previewLabel()->text(), localized(key));
    }
    closeAndWait(controller.get());
}

void PreviewExtensionTest::tooLargeEntriesShowTheirFacts()
{
    // Its header says it is larger than the cap: it is not extracted at all.
    auto controller = open(m_archive);
    controller->setViewingCap(1024 * 1024);
    const quint64 before = controller->previewWrapper()->extractionsAsked();
    select(controller.get(), "big.pdf");
    QVERIFY(VQTest::waitUntil(
        [&] { return controller->preview()->shownKind() == VQQuickLookView::Kind::Facts; }));
    const QString facts = controller->preview()->shownText();
    QVERIFY(facts.contains(localized(PreviewViewController::entryTooLargeKey)));
    QVERIFY(facts.contains("1.2 MB"));
    QVERIFY(!controller->preview()->openButton()->isEnabled());
    QVERIFY(controller->progressCircle()->isHidden());
    QCOMPARE(controller->previewWrapper()->extractionsAsked(), before);
    QVERIFY(!QFileInfo::exists(cachePath(m_archive, "big.pdf")));
    closeAndWait(controller.get());
}

void PreviewExtensionTest::theCapCountsTheBytesWritten()
{
    // Whatever the header says, an extraction for viewing ends once the entry's bytes
    // pass the cap, and nothing of it stays.
    auto controller = open(m_archive);
    const std::shared_ptr<VQCappedPreviewWrapper>& wrapper = controller->previewWrapper();
    const QModelIndex index = indexOfPath(controller.get(), "huge.bin");
    const VQLAArchiveFileItemPtr item = controller->entryModel()->itemForIndex(index);
    QVERIFY(item);
    const QString path = cachePath(m_archive, "huge.bin");
    bool ended = false;
    bool stopped = false;
    const quint64 extraction = wrapper->extractSelectedEntries(
        m_archive, {item}, {}, [&](const QString&, bool, bool wasStopped) {
            ended = true;
            stopped = wasStopped;
        });
    wrapper->watchEntry(extraction, item->fullPath(), {path}, 1024 * 1024);
    QVERIFY(VQTest::waitUntil([&] { return ended; }));
    QVERIFY(stopped);
    QVERIFY(wrapper->capReached());
    QVERIFY(!QFileInfo::exists(path));
    wrapper->stopWatching();
    closeAndWait(controller.get());
}

void PreviewExtensionTest::aLyingHeaderWritesNoMoreThanItSays()
{
    // A header that claims 1,000 bytes for 12 MiB of data: the engine writes no more
    // than the header says, and the entry fails as damaged.
    const QString liar = m_dir.filePath("liar.zip");
    QVERIFY(VQTest::runTool("python3",
                            {"-c",
                             "import random, struct, sys, zipfile\n"
                             "with zipfile.ZipFile(sys.argv[1], 'w', 8) as z:\n"
                             "    z.writestr('liar.bin', random.Random(1).randbytes(12 << 20))\n"
                             "b = bytearray(open(sys.argv[1], 'rb').read())\n"
                             "struct.pack_into('<I', b, 22, 1000)\n"
                             "struct.pack_into('<I', b, b.find(b'PK\\1\\2') + 24, 1000)\n"
                             "open(sys.argv[1], 'wb').write(b)\n",
                             liar}) == 0);
    auto controller = open(liar);
    QCOMPARE(indexOfPath(controller.get(), "liar.bin")
                 .siblingAtColumn(ArchiveEntryModel::SizeColumn)
                 .data()
                 .toString(),
             QString("1.0 kB"));
    select(controller.get(), "liar.bin");
    QVERIFY(VQTest::waitUntil([&] {
        return controller->previewLabel()->isVisible() &&
            controller->previewLabel()->text() == localized(PreviewViewController::entryFailedKey);
    }));
    QVERIFY(controller->progressCircle()->isHidden());
    QVERIFY(!QFileInfo::exists(cachePath(liar, "liar.bin")));
    closeAndWait(controller.get());
}

void PreviewExtensionTest::aNewerSelectionWins()
{
    auto controller = open(m_archive);
    // The large entry's extraction is on its way when the small one is chosen.
    select(controller.get(), "huge.bin");
    QVERIFY(VQTest::waitUntil([&] { return controller->hasRunsInFlight(); }));
    select(controller.get(), "small.txt");
    const QString small = cachePath(m_archive, "small.txt");
    QVERIFY(VQTest::waitUntil([&] { return shows(controller.get(), small); }));
    QVERIFY(VQTest::waitUntil([&] { return !controller->hasRunsInFlight(); }));
    QTest::qWait(100);
    QVERIFY(shows(controller.get(), small));
    QVERIFY(controller->progressCircle()->isHidden());
    closeAndWait(controller.get());
}

void PreviewExtensionTest::filesThatWouldRunAreNotOpened_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("opens");
    QTest::newRow("text") << "small.txt" << true;
    QTest::newRow("launcher") << "tool.desktop" << false;
    QTest::newRow("script with an execute bit") << "run" << false;
}

void PreviewExtensionTest::filesThatWouldRunAreNotOpened()
{
    QFETCH(QString, entry);
    QFETCH(bool, opens);
    auto controller = open(m_archive);
    select(controller.get(), entry);
    const QString path = cachePath(m_archive, entry);
    QVERIFY(VQTest::waitUntil([&] { return shows(controller.get(), path); }));
    VQTest::OpenedFiles handler;
    VQTest::RecordingRevealer revealer;
    VQFileRevealer::setShared(&revealer);
    controller->preview()->openButton()->click();
    VQFileRevealer::setShared(nullptr);
    const QList<QUrl> expected{QUrl::fromLocalFile(path)};
    QCOMPARE(handler.opened, opens ? expected : QList<QUrl>());
    QCOMPARE(revealer.revealed, opens ? QList<QUrl>() : expected);
    closeAndWait(controller.get());
}

void PreviewExtensionTest::thePaneFollowsThePalette()
{
    PreviewViewController controller;
    QPalette dark = controller.palette();
    dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    controller.setPalette(dark);
    QCOMPARE(controller.previewContainerView()->bgColor(),
             std::optional<QColor>(QColor(0x1e, 0x1e, 0x1e)));
    controller.resize(400, 300);
    const QImage picture = controller.previewContainerView()->grab().toImage();
    QCOMPARE(picture.pixelColor(picture.width() - 2, picture.height() / 2),
             QColor(0x1e, 0x1e, 0x1e));
}

void PreviewExtensionTest::argumentsAreRefusedBeforeReading_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    // Opening a FIFO no one writes into waits for ever.
    const QString fifo = m_dir.filePath("fifo.zip");
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QTest::newRow("FIFO") << QStringList{fifo} << 1;
    QTest::newRow("device") << QStringList{"/dev/zero"} << 1;
    const QString folder = m_dir.filePath("folder.zip");
    QVERIFY(QDir().mkpath(folder));
    QTest::newRow("folder") << QStringList{folder} << 1;
    QTest::newRow("missing") << QStringList{m_dir.filePath("missing.zip")} << 1;
    QTest::newRow("nothing") << QStringList{} << 2;
    QTest::newRow("two archives") << QStringList{m_archive, m_archive} << 2;
}

void PreviewExtensionTest::argumentsAreRefusedBeforeReading()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(environment);
    process.start(kProgram, arguments);
    QVERIFY(process.waitForStarted(10000));
    const bool ended = process.waitForFinished(2000);
    if (!ended) {
        process.kill();
        process.waitForFinished();
    }
    QVERIFY2(ended, "the previewer did not end within 2 s");
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), status);
    QVERIFY(!process.readAllStandardError().isEmpty());
}

void PreviewExtensionTest::theCacheGoesWhenTheWindowCloses()
{
    QString shownFile;
    QString processFolder;
    // The program runs here, in this process; the timer plays the user.
    QTimer user;
    user.setInterval(20);
    connect(&user, &QTimer::timeout, this, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* controller = qobject_cast<PreviewViewController*>(widget);
            if (!controller || !controller->isVisible() || controller->rootItems().isEmpty())
                continue;
            const QString path = cachePath(controller->previewFile(), "docs/readme.txt");
            if (!shows(controller, path)) {
                controller->archiveOutlineView()->expandAll();
                if (!controller->hasRunsInFlight())
                    select(controller, "docs/readme.txt");
                return;
            }
            shownFile = path;
            processFolder = VQFileControl::sharedInstance().tempFilePath();
            // As a drag would leave it for its drop target.
            VQTest::writeFile(processFolder + "/drag-test01/readme.txt", "exported");
            user.stop();
            controller->close();
        }
    });
    user.start();
    const QString before = VQFileControl::sharedInstance().tempFilePath();
    const QString name = QApplication::applicationName();
    // A previewer killed while it delivered an entry into a folder left the staging folder
    // there, and its record beside the process folders.
    QApplication::setApplicationName(VQPreviewExtensionProgram::programName);
    const QString journal = VQFileControl::processTemporaryDirectory() + "/working";
    QApplication::setApplicationName(name);
    const QString staging = m_dir.filePath("delivered/.VQCopy-k1lLed");
    QVERIFY(VQTest::writeFile(staging + "/half.txt", "ha"));
    const pid_t killed = ::fork();
    if (killed == 0)
        ::_exit(0);
    ::waitpid(killed, nullptr, 0);
    QVERIFY(VQTest::writeFile(journal + "/killed.run",
                              QByteArray::number(killed) + "\n1\n" + staging.toUtf8() + '\n'));
    QCOMPARE(VQPreviewExtensionProgram::run({m_archive}), 0);
    VQFileControl::sharedInstance().setTempFilePath(before);
    QApplication::setApplicationName(name);
    QVERIFY(VQTest::waitUntil([&] { return !QFileInfo::exists(staging); }));
    QVERIFY(!QFileInfo::exists(journal + "/killed.run"));

    QVERIFY(!shownFile.isEmpty());
    QVERIFY(shownFile.startsWith(processFolder + "/"));
    QVERIFY(!QFileInfo::exists(shownFile));
    // The drag-out copies wait for the next start: a drop target may still be copying.
    QCOMPARE(QDir(processFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{"drag-test01"});
    QCOMPARE(VQTest::readFile(processFolder + "/drag-test01/readme.txt"), QByteArray("exported"));
    QVERIFY(VQPreviewProcessFolder::removeStaleFolders(QFileInfo(processFolder).path()) >= 1);
    QVERIFY(!QFileInfo::exists(processFolder));
    QVERIFY(QFileInfo(m_folder->path()).isDir());
}

void PreviewExtensionTest::foldersOfGonePreviewersGoAtStart()
{
    QTemporaryDir parent;
    QTemporaryDir outside;
    const QString sentinel = outside.filePath("sentinel");
    QVERIFY(VQTest::writeFile(sentinel, "stay"));
    const auto folder = [&](const QString& name) { return parent.filePath(name); };
    // A previewer that is gone: its lock can be taken. Its folder holds a link out.
    QVERIFY(QDir().mkpath(folder("p-gone01/cache/x")));
    QVERIFY(QFile::link(sentinel, folder("p-gone01/cache/x/link")));
    QVERIFY(QFile::link(outside.path(), folder("p-gone01/drag-out")));
    QVERIFY(VQTest::writeFile(folder("p-gone01.lock"), ""));
    // One that lives: its lock is held (flock conflicts between two opens in one process).
    QVERIFY(QDir().mkpath(folder("p-alive1/cache")));
    QVERIFY(VQTest::writeFile(folder("p-alive1.lock"), ""));
    const int held = ::open(QFile::encodeName(folder("p-alive1.lock")).constData(), O_RDONLY);
    QVERIFY(held >= 0);
    QCOMPARE(::flock(held, LOCK_EX | LOCK_NB), 0);
    // A folder without its lock, and a lock that is a link to a file elsewhere.
    QVERIFY(QDir().mkpath(folder("p-nolock")));
    QVERIFY(QFile::link(sentinel, folder("p-linked.lock")));
    // Things that are no previewer's.
    QVERIFY(VQTest::writeFile(folder("other.txt"), "mine"));

    VQPreviewProcessFolder::removeStaleFolders(parent.path());
    QStringList left =
        QDir(parent.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    left.sort();
    QCOMPARE(left, QStringList({"other.txt", "p-alive1", "p-alive1.lock"}));
    QCOMPARE(VQTest::readFile(sentinel), QByteArray("stay"));
    QVERIFY(QFileInfo(outside.path()).isDir());
    ::close(held);

    // A new previewer removes the folders of those gone, then makes its own, locked.
    std::unique_ptr<VQPreviewProcessFolder> made = VQPreviewProcessFolder::create(parent.path());
    QVERIFY(made);
    QVERIFY(!QFileInfo::exists(folder("p-alive1")));
    QCOMPARE(VQPreviewProcessFolder::removeStaleFolders(parent.path()), 0);
    QVERIFY(QFileInfo(made->path()).isDir());
    made.reset();
    QCOMPARE(VQPreviewProcessFolder::removeStaleFolders(parent.path()), 1);
    QCOMPARE(QDir(parent.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList({"other.txt"}));
}

void PreviewExtensionTest::pictureOfTheWindow()
{
    const QString archive = m_dir.filePath("Holiday photos [*] 2024.zip");
    QVERIFY(VQTest::makeZip(archive,
                            {
                                {"Holiday/notes.txt", "Day 1: the beach.\nDay 2: the hills.\n"},
                                {"Holiday/Day 1/beach.jpg", "j"},
                                {"Holiday/Day 1/sea.mp4", "v"},
                                {"Holiday/Day 2/hills.jpg", "j"},
                                {"Holiday/<b>not bold.txt", "names are plain text"},
                                {"Holiday/budget.pdf", VQTest::randomBytes(1234567)},
                                {"README.md", "# Holiday\n"},
                            }));
    auto controller = open(archive);
    QCOMPARE(controller->windowTitle(), QString("Holiday photos [*][*] 2024.zip"));
    controller->resize(960, 600);
    controller->archiveOutlineView()->expandAll();
    select(controller.get(), "Holiday/notes.txt");
    QVERIFY(VQTest::waitUntil(
        [&] { return shows(controller.get(), cachePath(archive, "Holiday/notes.txt")); }));
    const QString path = VQTest::outputDirectory() + "/previewer.png";
    QVERIFY(controller->grab().save(path));
    qInfo("picture of the previewer: %s", qPrintable(path));
    closeAndWait(controller.get());
}

VQ_QTEST_MAIN(PreviewExtensionTest)
#include "PreviewExtensionTest.moc"
