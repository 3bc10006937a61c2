// One extraction or zip-creation task of the library. The main window makes one per
// task, sets delegate, archiveObject and archiveTag, and calls one entry point;
// exactly one completion comes back, on the main thread.
#pragma once

#include "VQArchiveKitExport.h"
#include "VQEncodingModel.h"
#include "VQLABaseWrapper.h"
#include "VQLAWrapperDelegate.h"
#include "engine/VQEngineUnpackerDelegate.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>

class QObject;
class VQEngineString;
class VQEngineUnpacker;
class VQLAWrapper;

/// (parse error number, wrapper): once per run, right after parsing, on the run's thread.
using VQLAArchiveParsedBlock = std::function<void(qint32 parseError, VQLAWrapper* wrapper)>;
/// (fraction, wrapper): extraction progress on the main thread; zip progress on the
/// writing thread.
using VQLAProgressBlock = std::function<void(double fraction, VQLAWrapper* wrapper)>;
/// (success, cancelled, path or a null text, wrapper): on the main thread, once per call.
using VQLACompleteBlock = std::function<void(bool success, bool cancelled, const QString& path,
                                             VQLABaseWrapper* wrapper)>;

class VQARCHIVEKIT_EXPORT VQLAWrapper : public VQLABaseWrapper, public VQEngineUnpackerDelegate
{
public:
    using VQEngineUnpackerDelegate::engine;

    VQLAWrapper();
    ~VQLAWrapper() override;

    qint32 parsedFilesCount() const { return m_parsedFilesCount; }
    void setParsedFilesCount(qint32 value) { m_parsedFilesCount = value; }

    /// Held weakly: a delegate that is a QObject is forgotten when it is destroyed.
    VQLAWrapperDelegate* delegate() const;
    void setDelegate(VQLAWrapperDelegate* delegate);

    VQLAProgressBlock progressBlock() const { return m_progressBlock; }
    void setProgressBlock(VQLAProgressBlock block) { m_progressBlock = std::move(block); }
    VQLAProgressBlock objectProgressBlock() const { return m_objectProgressBlock; }
    void setObjectProgressBlock(VQLAProgressBlock block)
    {
        m_objectProgressBlock = std::move(block);
    }
    VQLAProgressBlock splitProgressBlock() const { return m_splitProgressBlock; }
    void setSplitProgressBlock(VQLAProgressBlock block) { m_splitProgressBlock = std::move(block); }

    std::shared_ptr<VQEngineUnpacker> unpacker() const { return m_unpacker; }
    void setUnpacker(std::shared_ptr<VQEngineUnpacker> unpacker)
    {
        m_unpacker = std::move(unpacker);
    }

    QString currentTryOtherEncoding() const;
    void setCurrentTryOtherEncoding(const QString& name);

    quint64 selected_encoding() const { return m_selectedEncoding; }
    void setSelected_encoding(quint64 value) { m_selectedEncoding = value; }

    // Extraction. The outer entry point puts in a fresh password record and, when the
    // first run ends in saved-password mode, retries with each of tryPasswords. An
    // archive with nothing to extract completes as a success with an empty path.
    void unarchiveFile(const QString& path, const QString& desDir, const QStringList& tryPasswords,
                       const QString& pwd, bool unlinkOnSuccess,
                       VQLAArchiveParsedBlock archiveParsedBlock, VQLAProgressBlock progressBlock,
                       VQLACompleteBlock compeleteBlock);
    void unarchiveFile(const QString& path, const QString& desDir, const QString& pwd,
                       bool unlinkOnSuccess, VQLAArchiveParsedBlock archiveParsedBlock,
                       VQLAProgressBlock progressBlock, VQLACompleteBlock compeleteBlock);
    void unarchiveEngineFile(const QString& path, const QString& desDir, const QString& pwd,
                             bool unlinkOnSuccess, VQLAArchiveParsedBlock archiveParsedBlock,
                             VQLAProgressBlock progressBlock, VQLACompleteBlock compeleteBlock);

    // Zip creation; the work goes on the library's global queue whatever the calling thread.
    void archiveZipFile(const QStringList& files, const QString& desPath, const QString& desName,
                        const QString& pwd, qint32 level, bool useAES, qint64 volumeSize,
                        VQLAProgressBlock progressBlock, VQLACompleteBlock compeleteBlock);
    /// The numbered volume (1 for ".z01") that archiveZipFile() writes beside desPath when
    /// it splits the archive.
    static QString zipVolumePath(const QString& desPath, int number);

    std::shared_ptr<VQLAWrapper> sharedWrapper();

    /// The archive's name without its extensions, for the encoding retry's folders:
    /// "a.7z.001", "a.part2.rar" and "a.zip" give "a", "a.b.zip" gives "a.b".
    static QString getFileNameFromPath(const QString& path);
    /// Whether a run left usable output: an existing non-folder, or a folder with any
    /// item below it whose size (as the file system reports it) is not 0.
    bool checkValidFolder(const QString& path) const;

