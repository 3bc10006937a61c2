#include "VQUtil.h"

#include <QGuiApplication>
#include <QPalette>

bool VQUtil::isDarkMode()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    return QGuiApplication::palette().color(QPalette::Window).lightnessF() < 0.5;
}
