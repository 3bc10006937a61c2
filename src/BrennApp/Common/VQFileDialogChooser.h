// The real open panel: a window-modal file dialog opened with open(). Where both files
// and folders may be chosen, confirming with folders selected takes them as they are.
#pragma once

#include "VQFileChooser.h"

class VQFileDialogChooser : public VQFileChooser
{
public:
    void beginSheetModal(QWidget* window, const VQFileChooserOptions& options,
                         std::function<void(const QList<QUrl>& urls)> done) override;
};
