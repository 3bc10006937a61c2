// The wrapper's answers to the engine during a run: stop queries, which entries to
// write, progress, per-entry results and the password.
#include "VQLAWrapper.h"

#include "VQDispatch.h"

#include "engine/VQEngineEntry.h"
#include "engine/VQEngineError.h"
#include "engine/VQEngineUnpacker.h"

bool VQLAWrapper::engineShouldStopExtraction(VQEngineUnpacker*)
{
    // The application is going away: the run stops, and its working folder goes with it.
    return isStop() || VQArchiveKit::isClosingDown();
}

bool VQLAWrapper::engineShouldStopParsing(VQEngineUnpacker*)
{
    return isStop() || VQArchiveKit::isClosingDown();
}

bool VQLAWrapper::engine(VQEngineUnpacker*, const VQEngineEntry& shouldExtractEntry, const QString&)
{
    // Resource forks are never written.
    return !shouldExtractEntry.hasResourceForkKey();
}

// Has to stay in step with the per-entry answer: a change to which entries are written belongs in
// both.
VQEngineExtractionRule VQLAWrapper::engineExtractionRule(VQEngineUnpacker*)
{
    // The answer above, applied by the engine itself.
    VQEngineExtractionRule rule;
    rule.kind = VQEngineExtractionRule::AllButResourceForks;
    return rule;
}

void VQLAWrapper::engine(VQEngineUnpacker*, const VQEngineEntry&, qint64, qint64,
                         qint64 totalProgress, qint64 totalOf)
{
    // The block is copied to a local, so it stays alive even if it replaces objectProgressBlock
    // while running. It receives the share of the whole run, not of the entry: 25 of 100 gives
    // 0.25.
    if (const VQLAProgressBlock block = objectProgressBlock())
        block(double(totalProgress) / double(totalOf), this);
}

void VQLAWrapper::engine(VQEngineUnpacker*, const VQEngineEntry&, double, double totalProgress)
{
    if (const VQLAProgressBlock block = objectProgressBlock())
        block(totalProgress, this);
}

void VQLAWrapper::engine(VQEngineUnpacker* engine, const VQEngineEntry&, const QString&,
                         qint32 error)
{
    const VQLibArchivePasswordPtr record = inputPwdStruct();
    if (error == VQEngineError::None) {
        if (VQLAWrapperDelegate* listener = delegate())
            listener->unpackerDidExtracted(this, engine->numberOfExtractedEntries(),
                                           parsedFilesCount());
        return;
    }
    // Stops without setting the cancel flag or asking the delegate. The mark in the record is what
    // tells this ending from a user's cancel.
    if (error == VQEngineError::WrongPassword) {
        stopByLibrary();
        if (record)
            record->setPwdFailedBreak(true);
        return;
    }
    // This test must come before the question below, or a user who has just declined to give a
    // password would also be asked whether to continue.
    if (record && record->isCheckedPassword() && record->password().isEmpty()) {
        // The user gave no password: the run just stops.
        stopByLibrary();
        record->setPwdFailedBreak(false);
        return;
    }
    if (showContinueAlert())
        return;
    // Set before the delegate is asked, so later entry errors return above without a second
    // question, and the first answer holds for them.
    setShowContinueAlert(true);
    if (VQLAWrapperDelegate* asked = delegate()) {
        if (!asked->unpackerContinueWithError(this)) {
            stopByLibrary();
            setIsCancel(true);
        } else {
            m_wentOnAfterEntryError = true;
        }
    }
}

QString VQLAWrapper::engineNeedsPassword(VQEngineUnpacker* engine)
{
    const QString encoding = currentTryOtherEncoding();
    // Set on each request, before the password is returned, so that a retry's current encoding
    // takes effect; an empty name means UTF-8.
    engine->setPasswordEncoding(encoding.isEmpty() ? QStringLiteral("UTF-8") : encoding);
    const VQLibArchivePasswordPtr record = inputPwdStruct();
    if (!record) {
        stopByLibrary();
        setIsCancel(true);
        return QString(QLatin1String(""));
    }
    // The delegate is asked once per record. Later requests reuse the stored answer, including an
    // empty one, which ends in the stop below again.
    if (!record->isCheckedPassword()) {
        record->setIsCheckedPassword(true);
        QString answer;
        if (VQLAWrapperDelegate* asked = delegate())
            answer = asked->unpackerNeedPassword(this);
        record->setPassword(answer.isNull() ? QString(QLatin1String("")) : answer);
    }
    const QString password = record->password();
    // Stop ends the run and the cancel flag marks it as the user's decision, not a failure.
    if (password.isEmpty()) {
        stopByLibrary();
        setIsCancel(true);
        return QString(QLatin1String(""));
    }
    return password;
}
