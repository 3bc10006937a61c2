// A password book that cannot be opened (a folder stands where its file belongs): the
// user is told, and once the alert is closed the application ends in order.
#include "BrennApp/Common/StringLocalized.h"
#include "BrennApp/Shell/AppDelegate.h"
#include "support/VQTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QSignalSpy>
#include <QStandardPaths>

// A single test, since it drives the delegate from a failing start to its end: alert first,
// termination only after the user has closed it.
class AppDelegatePasswordBookTest : public QObject
{
    Q_OBJECT

private slots:
    void aStoreThatDoesNotLoadEndsTheApplicationInOrder()
    {
        installLocalizer();
        // mkpath() creates a folder under the very name of the database file, parents included, so
        // opening it as a file must fail.
        const QString store =
            QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
            QStringLiteral("/BrennApp/PasswordItems.sqlite");
        QVERIFY(QDir().mkpath(store));
        AppDelegate delegate;
        // Set up before the start so that a termination signal sent too early would be counted as
        // well.
        QSignalSpy terminated(&delegate, &AppDelegate::terminated);
        delegate.startPasswordBook();

        QMessageBox* alert = nullptr;
        QVERIFY(VQTest::waitUntil(
            [&] {
                // The alert may have no parent the test knows, so the top-level windows are
                // searched, and a box counts only once it is visible.
                for (QWidget* widget : QApplication::topLevelWidgets()) {
                    if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
                        alert = box;
                }
                return alert != nullptr;
            },
            10000));
        QCOMPARE(alert->text(), localized("AppDelegate.PasswordBook.Failed"));
        QVERIFY(alert->informativeText().startsWith(QStringLiteral("Unresolved error ")));
        QCOMPARE(alert->textFormat(), Qt::PlainText);
        // Nothing may end while the alert is still open; the signal has to follow accept().
        QCOMPARE(terminated.size(), 0);
        alert->accept();
        QVERIFY(VQTest::waitUntil([&] { return terminated.size() == 1; }, 5000));
    }
};

VQ_QTEST_MAIN(AppDelegatePasswordBookTest)
#include "AppDelegatePasswordBookTest.moc"
