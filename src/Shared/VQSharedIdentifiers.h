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

/// The session-bus object path of the application's own object (its
/// org.freedesktop.Application interface), derived from the identifier.
inline constexpr char kMainAppObjectPath[] = "/org/brennapp/BrennApp";

/// The link that opens the application to take up a pending file-manager request; scheme
/// and host are compared ignoring case.
inline constexpr char kMainAppScheme[] = "brennveloq";
inline constexpr char kRightMenuUrlPath[] = "rightMenu";

/// The login helper: its identifier (its bus name and its autostart entry's name) and
/// the file name of its program, installed next to the application's.
inline constexpr char kHelperIdentifier[] = "org.brennapp.BrennApp.QuillboxHelper";
inline constexpr char kHelperProgramName[] = "quillboxhelper";
/// The application's program, next to the helper's.
inline constexpr char kMainAppProgramName[] = "brennapp";

/// Tells the login-item helper to quit; posted by the application at launch.
inline constexpr char kKillLaucherNotification[] = "KillLaucher";
/// Posted by the application when it quits; nothing listens for it at present.
inline constexpr char kKillHelperNotification[] = "killHelper";

/// In the group's shared suite: the file-manager selection left for the application.
inline constexpr char kRightMouseSelectedUrlsKey[] = "RightMouseSelectedUrlsKey";

} // namespace VQShared
