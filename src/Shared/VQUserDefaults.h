// A typed settings store: one JSON file in which booleans, integers, reals, texts, lists,
// dictionaries and bytes keep their kinds, plus values registered for the run only.
// Safe from several threads, and from several processes sharing one file.
#pragma once

#include "WormMessage.h"

#include <QList>
#include <QMutex>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <map>
#include <optional>
#include <sys/types.h>

class VQUserDefaults
{
public:
    /// A store kept in the file at filePath; the file and its folder are made on the
    /// first write.
    explicit VQUserDefaults(QString filePath);
    VQUserDefaults(const VQUserDefaults&) = delete;
    VQUserDefaults& operator=(const VQUserDefaults&) = delete;

    /// The application's own settings, in $XDG_CONFIG_HOME/BrennApp/.
    static VQUserDefaults& standardUserDefaults();
    /// The settings of the application group, shared with the companion programs; null
    /// when the group's folder cannot be made. Made once and kept for the run.
    static VQUserDefaults* sharedSuite();

    QString filePath() const { return m_filePath; }

    /// The stored value, else the registered one, else an invalid variant. Integers come
    /// back as qint64, lists as QVariantList, dictionaries as QVariantMap.
    QVariant value(const QString& key) const;
    /// The stored value only, ignoring registered ones.
    QVariant storedValue(const QString& key) const;
    bool contains(const QString& key) const { return value(key).isValid(); }
    /// The value when it is a list of texts (an empty list included).
    std::optional<QStringList> stringList(const QString& key) const;

    /// Stores the value (an invalid variant removes the key) and writes the file. Returns
    /// false when the value has a kind the store cannot keep or the file could not be
    /// written; an unwritten change stays in memory and the next write tries it again.
    bool setValue(const QString& key, const QVariant& value);
    bool remove(const QString& key) { return setValue(key, QVariant()); }

    /// Several keys read at one moment: another process's write is seen whole or not at
    /// all. Keys without a value are left out.
    QVariantMap values(const QStringList& keys) const;
    /// Stores several keys in one write (an invalid variant removes its key), so that a
    /// reader in another process never sees some of them changed and others not.
    bool setValues(const QVariantMap& values);
    /// Removes the keys of expected only while every one of them still holds its expected
    /// value, decided under the file's lock: what another process wrote in the meantime
    /// stays. True when they were removed.
    bool removeIfEqual(const QVariantMap& expected);

    // The file manager's settings. Whichever store they are called on, they read and write
    // sharedSuite(); without it, reads answer as for a missing key and writes do nothing.
    /// The pending selection: none when the key is missing, is no list, or any element is
    /// not a text forming a URL (never a part of the list). An empty list stays empty.
    std::optional<QList<QUrl>> RightMouseSelectedUrls() const;
    /// Stores the URLs as absolute texts, in order; none removes the key.
    void setRightMouseSelectedUrls(const std::optional<QList<QUrl>>& urls);
    /// The pending command: a missing key and any number but 0, 1, 2 give extract.
    WormMessageAction RightMouseAction() const;
    void setRightMouseAction(WormMessageAction action);
    /// The menu switches: true hides that command; false when missing.
    bool hideActionExtract() const;
    void setHideActionExtract(bool hide);
    bool hideActionPreview() const;
    void setHideActionPreview(bool hide);
    bool hideActionCompress() const;
    void setHideActionCompress(bool hide);
    /// The selection key's value as URLs by the rule above (for a value already read).
    static std::optional<QList<QUrl>> urlsFromStoredSelection(const QVariant& stored);
    /// The URLs as the selection key stores them.
    static QStringList storedSelectionFromUrls(const QList<QUrl>& urls);

    /// Values that stand in for absent keys until the process ends; never stored.
    void registerDefaults(const QVariantMap& defaults);

    /// Writes changes that an earlier write could not store. True when nothing is pending.
    bool synchronize();

    /// Whether the store can keep a value of this kind (nested lists and maps included).
    static bool isStorable(const QVariant& value);

private:
    struct FileSignature
    {
        bool exists = false;
        dev_t device = 0;
        ino_t inode = 0;
        qint64 size = 0;
        qint64 modifiedNs = 0;
        bool operator==(const FileSignature&) const = default;
    };

    FileSignature currentSignature() const;
    void refreshLocked() const;
    void loadLocked() const;
    /// Writes the pending changes under the file's lock; underLock runs once the file is
    /// read again there, with the pending changes applied, and may add changes.
    bool writePendingLocked(const std::function<void()>& underLock = {});

    const QString m_filePath;
    mutable QMutex m_mutex;
    mutable QVariantMap m_values;
    mutable FileSignature m_signature;
    mutable bool m_loaded = false;
    mutable bool m_fileCorrupt = false;
    QVariantMap m_registered;
    /// Changes not yet in the file: a valid variant sets, an invalid one removes.
    std::map<QString, QVariant> m_pending;
};
