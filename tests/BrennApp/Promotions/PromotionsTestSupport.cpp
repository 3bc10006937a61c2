/*
 * Supplies the promotions' tests with fixed addresses, a file-manager set-up that answers on
 * demand, stub applications and pictures. A test installs the links as the current ones and hands
 * the caught schemes to a URL catcher before it clicks. The fake set-up holds one callback between
 * install and finish, so the test decides when the answer arrives. Desktop entries are written to
 * and removed from the same applications folder, where they stay on disk until a test removes
 * them.
 */
#include "PromotionsTestSupport.h"

#include "support/VQTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QWidget>

namespace VQPromotionsTest {

namespace {

QString applicationsFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
    QDir().mkpath(folder);
    return folder;
}

} // namespace

QStringList caughtSchemes()
{
    return {QStringLiteral("https"),      QStringLiteral("http"), QStringLiteral("file"),
            QStringLiteral("javascript"), QStringLiteral("data"), QStringLiteral("brennveloq")};
}

VQPromotionLinks links()
{
    // The addresses all differ, even the player's two store pages, so a test can tell from the
    // opened address which offer was used.
    VQPromotionLinks links;
    links.moreToolsPage = QStringLiteral("https://tools.example/more");
    links.phoneApp = QStringLiteral("https://phone.example/brennapp?from=qr");
    links.playerAppName = QStringLiteral("Test Player");
    links.playerStore = QStringLiteral("https://store.example/player");
    links.playerBannerStore = QStringLiteral("https://store.example/player-banner");
    links.clipStore = QStringLiteral("https://store.example/clip");
    return links;
}

void FakeFileManagerMenus::install(Done done)
{
    // One callback is kept: a second install before finish replaces the first, which is then never
    // answered.
    ++calls;
    m_done = std::move(done);
}

bool FakeFileManagerMenus::finish(const VQFileManagerMenusResult& result)
{
    // Emptied before the call, so the callback may call install again without losing its new
    // callback, and a second finish returns false.
    const Done done = std::exchange(m_done, nullptr);
    if (!done)
        return false;
    done(result);
    return true;
}

QString installDesktopEntry(const QString& id, const QString& recordFile, bool brokenExec)
{
    const QString folder = applicationsFolder();
    const QString stub = folder + QLatin1Char('/') + id + QStringLiteral(".sh");
    // The stub collects its arguments in a temporary file and renames it at the end, so that a
    // test waiting for recordFile doesn't read half a list. Without arguments the record is an
    // empty file.
    VQTest::writeFile(stub,
                      "#!/bin/sh\n"
                      ": > \"$0.record.tmp\"\n"
                      "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$0.record.tmp\"; done\n"
                      "mv \"$0.record.tmp\" \"" +
                          QFile::encodeName(recordFile) + "\"\n");
    // The entry's Exec names the script itself, so it needs the execute bit.
    QFile::setPermissions(stub, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString exec = brokenExec ? folder + QStringLiteral("/no-such-player") : stub;
    const QString entry = folder + QLatin1Char('/') + id + QStringLiteral(".desktop");
    VQTest::writeFile(entry,
                      "[Desktop Entry]\nType=Application\nName=" + id.toUtf8() +
                          "\nExec=" + QFile::encodeName(exec) + " %f\n");
    return entry;
}

void removeDesktopEntry(const QString& id)
{
    // The stub script stays behind. Removing an entry that isn't there does no harm, so a test may
    // call this as a precaution.
    QFile::remove(applicationsFolder() + QLatin1Char('/') + id + QStringLiteral(".desktop"));
}

void savePicture(QWidget* widget, const QString& name)
{
    const QString folder = VQTest::outputDirectory() + QStringLiteral("/promotions");
    QDir().mkpath(folder);
    // Layouts settle on posted events: a text set just now has its room only after them.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    widget->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace VQPromotionsTest
