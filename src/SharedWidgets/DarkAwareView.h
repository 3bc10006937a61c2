// A view that paints its background in one colour and draws nothing else; without a
// colour it leaves the background to what lies behind it. Holders set the colour that
// suits the light or dark appearance. The previewer companion and the application use it.
#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

class DarkAwareView : public QWidget
{
    Q_OBJECT
public:
    explicit DarkAwareView(QWidget* parent = nullptr);

    std::optional<QColor> bgColor() const { return m_bgColor; }
    /// Repaints with the colour; none clears the background.
    void setBgColor(const std::optional<QColor>& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QColor> m_bgColor;
};
