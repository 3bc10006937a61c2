// The application's settings keys, each with its kind and the default every reader uses.
// Read them through VQUtil::boolForKey / VQUtil::integerForKey with these constants, so
// that one key never has two defaults.
#pragma once

#include <QtGlobal>

struct VQBoolSetting
{
    const char* key;
    bool defaultValue;
};

struct VQIntegerSetting
{
    const char* key;
    qint64 defaultValue;
};

namespace VQSettingsKeys {

// What adding files does: 1 also opens the preview of a single added archive.
inline constexpr VQIntegerSetting AddFileBehavior{"AddFileBehavior", 0};
inline constexpr VQBoolSetting CheckSuspiciousFile{"CheckSuspiciousFile", true};
inline constexpr VQIntegerSetting CompressionLevel{"CompressionLevel", 5};
inline constexpr VQBoolSetting DeleteArchiveFile{"DeleteArchiveFile", false};
// Megabytes per volume; read only when SplitToVolumes is on.
inline constexpr VQIntegerSetting EachVolumeSize{"EachVolumeSize", 512};
inline constexpr VQBoolSetting EnableAutoLaunch{"EnableAutoLaunch", false};
inline constexpr VQBoolSetting EnablePassword{"EnablePassword", false};
inline constexpr VQBoolSetting IgnoreAllHiddenFile{"IgnoreAllHiddenFile", true};
// Consulted only when IgnoreAllHiddenFile is off.
inline constexpr VQBoolSetting IgnoreTempFile{"IgnoreTempFile", true};
inline constexpr VQIntegerSetting MaximumTasks{"MaximumTasks", 3};
inline constexpr VQBoolSetting MonitorDownloadFolder{"MonitorDownloadFolder", false};
inline constexpr VQBoolSetting OpenTargetCompressFolder{"OpenTargetCompressFolder", true};
inline constexpr VQBoolSetting OpenTargetExtractFolder{"OpenTargetExtractFolder", true};
inline constexpr VQBoolSetting SendNotification{"SendNotification", false};
inline constexpr VQBoolSetting SplitToVolumes{"SplitToVolumes", false};
// The four keys below marked "registered" may get a run-time default from the remote
// configuration (VQUtil::registerDefault); a written value still wins.
inline constexpr VQBoolSetting alreadyInstalliPhone{"alreadyInstalliPhone", false}; // registered
inline constexpr VQBoolSetting alreadyShowTutorial{"alreadyShowTutorial", false};
inline constexpr VQBoolSetting autoExitOnTaskCompletion{"autoExitOnTaskCompletion", true};
inline constexpr VQBoolSetting enableHideDockerIcon{"enableHideDockerIcon", false};
inline constexpr VQBoolSetting enablePasteMonitor{"enablePasteMonitor", true}; // registered
inline constexpr VQBoolSetting enableZipForceRecommandPlayer{"enableZipForceRecommandPlayer",
                                                             true}; // registered
inline constexpr VQBoolSetting enableZipForceRecommandVault{"enableZipForceRecommandVault",
                                                            true}; // registered
inline constexpr VQBoolSetting kRememberUnarchivePassword{"kRememberUnarchivePassword", false};
inline constexpr VQIntegerSetting lastWebDisplayIndex{"lastWebDisplayIndex", 0};

// Keys read and written directly, without a typed default.
inline constexpr char VQLanguage[] = "VQLanguage"; // text
inline constexpr char versionAtFirstInstall[] = "versionAtFirstInstall"; // text
// The analytics user identifier, made once: a UUID in canonical upper-case form.
inline constexpr char UUID[] = "UUID"; // text
inline constexpr char web_ad_list[] = "web_ad_list"; // list of texts
inline constexpr char FilesCompressFolder[] = "FilesCompressFolder"; // text, empty = none
inline constexpr char FilesExtractFolder[] = "FilesExtractFolder"; // text, empty = none
// The folder the downloads watcher watches: text, empty = none.
inline constexpr char DownloadFolder[] = "DownloadFolder";
inline constexpr char VQBookMarks[] = "VQBookMarks"; // dictionary: folder path -> bytes
// Text left by earlier versions; moved into the keyring on first read, never used here.
inline constexpr char CompressionPassword[] = "CompressionPassword";
// In the application group's shared suite: list of absolute URL texts.
inline constexpr char applicationOpenFromFileUrls[] = "applicationOpenFromFileUrls";

} // namespace VQSettingsKeys
