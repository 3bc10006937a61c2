// The engine's extraction object for one archive path: parse() counts the entries,
// extract() writes them into the destination, both asking a delegate on the calling
// thread. It is the library's one seam to libarchive: nothing outside engine/ sees
// libarchive. Objects made with unpackerOnSameArchive() share the archive's volumes,
// password and name-encoding guess.
#pragma once

#include "VQEngineEntry.h"
#include "VQEngineError.h"
#include "VQEngineUnpackerDelegate.h"
#include "VQEngineZipDirectory.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

struct archive_entry;
class VQEngine7zHeadStart;
class VQEngineHelperRun;
class VQEngineHelperServer;
struct VQEngineHelperSession;
namespace VQEngineProtocol {
struct RunState;
}

class VQEngineUnpacker
{
public:
    /// An extraction object for the archive at path (any volume of a set); none when
    /// the file is no regular file or cannot be opened for reading, with the reason in
    /// error (VQEngineError::SpecialFile for a FIFO, socket or device, else Input).
    static std::shared_ptr<VQEngineUnpacker> unpackerForPath(const QString& path,
                                                             qint32* error = nullptr);
    /// A new object on the same archive (its volumes, password and name guess) with
    /// default switches, no delegate and nothing parsed yet.
    std::shared_ptr<VQEngineUnpacker> unpackerOnSameArchive() const;
    ~VQEngineUnpacker();

    /// The archive's absolute path (made absolute when the object is made).
    QString archivePath() const;
    /// Every file of the archive, in reading order (all volumes of a set).
    QStringList archiveFiles() const;
    /// The files that the last pass actually read.
    QStringList consumedArchiveFiles() const;
    bool isVolumeSet() const;

    /// Not owned; must outlive every pass.
    void setDelegate(VQEngineUnpackerDelegate* delegate) { m_delegate = delegate; }
    VQEngineUnpackerDelegate* delegate() const { return m_delegate; }

    // Switches, set before a pass.
    QString destination() const { return m_destination; }
    void setDestination(const QString& path) { m_destination = path; }
    bool alwaysOverwritesFiles() const { return m_overwrite; }
    void setAlwaysOverwritesFiles(bool on) { m_overwrite = on; }
    bool alwaysRenamesFiles() const { return m_rename; }
    void setAlwaysRenamesFiles(bool on) { m_rename = on; }
    bool alwaysSkipsFiles() const { return m_skip; }
    void setAlwaysSkipsFiles(bool on) { m_skip = on; }
    /// Restore modification times.
    bool propagatesRelevantMetadata() const { return m_metadata; }
    void setPropagatesRelevantMetadata(bool on) { m_metadata = on; }
    /// Restore permissions (never set-id and sticky bits); off applies the umask.
    bool preservesPermissions() const { return m_permissions; }
    void setPreservesPermissions(bool on) { m_permissions = on; }
    /// On: an archive of several top-level items is extracted into a folder named after
    /// the archive (VQEngineVolumes::baseName), a single top-level item straight into the
    /// destination. Off (the default): everything straight into the destination.
    bool removesEnclosingFolderForSoloItems() const { return m_enclosing; }
    void setRemovesEnclosingFolderForSoloItems(bool on) { m_enclosing = on; }
    bool copiesArchiveModificationTimeToEnclosingFolder() const { return m_copyArchiveTime; }
    void setCopiesArchiveModificationTimeToEnclosingFolder(bool on) { m_copyArchiveTime = on; }
    /// Sets a single extracted item's modification time to now.
    bool resetsDateForSoloItem() const { return m_resetSoloDate; }
    void setResetsDateForSoloItem(bool on) { m_resetSoloDate = on; }
    /// Kept for callers; archives inside the archive are extracted as files (a tar
    /// inside a compression filter is read in one go by the filter).
    bool extractsSubArchives() const { return m_subArchives; }
    void setExtractsSubArchives(bool on) { m_subArchives = on; }
    /// Decompress the entries ahead on a thread of their own while the pass writes (for
    /// passes that write nearly every entry; archives with encrypted entries are read on
    /// the pass's thread all the same). Off by default.
    bool readsAhead() const { return m_readAhead; }
    void setReadsAhead(bool on) { m_readAhead = on; }
    /// Kept for callers; resource forks are never written, whatever the style.
    int resourceForkStyle() const { return m_forkStyle; }
    void setResourceForkStyle(int style) { m_forkStyle = style; }

