/*
 * Turns a row's state into text and back, with rawValue() as the one table: the reverse lookup
 * compares the text of each state in kAllVQFileActionStatuses. A new state therefore needs a case
 * here and an entry in that array, or its text is not recognised.
 */
#include "VQFileActionStatus.h"

QString rawValue(VQFileActionStatus status)
{
    switch (status) {
    case VQFileActionStatus::new_:
        return QStringLiteral("new");
    case VQFileActionStatus::pending:
        return QStringLiteral("pending");
    case VQFileActionStatus::extractionParsing:
        return QStringLiteral("extractionParsing");
    case VQFileActionStatus::extracting:
        return QStringLiteral("extracting");
    case VQFileActionStatus::compressing:
        return QStringLiteral("compressing");
    case VQFileActionStatus::readyToPreview:
        return QStringLiteral("readyToPreview");
    case VQFileActionStatus::extractingDone:
        return QStringLiteral("extractingDone");
    case VQFileActionStatus::compressingDone:
        return QStringLiteral("compressingDone");
    case VQFileActionStatus::cancelled:
        return QStringLiteral("cancelled");
    case VQFileActionStatus::error:
        return QStringLiteral("error");
    }
    // Reached only by a value outside the enum; without a default label, compilers can warn about
    // a missing case.
    return QString();
}

std::optional<VQFileActionStatus> VQFileActionStatusFromRawValue(const QString& text)
{
    for (VQFileActionStatus status : kAllVQFileActionStatuses) {
        if (rawValue(status) == text)
            return status;
    }
    return std::nullopt;
}
