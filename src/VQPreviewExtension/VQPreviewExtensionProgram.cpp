#include "VQPreviewExtensionProgram.h"

#include "PreviewArchiveArgument.h"
#include "PreviewViewController.h"
#include "VQPreviewProcessFolder.h"

#include "BrennApp/Common/StringLocalized.h"
#include "VQArchiveKit/VQArchiveKit.h"
#include "VQArchiveKit/VQDispatch.h"
#include "VQArchiveKit/VQFileControl.h"
#include "VQArchiveKit/VQWorkingFolderJournal.h"

#include <QApplication>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>

namespace VQPreviewExtensionProgram {

namespace {

// After the window closed, work still running gets this long to stop before the process
// ends without waiting for it.
constexpr int kStopLimitMs = 500;

} // namespace

int run(const QStringList& arguments)
{
    QApplication::setApplicationName(QString::fromLatin1(programName));
    QApplication::setDesktopFileName(QStringLiteral("org.brennapp.BrennApp.Preview"));
    VQArchiveKit::ensureUtf8Ctype();

    if (arguments.size() != 1) {
        std::fprintf(stderr, "usage: %s ARCHIVE\n", programName);
        return 2;
    }
    const QString archive = QFileInfo(arguments.first()).absoluteFilePath();
    if (const QString refusal = PreviewArchiveArgument::refusal(archive); !refusal.isNull()) {
        std::fprintf(stderr, "%s: %s: %s\n", programName, qPrintable(arguments.first()),
                     qPrintable(refusal));
        return 1;
    }
    std::unique_ptr<VQPreviewProcessFolder> folder =
        VQPreviewProcessFolder::create(VQFileControl::processTemporaryDirectory());
    if (!folder) {
        std::fprintf(stderr, "%s: no private folder could be made\n", programName);
        return 1;
    }
    VQFileControl::sharedInstance().setTempFilePath(folder->path());
    // Working folders that a killed previewer left in a folder it was delivering into
    // go, off the GUI thread. The records lie beside the process folders.
    VQArchiveKit::dispatchGlobal([] { VQWorkingFolderJournal::removeAbandonedWorkingFolders(); });
    installLocalizer();

    auto* controller = new PreviewViewController;
    controller->setAttribute(Qt::WA_DeleteOnClose, false);
    controller->show();
    controller->preparePreviewOfFileAtURL(QUrl::fromLocalFile(archive));
    const int code = QApplication::exec();

    if (!controller->stopWork(kStopLimitMs)) {
        // An engine pass that does not come to a stop query soon (one long entry of a
        // compressed stream) is not waited for: the cache goes, then the process.
        folder->removeCache();
        std::fflush(stdout);
        std::_Exit(code);
    }
    delete controller;
    return code;
}

} // namespace VQPreviewExtensionProgram
