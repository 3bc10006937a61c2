// Zip creation of VQLAWrapper: classifies the items, gathers several items with a folder
// under desName, hands the work to the zip layer on the library's global queue and
// delivers the one completion on the main thread.
#include "VQLAWrapper.h"

#include "VQDispatch.h"
#include "VQFileControl.h"
#include "zip/VQZipArchiver.h"
#include "zip/VQZipOutput.h"
#include "zip/VQZipStagingFolder.h"

#include <QFile>
#include <QtDebug>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

// The value of the first progress call when a single plain file is zipped.
constexpr double kSingleFileProgress = -1.0;

// A pipe, socket or device named as an input has nothing to keep, and reading one could
// block for ever: such an input fails the creation rather than quietly leaving a gap.
// (Inside folders they are left out, as other zip tools do.)
bool isSpecialFile(const QString& path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    return S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) || S_ISCHR(st.st_mode) ||
        S_ISBLK(st.st_mode);
}

bool isUsableName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
        !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

struct ZipRequest
{
    QStringList files;
    QString desPath;
    QString desName;
    QString pwd;
    qint32 level = -1;
    bool useAES = false;
    qint64 volumeSize = 0;
};

bool createZip(const ZipRequest& request, const VQZipProgressHandler& progress)
{
    if (!isUsableName(request.desName))
        return false;
    for (const QString& file : request.files) {
        if (isSpecialFile(file)) {
            qWarning().noquote() << QStringLiteral("Not a regular file, not zipped: %1").arg(file);
            return false;
        }
    }
    const VQFileControl& control = VQFileControl::sharedInstance();
    VQZipOptions options;
    options.password = request.pwd.toUtf8();
    options.volumeSize = request.volumeSize;

    const bool singleFolder = request.files.size() == 1 && control.checkIsDir(request.files[0]);
    bool hasFolder = false;
    for (const QString& file : request.files)
        hasFolder = hasFolder || control.checkIsDir(file);

    if (singleFolder || hasFolder) {
        options.level = request.level;
        options.useAES = request.useAES;
        if (progress)
            progress(0.0);
        if (singleFolder)
            return VQZipArchiver::zipFolder(request.desPath, request.files[0], true, options,
                                            progress);
        VQZipStagingFolder staging(control.tempFilePath(), request.desName);
        if (!staging.isValid())
            return false;
        // An item that cannot be copied would be missing from the zip: that is a failure.
        for (const QString& file : request.files) {
            if (!staging.addItem(file))
                return false;
        }
        return VQZipArchiver::zipFolder(request.desPath, staging.folder(), true, options, progress);
    }

    // Plain files: zlib's default level, and AES whenever there is a password.
    if (progress)
        progress(request.files.size() == 1 ? kSingleFileProgress : 0.0);
    if (request.volumeSize > 0 && !VQZipArchiver::setUpSplit(request.volumeSize, request.level))
        return false;
    options.level = -1;
    return VQZipArchiver::zipFiles(request.desPath, request.files, options, progress);
}

void markCreatedNow(const QString& path)
{
    // Errors do not matter: after a failure there is nothing at the path.
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), nullptr, 0);
}

} // namespace

QString VQLAWrapper::zipVolumePath(const QString& desPath, int number)
{
    return VQZipOutput::volumePath(desPath, number);
}

void VQLAWrapper::archiveZipFile(const QStringList& files, const QString& desPath,
                                 const QString& desName, const QString& pwd, qint32 level,
                                 bool useAES, qint64 volumeSize, VQLAProgressBlock progressBlock,
                                 VQLACompleteBlock compeleteBlock)
{
    std::shared_ptr<VQLAWrapper> self = sharedWrapper();
    ZipRequest request{files, desPath, desName, pwd, level, useAES, volumeSize};
    VQArchiveKit::dispatchGlobal([self, request, progressBlock, compeleteBlock] {
        VQZipProgressHandler progress;
        if (progressBlock)
            progress = [&](double fraction) { progressBlock(fraction, self.get()); };
        const bool success = createZip(request, progress);
        const QString desPath = request.desPath;
        safe_dispatch_async_main([self, success, desPath, compeleteBlock] {
            if (!compeleteBlock)
                return;
            markCreatedNow(desPath);
            compeleteBlock(success, false, desPath, self.get());
        });
    });
}
