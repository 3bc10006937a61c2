// The entry-name encoding sheet: an informational alert whose accessory is a pop-up list
// of encodings, each showing the name as it would read. The application presents it
// through the library's encoding hook, window-modal on its main window.
#pragma once

#include "VQArchiveKit/VQArchiveKit.h"

#include <functional>

class QDialog;
class QObject;
class QWidget;

class VQEncodingSheet
{
public:
    /// Builds the sheet on parent without opening it. finished is called exactly once on
    /// the GUI thread: with the tag of the selected item when the OK button (the second
    /// one) ends the sheet with an item selected, with -1 for every other ending (Cancel,
    /// Escape, closing, the sheet destroyed). The sheet deletes itself when it finishes.
    static QDialog* create(QWidget* parent, const VQArchiveKit::EncodingQuestion& question,
                           std::function<void(int tag)> finished);

    /// The window the sheet belongs on: the active main window, else the first shown main
    /// window, else the first shown window; nullptr when none is shown.
    static QWidget* mainWindow();

    /// A presenter for programs without a queue of sheets: opens the sheet at once,
    /// window-modal on mainWindow() (application-modal when there is none); a program
    /// without widgets shows none.
    static QObject* present(const VQArchiveKit::EncodingQuestion& question,
                            std::function<void(int tag)> answer);

    /// The sheet last built and still there, if any (for tests).
    static QObject* current();
};
