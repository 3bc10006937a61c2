// The thumbnailer as the desktop runs it: whatever the input (a large zip, a sparse 2 GB
// file, a FIFO, nothing, a folder) it writes the same PNG for a size, never reading the
// input; wrong arguments write nothing; a link at the output is replaced, not followed; it
// runs in the sandbox the desktops use. The pictures it carries are the kit's drawing.
#include "ArchivePictureDrawing.h"

#include "VQThumbnailExtension/ThumbnailProvider.h"
#include "support/VQTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kProgram = QStringLiteral(VQTHUMBNAIL_PROGRAM);

// A bound on a run, so that a thumbnailer that reads a FIFO fails instead of hanging.
constexpr int kRunLimitMs = 20000;

int runThumbnailer(const QStringList& arguments, QByteArray* output = nullptr)
{
    return VQTest::runTool(kProgram, arguments, QString(), output, kRunLimitMs);
}

// Names in the folder other than those given, hidden ones included.
QStringList otherNames(const QString& folder, const QStringList& known = {})
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                               QDir::NoDotAndDotDot);
    for (const QString& name : known)
        names.removeAll(name);
    return names;
}

} // namespace

class ThumbnailerTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // The bytes of the first thumbnail of each size, which every other input must match.
    QHash<int, QByteArray> m_firstOfSize;

private slots:
    void anyInputGivesTheSamePicture_data();
    void anyInputGivesTheSamePicture();
    void badArgumentsWriteNothing_data();
    void badArgumentsWriteNothing();
    void aLinkAtTheOutputIsReplacedNotFollowed();
    void runsInTheDesktopsSandbox();
    void noPictureGivesNoThumbnail();
    void thePicturesAreTheKitsArchiveDrawing();
};

void ThumbnailerTest::anyInputGivesTheSamePicture_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("side");

    QVERIFY(m_dir.isValid());
    // 50,000 entries: reading them would be slow.
    const QString zip = m_dir.filePath("many.zip");
    QVERIFY(
        VQTest::runTool("python3",
                        {"-c",
                         "import sys, zipfile\n"
                         "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                         "    for i in range(50000): z.writestr('d%d/f%d.txt' % (i % 97, i), '')\n",
                         zip}) == 0);
    // 2 GB that take no room.
    const QString sparse = m_dir.filePath("sparse.zip");
    QFile file(sparse);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(qint64(2) << 30));
    file.close();
    // Reading a FIFO no one writes into waits for ever.
    const QString fifo = m_dir.filePath("fifo.zip");
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString folder = m_dir.filePath("folder.zip");
    QVERIFY(QDir().mkpath(folder));

    const struct
    {
        const char* name;
        QString path;
    } inputs[] = {
        {"50,000-entry zip", zip},
        {"2 GB sparse file", sparse},
        {"FIFO", fifo},
        {"missing", m_dir.filePath("missing.zip")},
        {"folder", folder},
    };
    const struct
    {
        int size;
        int side;
    } sizes[] = {{128, 128}, {256, 256}, {1024, 1024}, {5000, 1024}, {100, 100}};
    for (const auto& input : inputs) {
        for (const auto& size : sizes) {
            QTest::addRow("%s, -s %d", input.name, size.size)
                << input.path << size.size << size.side;
        }
    }
}

void ThumbnailerTest::anyInputGivesTheSamePicture()
{
    QFETCH(QString, input);
    QFETCH(int, size);
    QFETCH(int, side);
    QTemporaryDir out;
    const QString output = out.filePath("thumbnail.png");
    QByteArray messages;
    QCOMPARE(runThumbnailer({"-s", QString::number(size), input, output}, &messages), 0);
    const QByteArray bytes = VQTest::readFile(output);
    QImage image;
    QVERIFY2(image.loadFromData(bytes, "PNG"), messages.constData());
    QCOMPARE(image.size(), QSize(side, side));
    QVERIFY(image.hasAlphaChannel());
    QCOMPARE(otherNames(out.path(), {"thumbnail.png"}), QStringList());
    if (!m_firstOfSize.contains(size))
        m_firstOfSize.insert(size, bytes);
    QVERIFY(bytes == m_firstOfSize.value(size));
}

