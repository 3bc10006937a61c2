#include "MoreToolsViewController.h"

#include "VQPromotionLinks.h"

#include "BrennApp/Common/VQUtil.h"

#include <QDesktopServices>

QStringList MoreToolsViewController::pageList()
{
    // An empty remote list would leave nothing to turn through: the build's page stands in.
    if (std::optional<QStringList> remote = VQUtil::webAdList(); remote && !remote->isEmpty())
        return *remote;
    const QString builtIn = VQPromotionLinks::current().moreToolsPage;
    if (builtIn.isEmpty())
        return {};
    return {builtIn};
}

bool MoreToolsViewController::isAvailable()
{
    return !pageList().isEmpty();
}

QString MoreToolsViewController::addressFor(const QString& entry, bool dark)
{
    // Appended as it is, even to an entry with a query of its own: the pages expect it so.
    return entry + QStringLiteral("?isDark=") + (dark ? QLatin1Char('1') : QLatin1Char('0'));
}

std::optional<QUrl> MoreToolsViewController::loadWebPage()
{
    const QStringList pages = pageList();
    const qint64 count = pages.size();
    if (count == 0)
        return std::nullopt;

    const QString key = QString::fromLatin1(_kLastDisplayIndex);
    const qint64 stored = VQUtil::integerForKey(key, 0);
    const qint64 first = stored >= 0 && stored < count ? stored : 0;
    const bool dark = VQUtil::isDarkMode();

    // An entry that is no web address (file:, javascript:, our own scheme...) is passed
    // over, so that a press still opens a page; the position moves on either way.
    for (qint64 step = 0; step < count; ++step) {
        const qint64 index = (first + step) % count;
        const std::optional<QUrl> entry = VQPromotionLinks::webURL(pages.at(index));
        if (!entry)
            continue;
        VQUtil::set((index + 1) % count, key);
        const std::optional<QUrl> address =
            VQPromotionLinks::webURL(addressFor(pages.at(index).trimmed(), dark));
        if (!address)
            return std::nullopt;
        QDesktopServices::openUrl(*address);
        return address;
    }
    VQUtil::set((first + 1) % count, key);
    return std::nullopt;
}
