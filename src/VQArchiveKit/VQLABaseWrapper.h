// State of one archive task that both wrappers share: the stop, cancel and
// saved-password flags, the engine's error numbers and the current password record.
// The application makes one wrapper per task (always through std::make_shared, so that
// a run can keep its wrapper alive) and reads the flags when the completion arrives.
#pragma once

#include "VQArchiveKitExport.h"
#include "VQLibArchivePassword.h"
#include "engine/VQEngineError.h"

#include <QMutex>

#include <any>
#include <atomic>
#include <memory>

class VQARCHIVEKIT_EXPORT VQLABaseWrapper : public std::enable_shared_from_this<VQLABaseWrapper>
{
public:
    VQLABaseWrapper() = default;
    virtual ~VQLABaseWrapper();
    VQLABaseWrapper(const VQLABaseWrapper&) = delete;
    VQLABaseWrapper& operator=(const VQLABaseWrapper&) = delete;

    bool isStop() const { return m_isStop; }
    /// The caller's stop request (cancel); also clears a stop the library set itself.
    void setIsStop(bool value)
    {
        m_isStop = value;
        m_stopRequested = value;
    }
    /// Whether the caller asked for the stop in effect (rather than the library after a
    /// wrong password or a refused question).
    bool isStopRequested() const { return m_stopRequested; }
    bool isCancel() const { return m_isCancel; }
    void setIsCancel(bool value) { m_isCancel = value; }
    bool isTry() const { return m_isTry; }
    void setIsTry(bool value) { m_isTry = value; }
    bool showContinueAlert() const { return m_showContinueAlert; }
    void setShowContinueAlert(bool value) { m_showContinueAlert = value; }
    bool isVolumes() const { return m_isVolumes; }
    void setIsVolumes(bool value) { m_isVolumes = value; }

    qint32 parseError() const { return m_parseError; }
    void setParseError(qint32 value) { m_parseError = value; }
    qint32 extractError() const { return m_extractError; }
    void setExtractError(qint32 value) { m_extractError = value; }

    /// The caller's object for the task; the library never reads it. Set it before the
    /// task starts.
    const std::any& archiveObject() const { return m_archiveObject; }
    void setArchiveObject(std::any object) { m_archiveObject = std::move(object); }
    qint64 archiveTag() const { return m_archiveTag; }
    void setArchiveTag(qint64 tag) { m_archiveTag = tag; }

    VQLibArchivePasswordPtr inputPwdStruct() const;
    void setInputPwdStruct(VQLibArchivePasswordPtr record);

    /// Prepares the run state before a parse: a non-empty password goes into the record;
    /// an empty one keeps a password asked or set earlier. Clears the stop request and
    /// the wrong-password mark, never the cancelled flag.
    void resetPwdStruct(const QString& password);

protected:
    /// A stop the library sets itself; a retry may clear it with clearLibraryStop().
    void stopByLibrary() { m_isStop = true; }
    /// Clears a stop that the library set, keeping one the caller asked for.
    void clearLibraryStop()
    {
        if (!m_stopRequested)
            m_isStop = false;
    }

private:
    std::atomic<bool> m_isStop{false};
    std::atomic<bool> m_stopRequested{false};
    std::atomic<bool> m_isCancel{false};
    std::atomic<bool> m_isTry{false};
    std::atomic<bool> m_showContinueAlert{false};
    std::atomic<bool> m_isVolumes{false};
    std::atomic<qint32> m_parseError{VQEngineError::None};
    std::atomic<qint32> m_extractError{VQEngineError::None};
    std::any m_archiveObject;
    std::atomic<qint64> m_archiveTag{0};
    mutable QMutex m_recordMutex;
    VQLibArchivePasswordPtr m_inputPwdStruct;
};
