// The previewer on hostile archives, one table: each is listed (or refused with a message),
// every file entry it shows can be selected and ends shown, as facts or with a message,
// never with a dialog, and nothing is written outside this process's cache.
#include "BrennApp/Common/StringLocalized.h"
#include "SharedWidgets/ArchiveEntryModel.h"
#include "SharedWidgets/ArchiveOutlineView.h"
#include "SharedWidgets/VQQuickLookView.h"
#include "VQArchiveKit/VQFileControl.h"
#include "VQPreviewExtension/PreviewProgressIndicator.h"
#include "VQPreviewExtension/PreviewViewController.h"
#include "VQPreviewExtension/VQPreviewProcessFolder.h"

#include "support/VQTestArchives.h"
#include "support/VQTestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

namespace {

// Writes an archive with a Python script given the archive's path as sys.argv[1].
bool python(const QString& script, const QString& archive)
{
    QByteArray output;
    const int code = VQTest::runTool("python3", {"-c", script, archive}, QString(), &output);
    if (code != 0)
        qWarning() << output;
    return code == 0;
}

QStringList entriesOf(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                               QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

} // namespace

class PreviewExtensionHostileTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<VQPreviewProcessFolder> m_folder;

private slots:
    void initTestCase();
    void hostileArchives_data();
    void hostileArchives();
};

void PreviewExtensionHostileTest::initTestCase()
{
    installLocalizer();
    m_folder = VQPreviewProcessFolder::create(VQFileControl::processTemporaryDirectory());
    QVERIFY(m_folder);
    VQFileControl::sharedInstance().setTempFilePath(m_folder->path());
    QVERIFY(VQTest::writeFile(m_dir.filePath("outside/sentinel"), "stay"));
}

void PreviewExtensionHostileTest::hostileArchives_data()
{
    QTest::addColumn<QString>("archive");
    QTest::addColumn<bool>("lists");
    /// The message of an archive that is not listed.
    QTest::addColumn<QString>("message");

    const QString climbing = m_dir.filePath("climbing.zip");
    QVERIFY(VQTest::makeZip(climbing,
                            {{"../../outside/sentinel", "overwritten"},
                             {"/absolute/sentinel", "absolute"},
                             {"ok/../../../sentinel", "climbs"},
                             {"fine.txt", "fine"}}));
    QTest::newRow("names with .. and absolute names") << climbing << true << QString();

    const QString longNames = m_dir.filePath("long-names.zip");
    QVERIFY(VQTest::makeZip(longNames,
                            {{QString(4096, 'n') + ".txt", "long"},
                             {QString(300, 'l') + "/x.txt", "long folder"},
                             {"short.txt", "short"}}));
    QTest::newRow("4,096-character names") << longNames << true << QString();

    const QString rtl = m_dir.filePath("rtl.zip");
    QVERIFY(VQTest::makeZip(rtl,
                            {{QString::fromUtf8("invoice\u202Etxt.exe"), "rtl"},
                             {"<b>bold</b>\n.txt", "markup and a newline"}}));
    QTest::newRow("right-to-left override and markup") << rtl << true << QString();

    const QString links = m_dir.filePath("links.tar");
    QVERIFY(python("import io, sys, tarfile\n"
                   "with tarfile.open(sys.argv[1], 'w') as t:\n"
                   "    for name, target in (('up', '../../outside/sentinel'),\n"
                   "                         ('abs', '/etc/passwd')):\n"
                   "        info = tarfile.TarInfo(name)\n"
                   "        info.type = tarfile.SYMTYPE\n"
                   "        info.linkname = target\n"
                   "        t.addfile(info)\n"
                   "    info = tarfile.TarInfo('up/written-through.txt')\n"
                   "    data = b'through the link'\n"
                   "    info.size = len(data)\n"
                   "    t.addfile(info, io.BytesIO(data))\n",
                   links));
    QTest::newRow("links pointing out") << links << true << QString();

    const QString crowded = m_dir.filePath("crowded.zip");
    QVERIFY(python("import sys, zipfile\n"
                   "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                   "    for i in range(50000): z.writestr('one/f%05d.txt' % i, 'x')\n",
                   crowded));
    QTest::newRow("50,000 entries in one folder") << crowded << true << QString();

    const QString bomb = m_dir.filePath("bomb.zip");
    QVERIFY(
        python("import struct, sys, zipfile, zlib\n"
               "def chunk(kind, data):\n"
               "    body = kind + data\n"
               "    return struct.pack('>I', len(data)) + body + "
               "struct.pack('>I', zlib.crc32(body))\n"
               "side = 30000\n"
               "png = b'\\x89PNG\\r\\n\\x1a\\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', side, "
               "side, 8, 2, 0, 0, 0))\n"
               "png += chunk(b'IDAT', zlib.compress(bytes(1 + 3 * side))) + chunk(b'IEND', b'')\n"
               "with zipfile.ZipFile(sys.argv[1], 'w') as z: z.writestr('huge.png', png)\n",
               bomb));
    QTest::newRow("picture bomb") << bomb << true << QString();

    const QString sevenZip = m_dir.filePath("protected.7z");
    QTemporaryDir source;
    QVERIFY(VQTest::writeFile(source.filePath("inside.txt"), "inside"));
    QCOMPARE(VQTest::runTool("7zz", {"a", "-bd", "-pword", "-mhe=on", sevenZip, "inside.txt"},
                             source.path()),
             0);
    // Its names are read only with the password, which the previewer never asks for.
    QTest::newRow("7z with encrypted names")
        << sevenZip << false << localized(PreviewViewController::listingPasswordKey);
    const QString sevenData = m_dir.filePath("protected-data.7z");
    QCOMPARE(VQTest::runTool("7zz", {"a", "-bd", "-pword", sevenData, "inside.txt"}, source.path()),
             0);
    QTest::newRow("7z with encrypted data") << sevenData << true << QString();

    // The first volume of a split zip, alone.
    QVERIFY(VQTest::writeFile(source.filePath("data.bin"), VQTest::randomBytes(200000, 5)));
    QCOMPARE(VQTest::runTool("zip", {"-q", "-s", "64k", m_dir.filePath("split.zip"), "data.bin"},
                             source.path()),
             0);
    QVERIFY(QFile::remove(m_dir.filePath("split.zip")));
    QTest::newRow("a lone .z01") << m_dir.filePath("split.z01") << false
                                 << localized(PreviewViewController::missingVolumesKey);
}

