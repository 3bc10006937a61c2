// A pop-up button for interface pieces that name their own pop-up class; it draws and
// behaves exactly as the platform's pop-up button.
#pragma once

#include <QComboBox>

class VQPopupButonCell : public QComboBox
{
    Q_OBJECT
public:
    using QComboBox::QComboBox;
};
