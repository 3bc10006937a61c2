// Steps of the main window that other parts of the application take over: commands from
// the file manager. Until each exists, asking for it is announced through
// laterStepRequested() and ends there.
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
