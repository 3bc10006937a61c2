// Whole-archive extraction: the three chained entry points, one run from the engine to
// the completion, the move into place and the trashing of the archive's files.
#include "VQLAWrapper.h"

#include "VQDispatch.h"
#include "VQFileControl.h"
#include "VQWorkingFolderJournal.h"
#include "engine/VQEngineError.h"
#include "engine/VQEngineUnpacker.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QUuid>
#include <QtDebug>

#include <sys/stat.h>

namespace {

void logLine(const QString& line)
{
    qInfo().noquote() << line;
}

} // namespace

void VQLAWrapper::unarchiveFile(const QString& path, const QString& desDir,
                                const QStringList& tryPasswords, const QString& pwd,
                                bool unlinkOnSuccess, VQLAArchiveParsedBlock archiveParsedBlock,
                                VQLAProgressBlock progressBlock, VQLACompleteBlock compeleteBlock)
{
    auto self = sharedWrapper();
    safe_dispatch_async_global([=] {
        self->setInputPwdStruct(std::make_shared<VQLibArchivePassword>());
        self->unarchiveFile(
            path, desDir, pwd, unlinkOnSuccess, archiveParsedBlock, progressBlock,
            [=](bool success, bool cancelled, const QString& result, VQLABaseWrapper*) {
                // On the main thread: the first run is over.
                if (!self->isTry()) {
                    if (compeleteBlock)
                        compeleteBlock(success, cancelled, result, self.get());
                    return;
                }
                safe_dispatch_async_global([=] {
                    self->runSavedPasswords(path, desDir, tryPasswords, unlinkOnSuccess,
                                            archiveParsedBlock, progressBlock, compeleteBlock,
                                            success, cancelled, result);
                });
            });
    });
}

void VQLAWrapper::unarchiveFile(const QString& path, const QString& desDir, const QString& pwd,
                                bool unlinkOnSuccess, VQLAArchiveParsedBlock archiveParsedBlock,
                                VQLAProgressBlock progressBlock, VQLACompleteBlock compeleteBlock)
{
    auto self = sharedWrapper();
    safe_dispatch_async_global([=] {
        VQLAProgressBlock progress;
        if (progressBlock) {
            progress = [self, progressBlock](double fraction, VQLAWrapper*) {
                safe_dispatch_async_main([=] { progressBlock(fraction, self.get()); });
            };
        }
        self->unarchiveEngineFile(
            path, desDir, pwd, unlinkOnSuccess, archiveParsedBlock, progress,
            [self, compeleteBlock](bool success, bool, const QString& result, VQLABaseWrapper*) {
                if (compeleteBlock)
                    compeleteBlock(success, self->isCancel(), result, self.get());
            });
    });
}

void VQLAWrapper::unarchiveEngineFile(const QString& path, const QString& desDir,
                                      const QString& pwd, bool unlinkOnSuccess,
                                      VQLAArchiveParsedBlock archiveParsedBlock,
                                      VQLAProgressBlock progressBlock,
                                      VQLACompleteBlock compeleteBlock)
{
    auto self = sharedWrapper();
    safe_dispatch_async_global([=] {
        self->runEngine(path, desDir, pwd, unlinkOnSuccess, archiveParsedBlock, progressBlock,
                        compeleteBlock);
    });
}

void VQLAWrapper::deliver(VQLACompleteBlock block, bool success, bool cancelled,
                          const QString& path)
{
    if (!block)
        return;
    auto self = sharedWrapper();
    safe_dispatch_async_main([=] { block(success, cancelled, path, self.get()); });
}

void VQLAWrapper::configureEngine(VQEngineUnpacker& engine, const QString& destination, bool whole)
{
    engine.setDelegate(this);
    engine.setAlwaysOverwritesFiles(true);
    engine.setPropagatesRelevantMetadata(true);
    engine.setAlwaysRenamesFiles(false);
    engine.setExtractsSubArchives(true);
    engine.setAlwaysSkipsFiles(false);
    engine.setDestination(destination);
    engine.setCopiesArchiveModificationTimeToEnclosingFolder(false);
    if (whole) {
        engine.setRemovesEnclosingFolderForSoloItems(true);
        engine.setPreservesPermissions(true);
        // A whole extraction writes nearly every entry: decompressing overlaps writing.
        engine.setReadsAhead(true);
    }
}

void VQLAWrapper::runEngine(const QString& path, const QString& desDir, const QString& pwd,
                            bool unlinkOnSuccess, VQLAArchiveParsedBlock archiveParsedBlock,
                            VQLAProgressBlock progressBlock, VQLACompleteBlock compeleteBlock)
{
    // The completion is the run's last act: its caller may end the program on it, so
    // nothing of the pass (the engine, the progress callback, the log) may come after.
    const std::function<void()> complete = runEnginePass(
        path, desDir, pwd, unlinkOnSuccess, archiveParsedBlock, progressBlock, compeleteBlock);
    complete();
}

