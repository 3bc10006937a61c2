// A program that quits the moment a run of the library completes, as a small tool built
// on the library would: "extract <archive> <folder>" or "list <archive>". It returns 0
// when the run succeeded; anything the library still does after the application object
// is gone shows as a crash (or, in the sanitizer build, a report and an abort).
// "quit-during <archive> <folder>" quits a moment after an extraction began instead.
#include "VQArchiveKit/VQArchiveKit.h"
#include "VQArchiveKit/VQLAPreviewWrapper.h"
#include "VQArchiveKit/VQLAWrapper.h"

#include <QCoreApplication>
#include <QTimer>

int main(int argc, char** argv)
{
    VQArchiveKit::ensureLocalTimeZone();
    int status = 1;
    {
        QCoreApplication app(argc, argv);
        VQArchiveKit::ensureUtf8Ctype();
        const QStringList arguments = app.arguments().mid(1);
        const QString command = arguments.value(0);
        if (command == QLatin1String("extract")) {
            auto wrapper = std::make_shared<VQLAWrapper>();
            wrapper->unarchiveFile(arguments.value(1), arguments.value(2), {}, QString(), false,
                                   nullptr, nullptr,
                                   [&status](bool success, bool, const QString&, VQLABaseWrapper*) {
                                       status = success ? 0 : 2;
                                       QCoreApplication::quit();
                                   });
        } else if (command == QLatin1String("quit-during")) {
            auto wrapper = std::make_shared<VQLAWrapper>();
            wrapper->unarchiveFile(arguments.value(1), arguments.value(2), {}, QString(), false,
                                   nullptr, nullptr,
                                   [](bool, bool, const QString&, VQLABaseWrapper*) {});
            QTimer::singleShot(300, &app, [&status] {
                status = 0;
                QCoreApplication::quit();
            });
        } else if (command == QLatin1String("list")) {
            auto wrapper = std::make_shared<VQLAPreviewWrapper>();
            wrapper->loadPreviewArchiveItems(
                arguments.value(1),
                [&status](const QList<VQLAArchiveFileItemPtr>& items, bool ok, VQLABaseWrapper*) {
                    status = ok && !items.isEmpty() ? 0 : 2;
                    QCoreApplication::quit();
                });
        } else {
            return 1;
        }
        app.exec();
    }
    return status;
}
