/*
 * Keeps a pointer to the installed control and answers with a static silent one while that is
 * null.
 */
#include "VQPasteboardMonitorControl.h"

namespace {
VQPasteboardMonitorControl* installed = nullptr;
}

VQPasteboardMonitorControl& VQPasteboardMonitorControl::shared()
{
    static VQPasteboardMonitorControl silent;
    return installed ? *installed : silent;
}

void VQPasteboardMonitorControl::setShared(VQPasteboardMonitorControl* control)
{
    installed = control;
}
