// A small round progress indicator of the previewer: a turning arc while the amount of
// work is unknown (the listing), a filling ring with a value from 0 to 1 (an entry being
// extracted for viewing). It takes no clicks.
#pragma once

#include <QWidget>

class QVariantAnimation;

class PreviewProgressIndicator : public QWidget
{
    Q_OBJECT
public:
    explicit PreviewProgressIndicator(QWidget* parent = nullptr);

    bool isIndeterminate() const { return m_indeterminate; }
    void setIndeterminate(bool indeterminate);
    double value() const { return m_value; }
    /// The fraction shown, from 0 to 1; a value that is no number shows 0.
    void setValue(double value);
    void startAnimation();
    void stopAnimation();
    bool isAnimating() const;

    QSize sizeHint() const override { return QSize(30, 30); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVariantAnimation* m_turn;
    bool m_indeterminate = false;
    double m_value = 0;
};
