// A view that paints its own background for the light or dark appearance and repaints
// when the palette changes; the media-player offers are built on it.
#pragma once

#include <QColor>
#include <QWidget>

class VQAppearanceAwareView : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;

    /// The background for an appearance.
    virtual QColor backgroundColor(bool dark) const = 0;
    /// Marks the whole view for repainting in the current appearance (sender is ignored).
    void refreshUIWithSender(QObject* sender = nullptr);
    /// Takes the view out of its host at once; it is deleted once the event that asked ends.
    void removeFromSuperview();

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
};
