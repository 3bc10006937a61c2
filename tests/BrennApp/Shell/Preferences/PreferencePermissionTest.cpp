// The Permission tab: grants of the home folder and of folders on volumes (under mount
// roots of the test's own), their withdrawal, the file-manager commands set up and taken
// away through menus of the test's own, and the three boxes that write the opposite
// switch into the shared settings, as a second process reads them.
#include "PreferencesTestSupport.h"

#include "BrennApp/Common/StringLocalized.h"
#include "BrennApp/Common/VQBookMarkCacher.h"
#include "BrennApp/Shell/Preferences/PreferenceMenuSwitches.h"
#include "BrennApp/Shell/Preferences/PreferencePermissionVC.h"
#include "Shared/VQUserDefaults.h"

#include "support/VQTestSupport.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>

using namespace PreferencesTest;
using MenusState = PreferencePermissionVC::MenusState;

namespace {
// Each grant button has two texts, and the tests tell its state by the one it shows: the enable
// text while a click opens a chooser, the disable text while a click withdraws a grant.
const QString kEnableHome = QStringLiteral("PreferencePermissionVC.enableHomeFolderBtn");
const QString kDisableHome = QStringLiteral("PreferencePermissionVC.disableHomeFolderBtn");
const QString kEnableVolume = QStringLiteral("PreferencePermissionVC.enableExternalVolumeBtn");
const QString kDisableVolume = QStringLiteral("PreferencePermissionVC.disableExternalVolumeBtn");
} // namespace

// Each test gets new folders from init() and builds the pane itself by its first call of pane(),
// so stored grants and the state of the fakes can be arranged before the pane reads them. The two
// fakes, the grants and the shared settings outlive a single test, which is why cleanup() empties
// them.
class PreferencePermissionTest : public QObject
{
    Q_OBJECT

private:
    FakeFolderChooser m_chooser;
    FakeFileManagerMenus m_menus;
    // HOME as the process was started with; pane() overwrites the variable and cleanup() puts this
    // value back.
    QByteArray m_realHome;
    // Declared before m_pane, so that on destruction the pane goes first and its folders after it.
    std::unique_ptr<QTemporaryDir> m_place;
    // Null until pane() is first called in a test, and again after a reset.
    std::unique_ptr<PreferencePermissionVC> m_pane;

    // An empty path has to stay empty, because the chooser's answer uses it for "cancelled".
    // QTemporaryDir::filePath() would turn it into the temporary folder itself, which is a real
    // folder.
    QString place(const QString& relative) const
    {
        return relative.isEmpty() ? QString() : m_place->filePath(relative);
    }
    // Keeps the order given, so a list compared with the table must name its paths in row order.
    QStringList places(const QStringList& relatives) const
    {
        QStringList paths;
        for (const QString& relative : relatives)
            paths.append(place(relative));
        return paths;
    }
    /// The pane in a window of its own, with the home folder and mount root given.
    PreferencePermissionVC& pane(const QString& home = QStringLiteral("home/bob"))
    {
        // The arguments count only for the call that builds the pane; later calls in the same test
        // return the same pane and ignore home. HOME is set before the constructor runs and the
        // mount roots before the pane is shown, so its first look at the grants already uses the
        // test's folders.
        if (!m_pane) {
            qputenv("HOME", QFile::encodeName(place(home)));
            m_pane = std::make_unique<PreferencePermissionVC>();
            m_pane->setMountRoots({place(QStringLiteral("media"))});
            m_pane->show();
            if (!QTest::qWaitForWindowExposed(m_pane.get()))
                qWarning("the pane was not shown");
            // Showing the pane starts a query of the menus. Waiting for its end lets tests check
            // buttons and counters without racing the first answer. The result is not looked at,
            // so a timeout shows up in the test's own checks of menusState().
            VQTest::waitUntil([this] { return m_pane->menusState() != MenusState::busy; });
        }
        return *m_pane;
    }
    /// Clicks a grant button and answers its chooser with relative (empty: cancel).
    bool grantThroughChooser(QPushButton* button, const QString& relative)
    {
        // The spy is connected before the click so that no signal is missed. Its wait() counts
        // only signals that arrive while it runs, so true also means that the pane finished after
        // answer() had returned.
        QSignalSpy finished(m_pane.get(), &PreferencePermissionVC::grantChooserFinished);
        QTest::mouseClick(button, Qt::LeftButton);
        // The click must leave exactly one open request. None means that the button withdrew a
        // grant or did nothing; two mean that an earlier chooser was never answered.
        if (m_chooser.requests.size() != 1)
            return false;
        m_chooser.answer(place(relative));
        return finished.wait(5000);
    }
    // Reads the first column from top to bottom. Each row needs an item there, since item()
    // returns null for an empty cell.
    static QStringList tableRows(QTableWidget* table)
    {
        QStringList rows;
        for (int row = 0; row < table->rowCount(); ++row)
            rows.append(table->item(row, 0)->text());
        return rows;
    }

private slots:
    // The fakes are in place before the first pane is built, so a click on a grant button or an
    // extension button ends in them. HOME is read here, while no pane has changed it yet.
    void initTestCase()
    {
        installLocalizer();
        m_realHome = qgetenv("HOME");
        VQFileChooser::setShared(&m_chooser);
        VQFileManagerMenus::setShared(&m_menus);
    }

