// The password book as the windows use it: saved passwords of archives, the password
// notes, the recent compression passwords, and the one-time import of the notes that
// earlier products left behind. Safe from any thread. Passwords are never logged.
#pragma once

#include <QMutex>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

class VQCoreDataStack;

class VQPasswordManager
{
public:
    /// Posted on the process's notification centre (no object) when a password that
    /// opened an archive became a new note.
    static constexpr const char* savedNewPasswordToNoteNotification =
        "SavedNewPasswordToNoteNotification";

    /// The application's manager, over the application delegate's stack.
    static VQPasswordManager& shared();
    /// A manager over the stack that provider gives at first use (tests pass their own).
    explicit VQPasswordManager(std::function<VQCoreDataStack*()> stackProvider);

    /// The stack, taken at first use and kept; null when there is none (every operation
    /// then finds nothing and stores nothing).
    VQCoreDataStack* stack();

    /// The passwords of all saved archives, oldest record first.
    QStringList retrievePasswords();
    std::optional<QString> retrievePasswordMatching(const QString& fileName, qint64 size);
    /// Keeps password for the archive of that name and size (a second archive of the same
    /// name and size shares the record) and saves.
    void updatePasswordWithUrl(const QUrl& url, const QString& name, qint64 size,
                               const QString& password);
    /// A password that opened the archive of that name and size: kept for it (as
    /// updatePasswordWithUrl) and, when no note holds it yet, made a note and announced with
    /// savedNewPasswordToNoteNotification. An empty password is ignored. Returns whether a
    /// note was added. The caller decides whether working passwords are remembered.
    bool rememberWorkingPassword(const QUrl& url, const QString& name, qint64 size,
                                 const QString& password);
    /// The notes in the order they were made.
    QStringList retrievePasswordNotes();
    /// At most five, newest first.
    QStringList retrieveCompressPassword();
    /// Stores a compression password unless it is stored already.
    void insertCompressPasswordWithPassword(const QString& password);
    /// Stores a note of password, exactly as given, unless a note of exactly that password
    /// exists; true when it was added.
    bool insertPasswordNote(const QString& password);

    /// Imports the notes of the earlier products' stores and then removes those store
    /// files; a store is kept when it could not be read or the import was not saved.
    void migratePasswordNote();
    /// The earlier products' folders, in the order they are read.
    static QStringList legacyFolders();

private:
    /// Reads the notes of one legacy store; false when it could not be read in full.
    static bool readLegacyNotes(const QString& databasePath, QStringList* passwords);

    std::function<VQCoreDataStack*()> m_stackProvider;
    VQCoreDataStack* m_stack = nullptr;
    bool m_stackTaken = false;
    QMutex m_mutex;
};
