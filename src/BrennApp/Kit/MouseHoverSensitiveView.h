// A view that knows whether the pointer rests on it: isMoseHovering follows the pointer's
// entering and leaving while the window is active, and any code may clear it. It draws
// nothing of its own; views derived from it read the flag when they paint.
#pragma once

#include <QWidget>

class MouseHoverSensitiveView : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool isMoseHovering READ isMoseHovering WRITE setIsMoseHovering)
public:
    explicit MouseHoverSensitiveView(QWidget* parent = nullptr);

    virtual bool isMoseHovering() const { return m_isMoseHovering; }
    /// Repaints on every write.
    virtual void setIsMoseHovering(bool hovering);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool m_isMoseHovering = false;
};