void ThumbnailerTest::badArgumentsWriteNothing_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("output");
    const QString input = m_dir.filePath("any.zip");
    const QString output = m_dir.filePath("bad/thumbnail.png");
    QVERIFY(QDir().mkpath(m_dir.filePath("bad")));
    QTest::newRow("-s 0") << QStringList{"-s", "0", input, output} << output;
    QTest::newRow("-s abc") << QStringList{"-s", "abc", input, output} << output;
    QTest::newRow("-s -5") << QStringList{"-s", "-5", input, output} << output;
    QTest::newRow("-s 12px") << QStringList{"-s", "12px", input, output} << output;
    QTest::newRow("no size") << QStringList{input, output} << output;
    QTest::newRow("no output") << QStringList{"-s", "128", input} << output;
    QTest::newRow("one path too many") << QStringList{"-s", "128", input, output, output} << output;
    QTest::newRow("size given twice")
        << QStringList{"-s", "128", "-s", "256", input, output} << output;
    const QString missingFolder = m_dir.filePath("bad/missing/thumbnail.png");
    QTest::newRow("missing output folder")
        << QStringList{"-s", "128", input, missingFolder} << missingFolder;
    // A file where the output's folder should be.
    QVERIFY(VQTest::writeFile(m_dir.filePath("bad/plain"), "x"));
    const QString underFile = m_dir.filePath("bad/plain/thumbnail.png");
    QTest::newRow("output under a file") << QStringList{"-s", "128", input, underFile} << underFile;
    QVERIFY(QDir().mkpath(m_dir.filePath("bad/taken.png")));
    QTest::newRow("a folder at the output")
        << QStringList{"-s", "128", input, m_dir.filePath("bad/taken.png")} << QString();
}

void ThumbnailerTest::badArgumentsWriteNothing()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, output);
    const int code = runThumbnailer(arguments);
    QVERIFY2(code > 0, qPrintable(QString::number(code)));
    if (!output.isEmpty())
        QVERIFY(!QFileInfo::exists(output));
    // Nothing half written is left behind either.
    QCOMPARE(otherNames(m_dir.filePath("bad"), {"plain", "taken.png"}), QStringList());
    QVERIFY(QFileInfo(m_dir.filePath("bad/taken.png")).isDir());
}

void ThumbnailerTest::aLinkAtTheOutputIsReplacedNotFollowed()
{
    QTemporaryDir out;
    const QString target = out.filePath("precious.txt");
    QVERIFY(VQTest::writeFile(target, "keep me"));
    const QString output = out.filePath("thumbnail.png");
    QVERIFY(QFile::link(target, output));
    QCOMPARE(runThumbnailer({"-s", "256", m_dir.filePath("any.zip"), output}), 0);
    QCOMPARE(VQTest::readFile(target), QByteArray("keep me"));
    const QFileInfo written(output);
    QVERIFY(!written.isSymLink());
    QCOMPARE(QImage(output).size(), QSize(256, 256));
    // A thumbnail is the user's own business.
    struct stat st;
    QCOMPARE(::stat(QFile::encodeName(output).constData(), &st), 0);
    QCOMPARE(int(st.st_mode & 0777), 0600);
}

