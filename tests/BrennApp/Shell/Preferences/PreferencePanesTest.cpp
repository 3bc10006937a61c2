// The three panes against the settings: what each control shows on fresh settings, on
// set ones and on values of the wrong kind, what each control stores when used, and the
// task-count and volume-size fields that let only values in range through.
#include "PreferencesTestSupport.h"

#include "BrennApp/Common/StringLocalized.h"
#include "BrennApp/Common/VQUtil.h"
#include "BrennApp/Shell/Preferences/PreferenceCompressVC.h"
#include "BrennApp/Shell/Preferences/PreferenceExtractVC.h"
#include "BrennApp/Shell/Preferences/PreferenceGeneralVC.h"
#include "BrennApp/Shell/Preferences/PreferenceNumberField.h"
#include "BrennApp/Shell/Preferences/PreferenceTabViewController.h"
#include "BrennApp/Shell/Preferences/PreferenceWindowController.h"
#include "Shared/VQUserDefaults.h"

#include "support/VQTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSlider>

using namespace PreferencesTest;
using Tabs = PreferenceTabViewController;

namespace {

// Each control by its name, in the window's panes.
const QHash<QString, QWidget* (*)(Tabs&)>& controls()
{
    // Maps names to functions that fetch the control from the window they are given, because each
    // test builds its own and no widget pointer could be kept. The lambdas capture nothing, so
    // they convert to plain function pointers, and each spells out QWidget* since the getters
    // return their own types. The extraction and compression panes both have an
    // openFolderCheckBtn(); the latter goes by compressOpenFolderCheckBtn here. For a name not in
    // the table value() gives a null pointer, which must not be called.
    static const QHash<QString, QWidget* (*)(Tabs&)> table{
        {"launchAppCheckBtn",
         [](Tabs& t) -> QWidget* { return t.generalItem()->launchAppCheckBtn(); }},
        {"hideAppIconCheckBtn",
         [](Tabs& t) -> QWidget* { return t.generalItem()->hideAppIconCheckBtn(); }},
        {"notificationCheckBtn",
         [](Tabs& t) -> QWidget* { return t.generalItem()->notificationCheckBtn(); }},
        {"monitorDownloadBtn",
         [](Tabs& t) -> QWidget* { return t.generalItem()->monitorDownloadBtn(); }},
        {"addFileBehaviorPopupBtn",
         [](Tabs& t) -> QWidget* { return t.generalItem()->addFileBehaviorPopupBtn(); }},
        {"maximumTaskStepper",
         [](Tabs& t) -> QWidget* { return t.generalItem()->maximumTaskStepper(); }},
        {"extractFolderPopupBtn",
         [](Tabs& t) -> QWidget* { return t.extractionItem()->extractFolderPopupBtn(); }},
        {"openFolderCheckBtn",
         [](Tabs& t) -> QWidget* { return t.extractionItem()->openFolderCheckBtn(); }},
        {"deleteFileCheckBtn",
         [](Tabs& t) -> QWidget* { return t.extractionItem()->deleteFileCheckBtn(); }},
        {"ignoreTempCheckBtn",
         [](Tabs& t) -> QWidget* { return t.extractionItem()->ignoreTempCheckBtn(); }},
        {"ignoreHiddenCheckBtn",
         [](Tabs& t) -> QWidget* { return t.extractionItem()->ignoreHiddenCheckBtn(); }},
        {"suspiciousFileCheckBtn",
         [](Tabs& t) -> QWidget* { return t.extractionItem()->suspiciousFileCheckBtn(); }},
        {"autoMinimizeCheckBtn",
         [](Tabs& t) -> QWidget* { return t.extractionItem()->autoMinimizeCheckBtn(); }},
        {"splitVolumeCheckBtn",
         [](Tabs& t) -> QWidget* { return t.compressionItem()->splitVolumeCheckBtn(); }},
        {"volumeSizeStepper",
         [](Tabs& t) -> QWidget* { return t.compressionItem()->volumeSizeStepper(); }},
        {"compressionLvlSlider",
         [](Tabs& t) -> QWidget* { return t.compressionItem()->compressionLvlSlider(); }},
        {"compressOpenFolderCheckBtn",
         [](Tabs& t) -> QWidget* { return t.compressionItem()->openFolderCheckBtn(); }},
        {"compressFolderPopupBtn",
         [](Tabs& t) -> QWidget* { return t.compressionItem()->compressFolderPopupBtn(); }},
    };
    return table;
}

// What a control shows: a check box its state, a menu its index, a number its value.
QVariant shown(QWidget* control)
{
    // None of the four classes tried here derives from another, so a control matches at most one
    // branch and their order does not matter.
    if (auto* box = qobject_cast<QCheckBox*>(control))
        return box->isChecked();
    if (auto* menu = qobject_cast<QComboBox*>(control))
        return menu->currentIndex();
    // Both number fields, for tasks and volume size, are matched here through their base class.
    if (auto* number = qobject_cast<QSpinBox*>(control))
        return number->value();
    if (auto* slider = qobject_cast<QSlider*>(control))
        return slider->value();
    // An invalid value equals none of the expected ones, so a control of a new kind fails its test
    // instead of passing unnoticed.
    return QVariant();
}

// The raw value, with no default filled in and no conversion: an invalid QVariant means that
// nothing is stored, and the type can be checked as well.
QVariant stored(const QString& key)
{
    return VQUtil::standardDefaults().value(key);
}

} // namespace

