/*
 * Shows an open dialog set up from the given options and reports the chosen local URLs through a
 * callback. Callers reach it through shared(), which prefers a replacement over the built-in
 * chooser. beginSheetModal settles mode, flags and filter, connects the result handler and only
 * then passes the dialog to VQSheetQueue. chooseFolderSheet is a thin layer on top that fixes the
 * options and reduces the list to one optional folder.
 */
#include "VQFileDialogChooser.h"

#include "VQSheetQueue.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>

namespace {

// Not owned: whoever sets it must reset it to null before destroying the object, since shared()
// dereferences it.
VQFileChooser* replacement = nullptr;

// A file dialog that also takes selected folders when files and folders may both be
// chosen (the plain dialog would open the folder instead).
class FilesAndFoldersDialog : public QFileDialog
{
public:
    using QFileDialog::QFileDialog;
    bool takesFolders = false;

    void accept() override
    {
        // QDialog::accept() closes the dialog with the selection as it stands, skipping the base
        // class's step into a folder. This needs every chosen path to exist and at least one to be
        // a folder; plain files, and a lone entry equal to the folder on show, go to
        // QFileDialog::accept() as usual.
        if (takesFolders) {
            const QStringList chosen = selectedFiles();
            const bool allExist = !chosen.isEmpty() &&
                std::all_of(chosen.cbegin(), chosen.cend(),
                            [](auto& p) { return QFileInfo::exists(p); });
            bool anyFolder = std::any_of(chosen.cbegin(), chosen.cend(),
                                         [](auto& p) { return QFileInfo(p).isDir(); });
            // One folder that is the current one means the user only typed nothing.
            if (allExist && anyFolder &&
                !(chosen.size() == 1 &&
                  QFileInfo(chosen.first()) == QFileInfo(directory().path()))) {
                QDialog::accept();
                return;
            }
        }
        QFileDialog::accept();
    }
};

} // namespace

VQFileChooser& VQFileChooser::shared()
{
    static VQFileDialogChooser real;
    return replacement ? *replacement : real;
}

void VQFileChooser::setShared(VQFileChooser* chooser)
{
    replacement = chooser;
}

void VQFileDialogChooser::beginSheetModal(QWidget* window, const VQFileChooserOptions& options,
                                          std::function<void(const QList<QUrl>& urls)> done)
{
    auto* dialog = new FilesAndFoldersDialog(window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    QFileDialog::Options flags;
    if (options.canChooseFiles && options.canChooseDirectories) {
        // Only the dialog of our own can take folders and files in one selection.
        flags |= QFileDialog::DontUseNativeDialog;
        dialog->takesFolders = true;
        dialog->setFileMode(options.allowsMultipleSelection ? QFileDialog::ExistingFiles
                                                            : QFileDialog::ExistingFile);
    } else if (options.canChooseDirectories) {
        dialog->setFileMode(QFileDialog::Directory);
        flags |= QFileDialog::ShowDirsOnly;
    } else {
        dialog->setFileMode(options.allowsMultipleSelection ? QFileDialog::ExistingFiles
                                                            : QFileDialog::ExistingFile);
    }
    if (!options.canCreateDirectories)
        flags |= QFileDialog::ReadOnly;
    // setOptions() replaces the whole set, so the flags are gathered before this one call.
    dialog->setOptions(flags);
    // Only the Hidden bit changes; the other filter bits stay as the dialog has them.
    QDir::Filters filter = dialog->filter();
    if (options.showsHiddenFiles)
        filter |= QDir::Hidden;
    else
        filter &= ~QDir::Hidden;
    dialog->setFilter(filter);
    if (options.directoryURL.isLocalFile())
        dialog->setDirectoryUrl(options.directoryURL);
    if (!options.prompt.isEmpty())
        dialog->setLabelText(QFileDialog::Accept, options.prompt);
    if (!options.message.isEmpty()) {
        dialog->setWindowTitle(options.message);
        // Only the choice of files and folders together sets this flag above; the other sheets
        // carry the message in the title alone.
        if (dialog->testOption(QFileDialog::DontUseNativeDialog) && dialog->layout()) {
            auto* label = new QLabel(options.message, dialog);
            label->setTextFormat(Qt::PlainText);
            label->setWordWrap(true);
            if (auto* grid = qobject_cast<QGridLayout*>(dialog->layout()))
                grid->addWidget(label, grid->rowCount(), 0, 1, grid->columnCount());
        }
    }
    // Runs on cancel too, with an empty list, so the caller gets an answer either way. The URLs
    // must be read here, because the dialog deletes itself once closed.
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, done](int result) {
        QList<QUrl> urls;
        if (result == QDialog::Accepted) {
            for (const QUrl& url : dialog->selectedUrls()) {
                if (url.isLocalFile())
                    urls.append(url);
            }
        }
        if (done)
            done(urls);
    });
    VQSheetQueue::present(window, dialog);
}

void chooseFolderSheet(QWidget* window, const QString& message, const QString& prompt,
                       const QUrl& directory, std::function<void(std::optional<QUrl>)> done)
{
    if (!window)
        return;
    VQFileChooserOptions options;
    options.message = message;
    options.prompt = prompt;
    options.directoryURL = directory;
    options.canChooseFiles = false;
    options.canChooseDirectories = true;
    options.allowsMultipleSelection = false;
    options.showsHiddenFiles = false;
    options.canCreateDirectories = true;
    // shared() is asked on each call, so a replacement set by setShared() serves this sheet as
    // well.
    VQFileChooser::shared().beginSheetModal(window, options, [done](const QList<QUrl>& urls) {
        if (done)
            done(urls.isEmpty() ? std::nullopt : std::optional<QUrl>(urls.first()));
    });
}
