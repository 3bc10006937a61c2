#include "VQInlineButton.h"

#include <QPalette>

void VQInlineButton::setTitleColor(const QColor& color)
{
    QPalette colours = palette();
    // The disabled look keeps the style's dimmed text.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        colours.setColor(group, QPalette::ButtonText, color);
    setPalette(colours);
}
