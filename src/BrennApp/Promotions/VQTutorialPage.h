// The look the welcome window's pages share: a picture, a title, the text and one button
// at the bottom, centred, every text plain.
#pragma once

#include <QIcon>

class QLabel;
class QPushButton;
class QWidget;

namespace VQTutorialPage {

/// Lays the parts out on page; note (may be null) goes under the button.
void layOut(QWidget* page, const QIcon& picture, QLabel* title, QLabel* content,
            QPushButton* button, QLabel* note = nullptr);

/// A themed icon, else the style's stand-in.
QIcon themedIcon(const char* name, int fallback);

} // namespace VQTutorialPage
