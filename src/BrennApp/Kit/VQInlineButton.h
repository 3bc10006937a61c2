// A platform-drawn push button whose title colour its owner chooses; the title stays
// centred. Reading titleColor always answers white, whatever the title shows, as the
// sheets that use it expect.
#pragma once

#include <QColor>
#include <QPushButton>

class VQInlineButton : public QPushButton
{
    Q_OBJECT
    Q_PROPERTY(QColor titleColor READ titleColor WRITE setTitleColor)
public:
    using QPushButton::QPushButton;

    QColor titleColor() const { return Qt::white; }
    /// Shows the current title in the colour.
    void setTitleColor(const QColor& color);
};
