// A one-line label for a path or a name from outside: shown as plain text, elided in the
// middle (so that the start of the path and the file name stay visible) to the width it
// gets, with the whole text in its tool tip.
#pragma once

#include <QLabel>

class VQMiddleElidedLabel : public QLabel
{
    Q_OBJECT
public:
    explicit VQMiddleElidedLabel(QWidget* parent = nullptr);

    void setFullText(const QString& text);
    QString fullText() const { return m_fullText; }

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void elide();

    QString m_fullText;
};