void ThumbnailerTest::runsInTheDesktopsSandbox()
{
    if (!VQTest::toolAvailable("bwrap"))
        QSKIP("bwrap is not installed");
    if (VQTest::runTool("bwrap", {"--ro-bind", "/", "/", "true"}) != 0)
        QSKIP("bwrap cannot make namespaces here");
    // The arguments GNOME's thumbnailer sandbox gives: /usr and the loader's cache read
    // only, the top-level folders that lead into /usr, a private /proc and /dev, no
    // network and no other namespace, the output's folder as /tmp and the input bound
    // read-only in it. The environment is emptied on top of that.
    QTemporaryDir out;
    const QString input = m_dir.filePath("sandboxed.zip");
    QVERIFY(VQTest::writeFile(input, "PK"));
    QStringList arguments{"--ro-bind",       "/usr", "/usr", "--ro-bind-try", "/etc/ld.so.cache",
                          "/etc/ld.so.cache"};
    for (const char* top : {"bin", "lib", "lib64", "lib32", "sbin"}) {
        const QFileInfo info(QStringLiteral("/") + QLatin1String(top));
        if (info.isSymLink())
            arguments << "--symlink" << info.symLinkTarget().mid(1) << info.filePath();
        else if (info.isDir())
            arguments << "--ro-bind" << info.filePath() << info.filePath();
    }
    // Installed under /usr, the program is in the sandbox already; the built one is bound
    // beside it.
    const QString program = QStringLiteral("/opt/brenn/vqthumbnailextension");
    arguments << "--proc"
              << "/proc"
              << "--dev"
              << "/dev"
              << "--chdir"
              << "/"
              << "--clearenv"
              << "--setenv"
              << "GIO_USE_VFS"
              << "local"
              << "--unshare-all"
              << "--die-with-parent"
              << "--bind" << out.path() << "/tmp"
              << "--ro-bind" << input << "/tmp/gnome-desktop-file-to-thumbnail.zip"
              << "--ro-bind" << kProgram << program << program << "-s"
              << "256"
              << "/tmp/gnome-desktop-file-to-thumbnail.zip"
              << "/tmp/gnome-desktop-thumbnailer.png";
    QByteArray messages;
    QCOMPARE(VQTest::runTool("bwrap", arguments, QString(), &messages, kRunLimitMs), 0);
    const QString written = out.filePath("gnome-desktop-thumbnailer.png");
    QCOMPARE(QImage(written).size(), QSize(256, 256));
    QCOMPARE(otherNames(out.path(),
                        {"gnome-desktop-thumbnailer.png", "gnome-desktop-file-to-thumbnail.zip"}),
             QStringList());
}

void ThumbnailerTest::noPictureGivesNoThumbnail()
{
    const ThumbnailProvider shipped;
    const ThumbnailProvider without(m_dir.filePath("no-pictures-here"));
    for (int size : {1, 128, 300, 1024, 4096}) {
        QVERIFY(shipped.provideThumbnailForFileRequest({"a.zip", size}).has_value());
        QVERIFY(!without.provideThumbnailForFileRequest({"a.zip", size}).has_value());
    }
    QVERIFY(!shipped.provideThumbnailForFileRequest({"a.zip", 0}).has_value());
}

void ThumbnailerTest::thePicturesAreTheKitsArchiveDrawing()
{
    // Drawn anew, each shipped picture matches what the kit draws now, within a step of
    // rounding; when the drawing changes, render-archive-thumbnails draws them again.
    for (int size : ThumbnailProvider::shippedSizes()) {
        const QImage shipped = QImage(QString::fromLatin1(ThumbnailProvider::pictureFolder) + '/' +
                                      ThumbnailProvider::pictureName(size))
                                   .convertToFormat(QImage::Format_ARGB32);
        const QImage drawn = ArchivePictureDrawing::draw(size);
        QCOMPARE(shipped.size(), drawn.size());
        int worst = 0;
        for (int y = 0; y < size; ++y) {
            const QRgb* a = reinterpret_cast<const QRgb*>(shipped.constScanLine(y));
            const QRgb* b = reinterpret_cast<const QRgb*>(drawn.constScanLine(y));
            for (int x = 0; x < size; ++x) {
                worst = std::max(
                    {worst, qAbs(qRed(a[x]) - qRed(b[x])), qAbs(qGreen(a[x]) - qGreen(b[x])),
                     qAbs(qBlue(a[x]) - qBlue(b[x])), qAbs(qAlpha(a[x]) - qAlpha(b[x]))});
            }
        }
        QVERIFY2(worst <= 3,
                 qPrintable(QStringLiteral("size %1 differs by %2").arg(size).arg(worst)));
    }
}

VQ_QTEST_MAIN(ThumbnailerTest)
#include "ThumbnailerTest.moc"
