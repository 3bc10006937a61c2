/*
 * Builds the popover that offers one archive and carries out the user's answer. The archive's path
 * is not a member: instantiate() puts it in one process-wide string, and both the file name label
 * and the Extract button read it back from there. Extraction is not done here;
 * extractDetectedFile() posts a notification carrying the path and then asks for the main window.
 */
#include "VQAutoExtractViewController.h"

#include "VQMiddleElidedLabel.h"

#include "BrennApp/Common/StringLocalized.h"
#include "BrennApp/Common/VQAnalytics.h"
#include "BrennApp/Common/VQNotificationCenter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Created empty on first use. It returns a reference so that instantiate() can assign through it,
// while detectedFilePath() hands out a copy.
QString& detected()
{
    static QString path;
    return path;
}

} // namespace

VQAutoExtractViewController*
VQAutoExtractViewController::instantiate(const QString& path, const VQPopoverActions& actions)
{
    // Must come before the constructor, which fills the file name label from this value through
    // localizeTexts().
    detected() = path;
    return new VQAutoExtractViewController(actions);
}

QString VQAutoExtractViewController::detectedFilePath()
{
    return detected();
}

VQAutoExtractViewController::VQAutoExtractViewController(const VQPopoverActions& actions)
    : m_actions(actions)
{
    setObjectName(QStringLiteral("VQAutoExtractViewController"));
    m_detectedTitleLabel = new QLabel(this);
    m_detectedTitleLabel->setTextFormat(Qt::PlainText);
    m_detectedTitleLabel->setWordWrap(true);
    QFont bold = m_detectedTitleLabel->font();
    bold.setBold(true);
    m_detectedTitleLabel->setFont(bold);
    m_detectedFileNameLabel = new VQMiddleElidedLabel(this);
    m_cancelButton = new QPushButton(this);
    m_cancelButton->setAutoDefault(true);
    m_extractButton = new QPushButton(this);
    m_extractButton->setDefault(true);
    m_extractButton->setAutoDefault(true);
    connect(m_cancelButton, &QPushButton::clicked, this, &VQAutoExtractViewController::cancel);
    connect(m_extractButton, &QPushButton::clicked, this, &VQAutoExtractViewController::extract);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_extractButton);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 16);
    layout->addWidget(m_detectedTitleLabel);
    layout->addWidget(m_detectedFileNameLabel);
    layout->addStretch(1);
    layout->addLayout(buttons);
    localizeTexts();
}

void VQAutoExtractViewController::warmUp()
{
    // Built directly rather than through instantiate(), so the path of the last offer stays
    // untouched. It is never shown, so showEvent() does not run and no popup is counted; polishing
    // and asking for size hints is enough to load fonts and style.
    VQAutoExtractViewController offer{VQPopoverActions()};
    for (QWidget* widget : offer.findChildren<QWidget*>()) {
        widget->ensurePolished();
        widget->sizeHint();
    }
    offer.minimumSizeHint();
}

void VQAutoExtractViewController::localizeTexts()
{
    m_detectedTitleLabel->setText(localized("VQAutoExtractViewController.Popover.DetectedTitle"));
    m_detectedFileNameLabel->setFullText(detectedFilePath());
    m_cancelButton->setText(localized("VQAutoExtractViewController.Input.Pwd.Cancel"));
    m_extractButton->setText(localized("VQAutoExtractViewController.Input.Extract"));
}

void VQAutoExtractViewController::showEvent(QShowEvent* event)
{
    // Again when it appears: the language may have changed since it was made.
    localizeTexts();
    m_extractButton->setFocus();
    // A widget can be shown several times; the popup is counted on the first showing of each
    // instance.
    if (!m_appeared) {
        m_appeared = true;
        VQAnalytics::trackEvent(QStringLiteral("VQAutoExtractViewController popup"));
    }
    QWidget::showEvent(event);
}

void VQAutoExtractViewController::cancel()
{
    if (m_actions.closePopover)
        m_actions.closePopover();
}

void VQAutoExtractViewController::extract()
{
    // Closing the popover may destroy this object, so the actions are copied first and m_actions
    // is not touched afterwards. The path can still be read after closing because it is static.
    const VQPopoverActions actions = m_actions;
    if (actions.closePopover)
        actions.closePopover();
    extractDetectedFile(detectedFilePath(), actions);
}

void VQAutoExtractViewController::extractDetectedFile(const QString& path,
                                                      const VQPopoverActions& actions)
{
    if (path.isEmpty())
        return;
    // The receiver gets a list even for a single archive: "/a/b.zip" travels as files =
    // ["/a/b.zip"]. An empty path has already returned above, so it neither posts nor brings the
    // window forward.
    VQNotificationCenter::defaultCenter().post(
        QString::fromLatin1(kNotificationGlobalOpenAndExtract),
        {{QStringLiteral("files"), QStringList{path}}});
    VQAnalytics::trackEvent(QStringLiteral("Auto Extract Monitorred Folder"));
    if (actions.openMainWindow)
        actions.openMainWindow();
}
