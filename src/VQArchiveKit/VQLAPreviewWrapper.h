// Listing of an archive for previews and extraction of chosen entries into the
// archive's cache folder. The preview window holds one wrapper per window, the preview
// companion one per archive; make it with std::make_shared and set a delegate. Work
// always goes on the library's global queue; every call delivers exactly one
// completion, on the main thread.
#pragma once

#include "VQArchiveKitExport.h"
#include "VQLAArchiveFileItem.h"
#include "VQLABaseWrapper.h"
#include "VQLAEntryRecords.h"
#include "VQLANormalFileItem.h"
#include "VQLAPreviewWrapperDelegate.h"
#include "engine/VQEngineUnpackerDelegate.h"

#include <QList>
#include <QMutex>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QObject;
class VQEncodingModel;
class VQEngineString;
class VQEngineUnpacker;
class VQFileCategoryTree;
class VQLAPreviewWrapper;

/// Pieces in which dataMD5() feeds the digest.
extern VQARCHIVEKIT_EXPORT const qint32 CHUNK_SIZE;

/// (root items, or an empty list when ok is false; ok; the wrapper), on the main thread.
using VQLAPreviewListBlock = std::function<void(const QList<VQLAArchiveFileItemPtr>& items, bool ok,
                                                VQLABaseWrapper* wrapper)>;
/// (the cache folder, or a null text; success; stopped on request), on the main thread.
using VQLAPreviewExtractBlock =
    std::function<void(const QString& path, bool success, bool stopped)>;
/// (share of the archive's bytes done, from 0 to 1; the wrapper), on the main thread.
using VQLAPreviewProgressBlock = std::function<void(double fraction, VQLAPreviewWrapper* wrapper)>;
/// (root items, true), on the main thread.
using VQLAPreviewNormalListBlock =
    std::function<void(const QList<VQLANormalFileItemPtr>& items, bool ok)>;

