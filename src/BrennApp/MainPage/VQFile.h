// One row of the main window's task list: an archive to extract, an item to compress or
// the placeholder of a zip being written, with its state and progress. A plain value:
// the list, each task and the library's caller object each hold a copy of their own.
#pragma once

#include "TmpArchiveFileObject.h"
#include "VQFileActionStatus.h"
#include "VQLocalFileItem.h"

#include <QIcon>
#include <QMetaType>
#include <QString>

#include <optional>

class VQFile
{
public:
    VQFile() = default;
    VQFile(VQFileActionStatus status, VQLocalFileItem fileObject)
        : actionStatus(status)
        , fileObject(std::move(fileObject))
    { }

    VQFileActionStatus actionStatus = VQFileActionStatus::new_;
    VQLocalFileItem fileObject;
    std::optional<TmpArchiveFileObject> tmpArchiveObject;
    /// 0.0 to 1.0; negative on a compressing row: no measurable progress.
    double progress = 0.0;
    std::optional<QString> resultPath;
    std::optional<QString> secondaryProgressText;
    bool isPartOfVolume = false;

    /// The file's icon; an empty icon when it cannot be had. GUI thread only.
    QIcon fileIcon() const;
    /// The file's type as the desktop describes it; empty when unknown.
    QString fileTypeDescription() const;

    /// Placeholders by their path, other rows by their file; a placeholder never equals
    /// a row of a file. State, progress and texts never count.
    bool operator==(const VQFile& other) const;
};

Q_DECLARE_METATYPE(VQFile)
