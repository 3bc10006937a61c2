/*
 * Fills a tutorial page with localized texts and an icon, and connects its one button to
 * closeTutorial(), which closes the surrounding window.
 */
#include "OpenWithViewController.h"

#include "VQTutorialPage.h"

#include "BrennApp/Common/StringLocalized.h"

#include <QLabel>
#include <QPushButton>
#include <QStyle>

OpenWithViewController::OpenWithViewController(QWidget* parent)
    : QWidget(parent)
    , m_titleTextField(new QLabel(this))
    , m_contentTextField(new QLabel(this))
    , m_confirmBtn(new QPushButton(this))
{
    m_titleTextField->setText(localized("Welcome.OpenWith.title"));
    m_contentTextField->setText(localized("Welcome.OpenWith.content"));
    m_confirmBtn->setText(localized("Welcome.OpenWith.btn"));
    m_confirmBtn->setObjectName(QStringLiteral("confirmBtn"));
    VQTutorialPage::layOut(this,
                           VQTutorialPage::themedIcon("package-x-generic", QStyle::SP_FileIcon),
                           m_titleTextField, m_contentTextField, m_confirmBtn);
    connect(m_confirmBtn, &QPushButton::clicked, this, &OpenWithViewController::closeTutorial);
}

void OpenWithViewController::closeTutorial()
{
    // For a widget without a parent, window() returns the widget itself, so without this check a
    // page standing alone would close itself.
    if (!parentWidget())
        return;
    window()->close();
}
