// A layer that shows one line of text from its bounds' top-left corner, in its font and
// foreground colour; the flat button's title is one.
#pragma once

#include "VQLayer.h"

#include <QFont>

class VQTextLayer : public VQLayer
{
    Q_OBJECT
public:
    using VQLayer::VQLayer;

    QString string() const { return m_string; }
    void setString(const QString& string);
    QFont font() const { return m_font; }
    void setFont(const QFont& font);
    QColor foregroundColor() const { return m_foregroundColor; }
    /// Takes effect at once; text colours are not animated.
    void setForegroundColor(const QColor& color);

protected:
    void drawInContext(QPainter& painter) const override;

private:
    QString m_string;
    QFont m_font;
    QColor m_foregroundColor = Qt::white;
};
