// One file of an extracted result that is risky to open, as the secure-extract sheet lists
// it: a Windows executable (high risk) or a web-link file (low risk).
#pragma once

#include "VQLocalFileItem.h"

#include <QString>

enum class SuspiciousRiskLevel : int { low, high };

enum class SuspiciousRiskType : int { webLink, executableBinary };

struct SuspiciousFileObject
{
    SuspiciousRiskLevel riskLevel = SuspiciousRiskLevel::low;
    SuspiciousRiskType suspiciousType = SuspiciousRiskType::webLink;
    /// The path relative to the extracted result, as the scan found it.
    QString archivePath;
    /// The item on disk (the result joined with archivePath; a link is the link itself).
    VQLocalFileItem fileObject;
};
