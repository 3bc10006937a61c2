#include "VQFileManagerMenus.h"

#include "VQCompanionMenuInstaller.h"

namespace {
VQFileManagerMenus* replacement = nullptr;
}

VQFileManagerMenus& VQFileManagerMenus::shared()
{
    static VQCompanionMenuInstaller real;
    return replacement ? *replacement : real;
}

void VQFileManagerMenus::setShared(VQFileManagerMenus* menus)
{
    replacement = menus;
}