std::function<void()> VQLAWrapper::runEnginePass(const QString& path, const QString& desDir,
                                                 const QString& pwd, bool unlinkOnSuccess,
                                                 VQLAArchiveParsedBlock archiveParsedBlock,
                                                 VQLAProgressBlock progressBlock,
                                                 VQLACompleteBlock compeleteBlock)
{
    // The wrapper keeps the progress callback of the running pass only: a callback that
    // holds the wrapper would otherwise keep it alive for ever.
    const auto forgetProgress = qScopeGuard([this] { setObjectProgressBlock(nullptr); });
    auto finish = [this, compeleteBlock](bool success, const QString& result) {
        logLine(QStringLiteral("unarchiveEngineFile finish"));
        const bool cancelled = isCancel();
        return [this, compeleteBlock, success, cancelled, result] {
            deliver(compeleteBlock, success, cancelled, result);
        };
    };
    m_wentOnAfterEntryError = false;
    setCurrentTryOtherEncoding(QString());
    const QString temp =
        desDir + QStringLiteral("/.VQTemp") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    setObjectProgressBlock(progressBlock);
    qint32 refused = VQEngineError::None;
    std::shared_ptr<VQEngineUnpacker> engine = VQEngineUnpacker::unpackerForPath(path, &refused);
    setUnpacker(engine);
    if (!engine) {
        // Nothing was read; the reason (a pipe or device named like an archive, a file
        // that is not there) stays readable as the run's extraction error.
        setExtractError(refused);
        logLine(QStringLiteral(":::EngineError in unarchiveEngineFile: %1")
                    .arg(VQEngineUnpacker::errorDescription(refused)));
        logLine(QStringLiteral("unarchiveEngineFile finish"));
        return [this, compeleteBlock] { deliver(compeleteBlock, false, false, QString()); };
    }
    configureEngine(*engine, temp, true);
    resetPwdStruct(pwd);
    // Recorded until the folder is gone again, before the completion; a run that never
    // ends (or a folder that could not be removed) leaves the record, and the next start
    // removes the folder.
    const QString journalRecord = VQWorkingFolderJournal::add(temp);

    setParseError(engine->parse());
    if (archiveParsedBlock)
        archiveParsedBlock(parseError(), this);
    if (parseError() != VQEngineError::None)
        logLine(QStringLiteral(":::EngineError in parseArchiveFile: %1")
                    .arg(VQEngineUnpacker::errorDescription(parseError())));
    setParsedFilesCount(engine->numberOfParsedEntries());

    setExtractError(engine->extract());
    VQFileControl& files = VQFileControl::sharedInstance();
    // After an entry error the user chose to go past, what did come out is the result;
    // the error number stays for the caller to read.
    const bool keepWhatCameOut = m_wentOnAfterEntryError && !isStop() && !isCancel();
    if (extractError() != VQEngineError::None && !keepWhatCameOut) {
        logLine(QStringLiteral(":::EngineError in unarchiveEngineFile: %1")
                    .arg(VQEngineUnpacker::errorDescription(extractError())));
        if (files.deleteFile(temp).isNull())
            VQWorkingFolderJournal::drop(journalRecord);
        const VQLibArchivePasswordPtr record = inputPwdStruct();
        if (!isCancel() && record && record->pwdFailedBreak() && !record->password().isEmpty() &&
            engine->passwordHasEncoding()) {
            // The password may have been typed in another character set; that retry
            // delivers the completion itself.
            logLine(QStringLiteral("unarchiveEngineFile finish"));
            const QString password = record->password();
            return [=, this] {
                tryOtherEncodingUnarchiveEngineFile(path, desDir, password, progressBlock,
                                                    compeleteBlock);
            };
        }
        return finish(false, QString());
    }

    if (!files.checkFilePathExist(temp)) {
        VQWorkingFolderJournal::drop(journalRecord);
        // A pass that read the whole archive without an error and had nothing to write
        // (an empty archive, or one of resource forks only) is a success with nothing
        // extracted: no result path. Entries that all failed after going on are not.
        return finish(extractError() == VQEngineError::None, QString());
    }
    const QString result = files.finalyzeProcessContentsOfDir(temp, desDir);
    if (!files.checkFilePathExist(temp) || files.deleteFile(temp).isNull())
        VQWorkingFolderJournal::drop(journalRecord);
    if (!result.isNull() && unlinkOnSuccess) {
        // Only after the result is in place: a failed move must not cost the archive.
        trashArchiveFiles(*engine);
    }
    return finish(!result.isNull(), result);
}

void VQLAWrapper::trashArchiveFiles(const VQEngineUnpacker& engine) const
{
    // Only files found beside the archive by their names and then read by the engine:
    // never a name taken from the archive's content.
    const QStringList consumed = engine.consumedArchiveFiles();
    for (const QString& file : engine.archiveFiles()) {
        if (!consumed.contains(file))
            continue;
        QString where;
        if (QFile::moveToTrash(file, &where))
            logLine(QStringLiteral("Trashed to: %1").arg(where));
    }
}

QString VQLAWrapper::getFileNameFromPath(const QString& path)
{
    const QString component = QFileInfo(path).fileName();
    auto dropExtension = [](const QString& name, QString* extension) {
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        if (dot <= 0) {
            extension->clear();
            return name;
        }
        *extension = name.mid(dot + 1);
        return name.left(dot);
    };
    QString last;
    const QString once = dropExtension(component, &last);
    QString previous;
    const QString twice = dropExtension(once, &previous);
    if (component.contains(QLatin1String(".7z.")) && previous == QLatin1String("7z"))
        return twice;
    if (last == QLatin1String("rar") && previous.contains(QLatin1String("part")))
        return twice;
    return once;
}

bool VQLAWrapper::checkValidFolder(const QString& path) const
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return false;
    if (!info.isDir() || info.isSymLink())
        return true;
    QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        struct stat st;
        if (::lstat(QFile::encodeName(it.next()).constData(), &st) == 0 && st.st_size != 0)
            return true;
    }
    return false;
}
