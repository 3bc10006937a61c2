// The application's named colours: a light and a dark value for each name that the drawn
// buttons and the message overlay use. Looked up at paint time, so that a change of the
// desktop's palette (light to dark) shows at the next repaint.
#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

class VQNamedColors
{
public:
    static constexpr const char* toolbarBgColorNormal = "toolbarBgColorNormal";
    static constexpr const char* toolbarBgColorHighlighted = "toolbarBgColorHighlighted";
    static constexpr const char* toolbarTextColor = "toolbarTextColor";
    static constexpr const char* dropTargetInstructionTextColor = "dropTargetInstructionTextColor";
    static constexpr const char* actionButtonTint = "actionButtonTint";
    static constexpr const char* hudColorInfo = "hudColorInfo";
    static constexpr const char* hudColorWarning = "hudColorWarning";
    static constexpr const char* hudColorError = "hudColorError";

    /// The colour for the current appearance (VQUtil::isDarkMode()); an invalid colour
    /// for a name the table lacks.
    static QColor color(const QString& name);
    /// The colour for the given appearance, whatever the desktop uses.
    static QColor color(const QString& name, bool dark);
    static QStringList names();
};
