// Identifiers that the application and its file-manager companion must agree on: the
// application's own identifier, the group folder they share, and the names of the
// session-bus signals that cross process borders.
#pragma once

namespace VQShared {

/// The main application's identifier (its desktop entry is "<identifier>.desktop").
inline constexpr char kMainAppIdentifier[] = "org.brennapp.BrennApp";

/// The application group; its folder under the user's configuration folder holds the
/// settings shared with the companion programs and the file manager's message channel.
inline constexpr char kAppGroupIdentifier[] = "org.brennapp.group";
/// The shared settings suite is named after the group.
inline constexpr char kSharedGroupSuiteName[] = "org.brennapp.group";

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
inline constexpr char kRightMenuUrl[] = "brennveloq://rightMenu";
/// Declared with the others; nothing reads it.
inline constexpr char kExistRightMenuPendingTask[] = "ExistRightMenuPendingTask";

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

/// The file-manager companion's program, next to the application's.
inline constexpr char kFinderExtensionProgramName[] = "brenn-fm";

/// The identifier of the file manager's command on the message channel.
inline constexpr char kRightMouseIdentifier[] = "org.brennapp.rightmouse.action";
/// The message channel: a folder of the group's folder, one file per identifier named
/// identifier + ".archive", holding a keyed document of this class.
inline constexpr char kWormholeFolderName[] = "wormhole";
inline constexpr char kWormholeFileExtension[] = ".archive";
inline constexpr char kWormMessageClassName[] = "VQFinderExtension.WormMessage";
/// Where the running application takes messages: a method of this interface at this path
/// under the application's bus name, answering one of the two texts below.
inline constexpr char kWormholeObjectPath[] = "/org/brennapp/BrennApp/Wormhole";
inline constexpr char kWormholeInterface[] = "org.brennapp.Wormhole";
inline constexpr char kWormholeMethod[] = "PostMessage";
inline constexpr char kWormholeAnswerTaken[] = "taken";
inline constexpr char kWormholeAnswerStillLaunching[] = "still launching";

/// In the group's shared suite: the file-manager command left for an application that was
/// not running (action, selection, and when it was written), and the menu switches.
inline constexpr char kRightMouseSelectedUrlsKey[] = "RightMouseSelectedUrlsKey";
inline constexpr char kRightMouseActionKey[] = "RightMouseActionKey";
inline constexpr char kRightMouseRequestTimeKey[] = "RightMouseRequestTimeKey";
inline constexpr char kHideActionExtractKey[] = "hideActionExtract";
inline constexpr char kHideActionPreviewKey[] = "hideActionPreview";
inline constexpr char kHideActionCompressKey[] = "hideActionCompress";

} // namespace VQShared
