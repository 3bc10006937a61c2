/*
 * Recolours a button's title through its palette and remembers the choice in a dynamic property on
 * the button, which is what titleColor reads back, so a colour put straight into the palette goes
 * unnoticed.
 */
#include "ButtonTitleColor.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontDatabase>

namespace {
const char kTitleColorProperty[] = "vqTitleColor";
constexpr qreal kTitlePointSize = 18;
} // namespace

std::optional<QColor> titleColor(const QAbstractButton* button)
{
    const QVariant value = button->property(kTitleColorProperty);
    if (!value.isValid())
        return std::nullopt;
    return value.value<QColor>();
}

void setTitleColor(QAbstractButton* button, const std::optional<QColor>& color)
{
    QPalette palette = button->palette();
    const QPalette standard = QApplication::palette(button);
    for (const auto role : {QPalette::ButtonText, QPalette::WindowText}) {
        // The Disabled group is left alone, so a disabled button keeps its greyed title.
        for (const auto group : {QPalette::Active, QPalette::Inactive}) {
            palette.setColor(group, role, color ? *color : standard.color(group, role));
        }
    }
    button->setPalette(palette);
    // An invalid QVariant removes the dynamic property, so titleColor then returns nullopt.
    button->setProperty(kTitleColorProperty, color ? QVariant(*color) : QVariant());
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSizeF(kTitlePointSize);
    button->setFont(font);
}
