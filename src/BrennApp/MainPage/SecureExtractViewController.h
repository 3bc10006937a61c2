// The sheet that lists the risky files of an extracted result (findSuspiciousFiles) with
// their risk and type, and lets the user remove them (secure extract) or keep everything.
// The main window presents it after a scan that found something.
#pragma once

#include "SuspiciousFileObject.h"

#include <QDialog>
#include <QList>
#include <QStringList>

#include <functional>
#include <optional>

class CancelSecureExtractButton;
class QLabel;
class QTableWidget;
class SecureExtractButton;
class VQTrash;

class SecureExtractViewController : public QDialog
{
    Q_OBJECT
public:
    /// What a removal did with the listed files, by their full paths.
    struct RemovalReport
    {
        QStringList trashed;
        /// Refused by the Trash and then deleted for good.
        QStringList deleted;
        /// Left where they are: gone already, moved out of the result, or not removable.
        QStringList kept;
    };

    /// Builds the sheet for the relative paths of folderPath (paths whose file is gone are
    /// left out) and presents it on presenter's window. onCancel runs after the user kept
    /// the files. GUI thread. The sheet deletes itself once closed and, after a secure
    /// extract, once the removal has ended.
    static SecureExtractViewController* present(QWidget* presenter,
                                                const QStringList& suspiciousPaths,
                                                const QString& folderPath,
                                                std::function<void()> onCancel);

    QTableWidget* tableview() const { return m_tableview; }
    QLabel* pageTitle() const { return m_pageTitle; }
    QLabel* pageSubTitle() const { return m_pageSubTitle; }
    /// Says where the removed files go.
    QLabel* trashNote() const { return m_trashNote; }
    SecureExtractButton* secureExtractBtn() const { return m_secureExtractBtn; }
    CancelSecureExtractButton* cancelBtn() const { return m_cancelBtn; }
    const QList<SuspiciousFileObject>& suspiciousFiles() const { return m_suspiciousFiles; }
    const std::optional<QString>& folderPath() const { return m_folderPath; }

    /// The table's columns, in order.
    static constexpr int levelColumn = 0;
    static constexpr int pathColumn = 1;
    static constexpr int typeColumn = 2;

    virtual void setupUI();
    /// Starts the removal on a worker thread, closes the sheet and reveals the result.
    virtual void secureExtract();
    /// Removes the listed files now (see removeFiles); secureExtract runs the same removal
    /// on a worker thread.
    virtual void removeSuspiciousFiles();

    /// The cancel button: closes the sheet, then runs onCancel. Escape and closing the
    /// window do the same.
    void pressCancel();
    /// The secure-extract button.
    void pressExtract();
    void reject() override;

    /// Moves each listed file to trash, in order. Only an item that is still there and
    /// whose real parent folder lies inside folder is touched (a link is removed itself,
    /// never what it points to); an item the Trash refuses is deleted for good. Any thread.
    static RemovalReport removeFiles(const QList<SuspiciousFileObject>& files,
                                     const QString& folder, VQTrash& trash);

signals:
    /// A removal started by secureExtract() has ended; emitted on the GUI thread, just
    /// before the (closed) sheet deletes itself.
    void removalFinished(const SecureExtractViewController::RemovalReport& report);

private:
    explicit SecureExtractViewController(QWidget* parent);
    void fillTable();

    QTableWidget* m_tableview = nullptr;
    QLabel* m_pageTitle = nullptr;
    QLabel* m_pageSubTitle = nullptr;
    QLabel* m_trashNote = nullptr;
    SecureExtractButton* m_secureExtractBtn = nullptr;
    CancelSecureExtractButton* m_cancelBtn = nullptr;
    QList<SuspiciousFileObject> m_suspiciousFiles;
    std::optional<QString> m_folderPath;
    std::function<void()> m_onCancelAction;
    bool m_finished = false;
    bool m_removing = false;
};