// Checks both directions between the controls and the settings. A data row names a control and its
// key; tabOf() finds the tab, shownTabs() builds a window there, and controls() fetches the
// widget. For reading, the setting is stored first and the widget compared with it; for writing, a
// click, a key or a typed text is applied and the raw stored value compared. The window is
// destroyed before the settings are cleared, so that one row does not affect the next.
class PreferencePanesTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<PreferenceWindowController> m_window;

    // Builds a new window on every call, so settings that it should show have to be stored before.
    // The returned reference lasts until cleanup() or the next call.
    Tabs& shownTabs(int tab)
    {
        // The tray is declared available so that the box for hiding the icon is enabled on
        // machines without one too; a disabled box would ignore the click. The other services keep
        // their defaults.
        m_window = std::make_unique<PreferenceWindowController>(
            PreferenceServices{.trayAvailable = [] { return true; }});
        m_window->showWindow(tab);
        if (!QTest::qWaitForWindowExposed(m_window.get()))
            qWarning("the preferences were not shown");
        return *m_window->tabViewController();
    }
    static int tabOf(const QString& control)
    {
        // The prefix covers the compression slider, folder menu and open-folder box. The two split
        // controls do not start with it and are named one by one.
        if (control.startsWith(QLatin1String("compress")) ||
            control == QLatin1String("splitVolumeCheckBtn") ||
            control == QLatin1String("volumeSizeStepper"))
            return Tabs::compressionTab;
        const QStringList extraction{"extractFolderPopupBtn", "openFolderCheckBtn",
                                     "deleteFileCheckBtn",    "ignoreTempCheckBtn",
                                     "ignoreHiddenCheckBtn",  "suspiciousFileCheckBtn",
                                     "autoMinimizeCheckBtn"};
        // A name that is not listed counts as a General control, so a new extraction control has
        // to be added to the list above or its test opens the wrong tab.
        return extraction.contains(control) ? Tabs::extractionTab : Tabs::generalTab;
    }

