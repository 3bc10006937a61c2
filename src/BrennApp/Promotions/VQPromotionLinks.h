// The addresses the promotions lead to, all settings of the build and empty by default
// (an offer without its address is not shown), and the one rule for every address that
// comes from outside: only a web address (http or https with a host) is opened or fetched.
#pragma once

#include <QString>
#include <QUrl>

#include <optional>

struct VQPromotionLinks
{
    /// The tools page More Tools opens when the remote configuration names none.
    QString moreToolsPage;
    /// What the referral's QR code carries: the phone application's address.
    QString phoneApp;
    QString playerAppName;
    /// The media player's store page, for the preview pane's offer and for the banner.
    QString playerStore;
    QString playerBannerStore;
    /// The clipboard application's store page.
    QString clipStore;
    /// The service's base address; the start-up promotion's documents lie below it.
    QString serviceBase;

    /// The build's values.
    static VQPromotionLinks fromBuild();
    /// The values in use: the build's unless replaced. GUI thread.
    static const VQPromotionLinks& current();
    /// Replaces the values in use (tests; a build that reads them from elsewhere).
    static void setCurrent(const VQPromotionLinks& links);

    /// text as an address that may be opened or fetched: an absolute http or https
    /// address with a host and no user information; none for anything else ("file:",
    /// "javascript:", "data:", our own scheme, relative or malformed text).
    static std::optional<QUrl> webURL(const QString& text);
    static bool isWebURL(const QUrl& url);
};
