/*
 * Drives the error alerts and the support mail behind them through real message boxes on a
 * throwaway window. Most tests open an alert, find it among the window's children, click a button
 * by its localized text, wait until the box is gone and then check the answer or the recorded
 * mail. A fake composer installed before each test records messages instead of sending them. Two
 * tests remove it and change PATH to exercise the xdg-email route, and the last one checks a
 * session bus notification.
 */
#include "BrennApp/Common/VQErrorAlert.h"
#include "BrennApp/Common/StringLocalized.h"
#include "BrennApp/Common/VQAppLog.h"
#include "BrennApp/Common/VQMailComposer.h"
#include "BrennApp/Common/VQNotificationCenter.h"
#include "BrennApp/Common/VQSendEmail.h"
#include "Shared/VQDistributedNotificationCenter.h"
#include "Shared/VQSharedIdentifiers.h"
#include "support/VQTestSupport.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

// Calls done before compose returns, so whatever follows from the outcome has already happened
// when the sending call comes back.
class FakeMailComposer : public VQMailComposer
{
public:
    QList<VQMailMessage> messages;
    bool succeeds = true;
    void compose(const VQMailMessage& message, std::function<void(bool)> done) override
    {
        // Recorded whatever the outcome, so a failed composition counts as a message too.
        messages.append(message);
        done(succeeds);
    }
};

// Looks for existing boxes, not visible ones: an alert counts as open until its object is deleted.
QMessageBox* openAlert(QWidget* window)
{
    const auto boxes = window->findChildren<QMessageBox*>();
    return boxes.isEmpty() ? nullptr : boxes.last();
}

// Sorted, so a comparison does not depend on the order in which the box lists its buttons.
QStringList titles(QMessageBox* box)
{
    QStringList texts;
    for (QAbstractButton* button : box->buttons())
        texts.append(button->text());
    texts.sort();
    return texts;
}

// Matches the translated text, not an object name. The result is null when the box lacks the
// button, and the tests click it unchecked.
QAbstractButton* button(QMessageBox* box, const char* key)
{
    for (QAbstractButton* candidate : box->buttons()) {
        if (candidate->text() == localized(key))
            return candidate;
    }
    return nullptr;
}

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

} // namespace

// Qt Test runs init and cleanup around each test function and each data row, so every row gets a
// new window and an emptied composer.
class VQErrorAlertTest : public QObject
{
    Q_OBJECT

private:
    QWidget* m_window = nullptr;
    // Lives as long as the test object, which is why init has to reset its list and its outcome.
    FakeMailComposer m_composer;

    bool waitForClosed()
    {
        return VQTest::waitUntil([this] { return openAlert(m_window) == nullptr; }, 10000);
    }

private slots:
    void init()
    {
        m_window = new QWidget;
        m_window->resize(400, 300);
        m_window->show();
        m_composer.messages.clear();
        m_composer.succeeds = true;
        VQMailComposer::setShared(&m_composer);
    }

    void cleanup()
    {
        // Tests that already removed the fake pass through here as well, so the shared composer is
        // unset after each of them.
        VQMailComposer::setShared(nullptr);
        // Takes an alert that is still open along with it, since the boxes are children of the
        // window.
        delete m_window;
        m_window = nullptr;
    }

