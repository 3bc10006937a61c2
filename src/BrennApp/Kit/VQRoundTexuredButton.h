// A plain push button with a filled, rounded body and a centred title, for sheets that
// want a coloured button (the password prompt, the compression sheet). Its owner sets the
// title with setText() and may change both colours.
#pragma once

#include "VQDrawnButton.h"
#include <QColor>

class VQRoundTexuredButton : public VQDrawnButton
{
    Q_OBJECT
    Q_PROPERTY(QColor bgColor READ bgColor WRITE setBgColor)
    Q_PROPERTY(QColor titleColor READ titleColor WRITE setTitleColor)
public:
    explicit VQRoundTexuredButton(QWidget* parent = nullptr);
    explicit VQRoundTexuredButton(const QString& text, QWidget* parent = nullptr);

    virtual QColor bgColor() const { return m_bgColor; }
    virtual void setBgColor(const QColor& color);
    virtual QColor titleColor() const { return m_titleColor; }
    virtual void setTitleColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_bgColor = QColor::fromRgbF(0.5f, 0.5f, 0.5f);
    QColor m_titleColor = Qt::white;
};
