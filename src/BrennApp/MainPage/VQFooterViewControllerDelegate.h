// What the footer's two commands ask of the main view controller, each with the rows
// selected in the task list (an empty list when none is).
#pragma once

#include <QList>

class VQFile;

class VQFooterViewControllerDelegate
{
public:
    virtual ~VQFooterViewControllerDelegate() = default;
    virtual void compressFiles(const QList<VQFile>& files) = 0;
    virtual void extractTargetFiles(const QList<VQFile>& files) = 0;
};
