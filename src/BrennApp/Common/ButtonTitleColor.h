// The colour of a button's title, as the promotion views set it: setting one (or none)
// also gives the title the 18-point system font.
#pragma once

#include <QColor>

#include <optional>

class QAbstractButton;

/// The colour last set with setTitleColor; absent when none is set.
std::optional<QColor> titleColor(const QAbstractButton* button);
/// Sets the title's colour (none: the palette's own) and the 18-point system font.
void setTitleColor(QAbstractButton* button, const std::optional<QColor>& color);
