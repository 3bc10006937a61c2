// More Tools: each press of the toolbar button opens the next page about the maker's
// other tools in the user's browser, in turn through the pages the remote configuration
// names ("web_ad_list"), else the build's own tools page. Only web addresses are opened.
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

class MoreToolsViewController
{
public:
    /// The settings key of the next page's position.
    static constexpr char _kLastDisplayIndex[] = "lastWebDisplayIndex";

    /// The pages in turn: "web_ad_list" when it is a list with pages, else the build's
    /// tools page, else none.
    static QStringList pageList();
    /// Whether a press has anything to open (the toolbar button is hidden otherwise).
    static bool isAvailable();

    /// One press: takes the page at the stored position (the first one when the position
    /// is outside the list), moving on past entries that are no web address, stores the
    /// position after it, and opens the page with "?isDark=1" or "?isDark=0" appended.
    /// Returns what was opened; none when nothing could be.
    static std::optional<QUrl> loadWebPage();

    /// The address of one entry with the appearance suffix, whatever the entry holds.
    static QString addressFor(const QString& entry, bool dark);
};
