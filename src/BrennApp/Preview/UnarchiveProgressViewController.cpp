/*
 * Shows how far an extraction is and passes on the wish to stop it. Each updateProgress() call
 * sets label and bar from the same fraction, while the button and reject() both end in
 * clickCancelButton(), which calls the creator's handler. Cancelling does not take a sheet away:
 * that is left to dismiss(), which acts once and queues the object's deletion, so callers must
 * drop their pointer then.
 */
#include "UnarchiveProgressViewController.h"

#include "UnarchiveProgressWindowController.h"

#include "BrennApp/Common/StringLocalized.h"
#include "BrennApp/Common/VQSheetQueue.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {
constexpr char kInProcessKey[] = "UnarchiveProgressViewController.Unarchive.Progress.InProcess";
constexpr char kCancelKey[] = "UnarchiveProgressViewController.Unarchive.Progress.Cancel";
} // namespace

UnarchiveProgressViewController::UnarchiveProgressViewController(QWidget* parent)
    : QDialog(parent)
    , m_lblInfo(new QLabel(this))
    , m_progressBar(new QProgressBar(this))
    , m_btnCancel(new QPushButton(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->addWidget(m_lblInfo);
    layout->addWidget(m_progressBar);
    layout->addWidget(m_btnCancel, 0, Qt::AlignRight);
    m_lblInfo->setTextFormat(Qt::PlainText);
    m_progressBar->setRange(0, 100);
    m_progressBar->setTextVisible(false);
    // Otherwise Return in the dialog could press the button and cancel the extraction.
    m_btnCancel->setAutoDefault(false);
    setMinimumWidth(320);
    // The extraction it shows may stop to ask for a password: that question goes above it.
    setProperty(VQSheetQueue::yieldsProperty, true);
    connect(m_btnCancel, &QPushButton::clicked, this,
            &UnarchiveProgressViewController::clickCancelButton);
    setupUI();
}

void UnarchiveProgressViewController::setupUI()
{
    m_lblInfo->setText(localized(kInProcessKey) + QStringLiteral("0 %"));
    m_btnCancel->setText(localized(kCancelKey));
    m_progressBar->setValue(0);
}

QString UnarchiveProgressViewController::progressText(double fraction)
{
    // Compressed streams only estimate how far they are, and may overshoot.
    if (std::isnan(fraction))
        fraction = 0;
    fraction = std::clamp(fraction, 0.0, 1.0);
    // 0.456 becomes round(45.6) = 46 and is written as 46.0; 1.3 was cut to 1 and gives 100.0.
    const double percentage = std::round(fraction * 100);
    return localized(kInProcessKey) + QString::number(percentage, 'f', 1) + QStringLiteral(" %");
}

void UnarchiveProgressViewController::updateProgress(double fraction)
{
    m_lblInfo->setText(progressText(fraction));
    // progressText() limits only its own copy, so it is done again here: converting a NaN to int
    // is undefined.
    const double clamped = std::isnan(fraction) ? 0 : std::clamp(fraction, 0.0, 1.0);
    m_progressBar->setValue(int(std::round(clamped * 100)));
}

void UnarchiveProgressViewController::clickCancelButton()
{
    if (m_buttonActionHandler)
        m_buttonActionHandler();
    // As a sheet, window() is this dialog itself, so the cast gives null and nothing closes here.
    // Inside the progress window it finds that window, whose delegate is told before the close.
    if (auto* window = qobject_cast<UnarchiveProgressWindowController*>(this->window())) {
        if (UnarchiveProgressDelegate* delegate = window->delegate())
            delegate->progressWindowDidCancel();
        window->close();
    }
}

// Leaves out QDialog::reject(), so nothing is hidden here. dismiss() goes straight to done() and
// so does not set off a cancel.
void UnarchiveProgressViewController::reject()
{
    clickCancelButton();
}

void UnarchiveProgressViewController::presentAsSheet(QWidget* presenter)
{
    if (m_presented || m_dismissed)
        return;
    m_presented = true;
    VQSheetQueue::present(presenter, this);
}

void UnarchiveProgressViewController::dismiss()
{
    if (m_dismissed)
        return;
    // Set before done(), whose finished() signal may lead back here.
    m_dismissed = true;
    // done() ends a sheet that waits in the queue as well as a shown one.
    QDialog::done(QDialog::Rejected);
    // Queued, because the handler in clickCancelButton() may call dismiss(), and that method still
    // uses this object afterwards.
    deleteLater();
}
