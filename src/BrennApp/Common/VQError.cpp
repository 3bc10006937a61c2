/*
 * Maps error numbers to cases, cases to message keys and keys to text in the current language.
 */
#include "VQError.h"

#include "StringLocalized.h"

std::optional<VQError> VQErrorFromRawValue(qint64 rawValue)
{
    // A new case must also join kAllVQErrors, or its number is not recognized here. The comparison
    // is made in 64 bits, so 4294968297 does not wrap round to 1001.
    for (VQError error : kAllVQErrors) {
        if (VQErrorCode(error) == rawValue)
            return error;
    }
    return std::nullopt;
}

const char* VQErrorMessageKey(VQError error)
{
    // There is no default label, so compilers can warn about a case without a key.
    switch (error) {
    case VQError::extractError:
        return "Error.Extract.Support";
    case VQError::archiveError:
    case VQError::archiveZipError:
        return "Error.Archive";
    case VQError::emptyFolder:
        return "Error.Empty";
    case VQError::emptySelection:
        return "Error.EmptySelection";
    case VQError::noValidArchiveFiles:
        return "Error.NoValidArchiveFiles";
    case VQError::extractPasswordError:
        return "Error.Password";
    case VQError::copyFileError:
        return "Error.CopyFile";
    case VQError::inValidEXEFiles:
        return "Error.Invalid.EXE.Files";
    case VQError::inValidDMSFiles:
        return "Error.Invalid.DMS.Files";
    case VQError::inValidVolumeFiles:
        return "Error.MissingOtherVolumes";
    case VQError::noreadpermission:
        return "Error.NoReadPermission";
    case VQError::stillInProcessing:
        return "Error.StillInProcessing";
    case VQError::noEmailSupport:
        return "Error.NoEmail";
    case VQError::openAppError:
        return "Error.OpenAppError";
    }
    // Reached only by a number cast to VQError that matches no case.
    return "Error.Extract.Support";
}

QString VQErrorMessage(VQError error)
{
    return localized(VQErrorMessageKey(error));
}
