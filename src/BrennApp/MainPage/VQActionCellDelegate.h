// What a status cell's buttons ask of the task list, each with the calling cell (whose
// row() names the row). The task list controller is the one implementer.
#pragma once

class VQActionCell;

class VQActionCellDelegate
{
public:
    virtual ~VQActionCellDelegate() = default;
    virtual void previewArchive(VQActionCell* cell) = 0;
    virtual void revealCompressedFile(VQActionCell* cell) = 0;
    virtual void revealExtractedFile(VQActionCell* cell) = 0;
    virtual void cancelExtraction(VQActionCell* cell) = 0;
};
