// A program that quits the moment a run of the library completes, as a small tool built
// on the library would: "extract <archive> <folder>" or "list <archive>". It returns 0
// when the run succeeded; anything the library still does after the application object
// is gone shows as a crash (or, in the sanitizer build, a report and an abort).
// "quit-during <archive> <folder>" quits a moment after an extraction began instead.
// "zip <folder> <zip> <password> aes|traditional" writes an encrypted zip of the folder,
// and when the process has run every other exit handler, draws random bytes on a new
// thread, as a thread of the library that ends or is still encrypting then does.
#include "VQArchiveKit/VQArchiveKit.h"
#include "VQArchiveKit/VQLAPreviewWrapper.h"
#include "VQArchiveKit/VQLAWrapper.h"

#include <QCoreApplication>
#include <QTimer>

#include <openssl/rand.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

void drawRandomBytesLast()
{
    int drawn = 0;
    std::thread thread([&drawn] {
        unsigned char bytes[16];
        drawn = RAND_bytes(bytes, sizeof bytes);
    });
    thread.join();
    std::printf("random bytes at the end: %s\n", drawn == 1 ? "drawn" : "refused");
    std::fflush(stdout);
}

} // namespace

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
        } else if (command == QLatin1String("zip")) {
            // Registered before the zip makes anything register an exit handler, so it
            // runs after all of them, libcrypto's own teardown included if there is one.
            std::atexit(&drawRandomBytesLast);
            auto wrapper = std::make_shared<VQLAWrapper>();
            wrapper->archiveZipFile(
                {arguments.value(1)}, arguments.value(2), QStringLiteral("Archive"),
                arguments.value(3), -1, arguments.value(4) == QLatin1String("aes"), 0, nullptr,
                [&status](bool success, bool, const QString&, VQLABaseWrapper*) {
                    status = success ? 0 : 2;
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
