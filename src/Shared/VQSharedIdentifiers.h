// Identifiers that the application and its file-manager companion must agree on: the
// application's own identifier, the group folder they share, and the names of the
// session-bus signals that cross process borders.
#pragma once

namespace VQShared {

/// The main application's identifier (its desktop entry is "<identifier>.desktop").
inline constexpr char kMainAppIdentifier[] = "org.brennapp.BrennApp";

/// The application group; its folder under the user's configuration folder holds the
/// settings shared with the companion programs.
inline constexpr char kAppGroupIdentifier[] = "org.brennapp.group";

/// Session-bus object path and interface of the signals between the application and
/// its companions; the signal's one argument names the program it is meant for.
inline constexpr char kDistributedNotificationPath[] = "/org/brennapp/DistributedNotifications";
inline constexpr char kDistributedNotificationInterface[] = "org.brennapp.DistributedNotifications";

/// Tells the login-item helper to quit; posted by the application at launch.
inline constexpr char kKillLaucherNotification[] = "KillLaucher";

} // namespace VQShared