    // The fakes are members of this object, so the shared pointers to them are taken back before
    // it is destroyed.
    void cleanupTestCase()
    {
        VQFileChooser::setShared(nullptr);
        VQFileManagerMenus::setShared(nullptr);
    }

    void init()
    {
        // Replacing the pointer also deletes the previous test's folders. The new ones cover the
        // awkward cases: "home/bobby" begins with the same letters as "home/bob", the volume's
        // path has spaces, and "elsewhere" lies outside the mount root.
        m_place = std::make_unique<QTemporaryDir>();
        for (const char* folder :
             {"home/bob/Archives", "home/bobby", "media/u/My Disk/Some Folder", "elsewhere"})
            QDir().mkpath(place(QString::fromLatin1(folder)));
        // A second name for the home folder, used by the two rows about links. The target was made
        // just above.
        QVERIFY(QFile::link(place("home/bob"), place("bob-link")));
    }

    void cleanup()
    {
        // The pane goes first, while its home folder, the fakes and the grants it shows are still
        // there.
        m_pane.reset();
        qputenv("HOME", m_realHome);
        // A request left open by a failed test would otherwise be counted by the next one, which
        // expects exactly one.
        m_chooser.requests.clear();
        m_menus.reset();
        clearGrants();
        // The switches are removed and not set to false, because the next row expects to read them
        // as "absent". The shared settings may be null, in which case there is nothing to remove.
        if (VQUserDefaults* suite = VQUserDefaults::sharedSuite()) {
            for (const char* key : {"hideActionExtract", "hideActionPreview", "hideActionCompress"})
                suite->remove(QString::fromLatin1(key));
        }
    }

    void theDescriptionSaysWhatAGrantMeansHere()
    {
        const QString text = pane().permissionSettingsForFolderAccessDescLabel()->text();
        QCOMPARE(text,
                 localized("PreferencePermissionVC.permissionSettingsForFolderAccessDescLabel"));
        // The comparison above would also hold if both sides gave back the bare key, so a phrase
        // of the real text is looked for as well.
        QVERIFY(text.contains(QStringLiteral("without asking first")));
        QCOMPARE(pane().permissionSettingsForFolderAccessDescLabel()->textFormat(), Qt::PlainText);
    }

