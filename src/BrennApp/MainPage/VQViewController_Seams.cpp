// Steps of the main window that other parts of the application take over: compression
// (the settings sheet and its driver) and commands from the file manager. Until each
// exists, asking for it is announced through laterStepRequested() and ends there.
#include "VQViewController.h"

void VQViewController::compressFiles(const QList<VQFile>& files)
{
    QVariantList paths;
    for (const VQFile& file : files)
        paths.append(file.fileObject.path());
    emit laterStepRequested(QStringLiteral("compressFiles"), QVariantList{QVariant(paths)});
}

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