private slots:
    void initTestCase() { installLocalizer(); }

    void cleanup()
    {
        // The window goes first, so that no control is left to react while the settings are
        // cleared.
        m_window.reset();
        clearSettings();
    }

    void controlsShowTheSettings_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value"); // invalid: nothing stored
        QTest::addColumn<QVariant>("expected");
        // A default QVariant is invalid, which the test below takes as "store nothing".
        const QVariant fresh;
        // Each entry becomes two rows. The value set differs from what fresh settings show, such
        // as 7 tasks against 3, so a control that ignored its setting would fail. The two folder
        // menus are the exception: an empty path must look the same as none at all, index 0.
        const struct
        {
            const char* control;
            const char* key;
            QVariant freshShows;
            QVariant value;
            QVariant valueShows;
        } rows[] = {
            {"launchAppCheckBtn", "EnableAutoLaunch", false, true, true},
            {"hideAppIconCheckBtn", "enableHideDockerIcon", false, true, true},
            {"notificationCheckBtn", "SendNotification", false, true, true},
            {"monitorDownloadBtn", "MonitorDownloadFolder", false, true, true},
            {"addFileBehaviorPopupBtn", "AddFileBehavior", 0, qint64(1), 1},
            {"maximumTaskStepper", "MaximumTasks", 3, qint64(7), 7},
            {"extractFolderPopupBtn", "FilesExtractFolder", 0, QString(), 0},
            {"openFolderCheckBtn", "OpenTargetExtractFolder", true, false, false},
            {"deleteFileCheckBtn", "DeleteArchiveFile", false, true, true},
            {"ignoreTempCheckBtn", "IgnoreTempFile", true, false, false},
            {"ignoreHiddenCheckBtn", "IgnoreAllHiddenFile", true, false, false},
            {"suspiciousFileCheckBtn", "CheckSuspiciousFile", true, false, false},
            {"autoMinimizeCheckBtn", "autoExitOnTaskCompletion", true, false, false},
            {"splitVolumeCheckBtn", "SplitToVolumes", false, true, true},
            {"volumeSizeStepper", "EachVolumeSize", 512, qint64(700), 700},
            {"compressionLvlSlider", "CompressionLevel", 5, qint64(9), 9},
            {"compressOpenFolderCheckBtn", "OpenTargetCompressFolder", true, false, false},
            {"compressFolderPopupBtn", "FilesCompressFolder", 0, QString(), 0},
        };
        for (const auto& row : rows) {
            QTest::addRow("%s fresh", row.control)
                << row.control << row.key << fresh << row.freshShows;
            QTest::addRow("%s set", row.control)
                << row.control << row.key << row.value << row.valueShows;
        }
        // Values of the wrong kind or out of range show the default, or the nearest
        // value allowed, and never reach a reader as they are.
        QTest::newRow("tasks as text") << "maximumTaskStepper"
                                       << "MaximumTasks" << QVariant("abc") << QVariant(3);
        // 7.5 is a number but not a whole one, so it counts as the wrong kind: the field shows the
        // default 3 rather than 7 or 8.
        QTest::newRow("tasks as a real") << "maximumTaskStepper"
                                         << "MaximumTasks" << QVariant(7.5) << QVariant(3);
        // A whole number outside the range goes to the nearest end instead of the default: 50
        // shows 10 here, and 0 shows 1 in the next row.
        QTest::newRow("tasks above the range")
            << "maximumTaskStepper"
            << "MaximumTasks" << QVariant(qint64(50)) << QVariant(10);
        QTest::newRow("tasks zero") << "maximumTaskStepper"
                                    << "MaximumTasks" << QVariant(qint64(0)) << QVariant(1);
        // For a menu of separate choices the nearest index would mean nothing, so the unknown 7
        // falls back to the first entry, 0.
        QTest::newRow("behaviour unknown")
            << "addFileBehaviorPopupBtn"
            << "AddFileBehavior" << QVariant(qint64(7)) << QVariant(0);
        // QVariant would convert the text "true" to the boolean true. Expecting false makes sure
        // that the kind is checked before any conversion.
        QTest::newRow("box as text") << "deleteFileCheckBtn"
                                     << "DeleteArchiveFile" << QVariant("true") << QVariant(false);
        QTest::newRow("volume as text") << "volumeSizeStepper"
                                        << "EachVolumeSize" << QVariant("big") << QVariant(512);
        // A boolean converts to the number 1; the slider must show its default 5 and not 1.
        QTest::newRow("level as a boolean") << "compressionLvlSlider"
                                            << "CompressionLevel" << QVariant(true) << QVariant(5);
        QTest::newRow("level above the range")
            << "compressionLvlSlider"
            << "CompressionLevel" << QVariant(qint64(42)) << QVariant(9);
    }

    void controlsShowTheSettings()
    {
        QFETCH(QString, control);
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        QFETCH(QVariant, expected);
        // Rows with an invalid value skip this, so the key stays absent and the control has to
        // fall back on its default.
        if (value.isValid())
            VQUtil::set(value, key);
        Tabs& tabs = shownTabs(tabOf(control));
        QCOMPARE(shown(controls().value(control)(tabs)), expected);
        // Showing a setting stores nothing.
        QCOMPARE(stored(key), value);
    }

    void controlsStoreTheirSetting_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("keyPress"); // 0: a click
        QTest::addColumn<QVariant>("expected");
        // The expected values start from the fresh defaults: a box that is on, such as
        // openFolderCheckBtn, goes to false, the tasks step from 3 to 4, the volume size from 512
        // to 511, and End takes the slider to its top, 9. The split box and the folder menus are
        // absent; they involve an alert or a chooser and have tests of their own.
        const struct
        {
            const char* control;
            const char* key;
            int keyPress;
            QVariant expected;
        } rows[] = {
            {"launchAppCheckBtn", "EnableAutoLaunch", 0, true},
            {"hideAppIconCheckBtn", "enableHideDockerIcon", 0, true},
            {"notificationCheckBtn", "SendNotification", 0, true},
            {"monitorDownloadBtn", "MonitorDownloadFolder", 0, true},
            {"addFileBehaviorPopupBtn", "AddFileBehavior", Qt::Key_Down, qint64(1)},
            {"maximumTaskStepper", "MaximumTasks", Qt::Key_Up, qint64(4)},
            {"openFolderCheckBtn", "OpenTargetExtractFolder", 0, false},
            {"deleteFileCheckBtn", "DeleteArchiveFile", 0, true},
            {"ignoreTempCheckBtn", "IgnoreTempFile", 0, false},
            {"ignoreHiddenCheckBtn", "IgnoreAllHiddenFile", 0, false},
            {"suspiciousFileCheckBtn", "CheckSuspiciousFile", 0, false},
            {"autoMinimizeCheckBtn", "autoExitOnTaskCompletion", 0, false},
            {"volumeSizeStepper", "EachVolumeSize", Qt::Key_Down, qint64(511)},
            {"compressionLvlSlider", "CompressionLevel", Qt::Key_End, qint64(9)},
            {"compressOpenFolderCheckBtn", "OpenTargetCompressFolder", 0, false},
        };
        for (const auto& row : rows)
            QTest::newRow(row.control) << row.control << row.key << row.keyPress << row.expected;
    }

    void controlsStoreTheirSetting()
    {
        QFETCH(QString, control);
        QFETCH(QString, key);
        QFETCH(int, keyPress);
        QFETCH(QVariant, expected);
        Tabs& tabs = shownTabs(tabOf(control));
        QWidget* widget = controls().value(control)(tabs);
        // No Qt key has the value 0, so it can stand for a click.
        if (keyPress == 0) {
            // On the box itself: a check box reacts to its box and its text only.
            QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(8, widget->height() / 2));
        } else {
            widget->setFocus();
            QTest::keyClick(widget, Qt::Key(keyPress));
        }
        // Read straight after the event, so the control has to store its value while handling the
        // click or key, not later.
        QCOMPARE(stored(key), expected);
        // The stored value keeps its kind.
        QCOMPARE(stored(key).typeId(), expected.typeId());
    }

    void numberFieldsLetOnlyValuesInRangeThrough_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("shows");
        QTest::addColumn<QVariant>("stores"); // invalid: nothing stored
        const QVariant none;
        // The third member is the default, which a refused text must leave in place because
        // nothing is stored when the test starts.
        const struct
        {
            const char* control;
            const char* key;
            int before;
        } fields[] = {{"maximumTaskStepper", "MaximumTasks", 3},
                      {"volumeSizeStepper", "EachVolumeSize", 512}};
        // Larger than the biggest signed 64-bit number, 9223372036854775807, so it does not fit
        // and must be refused rather than wrapped into some other value.
        const QString twentyDigits = QStringLiteral("12345678901234567890");
        for (const auto& field : fields) {
            // Wrapped in QLatin1String to compare characters; == on two const char* would compare
            // addresses.
            const bool tasks = QLatin1String(field.key) == QLatin1String("MaximumTasks");
            // 0 and 11 lie one step outside 1 to 10, and 10241 one step above the largest volume
            // size, 10240. A space or letter beside a valid digit, as in " 7" and "7x", refuses
            // the whole text; it is not trimmed to 7.
            const QStringList refused = tasks
                ? QStringList{"0", "11", "", "abc", "-1", twentyDigits, " 7", "7x"}
                : QStringList{"0", "10241", "", "abc", "-5", twentyDigits};
            // The quotes keep the row for the empty text recognisable by its name.
            for (const QString& text : refused)
                QTest::addRow("%s '%s'", field.control, qPrintable(text))
                    << field.control << field.key << text << field.before << none;
        }
        QTest::newRow("maximumTaskStepper '7'") << "maximumTaskStepper"
                                                << "MaximumTasks"
                                                << "7" << 7 << QVariant(qint64(7));
        // The upper ends belong to the range: 10 here and 10240 below are accepted and stored.
        QTest::newRow("maximumTaskStepper '10'") << "maximumTaskStepper"
                                                 << "MaximumTasks"
                                                 << "10" << 10 << QVariant(qint64(10));
        QTest::newRow("volumeSizeStepper '700'") << "volumeSizeStepper"
                                                 << "EachVolumeSize"
                                                 << "700" << 700 << QVariant(qint64(700));
        QTest::newRow("volumeSizeStepper '10240'") << "volumeSizeStepper"
                                                   << "EachVolumeSize"
                                                   << "10240" << 10240 << QVariant(qint64(10240));
    }

    void numberFieldsLetOnlyValuesInRangeThrough()
    {
        QFETCH(QString, control);
        QFETCH(QString, key);
        QFETCH(QString, typed);
        QFETCH(int, shows);
        QFETCH(QVariant, stores);
        Tabs& tabs = shownTabs(tabOf(control));
        // The cast is unchecked. It holds because the rows name only the two number fields; a row
        // with another kind of control would make it undefined.
        auto* field = static_cast<PreferenceNumberField*>(controls().value(control)(tabs));
        replaceText(field, typed);
        // The field and the stepper show the last valid value at once.
        QCOMPARE(field->input()->text(), QString::number(shows));
        QCOMPARE(field->value(), shows);
        // After a refused text nothing may be stored, not even the number put back in the field,
        // so the key has to stay absent.
        QCOMPARE(stored(key), stores);
    }

    void theTaskStepperStopsAtItsEnds()
    {
        Tabs& tabs = shownTabs(Tabs::generalTab);
        PreferenceNumberField* stepper = tabs.generalItem()->maximumTaskStepper();
        stepper->setFocus();
        // From the default 3 the seventh press reaches 10, and the other five must neither go past
        // it nor wrap round to 1.
        for (int i = 0; i < 12; ++i)
            QTest::keyClick(stepper, Qt::Key_Up);
        QCOMPARE(stepper->value(), PreferenceGeneralVC::maximumTasks);
        // The field is compared with the constant and the setting with a literal, so changing the
        // constant alone makes the test fail here.
        QCOMPARE(stored(QStringLiteral("MaximumTasks")), QVariant(qint64(10)));
        // From 10 the ninth press reaches 1, and the three after it must change nothing.
        for (int i = 0; i < 12; ++i)
            QTest::keyClick(stepper, Qt::Key_Down);
        QCOMPARE(stepper->value(), PreferenceGeneralVC::minimumTasks);
        QCOMPARE(stored(QStringLiteral("MaximumTasks")), QVariant(qint64(1)));
    }
};

VQ_QTEST_MAIN(PreferencePanesTest)
#include "PreferencePanesTest.moc"
