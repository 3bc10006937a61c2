// The entry-name encoding sheet: an informational alert whose accessory is a pop-up list
// of encodings, each showing the name as it would read. Window-modal on the
// application's main window (application-modal when there is none). The header needs
// QtCore only, so that the library's extraction code can show it.
#pragma once

#include <QList>
#include <QString>

#include <functional>

class QObject;

class VQEncodingSheet
{
public:
    struct Item
    {
        QString title;
        /// Index of the item's model in the caller's list.
        int tag = 0;
    };

    /// GUI thread only; returns at once. finished is called exactly once on the GUI
    /// thread: with the tag of the selected item when the OK button (the second one)
    /// ends the sheet with an item selected, with -1 for every other ending (Cancel,
    /// Escape, closing, the window going away, the application quitting).
    static void show(const QString& title, const QString& message, const QString& cancelText,
                     const QString& okText, const QList<Item>& items, int selectedIndex,
                     std::function<void(int tag)> finished);

    /// The sheet on screen, if any (for tests).
    static QObject* current();
};
