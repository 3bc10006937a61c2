// The application's own failures: a closed set of cases with fixed numbers and message
// keys. Shown to the user through showErrorAlert / showSimpleErrorAlert (VQErrorAlert.h);
// can be thrown as it is.
#pragma once

#include <QString>

#include <optional>

enum class VQError : int {
    extractError = 1001,
    archiveError = 1002,
    emptyFolder = 1003,
    emptySelection = 1004,
    noValidArchiveFiles = 1005,
    extractPasswordError = 1006,
    copyFileError = 1007,
    inValidEXEFiles = 1008,
    inValidDMSFiles = 1009,
    inValidVolumeFiles = 1010,
    archiveZipError = 1011,
    noreadpermission = 1012,
    stillInProcessing = 3001,
    noEmailSupport = 4001,
    openAppError = 5001,
};

/// Every case, in declaration order.
inline constexpr VQError kAllVQErrors[] = {
    VQError::extractError,       VQError::archiveError,        VQError::emptyFolder,
    VQError::emptySelection,     VQError::noValidArchiveFiles, VQError::extractPasswordError,
    VQError::copyFileError,      VQError::inValidEXEFiles,     VQError::inValidDMSFiles,
    VQError::inValidVolumeFiles, VQError::archiveZipError,     VQError::noreadpermission,
    VQError::stillInProcessing,  VQError::noEmailSupport,      VQError::openAppError,
};

/// The case with that number, absent for any other number.
std::optional<VQError> VQErrorFromRawValue(qint64 rawValue);
/// The number of a case, also its code wherever it is seen as an error code.
inline int VQErrorCode(VQError error)
{
    return static_cast<int>(error);
}
/// The case's localization key ("Error.Archive", ...).
const char* VQErrorMessageKey(VQError error);
/// The case's text in the current language, looked up at every call.
QString VQErrorMessage(VQError error);
