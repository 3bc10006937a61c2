// The quick look's "Open with Default Application" on files like those that come out of
// archives: ordinary files go to the desktop, files that would run as programs are shown
// in the file manager instead and never reach the desktop's file handler.
#include "BrennApp/Common/VQFileRevealer.h"
#include "SharedWidgets/VQQuickLookView.h"

#include "support/VQDesktopFakes.h"
#include "support/VQTestSupport.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

// Writes each row's file into a temporary directory, previews it in the quick look and clicks the
// open button, with fakes standing in for the desktop's handler and the file manager. Exactly one
// of the two must receive the file's URL. The rows show that the name, the execute bit and the
// content can each refuse a file on their own.
class QuickLookViewTest : public QObject
{
    Q_OBJECT
private slots:
    void openRefusesWhatWouldRun_data();
    void openRefusesWhatWouldRun();
};

void QuickLookViewTest::openRefusesWhatWouldRun_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("executable");
    QTest::addColumn<bool>("opens");
    QTest::newRow("text") << "notes.txt" << QByteArray("hello\n") << false << true;
    QTest::newRow("text with an execute bit") << "notes.txt" << QByteArray("hi\n") << true << false;
    QTest::newRow("launcher") << "tool.desktop"
                              << QByteArray("[Desktop Entry]\nType=Application\nExec=true\n")
                              << false << false;
    QTest::newRow("script without extension")
        << "readme" << QByteArray("#!/bin/sh\necho hi\n") << false << false;
    QTest::newRow("shell script") << "run.sh" << QByteArray("echo hi\n") << false << false;
    QTest::newRow("windows program") << "setup.exe" << QByteArray("MZ\x90\0") << false << false;
    // The literal is split after \x7f because E is a hex digit and would be read as part of the
    // escape. The length of 18 is given since a QByteArray built from a bare literal ends at the
    // first zero byte.
    QTest::newRow("elf under a picture's name")
        << "photo.jpg"
        << QByteArray("\x7f"
                      "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x02\0",
                      18)
        << false << false;
}

void QuickLookViewTest::openRefusesWhatWouldRun()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(bool, executable);
    QFETCH(bool, opens);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    QVERIFY(VQTest::writeFile(path, content));
    if (executable)
        QVERIFY(QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner));

    VQTest::OpenedFiles handler;
    VQTest::RecordingRevealer revealer;
    VQFileRevealer::setShared(&revealer);
    VQQuickLookView view;
    view.setPreviewItemURL(QUrl::fromLocalFile(path));
    // The button is enabled for refused files too; the decision falls on the click.
    QVERIFY(view.openButton()->isEnabled());
    view.openButton()->click();
    // Reset before the comparisons: a failing QCOMPARE returns at once, and the shared pointer
    // would outlive the local revealer.
    VQFileRevealer::setShared(nullptr);

    const QList<QUrl> expected{QUrl::fromLocalFile(path)};
    QCOMPARE(handler.opened, opens ? expected : QList<QUrl>());
    QCOMPARE(revealer.revealed, opens ? QList<QUrl>() : expected);
}

VQ_QTEST_MAIN(QuickLookViewTest)
#include "QuickLookViewTest.moc"
