// The open panel: lets the user pick files or folders in a sheet of a window. The windows
// go through the shared chooser; tests put one in its place that answers by itself.
#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QWidget;

struct VQFileChooserOptions
{
    QString message; // shown above the list; empty: none
    QString prompt; // the confirming button's title; empty: the dialog's own
    QUrl directoryURL; // the folder shown first; empty: the dialog's choice
    bool canChooseFiles = true;
    bool canChooseDirectories = false;
    bool allowsMultipleSelection = false;
    bool showsHiddenFiles = false;
    bool canCreateDirectories = false;
};

class VQFileChooser
{
public:
    virtual ~VQFileChooser() = default;

    /// Shows the chooser as a window-modal sheet of window and returns at once. done runs
    /// once on the GUI thread: with the chosen local URLs, or an empty list when the
    /// user cancelled or no sheet could be shown.
    virtual void beginSheetModal(QWidget* window, const VQFileChooserOptions& options,
                                 std::function<void(const QList<QUrl>& urls)> done) = 0;

    /// The chooser the application uses (a file dialog).
    static VQFileChooser& shared();
    /// Replaces the shared chooser; the caller keeps ownership. Null restores the real one.
    static void setShared(VQFileChooser* chooser);
};

/// The folder-choosing sheet: one folder, hidden files not shown, starting in directory.
/// done receives the chosen folder, or nothing when the user cancelled; without a
/// window nothing is shown and done is not called.
void chooseFolderSheet(QWidget* window, const QString& message, const QString& prompt,
                       const QUrl& directory, std::function<void(std::optional<QUrl>)> done);
