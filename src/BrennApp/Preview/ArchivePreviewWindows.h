// How the rest of the application opens archive preview windows. The task list asks for
// a preview of a row with its signal showArchivePreviewWindow(row); the application ties
// that signal to the windows once, at start, with installArchivePreviewWindows(). The
// preview layer does not know the task list's classes: the row only has to carry its
// file as row.fileObject.path().
#pragma once

#include "ArchivePreviewWindowController.h"

#include <QObject>

template<class FileList>
void installArchivePreviewWindows(FileList* fileList)
{
    if (!fileList)
        return;
    QObject::connect(fileList, &FileList::showArchivePreviewWindow, fileList, [](const auto& row) {
        ArchivePreviewWindowController::showPreviewWindow(row.fileObject.path());
    });
}
