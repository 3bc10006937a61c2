#include "VQRowActionButton.h"

#include "VQNamedColors.h"

QColor VQRowActionButton::tintColor() const
{
    // Looked up at each paint: the tint follows the light or dark appearance.
    return m_tintColor.isValid() ? m_tintColor
                                 : VQNamedColors::color(VQNamedColors::actionButtonTint);
}

void VQRowActionButton::setTintColor(const QColor& color)
{
    if (color == m_tintColor)
        return;
    m_tintColor = color;
    update();
}
