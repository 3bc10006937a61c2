// One extraction or zip-creation task of the library. The main window makes one per
// task, sets delegate, archiveObject and archiveTag, and calls one entry point;
// exactly one completion comes back, on the main thread.
#pragma once

#include "VQLABaseWrapper.h"
#include "VQLAWrapperDelegate.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class QObject;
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

class VQLAWrapper : public VQLABaseWrapper
{
public:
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
    // first run ends in saved-password mode, retries with each of tryPasswords.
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

    std::shared_ptr<VQLAWrapper> sharedWrapper();

private:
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
};

using VQLAWrapperPtr = std::shared_ptr<VQLAWrapper>;