void PreviewExtensionHostileTest::hostileArchives()
{
    QFETCH(QString, archive);
    QFETCH(bool, lists);
    QFETCH(QString, message);
    QVERIFY(QFileInfo::exists(archive));
    auto controller = std::make_unique<PreviewViewController>();
    QSignalSpy listed(controller.get(), &PreviewViewController::archiveListed);
    controller->show();
    controller->preparePreviewOfFileAtURL(QUrl::fromLocalFile(archive));
    QVERIFY(VQTest::waitUntil([&] { return listed.count() == 1; }, 60000));
    QCOMPARE(!controller->rootItems().isEmpty(), lists);
    if (!lists) {
        QVERIFY(controller->previewLabel()->isVisible());
        QCOMPARE(controller->previewLabel()->text(), message);
    }

    // Every file of the top level and one level down is selected in turn.
    QAbstractItemModel* model = controller->entryModel();
    QModelIndexList rows;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        rows.append(index);
        for (int child = 0; child < qMin(model->rowCount(index), 3); ++child)
            rows.append(model->index(child, 0, index));
    }
    for (const QModelIndex& index : rows) {
        controller->archiveOutlineView()->setCurrentIndex(index);
        QVERIFY(VQTest::waitUntil([&] {
            QCoreApplication::processEvents();
            return !controller->hasRunsInFlight();
        }));
        QTest::qWait(20);
        QVERIFY(!controller->hasRunsInFlight());
        // Something says what became of it: the entry, its facts or a message.
        QVERIFY(controller->preview()->shownKind() != VQQuickLookView::Kind::Nothing ||
                controller->previewLabel()->isVisible());
        QVERIFY(controller->progressCircle()->isHidden());
        if (index.data().toString() == "huge.png")
            QVERIFY(controller->preview()->shownKind() != VQQuickLookView::Kind::Image);
    }
    for (QWidget* widget : QApplication::topLevelWidgets())
        QVERIFY(!qobject_cast<QDialog*>(widget) || !widget->isVisible());
    controller->close();
    QVERIFY(controller->stopWork(30000));

    QCOMPARE(VQTest::readFile(m_dir.filePath("outside/sentinel")), QByteArray("stay"));
    // Only the cache folders of the archives (named by a digest) are in ours.
    static const QRegularExpression digest(QStringLiteral("^[0-9A-F]{32}$"));
    for (const QString& name : entriesOf(m_folder->path()))
        QVERIFY2(digest.match(name).hasMatch(), qPrintable(name));
    QCOMPARE(entriesOf(QFileInfo(m_folder->path()).path()),
             QStringList({QFileInfo(m_folder->path()).fileName(),
                          QFileInfo(m_folder->path()).fileName() + ".lock"}));
}

VQ_QTEST_MAIN(PreviewExtensionHostileTest)
#include "PreviewExtensionHostileTest.moc"
