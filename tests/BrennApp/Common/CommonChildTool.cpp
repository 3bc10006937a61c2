// A second process for the tests: writes and checks settings stores and logs lines, in
// the private folders it inherits from the test that starts it.
#include "SettingsKinds.h"

#include "BrennApp/Common/VQAppLog.h"
#include "Shared/VQUserDefaults.h"
#include "VQArchiveKit/VQArchiveKit.h"

#include <QGuiApplication>

#include <cstdio>

// The first argument chooses the command and the rest are its operands; a missing one reads as an
// empty string. The exit status tells the test what happened: 0 for success, 1 for an unknown
// command, 2 for a failed write, 3 for values that differ.
int main(int argc, char** argv)
{
    VQArchiveKit::ensureLocalTimeZone();
    QGuiApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    const QString command = arguments.value(0);
    if (command == QLatin1String("write-kinds")) {
        VQUserDefaults store(arguments.value(1));
        for (const auto& [key, value] : settingsKinds()) {
            if (!store.setValue(key, value))
                return 2;
        }
        return 0;
    }
    if (command == QLatin1String("check-kinds")) {
        VQUserDefaults store(arguments.value(1));
        int wrong = 0;
        for (const auto& [key, value] : settingsKinds()) {
            const QVariant stored = store.value(key);
            // QVariant compares numbers across types, so 3 and 3.0 would count as equal; the type
            // is therefore compared too.
            if (stored != value || stored.typeId() != value.typeId()) {
                std::fprintf(stderr, "%s differs\n", qPrintable(key));
                ++wrong;
            }
        }
        return wrong == 0 ? 0 : 3;
    }
    if (command == QLatin1String("write-many")) {
        VQUserDefaults store(arguments.value(1));
        // The prefix keeps the keys of several writers apart: "a" with a count of 3 writes a0, a1
        // and a2.
        const QString prefix = arguments.value(2);
        const int count = arguments.value(3).toInt();
        for (int i = 0; i < count; ++i) {
            if (!store.setValue(prefix + QString::number(i), qint64(i)))
                return 2;
        }
        return 0;
    }
    if (command == QLatin1String("log")) {
        for (const QString& message : arguments.mid(1))
            VQ_LOG(message);
        appLogFlush();
        return 0;
    }
    // Asks for the log's place and flushes without logging a line.
    if (command == QLatin1String("no-log")) {
        std::printf("%s\n", qPrintable(logFileURL().toLocalFile()));
        appLogFlush();
        return 0;
    }
    return 1;
}
