/*
 * Holds the addresses in use and judges which texts count as web addresses. A replacement given to
 * setCurrent() wins over the build's values, which are read once, on the first call of current().
 */
#include "VQPromotionLinks.h"

namespace {

// Empty until setCurrent() runs. A function-local static is made on first use, so it does not
// depend on the order in which other statics are set up.
std::optional<VQPromotionLinks>& replaced()
{
    static std::optional<VQPromotionLinks> links;
    return links;
}

} // namespace

VQPromotionLinks VQPromotionLinks::fromBuild()
{
    VQPromotionLinks links;
    links.moreToolsPage = QStringLiteral(BRENN_MORE_TOOLS_PAGE_URL).trimmed();
    links.phoneApp = QStringLiteral(BRENN_PHONE_APP_URL).trimmed();
    links.playerAppName = QStringLiteral(BRENN_PLAYER_APP_NAME).trimmed();
    links.playerStore = QStringLiteral(BRENN_PLAYER_STORE_URL).trimmed();
    links.playerBannerStore = QStringLiteral(BRENN_PLAYER_BANNER_STORE_URL).trimmed();
    links.clipStore = QStringLiteral(BRENN_CLIP_STORE_URL).trimmed();
    links.serviceBase = QStringLiteral(BRENN_SERVICE_BASE_URL).trimmed();
    return links;
}

const VQPromotionLinks& VQPromotionLinks::current()
{
    static const VQPromotionLinks build = fromBuild();
    return replaced() ? *replaced() : build;
}

void VQPromotionLinks::setCurrent(const VQPromotionLinks& links)
{
    replaced() = links;
}

bool VQPromotionLinks::isWebURL(const QUrl& url)
{
    // QUrl gives the scheme in lower case, so an address written with HTTPS in capitals passes
    // too.
    const QString scheme = url.scheme();
    return url.isValid() && (scheme == QLatin1String("https") || scheme == QLatin1String("http")) &&
        !url.host().isEmpty() && url.userInfo().isEmpty();
}

std::optional<QUrl> VQPromotionLinks::webURL(const QString& text)
{
    // Strict: a text that only a lenient reading turns into an address is no address.
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (text.trimmed().isEmpty() || !isWebURL(url))
        return std::nullopt;
    return url;
}
