// The root view of a message overlay: a banner painted in its kind's colour with rounded
// corners. hideMessageHUDs() recognises overlays by this class; the banner keeps itself
// at the top centre of its host when the host is resized.
#pragma once

#include <QColor>
#include <QWidget>

class HUDNSView : public QWidget
{
    Q_OBJECT
public:
    explicit HUDNSView(QWidget* parent = nullptr);

    /// Absent paints no background.
    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor& color);
    qreal cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(qreal radius);

    /// Places the banner at its host's top centre, at least 500 x 50 points.
    void placeInHost();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QColor m_backgroundColor;
    qreal m_cornerRadius = 0;
};
