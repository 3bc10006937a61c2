// The look of the titles of the drawn toolbar buttons, shared by the main window and the
// preview window: the font that sizes a button to its title.
#pragma once

#include <QFont>

/// "AvenirNext-Medium" at the label size, or the nearest font of that weight.
const QFont& toolbarTitleAttributes();

/// A toolbar button's size for its title: the title's width plus 20, at least 68 wide,
/// 45 high.
QSize toolbarButtonSize(const QString& title);