    /// The password of encrypted entries; a null text when none is known, which makes
    /// the next encrypted entry ask the delegate. Shared with objects on the same archive.
    QString password() const;
    void setPassword(const QString& password);
    /// The encoding in which the password becomes bytes (default "UTF-8").
    QString passwordEncoding() const;
    void setPasswordEncoding(const QString& name);
    /// False where only the password's text counts, whatever its encoding: 7-Zip's
    /// program reads the archive, and a 7z password is always Unicode.
    bool passwordHasEncoding() const;

    /// Reads the headers: 0, or an error number (1, 2, 4, 5, 6, 13, 16, ...). An archive
    /// read through a compression filter is not walked (that would decompress it all):
    /// its count stays 0 until an extraction pass has seen every entry.
    qint32 parse();
    /// Entries found by the parse (or by a complete extraction pass); 0 = unknown.
    qint32 numberOfParsedEntries() const { return m_parsedCount; }
    /// Sum of the parsed entries' sizes; 0 when unknown.
    qint64 totalSizeOfParsedEntries() const { return m_parsedSize; }

    /// Extracts every entry the delegate accepts: 0, the first entry's error number,
    /// 13 when stopped, or the error that ended the pass.
    qint32 extract();
    /// Entries extracted without error by the running or last extraction.
    qint32 numberOfExtractedEntries() const { return m_extractedCount; }

    static QString errorDescription(qint32 error) { return VQEngineError::description(error); }

private:
    friend class VQEngine7z;
    struct Archive;
    struct Pass;
    friend class VQEngineHelperRun;
    friend class VQEngineHelperServer;
    explicit VQEngineUnpacker(std::shared_ptr<Archive> archive);

    // The passes themselves, run by the helper program; parse() and extract() hand them
    // to it.
    qint32 parseInProcess();
    qint32 extractInProcess();
    VQEngineProtocol::RunState runState() const;
    /// Takes the state a pass in the helper ended with (switches excepted).
    void applyRunState(const VQEngineProtocol::RunState& state);
    /// Told the hidden staging folder of a pass before anything is written into it.
    std::function<void(const QString&)> m_stagingObserver;
    /// The helper of the last pass, while it waits for the next one.
    std::shared_ptr<VQEngineHelperSession> m_session;
    /// The extraction of a 7z archive that the last parse started, for the next extract.
    std::unique_ptr<VQEngine7zHeadStart> m_sevenZipHeadStart;

    // Parse
    qint32 parseWithLibarchive();
    qint32 parseWith7z();
    qint32 extractWith7z();
    void ensureRarFacts();
    // Names
    void makeRecord(Pass& pass, archive_entry* entry, VQEngineEntry& record);
    QString decodeName(Pass& pass, const QByteArray& bytes, bool evident, quint64* encoding,
                       VQEngineStringPtr* string);
    quint64 nameGuessEncoding(double* confidence);
    // Extract
    bool shouldStopExtraction();
    qint32 runExtraction(Pass& pass);
    void beginPass(Pass& pass);
    std::optional<VQEngineZipDirectory::Facts> zipFacts();
    bool mayReadAhead();
    qint32 applySpannedFacts(Pass& pass, archive_entry* entry);
    qint32 extractEntry(Pass& pass, archive_entry* entry, const VQEngineEntry& record);
    qint32 copyData(Pass& pass, const VQEngineEntry& record);
    void reportProgress(Pass& pass, const VQEngineEntry& record, qint64 entryDone, bool force);
    void finishLayout(const QString& staging);
    std::optional<QByteArray> passphrase(Pass& pass);
    qint32 inSet(qint32 error) const;

    std::shared_ptr<Archive> m_archive;
    VQEngineUnpackerDelegate* m_delegate = nullptr;
    QString m_destination;
    bool m_overwrite = true;
    bool m_rename = false;
    bool m_skip = false;
    bool m_metadata = true;
    bool m_permissions = false;
    bool m_enclosing = false;
    bool m_copyArchiveTime = false;
    bool m_resetSoloDate = false;
    bool m_subArchives = false;
    bool m_readAhead = false;
    int m_forkStyle = 0;

    std::atomic<qint32> m_parsedCount{0};
    std::atomic<qint64> m_parsedSize{0};
    bool m_parsed = false;
    bool m_parseComplete = false;
    bool m_encryptionUnsupported = false;
    std::atomic<qint32> m_extractedCount{0};
    QStringList m_consumed;
};
