// The Permission tab where the settings shared with the file-manager companion cannot be
// made (a file stands where their folder goes): the three boxes stay on and cannot be
// changed, the pane says why, and nothing is written or rewritten.
#include "PreferencesTestSupport.h"

#include "BrennApp/Common/StringLocalized.h"
#include "BrennApp/Shell/Preferences/PreferenceMenuSwitches.h"
#include "BrennApp/Shell/Preferences/PreferencePermissionVC.h"
#include "Shared/VQSharedIdentifiers.h"
#include "Shared/VQUserDefaults.h"

#include "support/VQTestSupport.h"

#include <QCheckBox>
#include <QLabel>
#include <QStandardPaths>

using namespace PreferencesTest;

class PreferencePermissionNoSuiteTest : public QObject
{
    Q_OBJECT

private:
    FakeFileManagerMenus m_menus;
    QString m_groupFolder;

private slots:
    void initTestCase()
    {
        installLocalizer();
        VQFileManagerMenus::setShared(&m_menus);
        m_groupFolder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
            QLatin1Char('/') + QLatin1String(VQShared::kAppGroupIdentifier);
        QVERIFY(VQTest::writeFile(m_groupFolder, "not a folder"));
        QVERIFY(!VQUserDefaults::sharedSuite());
    }

    void cleanupTestCase() { VQFileManagerMenus::setShared(nullptr); }

    void theBoxesStayOnAndNothingIsWritten()
    {
        PreferencePermissionVC pane;
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        QVERIFY(!PreferenceMenuSwitches::available());
        for (QCheckBox* box : {pane.showExtractCheckBtn(), pane.showPreviewCheckBtn(),
                               pane.showCompressionCheckBtn()}) {
            QVERIFY(box->isChecked());
            QVERIFY(!box->isEnabled());
        }
        QLabel* why = nullptr;
        for (QLabel* label : pane.findChildren<QLabel*>()) {
            if (label->text() == localized("PreferencePermissionVC.menus.sharedSettingsMissing"))
                why = label;
        }
        QVERIFY(why && why->isVisible());

        // Reached anyway, the actions change nothing.
        pane.showExtractCheckBtn()->setChecked(false);
        pane.enableExtractAction();
        pane.enablePreviewAction();
        pane.enableCompressAction();
        QTest::qWait(20);
        QCOMPARE(m_menus.refreshes, 0);
        QCOMPARE(VQTest::readFile(m_groupFolder), QByteArray("not a folder"));
        QVERIFY(!PreferenceMenuSwitches::isHidden(PreferenceMenuSwitches::hideActionExtract));
    }
};

VQ_QTEST_MAIN(PreferencePermissionNoSuiteTest)
#include "PreferencePermissionNoSuiteTest.moc"