    void grants_data()
    {
        // Qt Test calls this function once, before init() makes the folders for a row. The rows
        // therefore hold relative paths, which grants() resolves with place() and places().
        QTest::addColumn<QString>("home"); // the home folder as the system names it
        QTest::addColumn<QStringList>("granted"); // grants made before the pane
        QTest::addColumn<QString>("button"); // "home", "volume" or none
        QTest::addColumn<QString>("chosen"); // the chooser's answer; empty: cancelled
        QTest::addColumn<bool>("homeGranted");
        QTest::addColumn<QStringList>("volumes");
        QTest::addColumn<QStringList>("stored");

        const QString bob = QStringLiteral("home/bob");
        QTest::newRow("none") << bob << QStringList() << "home" << QString() << false
                              << QStringList() << QStringList();
        QTest::newRow("home") << bob << QStringList() << "home" << bob << true << QStringList()
                              << QStringList{bob};
        // The grant is stored under the name the system gives the home folder, not under the one
        // chosen: home is "bob-link", the answer is "home/bob", and the stored key is "bob-link".
        // The next row is the reverse.
        QTest::newRow("home named through a link")
            << QStringLiteral("bob-link") << QStringList() << "home" << bob << true << QStringList()
            << QStringList{QStringLiteral("bob-link")};
        QTest::newRow("home chosen through a link")
            << bob << QStringList() << "home" << QStringLiteral("bob-link") << true << QStringList()
            << QStringList{bob};
        // The home chooser accepts the home folder alone. A folder inside it is turned down, and
        // nothing is stored for it.
        QTest::newRow("another folder in the home sheet")
            << bob << QStringList() << "home" << QStringLiteral("home/bob/Archives") << false
            << QStringList() << QStringList();
        // The older grant stays stored, but the button still offers to grant home. It is not
        // listed as a volume either, since it is not under "media".
        QTest::newRow("a grant above home is no grant of home")
            << bob << QStringList{QStringLiteral("home")} << "" << QString() << false
            << QStringList() << QStringList{QStringLiteral("home")};
        // Guards against comparing paths by their first letters: "home/bobby" starts with
        // "home/bob" but is another folder.
        QTest::newRow("a grant of a longer name is no grant of home")
            << bob << QStringList{QStringLiteral("home/bobby")} << "" << QString() << false
            << QStringList() << QStringList{QStringLiteral("home/bobby")};
        QTest::newRow("a folder with spaces on a volume")
            << bob << QStringList() << "volume" << QStringLiteral("media/u/My Disk/Some Folder")
            << false << QStringList{QStringLiteral("media/u/My Disk/Some Folder")}
            << QStringList{QStringLiteral("media/u/My Disk/Some Folder")};
        // The mount root counts as being on a volume, so the test for "under media" has to include
        // "media" itself.
        QTest::newRow("the mount root itself")
            << bob << QStringList() << "volume" << QStringLiteral("media") << false
            << QStringList{QStringLiteral("media")} << QStringList{QStringLiteral("media")};
        QTest::newRow("a folder on no volume")
            << bob << QStringList() << "volume" << QStringLiteral("elsewhere") << false
            << QStringList() << QStringList();
        QTest::newRow("a volume chooser cancelled") << bob << QStringList() << "volume" << QString()
                                                    << false << QStringList() << QStringList();
    }

    void grants()
    {
        QFETCH(QString, home);
        QFETCH(QStringList, granted);
        QFETCH(QString, button);
        QFETCH(QString, chosen);
        QFETCH(bool, homeGranted);
        QFETCH(QStringList, volumes);
        QFETCH(QStringList, stored);
        // Stored before pane() is called, so the pane meets these grants when it is built, as
        // after a restart.
        for (const QString& folder : std::as_const(granted))
            VQBookMarkCacher::shared().store({QUrl::fromLocalFile(place(folder))});
        PreferencePermissionVC& shown = pane(home);
        if (button == QLatin1String("home")) {
            QVERIFY(grantThroughChooser(shown.enableHomeFolderBtn(), chosen));
            // The answer took the request away and the pane opened no second chooser, not even for
            // a folder it turned down.
            QCOMPARE(m_chooser.requests.size(), 0);
        } else if (button == QLatin1String("volume")) {
            QVERIFY(grantThroughChooser(shown.enableExternalVolumeBtn(), chosen));
        }
        QCOMPARE(shown.isHomeFolderGranted(), homeGranted);
        QCOMPARE(shown.enableHomeFolderBtn()->text(),
                 localized(homeGranted ? kDisableHome : kEnableHome));
        QCOMPARE(shown.volumes(), places(volumes));
        QCOMPARE(tableRows(shown.volumeTableView()), places(volumes));
        // The keys are sorted, so an expected list of several paths would have to be in sorted
        // order too. The rows here store one path at most.
        QStringList keys = VQBookMarkCacher::shared().currentBookMarks().keys();
        keys.sort();
        QCOMPARE(keys, places(stored));
    }

    void theHomeSheetStartsAtHomeAndTheVolumeSheetAtTheRoot()
    {
        QTest::mouseClick(pane().enableHomeFolderBtn(), Qt::LeftButton);
        QCOMPARE(m_chooser.requests.size(), 1);
        QCOMPARE(m_chooser.requests.first().options.directoryURL.toLocalFile(), place("home/bob"));
        QCOMPARE(m_chooser.requests.first().options.prompt,
                 localized("PreferencePermissionVC.OpenPannel.Prompt"));
        // One existing folder is asked for: no files, no new folder, no multiple selection.
        QVERIFY(m_chooser.requests.first().options.canChooseDirectories);
        QVERIFY(!m_chooser.requests.first().options.canChooseFiles);
        QVERIFY(!m_chooser.requests.first().options.canCreateDirectories);
        QVERIFY(!m_chooser.requests.first().options.allowsMultipleSelection);
        QSignalSpy finished(&pane(), &PreferencePermissionVC::grantChooserFinished);
        // The home chooser is ended before the other button is clicked, so that the single request
        // counted next is the volume's.
        m_chooser.answer();
        QVERIFY(finished.wait());
        QTest::mouseClick(pane().enableExternalVolumeBtn(), Qt::LeftButton);
        QCOMPARE(m_chooser.requests.size(), 1);
        QCOMPARE(m_chooser.requests.first().options.directoryURL.toLocalFile(), place("media"));
    }