    // Retries (saved passwords, other password encodings, entry-name encodings).
    /// Extracts again with the password in each encoding of getCurrentPossibleEncoding()
    /// into a new visible folder named after the archive.
    void tryOtherEncodingUnarchiveEngineFile(const QString& path, const QString& desDir,
                                             const QString& pwd, VQLAProgressBlock progressBlock,
                                             VQLACompleteBlock compeleteBlock);
    /// Candidate password encodings for the system locale's language; the argument is
    /// not used.
    static QStringList getCurrentPossibleEncoding(const void* unused = nullptr);
    /// Shows the entry-name encoding sheet and blocks until it ends; UTF-8 for every
    /// ending but its OK button. Never call it on the main thread (it answers UTF-8).
    static quint64 getSelectedEncoding(const VQEngineString& string);
    /// The encodings that decode the name to sane text, as models, in encodings() order.
    static QList<VQEncodingModel> getEncodingList(const VQEngineString* string);
    /// Every entry-name encoding as {"Name": localized name, "Encoding": number}, sorted.
    static QList<QVariantMap> encodings();
    /// The entry-name rule shared by both wrappers: `selected` is the wrapper's choice
    /// (0 while none), updated when the sheet has to be shown. Returns the engine's
    /// name of the encoding to use.
    static QString chooseEncodingName(const VQEngineString& string, std::atomic<quint64>& selected);

    // Answers to the engine, on the engine's thread.
    bool engineShouldStopExtraction(VQEngineUnpacker* engine) override;
    bool engineShouldStopParsing(VQEngineUnpacker* engine) override;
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
    void runEngine(const QString& path, const QString& desDir, const QString& pwd,
                   bool unlinkOnSuccess, VQLAArchiveParsedBlock archiveParsedBlock,
                   VQLAProgressBlock progressBlock, VQLACompleteBlock compeleteBlock);
    /// One run up to its completion, which it returns to be called once the pass is over.
    std::function<void()> runEnginePass(const QString& path, const QString& desDir,
                                        const QString& pwd, bool unlinkOnSuccess,
                                        VQLAArchiveParsedBlock archiveParsedBlock,
                                        VQLAProgressBlock progressBlock,
                                        VQLACompleteBlock compeleteBlock);
    void runSavedPasswords(const QString& path, const QString& desDir,
                           const QStringList& tryPasswords, bool unlinkOnSuccess,
                           VQLAArchiveParsedBlock archiveParsedBlock,
                           VQLAProgressBlock progressBlock, VQLACompleteBlock compeleteBlock,
                           bool firstSuccess, bool firstCancelled, const QString& firstPath);
    void runOtherEncodings(const QString& path, const QString& desDir, const QString& pwd,
                           VQLAProgressBlock progressBlock, VQLACompleteBlock compeleteBlock);
    std::function<void()> runOtherEncodingsPass(const QString& path, const QString& desDir,
                                                const QString& pwd, VQLAProgressBlock progressBlock,
                                                VQLACompleteBlock compeleteBlock);
    void configureEngine(VQEngineUnpacker& engine, const QString& destination, bool whole);
    void trashArchiveFiles(const VQEngineUnpacker& engine) const;
    void deliver(VQLACompleteBlock block, bool success, bool cancelled, const QString& path);

    std::atomic<qint32> m_parsedFilesCount{0};
    VQLAWrapperDelegate* m_delegate = nullptr;
    QPointer<QObject> m_delegateGuard;
    bool m_delegateIsObject = false;
    VQLAProgressBlock m_progressBlock;
    VQLAProgressBlock m_objectProgressBlock;
    VQLAProgressBlock m_splitProgressBlock;
    std::shared_ptr<VQEngineUnpacker> m_unpacker;
    mutable QMutex m_encodingMutex;
    QString m_currentTryOtherEncoding;
    std::atomic<quint64> m_selectedEncoding{0};
    // The delegate was asked about an entry error in this run and chose to go on: the
    // entries that did come out are kept.
    std::atomic<bool> m_wentOnAfterEntryError{false};
};

using VQLAWrapperPtr = std::shared_ptr<VQLAWrapper>;

/// Orders two entries of VQLAWrapper::encodings() by "Name": letter case ignored,
/// embedded numbers by value. The context is not used. Negative, 0 or positive.
VQARCHIVEKIT_EXPORT int encoding_sort(const QVariantMap& first, const QVariantMap& second,
                                      void* context);

/// false when the text holds a high surrogate without a low one after it, or a low
/// surrogate without a high one before it.
VQARCHIVEKIT_EXPORT bool SanityCheckString(const QString& text);
