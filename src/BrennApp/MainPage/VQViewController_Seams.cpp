// Steps of the main window that other parts of the application take over: commands from
// the file manager, the reveal of a finished batch and the suspicious-file scan with its
// sheet. Until each exists, asking for it is announced through laterStepRequested() and
// ends there.
#include "VQViewController.h"

void VQViewController::processPendingFinderRequest()
{
    emit laterStepRequested(QStringLiteral("processPendingFinderRequest"), {});
}

void VQViewController::handleFinderRequest(const QList<QUrl>& urls, int action)
{
    QVariantList list;
    for (const QUrl& url : urls)
        list.append(url);
    emit laterStepRequested(QStringLiteral("handleFinderRequest"),
                            QVariantList{QVariant(list), action});
}

void VQViewController::revealExtractionResult(const QString& resultPath)
{
    emit laterStepRequested(QStringLiteral("revealExtractionResult"), {resultPath});
}

std::optional<QStringList> VQViewController::scanForSuspiciousFiles(const QString& resultPath)
{
    emit laterStepRequested(QStringLiteral("findSuspiciousFiles"), {resultPath});
    return std::nullopt;
}

void VQViewController::presentSecureExtractSheet(const QStringList& suspiciousPaths,
                                                 const QString& folderPath,
                                                 std::function<void()> onCancel)
{
    emit laterStepRequested(QStringLiteral("presentSecureExtractSheet"),
                            {suspiciousPaths, folderPath});
    if (onCancel)
        onCancel();
}