    void grantsAreWithdrawnWithoutASheet()
    {
        // Two of the grants lie one inside the other, to show that each is listed and withdrawn
        // separately.
        VQBookMarkCacher::shared().store(
            {QUrl::fromLocalFile(place("home/bob")), QUrl::fromLocalFile(place("media/u")),
             QUrl::fromLocalFile(place("media/u/My Disk/Some Folder"))});
        PreferencePermissionVC& shown = pane();
        QCOMPARE(shown.enableHomeFolderBtn()->text(), localized(kDisableHome));
        // No spy is needed here: a withdrawal opens no chooser and is complete when the click
        // returns.
        QTest::mouseClick(shown.enableHomeFolderBtn(), Qt::LeftButton);
        QVERIFY(m_chooser.requests.isEmpty());
        QCOMPARE(shown.enableHomeFolderBtn()->text(), localized(kEnableHome));
        QVERIFY(!VQBookMarkCacher::shared().currentBookMarks().contains(place("home/bob")));

        QTableWidget* table = shown.volumeTableView();
        QCOMPARE(tableRows(table), places({"media/u", "media/u/My Disk/Some Folder"}));
        QCOMPARE(shown.enableExternalVolumeBtn()->text(), localized(kEnableVolume));
        // The volume button follows the table's selection: with no row selected it offers to
        // grant, with a row selected it withdraws that row's grant.
        table->selectRow(1);
        QCOMPARE(shown.enableExternalVolumeBtn()->text(), localized(kDisableVolume));
        table->clearSelection();
        QCOMPARE(shown.enableExternalVolumeBtn()->text(), localized(kEnableVolume));
        table->selectRow(1);
        QTest::mouseClick(shown.enableExternalVolumeBtn(), Qt::LeftButton);
        QVERIFY(m_chooser.requests.isEmpty());
        // Only the selected inner folder is gone; the grant of "media/u" around it stays. With no
        // row selected any more, the button offers to grant again.
        QCOMPARE(tableRows(table), places({"media/u"}));
        QCOMPARE(VQBookMarkCacher::shared().currentBookMarks().keys(), places({"media/u"}));
        QCOMPARE(shown.enableExternalVolumeBtn()->text(), localized(kEnableVolume));
    }

