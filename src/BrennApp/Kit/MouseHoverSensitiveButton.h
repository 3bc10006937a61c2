// A push button that paints itself (through the drawing kit, in the classes derived from
// it) and shows a highlighted look while the pointer rests on it. Its owner sets
// buttonTitle, the text the drawing shows, and connects clicked().
#pragma once

#include "VQDrawnButton.h"

class QPainter;

class MouseHoverSensitiveButton : public VQDrawnButton
{
    Q_OBJECT
    Q_PROPERTY(QString buttonTitle READ buttonTitle WRITE setButtonTitle)
    Q_PROPERTY(bool isMoseHovering READ isMoseHovering WRITE setIsMoseHovering)
public:
    explicit MouseHoverSensitiveButton(QWidget* parent = nullptr);

    virtual QString buttonTitle() const { return m_buttonTitle; }
    /// Repaints; the button's own text() is not used for drawing.
    virtual void setButtonTitle(const QString& title);
    virtual bool isMoseHovering() const { return m_isMoseHovering; }
    /// Repaints on every write.
    virtual void setIsMoseHovering(bool hovering);

    /// The design size widened to fit buttonTitle, for owners that size the button to
    /// its text.
    QSize sizeHint() const override;

protected:
    /// Paints the whole look into frame (the button's bounds). The pressed, checked and
    /// enabled states never change it; only isMoseHovering does (and the focus ring).
    virtual void drawButton(QPainter& painter, const QRectF& frame);
    /// Size the artwork is made for.
    virtual QSize designSize() const { return QSize(63, 45); }

    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString m_buttonTitle;
    bool m_isMoseHovering = false;
};