class VQARCHIVEKIT_EXPORT VQLAPreviewWrapper : public VQLABaseWrapper,
                                               public VQEngineUnpackerDelegate
{
public:
    using VQEngineUnpackerDelegate::engine;

    VQLAPreviewWrapper();
    ~VQLAPreviewWrapper() override;

    /// Lists the archive without writing anything and delivers its root items. A new
    /// listing clears an earlier stop request.
    void loadPreviewArchiveItems(const QString& path, VQLAPreviewListBlock compeletion);
    /// Extracts the entries of the items (a folder item brings everything below it)
    /// into the cache folder of path, the archive that was listed. Callers then find each
    /// file at itemPath() (or itemPathAlt()). Extractions run one after another; the
    /// result names this one for stopExtraction().
    quint64 extractSelectedEntries(const QString& path,
                                   const QList<VQLAArchiveFileItemPtr>& fileItems,
                                   VQLAPreviewProgressBlock progressBlock,
                                   VQLAPreviewExtractBlock compeletion);
    /// Stop requests for the running (or just started) listing or extraction; they take
    /// effect at the engine's next stop query.
    void stopLoadPreviewArchiveItems();
    void stopExtractSelectedEntries();
    /// Stops one extraction, running or waiting for its turn, and no other.
    void stopExtraction(quint64 extraction);
    /// How many extractions were asked of the wrapper so far (each is one engine pass).
    quint64 extractionsAsked() const { return m_extractCalls; }

    // The cache: a folder per archive in the program's private temporary folder, named
    // by the upper-case hex MD5 of the archive path. Nothing here looks at the disk.
    static QString cacheFolderPath(const QString& archivePath);
    /// Where the item's entry lies once extracted; a null text when the item's path
    /// could lead out of the cache folder (absolute, empty, "." or ".." components).
    static QString itemPath(const QString& archivePath, const VQLAArchiveFileItem& item);
    /// The same inside a folder named after the archive, for engines that extract into
    /// an enclosing folder; a null text in the same cases.
    static QString itemPathAlt(const QString& archivePath, const VQLAArchiveFileItem& item);
    /// Removes everything inside the program's private temporary folder (never the
    /// folder itself, never anything outside it). Errors are ignored.
    static void cleanTemporaryDirectoryCache();

    static QString dataMD5String(const QByteArray& data);
    /// The 16-byte digest; none for absent input.
    static std::optional<QByteArray> dataMD5(const std::optional<QByteArray>& data);
    static QString convertMd5Bytes2String(const QByteArray& digest);

    /// The distinct first components of allShortPaths, in order of first appearance.
    QStringList getRootItems() const;
    /// The path under which the listing shows an entry: the engine's sanitised path,
    /// the one extraction writes to (names in the wrapper's chosen encoding).
    QString shortInfoLineForEntryWithDictionary(const VQEngineEntry& record) const;
    /// The path without its first component ("a/b/c" gives "b/c", "a" gives "").
    static QString deleteFirstPathComponent(const QString& path);
    /// Whether path exists, is no folder and has the size 0.
    static bool checkFileSizeIsZero(const QString& path);
    /// Makes a VQLANormalFileItem root per path on the global queue and delivers them.
    static void loadPreviewNormalItems(const QStringList& paths,
                                       VQLAPreviewNormalListBlock compeletion);

    // Entry-name encodings and names, as VQLAWrapper has them.
    static quint64 getSelectedEncoding(const VQEngineString& string);
    static QList<VQEncodingModel> getEncodingList(const VQEngineString* string);
    static QList<QVariantMap> encodings();
    static QString getFileNameFromPath(const QString& path);

    // Fields. Those of a run are replaced by the next run of the same kind.
    /// Held weakly: a delegate that is a QObject is forgotten when it is destroyed.
    VQLAPreviewWrapperDelegate* delegate() const;
    void setDelegate(VQLAPreviewWrapperDelegate* delegate);
    /// The component tree of the running listing; emptied once the listing is
    /// registered, since nothing needs it afterwards.
    std::shared_ptr<VQFileCategoryTree> fileTree() const;
    void setFileTree(std::shared_ptr<VQFileCategoryTree> tree);
    QStringList allShortPaths() const;
    void setAllShortPaths(const QStringList& paths);
    VQLAEntryRecords allEntries() const;
    void setAllEntries(const VQLAEntryRecords& entries);
    /// The listing dictionary (VQLAArchiveFileItem::TempShortPath, TempFileEntries).
    QVariantMap fileAttributes() const;
    void setFileAttributes(const QVariantMap& attributes);
    /// The items of the latest extraction, while someone else keeps them alive.
    QList<VQLAArchiveFileItemPtr> selectedFileItems() const;
    void setSelectedFileItems(const QList<VQLAArchiveFileItemPtr>& items);
    std::shared_ptr<VQEngineUnpacker> selectedExtractUnpacker() const;
    void setSelectedExtractUnpacker(std::shared_ptr<VQEngineUnpacker> unpacker);
    std::shared_ptr<VQEngineUnpacker> previewUnpacker() const;
    void setPreviewUnpacker(std::shared_ptr<VQEngineUnpacker> unpacker);
    bool isStopPreview() const { return m_isStopPreview; }
    /// true acts as stopLoadPreviewArchiveItems(); false withdraws every stop request.
    void setIsStopPreview(bool value);
    bool isStopExtract() const { return m_isStopExtract; }
    void setIsStopExtract(bool value);
    VQLAPreviewProgressBlock currentProgressBlock() const;
    void setCurrentProgressBlock(VQLAPreviewProgressBlock block);
    quint64 selected_encoding() const { return m_selectedEncoding; }
    void setSelected_encoding(quint64 value) { m_selectedEncoding = value; }
    /// The cache folder of the latest extraction; a null text after a wrong password.
    QString tempPath() const;
    void setTempPath(const QString& path);

    std::shared_ptr<VQLAPreviewWrapper> sharedPreviewWrapper();

    // Answers to the engine, on the run's thread.
    bool engineShouldStopExtraction(VQEngineUnpacker* engine) override;
    bool engine(VQEngineUnpacker* engine, const VQEngineEntry& shouldExtractEntry,
                const QString& to) override;
    VQEngineExtractionRule engineExtractionRule(VQEngineUnpacker* engine) override;
    void engine(VQEngineUnpacker* engine, const VQEngineEntry& progressForEntry,
                qint64 fileProgress, qint64 of, qint64 totalProgress, qint64 totalOf) override;
    void engine(VQEngineUnpacker* engine, const VQEngineEntry& estimatedProgressForEntry,
                double fileProgress, double totalProgress) override;
    void engine(VQEngineUnpacker* engine, const VQEngineEntry& didExtractEntry, const QString& to,
                qint32 error) override;
    QString engineNeedsPassword(VQEngineUnpacker* engine) override;
    QString engine(VQEngineUnpacker* engine,
                   const VQEngineString& encodingNameForEntryName) override;

private:
    // What the engine's answers need to know about the pass that runs; touched only by
    // the run, and runs never overlap.
    struct Pass
    {
        VQEngineUnpacker* engine = nullptr;
        bool selecting = false;
        quint64 ticket = 0;
        bool stopAnswered = false;
        qint32 firstReported = 0;
        bool firstWasRefusedName = false;
        qint32 firstAcceptedError = VQEngineError::None;
        bool selectEverything = false;
        QList<VQLAArchiveFileItemPtr> chosen;
        QStringList chosenTexts;
        QSet<QStringView> chosenPaths; // views of chosenTexts
    };

    /// One call's work; it returns the call's completion, handed out once the run is over.
    using Run = std::function<std::function<void()>()>;
    /// Runs the calls of this wrapper one at a time, in the order they were made, on the
    /// library's queue.
    void enqueueRun(Run run);
    void runQueued();
    std::function<void()> runListing(const QString& path, VQLAPreviewListBlock compeletion,
                                     quint64 ticket);
    std::function<void()> runExtraction(const QString& path,
                                        const QList<VQLAArchiveFileItemPtr>& items,
                                        VQLAPreviewProgressBlock progressBlock,
                                        VQLAPreviewExtractBlock compeletion, quint64 ticket);
    void configureEngine(VQEngineUnpacker& engine, const QString& destination);
    /// The pass's result, leaving out names the engine refused as unsafe (they are
    /// never listed, so never chosen) and telling a caller's stop by its own number.
    qint32 passResult(qint32 engineResult) const;
    void addMadeUpFolders();
    bool isChosen(const QString& path) const;
    void deliverList(VQLAPreviewListBlock compeletion, const QList<VQLAArchiveFileItemPtr>& items,
                     bool ok);
    void deliverExtract(VQLAPreviewExtractBlock compeletion, const QString& path, bool success,
                        bool stopped);
    void reportProgress(double fraction);
    bool isExtractionStopped(quint64 ticket) const;

    mutable QMutex m_stateMutex; // guards the fields below that are not atomic
    std::shared_ptr<VQFileCategoryTree> m_fileTree;
    QStringList m_allShortPaths;
    VQLAEntryRecords m_allEntries;
    QVariantMap m_fileAttributes;
    QList<std::weak_ptr<VQLAArchiveFileItem>> m_selectedFileItems;
    std::shared_ptr<VQEngineUnpacker> m_selectedExtractUnpacker;
    std::shared_ptr<VQEngineUnpacker> m_previewUnpacker;
    VQLAPreviewProgressBlock m_currentProgressBlock;
    QString m_tempPath;
    VQLAPreviewWrapperDelegate* m_delegate = nullptr;
    QPointer<QObject> m_delegateGuard;
    bool m_delegateIsObject = false;

    std::atomic<quint64> m_selectedEncoding{0};
    // Stop requests: each call gets a ticket; a stop covers every ticket given so far,
    // so a request made before the run begins is not lost and never outlives the run.
    std::atomic<bool> m_isStopPreview{false};
    std::atomic<quint64> m_listCalls{0};
    std::atomic<quint64> m_listStoppedUpTo{0};
    std::atomic<bool> m_isStopExtract{false};
    std::atomic<quint64> m_extractCalls{0};
    std::atomic<quint64> m_extractStoppedUpTo{0};
    QSet<quint64> m_stoppedExtractions; // under m_stateMutex

    // The calls not yet run, oldest first, and whether a thread is running them.
    QMutex m_runsMutex;
    QList<Run> m_runs;
    bool m_running = false;
    Pass m_pass;
};

using VQLAPreviewWrapperPtr = std::shared_ptr<VQLAPreviewWrapper>;
