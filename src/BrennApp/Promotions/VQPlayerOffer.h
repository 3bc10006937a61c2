// What the two media-player offers share: the installed player (looked up afresh each
// time by its desktop identifier), the look of their Open button, and opening a file with
// the player through "gio launch" with an argument list. A launch that fails shows the
// "could not open" alert, whose first button opens the file with its default application.
#pragma once

#include <QString>
#include <QUrl>

#include <optional>

class QPushButton;
class QWidget;

namespace VQPlayerOffer {

/// The installed player's desktop entry (plain edition first, then pro), else none.
std::optional<QUrl> playerAppURL();
/// Whether an offer has anything to do: a player is installed, or storeLink is a web
/// address to get one.
bool isOffered(const QString& storeLink);

/// The blue, round-ended Open button with its title for the player's current state.
void setUpOpenButton(QPushButton* button);
/// "Open" when a player is installed, else "Install".
QString openButtonTitle();

/// Opens storeLink in the browser when it is a web address; false otherwise.
bool openStore(const QString& storeLink);
/// Starts the player of playerApp (a desktop entry) with file, or alone when file is
/// empty. A failure shows the alert on window (nothing when window is gone by then).
void openMediaFileInPlayer(const QUrl& file, const QUrl& playerApp, QWidget* window);

} // namespace VQPlayerOffer
