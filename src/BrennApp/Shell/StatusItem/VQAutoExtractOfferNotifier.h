// Where the desktop has no tray, a new download is offered in a desktop notification
// with an "Extract" action instead of the status popover. The application's notification
// poster implements this; the status item's controller calls it on the GUI thread.
#pragma once

#include <QString>

#include <functional>

class VQAutoExtractOfferNotifier
{
public:
    virtual ~VQAutoExtractOfferNotifier() = default;

    /// Posts the offer of the archive at path and returns at once; extract runs on the
    /// GUI thread when the user picks the action. False, and neither callback runs, when
    /// it is known now that no notification service can show it. When that turns out only
    /// later (the service went away, or it shows no buttons), undelivered runs instead,
    /// on the GUI thread, so that the offer can be made another way.
    virtual bool offerAutoExtract(const QString& path, std::function<void()> extract,
                                  std::function<void()> undelivered) = 0;
};
