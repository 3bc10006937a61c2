/*
 * Keeps a replaceable, unowned pointer to the control and answers with a do-nothing instance while
 * it is null.
 */
#include "VQDownloadMonitorControl.h"

namespace {
VQDownloadMonitorControl* installed = nullptr;
}

VQDownloadMonitorControl& VQDownloadMonitorControl::shared()
{
    static VQDownloadMonitorControl silent;
    return installed ? *installed : silent;
}

void VQDownloadMonitorControl::setShared(VQDownloadMonitorControl* control)
{
    installed = control;
}