    // OK answers 1000 and the contact button 1001, the values the completion receives.
    void errorAlertAnswersWithThePressedButton_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<int>("response");
        QTest::newRow("ok") << QByteArray("Error.OK") << 1000;
        QTest::newRow("contact") << QByteArray("Error.Email.ContactUS") << 1001;
    }

    void errorAlertAnswersWithThePressedButton()
    {
        QFETCH(QByteArray, key);
        QFETCH(int, response);
        QList<int> responses;
        showErrorAlert(VQError::extractError, m_window,
                       QUrl::fromLocalFile(QStringLiteral("/x/a.zip")),
                       [&responses](int r) { responses.append(r); });
        // Found without turning the event loop: the alert must exist when showErrorAlert returns.
        QMessageBox* box = openAlert(m_window);
        QVERIFY(box);
        QCOMPARE(box->icon(), QMessageBox::Critical);
        QCOMPARE(box->text(), localized("Error.Extract.Support"));
        QCOMPARE(box->windowModality(), Qt::WindowModal);
        QCOMPARE(titles(box), sorted({localized("Error.OK"), localized("Error.Email.ContactUS")}));
        for (QAbstractButton* b : box->buttons())
            QCOMPARE(b->focusPolicy(), Qt::NoFocus);
        // The call shows the alert and returns at once; the completion waits for a button.
        QVERIFY(responses.isEmpty());

        button(box, key.constData())->click();
        QVERIFY(waitForClosed());
        // Comparing the whole list also proves that the completion ran exactly once.
        QCOMPARE(responses, QList<int>{response});
        QVERIFY2(m_composer.messages.isEmpty(), "a completion means the caller handles the answer");
    }

    void contactUsWithoutCompletionWritesToSupport()
    {
        // A recognizable line, looked for in the log file once the mail has been composed.
        VQ_LOG(QStringLiteral("a line of this run"));
        const QUrl file = QUrl::fromLocalFile(QStringLiteral("/x/broken archive.zip"));
        showErrorAlert(VQError::extractError, m_window, file);
        QMessageBox* box = openAlert(m_window);
        QVERIFY(box);
        button(box, "Error.Email.ContactUS")->click();
        QVERIFY(waitForClosed());
        QCOMPARE(m_composer.messages.size(), 1);
        const VQMailMessage& message = m_composer.messages.first();
        QCOMPARE(message.recipients, QStringList{VQSendEmail::supportAddress()});
        QCOMPARE(message.subject, localized("Error.Extract.SupportEmail.Subject"));
        QCOMPARE(message.body, localized("Error.Extract.SupportEmail.Body"));
        // The order counts: first the file the error was about, then the log.
        QCOMPARE(message.attachments,
                 (QStringList{file.toLocalFile(), logFileURL().toLocalFile()}));
        QVERIFY2(VQTest::readFile(logFileURL().toLocalFile()).contains("a line of this run"),
                 "the log is flushed before it is attached");
    }

    void okWithoutCompletionDoesNothingFurther()
    {
        showErrorAlert(VQError::extractError, m_window,
                       QUrl::fromLocalFile(QStringLiteral("/x/a.zip")));
        button(openAlert(m_window), "Error.OK")->click();
        QVERIFY(waitForClosed());
        QVERIFY(m_composer.messages.isEmpty());
    }

    void withoutCompletionOrFileOnlyOkIsOffered()
    {
        // With neither a file to attach nor a completion to answer, the contact button is left
        // out.
        showErrorAlert(VQError::copyFileError, m_window);
        QMessageBox* box = openAlert(m_window);
        QVERIFY(box);
        QCOMPARE(titles(box), QStringList{localized("Error.OK")});
        QCOMPARE(box->text(), localized("Error.CopyFile"));
        box->buttons().first()->click();
        QVERIFY(waitForClosed());
        QVERIFY(m_composer.messages.isEmpty());
    }

    // Without a window the completion is not called either, so a caller must not count on getting
    // an answer.
    void withoutWindowNothingIsShown()
    {
        bool called = false;
        showErrorAlert(VQError::extractError, nullptr,
                       QUrl::fromLocalFile(QStringLiteral("/a.zip")),
                       [&called](int) { called = true; });
        showSimpleErrorAlert(VQError::openAppError, nullptr, true,
                             [&called](int) { called = true; });
        // A box without a parent would not be among the children of m_window, so the top-level
        // widgets are searched separately.
        for (QWidget* widget : QApplication::topLevelWidgets())
            QVERIFY(!qobject_cast<QMessageBox*>(widget));
        QVERIFY(!openAlert(m_window));
        QVERIFY(!called);
    }

    // An empty press column stands for the Escape key. Escape gives 1001 when there is a Cancel
    // button and 1000 when OK is the only one.
    void simpleAlertButtons_data()
    {
        QTest::addColumn<bool>("showCancel");
        QTest::addColumn<QByteArray>("press");
        QTest::addColumn<int>("response");
        QTest::newRow("ok only") << false << QByteArray("Error.OK") << 1000;
        QTest::newRow("ok of two") << true << QByteArray("Error.OK") << 1000;
        QTest::newRow("cancel") << true << QByteArray("Error.Cancel") << 1001;
        QTest::newRow("escape cancels") << true << QByteArray() << 1001;
        QTest::newRow("escape alone is ok") << false << QByteArray() << 1000;
    }

    void simpleAlertButtons()
    {
        QFETCH(bool, showCancel);
        QFETCH(QByteArray, press);
        QFETCH(int, response);
        QList<int> responses;
        showSimpleErrorAlert(VQError::openAppError, m_window, showCancel,
                             [&responses](int r) { responses.append(r); });
        QMessageBox* box = openAlert(m_window);
        QVERIFY(box);
        QCOMPARE(box->icon(), QMessageBox::Critical);
        QCOMPARE(box->text(), localized("Error.OpenAppError"));
        QCOMPARE(box->buttons().size(), showCancel ? 2 : 1);
        if (press.isEmpty())
            QTest::keyClick(box, Qt::Key_Escape);
        else
            button(box, press.constData())->click();
        QVERIFY(waitForClosed());
        QCOMPARE(responses, QList<int>{response});
    }

    void aFailedCompositionShowsTheNoEmailAlert()
    {
        m_composer.succeeds = false;
        // The fake reports its failure inside this call, so the alert can be looked up right
        // afterwards.
        VQSendEmail::send(QUrl::fromLocalFile(QStringLiteral("/x/a.zip")), m_window);
        QMessageBox* box = openAlert(m_window);
        QVERIFY(box);
        QCOMPARE(box->text(), localized("Error.NoEmail"));
        box->buttons().first()->click();
        QVERIFY(waitForClosed());
        VQSendEmail::send(QUrl());
        // The failed message above is the one counted; sending with an empty URL adds none.
        QCOMPARE(m_composer.messages.size(), 1);
    }

    // Names that would be split, expanded or cut short if the path went through a shell or lost
    // its quoting on the way.
    void xdgEmailGetsEveryNameUnchanged_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("blank") << QStringLiteral("a b.zip");
        QTest::newRow("quotes") << QStringLiteral("it's \"q\".zip");
        QTest::newRow("shell") << QStringLiteral("$(touch pwned); `x` & y.zip");
        QTest::newRow("dash") << QStringLiteral("--attach.zip");
        QTest::newRow("unicode") << QStringLiteral("\u5bc6\u7801 \u00e9.7z");
        QTest::newRow("newline") << QStringLiteral("two\nlines.rar");
    }

    void xdgEmailGetsEveryNameUnchanged()
    {
        QFETCH(QString, name);
        // Without the fake, sending goes through the xdg-email program found on PATH.
        VQMailComposer::setShared(nullptr);
        QTemporaryDir bin;
        const QString record = bin.filePath(QStringLiteral("arguments"));
        QVERIFY(VQTest::writeFile(
            bin.filePath(QStringLiteral("xdg-email")),
            "#!/bin/sh\n: > \"$RECORD\"\nfor a in \"$@\"; do printf '%s\\0' \"$a\" >> "
            "\"$RECORD\"; done\nexit 0\n"));
        QFile::setPermissions(bin.filePath(QStringLiteral("xdg-email")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QByteArray path = qgetenv("PATH");
        // Put in front of the old value, so that the script is found first while other programs
        // can still be found.
        qputenv("PATH", QFile::encodeName(bin.path()) + ':' + path);
        qputenv("RECORD", QFile::encodeName(record));

        QTemporaryDir folder;
        const QString file = folder.filePath(name);
        QVERIFY(VQTest::writeFile(file, "x"));
        const QString log = logFileURL().toLocalFile();
        const bool hasLog = QFile::exists(log);
        VQSendEmail::send(QUrl::fromLocalFile(file), m_window);
        const bool finished = VQTest::waitUntil(
            [&] {
                // The support address is the last argument, so the record is complete only when it
                // ends with that address and its zero byte. Waiting for the file alone could catch
                // it half written.
                return QFile::exists(record) &&
                    VQTest::readFile(record).endsWith(VQSendEmail::supportAddress().toUtf8() +
                                                      '\0');
            },
            20000);
        // Restored before the check, because a failing QVERIFY leaves the function at once and
        // later tests would inherit the changed PATH.
        qputenv("PATH", path);
        QVERIFY(finished);

        QStringList arguments = QString::fromUtf8(VQTest::readFile(record)).split(QChar(0));
        // Each argument ends with a zero byte, so splitting leaves an empty piece at the end:
        // "a\0b\0" gives "a", "b" and "".
        arguments.removeLast();
        QStringList expected{QStringLiteral("--utf8"),
                             QStringLiteral("--subject"),
                             localized("Error.Extract.SupportEmail.Subject"),
                             QStringLiteral("--body"),
                             localized("Error.Extract.SupportEmail.Body"),
                             QStringLiteral("--attach"),
                             file};
        // The log is expected only if its file existed just before sending.
        if (hasLog)
            expected << QStringLiteral("--attach") << log;
        expected << VQSendEmail::supportAddress();
        QCOMPARE(arguments, expected);
        // The row named shell would create this file if its name were ever run as a command.
        QVERIFY(!QFile::exists(QDir::current().filePath(QStringLiteral("pwned"))));
        QTest::qWait(50);
        QVERIFY2(!openAlert(m_window), "a composed message shows no alert");
    }

    void withoutXdgEmailTheNoEmailAlertShows()
    {
        VQMailComposer::setShared(nullptr);
        QTemporaryDir empty;
        const QByteArray path = qgetenv("PATH");
        // The only folder on PATH is empty, so no xdg-email can be found.
        qputenv("PATH", QFile::encodeName(empty.path()));
        VQSendEmail::send(QUrl::fromLocalFile(QStringLiteral("/x/a.zip")), m_window);
        // Polled, unlike with the fake, because the failure may be reported after send returns.
        const bool shown =
            VQTest::waitUntil([this] { return openAlert(m_window) != nullptr; }, 10000);
        qputenv("PATH", path);
        QVERIFY(shown);
        QCOMPARE(openAlert(m_window)->text(), localized("Error.NoEmail"));
    }

    void killLaucherReachesOnlyObserversOfTheApplication()
    {
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("no session bus");
        // Both listeners use the same notification name and differ only in the identifier, so that
        // alone must decide who receives it.
        VQDistributedNotificationCenter forApp(
            QString::fromLatin1(VQShared::kKillLaucherNotification),
            QString::fromLatin1(VQShared::kMainAppIdentifier));
        VQDistributedNotificationCenter forOther(
            QString::fromLatin1(VQShared::kKillLaucherNotification),
            QStringLiteral("org.example.Other"));
        QVERIFY(forApp.isListening());
        QSignalSpy app(&forApp, &VQDistributedNotificationCenter::received);
        QSignalSpy other(&forOther, &VQDistributedNotificationCenter::received);
        QVERIFY(VQNotificationCenter::postKillLaucher());
        QVERIFY(app.wait(10000));
        // Leaves time for a duplicate or misdirected delivery to arrive before the signals are
        // counted.
        QTest::qWait(100);
        QCOMPARE(app.size(), 1);
        QCOMPARE(other.size(), 0);
    }
};

VQ_QTEST_MAIN(VQErrorAlertTest)
#include "VQErrorAlertTest.moc"
