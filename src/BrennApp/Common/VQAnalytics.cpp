/*
 * Forwards events to the client held in one atomic pointer, and drops them while it is null.
 */
#include "VQAnalytics.h"

#include <atomic>

namespace {
std::atomic<VQAnalyticsClient*> client{nullptr};
}

void VQAnalytics::trackEvent(const QString& name, const QMap<QString, QString>& properties)
{
    // Loaded once, so the null check and the call see the same client.
    if (VQAnalyticsClient* current = client.load())
        current->trackEvent(name, properties);
}

void VQAnalytics::setClient(VQAnalyticsClient* newClient)
{
    client.store(newClient);
}

void VQAnalytics::start(const QString& userIdentifier, const QString& countryCode)
{
    if (VQAnalyticsClient* current = client.load())
        current->start(userIdentifier, countryCode);
}
