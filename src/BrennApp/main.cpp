// BrennApp's entry point: the application object, the application delegate (which opens
// the password book), the interface texts, the removal of working folders left behind,
// and the main window. Files named on the command line are added to the task list.
#include "BrennApp/Common/StringLocalized.h"
#include "BrennApp/MainPage/MainWindowController.h"
#include "BrennApp/MainPage/VQViewController.h"
#include "BrennApp/Shell/AppDelegate.h"
#include "VQArchiveKit/VQArchiveKit.h"
#include "VQArchiveKit/VQDispatch.h"
#include "VQArchiveKit/VQWorkingFolderJournal.h"
#include "VQArchiveKit/ui/VQTextFieldShortcuts.h"

#include <QApplication>
#include <QFileInfo>
#include <QUrl>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    VQArchiveKit::ensureUtf8Ctype();
    QApplication::setApplicationName(QStringLiteral("BrennApp"));
    QApplication::setDesktopFileName(QStringLiteral("org.brennapp.BrennApp"));
    AppDelegate delegate;
    installLocalizer();
    VQTextFieldShortcuts::install();
    // Working folders that an earlier run left behind (a crash, a quit in the middle of
    // an extraction) go, off the GUI thread.
    VQArchiveKit::dispatchGlobal([] { VQWorkingFolderJournal::removeAbandonedWorkingFolders(); });

    MainWindowController window;
    window.show();

    QList<QUrl> files;
    const QStringList arguments = QApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (QFileInfo::exists(arguments.at(i)))
            files.append(QUrl::fromLocalFile(QFileInfo(arguments.at(i)).absoluteFilePath()));
    }
    if (!files.isEmpty())
        window.vqViewController()->addFilesToList(files);
    return app.exec();
}
