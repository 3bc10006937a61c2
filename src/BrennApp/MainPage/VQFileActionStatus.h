// The state of a task-list row, from added to done, with its text form (the state's name).
#pragma once

#include <QString>

#include <optional>

enum class VQFileActionStatus {
    new_, // "new": an item for compression, not a supported archive
    pending,
    extractionParsing,
    extracting,
    compressing,
    readyToPreview,
    extractingDone,
    compressingDone,
    cancelled,
    error,
};

inline constexpr VQFileActionStatus kAllVQFileActionStatuses[] = {
    VQFileActionStatus::new_,
    VQFileActionStatus::pending,
    VQFileActionStatus::extractionParsing,
    VQFileActionStatus::extracting,
    VQFileActionStatus::compressing,
    VQFileActionStatus::readyToPreview,
    VQFileActionStatus::extractingDone,
    VQFileActionStatus::compressingDone,
    VQFileActionStatus::cancelled,
    VQFileActionStatus::error,
};

QString rawValue(VQFileActionStatus status);
/// Exactly one of the ten names (letter case included) gives a state.
std::optional<VQFileActionStatus> VQFileActionStatusFromRawValue(const QString& rawValue);
