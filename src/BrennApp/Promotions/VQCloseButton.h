// The small corner button that takes an offer away: a cross drawn in the text colour, so
// it shows on light and dark backgrounds alike.
#pragma once

#include <QToolButton>

class VQCloseButton : public QToolButton
{
    Q_OBJECT
public:
    /// name: what the button says to assistive tools and in its tool tip.
    VQCloseButton(const QString& name, QWidget* parent);
};