    void eachBoxWritesTheOppositeSwitch_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("key");
        QTest::newRow("extract") << "showExtractCheckBtn"
                                 << "hideActionExtract";
        QTest::newRow("preview") << "showPreviewCheckBtn"
                                 << "hideActionPreview";
        QTest::newRow("compress") << "showCompressionCheckBtn"
                                  << "hideActionCompress";
    }

    void eachBoxWritesTheOppositeSwitch()
    {
        QFETCH(QString, box);
        QFETCH(QString, key);
        // Maps the names in the rows to the pane's getters. A name that is not in the table gives
        // a null member pointer, and the call below would crash, so both lists must match.
        const QHash<QString, QCheckBox* (PreferencePermissionVC::*)() const> boxes{
            {"showExtractCheckBtn", &PreferencePermissionVC::showExtractCheckBtn},
            {"showPreviewCheckBtn", &PreferencePermissionVC::showPreviewCheckBtn},
            {"showCompressionCheckBtn", &PreferencePermissionVC::showCompressionCheckBtn},
        };
        QCheckBox* control = (pane().*boxes.value(box))();
        QVERIFY(control->isEnabled());
        QVERIFY(control->isChecked());
        // In the order in which the helper process prints its lines. With no switch stored, a box
        // is ticked and the command is shown.
        QStringList expected{"hideActionExtract=absent", "hideActionPreview=absent",
                             "hideActionCompress=absent"};
        QCOMPARE(switchesSeenByAnotherProcess(), expected);

        clickCheckBox(control);
        QVERIFY(!control->isChecked());
        // Unticking "show" stores "hide" as true. For the extract row the list becomes
        // hideActionExtract=true with the other two still absent, so a box that wrote to another
        // key would fail here.
        expected.replaceInStrings(key + QStringLiteral("=absent"), key + QStringLiteral("=true"));
        QCOMPARE(switchesSeenByAnotherProcess(), expected);
        // The menus in place are written again with the new switch.
        QVERIFY(VQTest::waitUntil([this] { return m_menus.refreshes == 1; }));

        clickCheckBox(control);
        // Ticking the box again stores false and does not remove the key, so the value is "false"
        // and not "absent" as at the start.
        expected.replaceInStrings(key + QStringLiteral("=true"), key + QStringLiteral("=false"));
        QCOMPARE(switchesSeenByAnotherProcess(), expected);
        QVERIFY(VQTest::waitUntil([this] { return m_menus.refreshes == 2; }));

        // A new pane shows the stored switch.
        clickCheckBox(control);
        m_pane.reset();
        QVERIFY(!(pane().*boxes.value(box))()->isChecked());
        QVERIFY(PreferenceMenuSwitches::isHidden(qPrintable(key)));
    }

    void theExtensionButtonsFollowTheMenus()
    {
        PreferencePermissionVC& shown = pane();
        // One showing asks about the menus once. pane() has already waited for that answer.
        QCOMPARE(m_menus.queries, 1);
        QCOMPARE(shown.menusState(), MenusState::missing);
        QVERIFY(shown.selectExtensionBtn()->isEnabled());
        QVERIFY(!shown.removeExtensionBtn()->isEnabled());
        QCOMPARE(shown.menusStatusLabel()->text(),
                 localized("PreferencePermissionVC.menus.missing"));

        QSignalSpy answered(&shown, &PreferencePermissionVC::menusAnswered);
        QTest::mouseClick(shown.selectExtensionBtn(), Qt::LeftButton);
        // Checked before any event is handled: the button goes off within the click, so a second
        // setup cannot be started while the first one runs.
        QVERIFY(!shown.selectExtensionBtn()->isEnabled());
        QVERIFY(answered.wait());
        QCOMPARE(m_menus.installs, 1);
        QCOMPARE(shown.menusState(), MenusState::installed);
        QVERIFY(!shown.selectExtensionBtn()->isEnabled());
        QVERIFY(shown.removeExtensionBtn()->isEnabled());
        QCOMPARE(shown.menusStatusLabel()->text(),
                 localized("PreferencePermissionVC.menus.installed").arg("Dolphin, Nautilus"));

        // A failed removal says why and shows what is in place afterwards.
        m_menus.failNextChange = true;
        QTest::mouseClick(shown.removeExtensionBtn(), Qt::LeftButton);
        QVERIFY(answered.wait());
        QCOMPARE(shown.menusState(), MenusState::installed);
        QVERIFY(shown.menusStatusLabel()->text().startsWith("removal failed in this test\n"));

        QTest::mouseClick(shown.removeExtensionBtn(), Qt::LeftButton);
        QVERIFY(answered.wait());
        // The failed attempt is counted as well, hence two removals for one that succeeded.
        QCOMPARE(m_menus.removals, 2);
        QCOMPARE(shown.menusState(), MenusState::missing);
        QVERIFY(m_menus.installedIn.isEmpty());

        // Shown again, the pane asks again.
        m_menus.installedIn = {QStringLiteral("Nemo")};
        shown.hide();
        shown.show();
        QVERIFY(answered.wait());
        QCOMPARE(shown.menusState(), MenusState::installed);
    }

    void menusThatCannotBeSetUpDisableBothButtons()
    {
        // Set before the first call of pane(), because showing the pane asks for the state of the
        // menus.
        m_menus.available = false;
        PreferencePermissionVC& shown = pane();
        QCOMPARE(shown.menusState(), MenusState::unavailable);
        QVERIFY(!shown.selectExtensionBtn()->isEnabled());
        QVERIFY(!shown.removeExtensionBtn()->isEnabled());
        QVERIFY(shown.menusStatusLabel()->isVisible());
        QCOMPARE(shown.menusStatusLabel()->text(),
                 QStringLiteral("The file-manager commands are not available."));
    }
};

VQ_QTEST_MAIN(PreferencePermissionTest)
#include "PreferencePermissionTest.moc"
