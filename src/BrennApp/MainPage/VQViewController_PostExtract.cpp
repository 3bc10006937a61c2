// The steps after a successful extraction that show the result: the reveal in the file
// manager and the suspicious-file scan with its secure-extract sheet.
#include "VQViewController.h"

#include "FindSuspiciousFiles.h"
#include "SecureExtractViewController.h"

#include "BrennApp/Common/VQFileRevealer.h"
#include "BrennApp/Common/VQUtil.h"

void VQViewController::revealExtractionResult(const QString& resultPath)
{
    if (resultPath.isEmpty() || !VQUtil::boolForKey(VQSettingsKeys::OpenTargetExtractFolder))
        return;
    VQFileRevealer::shared().activateFileViewerSelectingURLs({QUrl::fromLocalFile(resultPath)});
}

std::optional<QStringList> VQViewController::scanForSuspiciousFiles(const QString& resultPath)
{
    return findSuspiciousFiles(resultPath);
}

void VQViewController::presentSecureExtractSheet(const QStringList& suspiciousPaths,
                                                 const QString& folderPath,
                                                 std::function<void()> onCancel)
{
    SecureExtractViewController::present(this, suspiciousPaths, folderPath, std::move(onCancel));
}
