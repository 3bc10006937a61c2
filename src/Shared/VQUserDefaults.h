// A typed settings store: one JSON file in which booleans, integers, reals, texts, lists,
// dictionaries and bytes keep their kinds, plus values registered for the run only.
// Safe from several threads, and from several processes sharing one file.
#pragma once

#include <QMutex>
#include <QString>
#include <QVariant>
#include <QVariantMap>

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
    bool writePendingLocked();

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
