// Second attempts of an extraction: the saved passwords of the password book, and a
// wrong password tried again in the character sets of the system's language.
#include "VQLAWrapper.h"

#include "VQDispatch.h"
#include "VQFileControl.h"
#include "VQPendingQuestion.h"
#include "engine/VQEngineError.h"
#include "engine/VQEngineUnpacker.h"

#include <QDir>
#include <QLocale>
#include <QScopeGuard>
#include <QtDebug>

#include <sys/time.h>

namespace {

// Results of the engine's parse after which a candidate encoding is worth extracting.
bool parseGoesOn(qint32 result)
{
    return result == VQEngineError::None || result == VQEngineError::Damaged ||
        result == VQEngineError::Input || result == VQEngineError::Truncated;
}

} // namespace

QStringList VQLAWrapper::getCurrentPossibleEncoding(const void*)
{
    // The system locale's language, not the interface language the user picked.
    const QString language = QLocale::languageToCode(QLocale::system().language()).toLower();
    if (language == QLatin1String("zh"))
        return {"gb18030",     "GB2312",   "US-ASCII", "HZ-GB-2312",
                "ISO-2022-CN", "x-euc-tw", "Big5",     "utf-16"};
    if (language == QLatin1String("ko"))
        return {"EUC-KR", "ISO-2022-KR", "US-ASCII", "utf-16"};
    if (language == QLatin1String("ru"))
        return {"KOI8-R", "US-ASCII", "utf-16"};
    if (language == QLatin1String("ja"))
        return {"Shift_JIS", "EUC-JP", "ISO-2022-JP", "US-ASCII", "utf-16"};
    return {"US-ASCII", "UTF-8", "utf-16"};
}

void VQLAWrapper::runSavedPasswords(const QString& path, const QString& desDir,
                                    const QStringList& tryPasswords, bool unlinkOnSuccess,
                                    VQLAArchiveParsedBlock archiveParsedBlock,
                                    VQLAProgressBlock progressBlock,
                                    VQLACompleteBlock compeleteBlock, bool firstSuccess,
                                    bool firstCancelled, const QString& firstPath)
{
    auto self = sharedWrapper();
    VQLibArchivePasswordPtr record = std::make_shared<VQLibArchivePassword>();
    setInputPwdStruct(record);
    for (const QString& password : tryPasswords) {
        record->setIsCheckedPassword(true);
        record->setPassword(password);
        // The run's completion passes through the main thread. Waiting for it as for a
        // question means that quitting releases this thread too.
        const VQPendingQuestionPtr finished = VQPendingQuestion::create();
        const auto done = std::make_shared<bool>(false);
        unarchiveFile(path, desDir, password, unlinkOnSuccess, archiveParsedBlock, progressBlock,
                      [self, finished, done, compeleteBlock](
                          bool success, bool cancelled, const QString& result, VQLABaseWrapper*) {
                          // On the main thread.
                          const bool valid = success && self->checkValidFolder(result);
                          finished->answer([&] { *done = valid; });
                          if (valid && compeleteBlock)
                              compeleteBlock(success, cancelled, result, self.get());
                      });
        finished->wait();
        if (*done)
            return;
        if (VQArchiveKit::isClosingDown())
            break;
    }
    deliver(compeleteBlock, firstSuccess, firstCancelled, firstPath);
}

void VQLAWrapper::tryOtherEncodingUnarchiveEngineFile(const QString& path, const QString& desDir,
                                                      const QString& pwd,
                                                      VQLAProgressBlock progressBlock,
                                                      VQLACompleteBlock compeleteBlock)
{
    auto self = sharedWrapper();
    safe_dispatch_async_global(
        [=] { self->runOtherEncodings(path, desDir, pwd, progressBlock, compeleteBlock); });
}

void VQLAWrapper::runOtherEncodings(const QString& path, const QString& desDir, const QString& pwd,
                                    VQLAProgressBlock progressBlock,
                                    VQLACompleteBlock compeleteBlock)
{
    // The completion comes last, once every candidate's engine is gone.
    const std::function<void()> complete =
        runOtherEncodingsPass(path, desDir, pwd, progressBlock, compeleteBlock);
    complete();
}

std::function<void()> VQLAWrapper::runOtherEncodingsPass(const QString& path, const QString& desDir,
                                                         const QString& pwd,
                                                         VQLAProgressBlock progressBlock,
                                                         VQLACompleteBlock compeleteBlock)
{
    auto finish = [this, compeleteBlock](bool success, const QString& result) {
        return [this, compeleteBlock, success, result] {
            deliver(compeleteBlock, success, false, result);
        };
    };
    const auto forgetProgress = qScopeGuard([this] { setObjectProgressBlock(nullptr); });
    VQFileControl& files = VQFileControl::sharedInstance();
    const QStringList candidates = getCurrentPossibleEncoding();
    // A cancel that came while the first run failed is not undone by the reset.
    if (isStopRequested())
        return finish(false, QString());
    resetPwdStruct(pwd);
    for (const QString& candidate : candidates) {
        // The caller's cancel ends the retry; a wrong password of the previous candidate
        // must not stop this one before it starts.
        if (isStopRequested())
            break;
        clearLibraryStop();
        if (const VQLibArchivePasswordPtr record = inputPwdStruct())
            record->setPwdFailedBreak(false);

        setCurrentTryOtherEncoding(candidate);
        // A folder this run makes (never one that was there): the only one it may delete.
        const QString target =
            files.createUniqueFolder(desDir + QLatin1Char('/') + getFileNameFromPath(path));
        if (target.isNull())
            continue;
        setObjectProgressBlock(progressBlock);
        std::shared_ptr<VQEngineUnpacker> engine = VQEngineUnpacker::unpackerForPath(path);
        setUnpacker(engine);
        if (!engine) {
            files.deleteFile(target);
            return finish(false, QString());
        }
        configureEngine(*engine, target, false);

        setParseError(engine->parse());
        if (!parseGoesOn(parseError())) {
            files.deleteFile(target);
            qInfo().noquote() << QStringLiteral("unarchiveEngineFile finish");
            continue;
        }
        setExtractError(engine->extract());
        if (extractError() != VQEngineError::None) {
            files.deleteFile(target);
            qInfo().noquote() << QStringLiteral("unarchiveEngineFile finish");
            continue;
        }
        qInfo().noquote() << QStringLiteral("unarchiveEngineFile finish");
        if (!files.checkIsEmptyDir(target)) {
            ::utimes(QFile::encodeName(target).constData(), nullptr); // dated now
            return finish(true, target);
        }
        files.deleteFile(target); // the engine wrote nothing
        break;
    }
    return finish(false, QString());
}
