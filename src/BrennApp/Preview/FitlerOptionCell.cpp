/*
 * Builds one row, a check button beside its title, and passes a click on as a pointer to itself.
 * The cell holds no check state and does not change its look on a click: the delegate decides and
 * calls setCheckImage().
 */
#include "FitlerOptionCell.h"

#include "PreviewImages.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

FitlerOptionCell::FitlerOptionCell(QWidget* parent)
    : QWidget(parent)
    , m_checkButton(new QToolButton(this))
    , m_buttonLabel(new QLabel(this))
{
    setObjectName(QString::fromLatin1(identifier));
    m_checkButton->setAutoRaise(true);
    // The default size of the drawn images, so they appear unscaled.
    m_checkButton->setIconSize(QSize(20, 20));
    // Tab must be able to reach the button for the popover's tab order to work.
    m_checkButton->setFocusPolicy(Qt::StrongFocus);
    m_buttonLabel->setTextFormat(Qt::PlainText);
    m_buttonLabel->setBuddy(m_checkButton);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 0, 12, 0);
    layout->setSpacing(6);
    layout->addWidget(m_checkButton);
    layout->addWidget(m_buttonLabel, 1);
    connect(m_checkButton, &QToolButton::clicked, this, &FitlerOptionCell::radioClicked);
}

void FitlerOptionCell::setCheckImage(const QString& imageName)
{
    // An icon does not tell which name it was made from, so the name is stored beside it, even one
    // that yields an empty icon.
    m_checkButton->setProperty(imageNameProperty, imageName);
    m_checkButton->setIcon(PreviewImages::image(imageName));
}

QString FitlerOptionCell::checkImageName() const
{
    return m_checkButton->property(imageNameProperty).toString();
}

void FitlerOptionCell::radioClicked()
{
    if (m_delegate)
        m_delegate->optionCellDidClick(this);
}
