// The base of the buttons that paint their own look: like the style's own buttons they
// are reached with Tab (a mouse click leaves the keyboard focus where it was), pressed
// with Space, Return or Enter, and show a ring while they have the keyboard focus. Classes
// derived from it call paintFocusRing() at the end of their paint routine.
#pragma once

#include <QPushButton>

class QPainter;

class VQDrawnButton : public QPushButton
{
    Q_OBJECT
public:
    explicit VQDrawnButton(QWidget* parent = nullptr);
    explicit VQDrawnButton(const QString& text, QWidget* parent = nullptr);

protected:
    /// A ring just inside the bounds, in the palette's highlight colour, while the
    /// button has the keyboard focus; nothing otherwise.
    void paintFocusRing(QPainter& painter, qreal radius = 4.0) const;

    void keyPressEvent(QKeyEvent* event) override;
};
