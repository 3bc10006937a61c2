/*
 * Helpers that let a test follow a compression from its confirmation sheet to the written zip.
 * Sheets and rows are read from the live view controller, and the waiting helpers poll through
 * VQTest::waitUntil, so that a result arriving in a later turn of the event loop is still seen.
 * The zip is then read back in three independent ways: bsdtar lists its names, 7zz tests it and
 * VQLAWrapper extracts it.
 */
#include "CompressionTestSupport.h"

#include "MainPageTestSupport.h"

#include "support/VQTestSupport.h"

#include "VQArchiveKit/VQLAWrapper.h"

#include <QDir>
#include <QTimer>

namespace CompressionTest {

QList<ConfirmCompressionViewController*> sheets(VQViewController& controller)
{
    // A finished sheet is deleted at the next turn of the event loop.
    QTest::qWait(1);
    return controller.findChildren<ConfirmCompressionViewController*>();
}

ConfirmCompressionViewController* openSheet(VQViewController& controller)
{
    ConfirmCompressionViewController* open = nullptr;
    VQTest::waitUntil(
        [&] {
            for (auto* sheet : controller.findChildren<ConfirmCompressionViewController*>()) {
                // A sheet that exists but is hidden is passed over; if several are visible, the
                // last one found wins.
                if (sheet->isVisible())
                    open = sheet;
            }
            return open != nullptr;
        },
        10000);
    return open;
}

int placeholderRow(VQViewController& controller, const QString& path)
{
    const QList<VQFile> rows = controller.files();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // Rows without a tmpArchiveObject are skipped before its path is read. The path is
        // compared as given, whereas rowOf makes it absolute first.
        if (rows.at(i).tmpArchiveObject && rows.at(i).tmpArchiveObject->path() == path)
            return int(i);
    }
    return -1;
}

bool waitForArchiveRow(VQViewController& controller, const QString& path)
{
    return VQTest::waitUntil([&] {
        const int row = MainPageTest::rowOf(controller, path);
        // The row is looked up afresh at each poll, since its index can change; row >= 0 must come
        // first, as at() needs a valid index.
        return row >= 0 &&
            controller.files().at(row).actionStatus == VQFileActionStatus::compressingDone;
    });
}

QStringList entriesOf(const QString& zip)
{
    QByteArray output;
    if (VQTest::runTool(QStringLiteral("bsdtar"), {QStringLiteral("-tf"), zip}, QString(),
                        &output) != 0)
        return {QStringLiteral("<unreadable>")};
    QStringList names = QString::fromUtf8(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    names.sort();
    return names;
}

int sevenZipTest(const QString& zip, const QString* password)
{
    QStringList arguments{QStringLiteral("t")};
    // A null pointer adds no -p at all, while an empty string adds a bare -p. The password is
    // joined to the switch in one argument: "abc" becomes -pabc.
    if (password)
        arguments << QStringLiteral("-p") + *password;
    arguments << zip;
    // Without a password 7-Zip asks on its input, which is closed: it gives up.
    return VQTest::runTool(QStringLiteral("7zz"), arguments);
}

bool engineExtracts(const QString& zip, const QString& password, const QString& target)
{
    QDir().mkpath(target);
    auto wrapper = std::make_shared<VQLAWrapper>();
    bool done = false;
    bool success = false;
    wrapper->unarchiveFile(zip, target, QStringList(), password, false, nullptr, nullptr,
                           [&](bool ok, bool, const QString&, VQLABaseWrapper*) {
                               success = ok;
                               done = true;
                           });
    return VQTest::waitUntil([&] { return done; }) && success;
}

} // namespace CompressionTest
