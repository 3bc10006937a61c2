/*
 * Shows one of six views, or none, for the state of a task row and passes clicks on to a delegate.
 * The views are made on first use by their accessors, and configure() picks one through
 * showOnly(), which hides the others already made. One progress view serves parsing, extracting,
 * compressing and the empty-archive result, so configure() sets its parts anew for each of these
 * states. updateProgress() then changes only the bar and percentage between two calls of
 * configure().
 */
#include "VQActionCell.h"

#include "VQActionCellDelegate.h"
#include "VQFile.h"

#include "BrennApp/Common/StringLocalized.h"
#include "BrennApp/Common/VQStringTables.h"
#include "BrennApp/Common/VQUtil.h"
#include "BrennApp/Kit/ErrorFileActionButton.h"
#include "BrennApp/Kit/PendingOperationView.h"
#include "BrennApp/Kit/PreviewArchiveActionButton.h"
#include "BrennApp/Kit/RevealCompressedFileActionButton.h"
#include "BrennApp/Kit/RevealExtractedButton.h"
#include "BrennApp/Kit/VQCancellableProgressView.h"
#include "BrennApp/Kit/VQRowActionButton.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLayout>
#include <QLocale>
#include <QProgressBar>

namespace {

// A thousand steps make one step 0.1 percent, the same precision as the text beside the bar.
constexpr int kBarMaximum = 1000;

QString percentText(double value)
{
    return QString::asprintf("%.1f%%", value * 100.0);
}

int barValue(double value)
{
    // Clamped so that the bar never gets a value outside its range, and rounded by adding one
    // half: 0.4567 gives 457, and 1.2 gives 1000.
    return int(std::clamp(value, 0.0, 1.0) * kBarMaximum + 0.5);
}

} // namespace

VQActionCell::VQActionCell(QWidget* parent)
    : QWidget(parent)
{ }

VQActionCellDelegate* VQActionCell::delegate() const
{
    // The raw pointer cannot tell that its object has died, but the guard can: it becomes null by
    // itself. An empty guard alone is not enough, since it is also empty for a delegate that is no
    // QObject.
    if (m_delegateIsObject && !m_delegateGuard)
        return nullptr;
    return m_delegate;
}

void VQActionCell::setDelegate(VQActionCellDelegate* delegate)
{
    m_delegate = delegate;
    // A cross-cast that yields null for a delegate that is no QObject. Such a delegate is not
    // tracked and must be cleared with setDelegate(nullptr) before it goes away.
    m_delegateGuard = dynamic_cast<QObject*>(delegate);
    m_delegateIsObject = m_delegateGuard != nullptr;
}

void VQActionCell::adopt(QWidget* view)
{
    view->setGeometry(rect());
    // Hidden explicitly, or the new child would appear together with the cell when the cell is
    // first shown; showOnly() decides what is visible.
    view->hide();
    applySelectedTextColor(view);
}

void VQActionCell::setSelectedTextColor(const QColor& color)
{
    if (color == m_selectedTextColor)
        return;
    m_selectedTextColor = color;
    // Only views that exist are coloured here; one made later picks up the stored colour in
    // adopt().
    for (QWidget* view : madeViews())
        applySelectedTextColor(view);
}

void VQActionCell::applySelectedTextColor(QWidget* view)
{
    if (auto* button = qobject_cast<VQRowActionButton*>(view)) {
        button->setTintColor(m_selectedTextColor);
        return;
    }
    if (view != m_progressActionView)
        return; // the error and pending markers keep their own colours
    // Only the two text roles are set; the rest (and everything when not selected) comes
    // from the table, so a change of appearance still reaches the view.
    QPalette palette;
    if (m_selectedTextColor.isValid()) {
        palette.setColor(QPalette::WindowText, m_selectedTextColor);
        palette.setColor(QPalette::PlaceholderText, m_selectedTextColor);
    }
    view->setPalette(palette);
}

void VQActionCell::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutViews();
}

void VQActionCell::layoutViews()
{
    for (QWidget* view : madeViews()) {
        view->setGeometry(rect());
        // A widget off screen gets its resize event only when painted; lay it out now so
        // that a click finds the parts where they are drawn.
        if (QLayout* layout = view->layout())
            layout->setGeometry(view->rect());
    }
}

QList<QWidget*> VQActionCell::madeViews() const
{
    QList<QWidget*> views;
    for (QWidget* view : std::initializer_list<QWidget*>{
             m_progressActionView, m_previewArchiveButton, m_revalCompressedArchiveActionButton,
             m_revealExtractedActionButton, m_errorActionButton, m_pendingActionButton}) {
        // A view not made yet, or destroyed in the meantime, is a null QPointer and is left out,
        // so callers need no null test.
        if (view)
            views.append(view);
    }
    return views;
}

VQCancellableProgressView* VQActionCell::progressActionView()
{
    if (!m_progressActionView) {
        // The member has to be assigned before adopt(), because applySelectedTextColor()
        // recognises the progress view by comparing with it. The other order would leave a view
        // made in a selected row without the selection colour.
        m_progressActionView = VQCancellableProgressView::loadFromXib(this);
        adopt(m_progressActionView);
        connect(m_progressActionView->cancelButton(), &QAbstractButton::clicked, this,
                &VQActionCell::cancelExtractionActionWithSender);
    }
    return m_progressActionView;
}

PreviewArchiveActionButton* VQActionCell::previewArchiveButton()
{
    if (!m_previewArchiveButton) {
        m_previewArchiveButton = new PreviewArchiveActionButton(this);
        adopt(m_previewArchiveButton);
        connect(m_previewArchiveButton, &QAbstractButton::clicked, this,
                &VQActionCell::previewArchiveActionWithSender);
    }
    return m_previewArchiveButton;
}

RevealCompressedFileActionButton* VQActionCell::revalCompressedArchiveActionButton()
{
    if (!m_revalCompressedArchiveActionButton) {
        m_revalCompressedArchiveActionButton = new RevealCompressedFileActionButton(this);
        adopt(m_revalCompressedArchiveActionButton);
        connect(m_revalCompressedArchiveActionButton, &QAbstractButton::clicked, this,
                &VQActionCell::revealCompressedActionWithSender);
    }
    return m_revalCompressedArchiveActionButton;
}

RevealExtractedButton* VQActionCell::revealExtractedActionButton()
{
    if (!m_revealExtractedActionButton) {
        m_revealExtractedActionButton = new RevealExtractedButton(this);
        adopt(m_revealExtractedActionButton);
        connect(m_revealExtractedActionButton, &QAbstractButton::clicked, this,
                &VQActionCell::revealExtractedActionWithSender);
    }
    return m_revealExtractedActionButton;
}

ErrorFileActionButton* VQActionCell::errorActionButton()
{
    // No click is connected here, so the cell makes no delegate call for this button; the same
    // holds for the pending marker.
    if (!m_errorActionButton) {
        m_errorActionButton = new ErrorFileActionButton(this);
        adopt(m_errorActionButton);
    }
    return m_errorActionButton;
}

PendingOperationView* VQActionCell::pendingActionButton()
{
    if (!m_pendingActionButton) {
        m_pendingActionButton = new PendingOperationView(this);
        adopt(m_pendingActionButton);
    }
    return m_pendingActionButton;
}

void VQActionCell::showOnly(QWidget* view)
{
    // The view to show must exist already to be in this list; callers ensure that by passing the
    // result of an accessor. With nullptr nothing matches and the cell is blank.
    for (QWidget* made : madeViews())
        made->setVisible(made == view);
}

QString VQActionCell::parsingText()
{
    return systemLocalized(QString::fromLatin1(parsingKey), QStringLiteral("Parsing File..."));
}

void VQActionCell::configure(const VQFile& file)
{
    switch (file.actionStatus) {
    case VQFileActionStatus::new_:
        showOnly(nullptr);
        break;
    case VQFileActionStatus::pending:
        showOnly(pendingActionButton());
        break;
    case VQFileActionStatus::extractionParsing: {
        VQCancellableProgressView* view = progressActionView();
        showOnly(view);
        // Hidden explicitly because the same view may have shown the button for an earlier
        // extraction, for example when the cell now stands for another row.
        view->cancelButton()->setVisible(false);
        view->progressIndicator()->setRange(0, 0); // indeterminate, animating
        view->primaryTextField()->setText(parsingText());
        view->secondaryTextField()->setText(QString());
        break;
    }
    case VQFileActionStatus::extracting: {
        VQCancellableProgressView* view = progressActionView();
        showOnly(view);
        view->cancelButton()->setVisible(true);
        // Ends the busy form that parsing leaves behind (range 0 to 0) before the value is set;
        // without this the bar would go on showing no measurable progress.
        view->progressIndicator()->setRange(0, kBarMaximum);
        view->progressIndicator()->setValue(barValue(file.progress));
        view->primaryTextField()->setText(percentText(file.progress));
        view->secondaryTextField()->setText(file.secondaryProgressText.value_or(QString()));
        break;
    }
    case VQFileActionStatus::compressing: {
        VQCancellableProgressView* view = progressActionView();
        showOnly(view);
        view->cancelButton()->setVisible(false);
        // A negative progress means that the amount done is unknown: the bar runs in its busy form
        // and the text names the activity instead of a percentage. Zero counts as known and shows
        // "0.0%".
        if (file.progress >= 0) {
            view->progressIndicator()->setRange(0, kBarMaximum);
            view->progressIndicator()->setValue(barValue(file.progress));
            view->primaryTextField()->setText(percentText(file.progress));
        } else {
            view->progressIndicator()->setRange(0, 0);
            view->primaryTextField()->setText(localized(compressingKey));
        }
        view->secondaryTextField()->setText(QString());
        break;
    }
    case VQFileActionStatus::readyToPreview:
        showOnly(previewArchiveButton());
        break;
    case VQFileActionStatus::extractingDone:
        // Only a path that is set and empty means an empty archive. With no path set, the row gets
        // the reveal button like any other finished extraction.
        if (file.resultPath && file.resultPath->isEmpty()) {
            // The archive held nothing to extract, so there is nothing to reveal.
            VQCancellableProgressView* view = progressActionView();
            showOnly(view);
            view->cancelButton()->setVisible(false);
            view->progressIndicator()->setRange(0, kBarMaximum);
            view->progressIndicator()->setValue(kBarMaximum);
            view->primaryTextField()->setText(localized(emptyArchiveKey));
            view->secondaryTextField()->setText(QString());
            break;
        }
        showOnly(revealExtractedActionButton());
        // Uses the member and not the accessor, so that no progress view is made just to be reset.
        // The reset also takes a hidden bar out of its busy form.
        if (m_progressActionView) {
            m_progressActionView->progressIndicator()->setRange(0, kBarMaximum);
            m_progressActionView->progressIndicator()->setValue(0);
        }
        break;
    case VQFileActionStatus::compressingDone:
        showOnly(revalCompressedArchiveActionButton());
        break;
    // A cancelled task looks the same as a failed one: both show the error button.
    case VQFileActionStatus::cancelled:
    case VQFileActionStatus::error:
        showOnly(errorActionButton());
        break;
    }
}

void VQActionCell::updateProgress(double value)
{
    // Visibility, the cancel button and the second line stay as configure() left them. If the
    // progress view does not exist yet it is made here, but remains hidden until configure() shows
    // it.
    VQCancellableProgressView* view = progressActionView();
    view->progressIndicator()->setRange(0, kBarMaximum);
    view->progressIndicator()->setValue(barValue(value));
    view->primaryTextField()->setText(percentText(value));
}

void VQActionCell::previewArchiveActionWithSender()
{
    // The delegate is looked up at the time of the click, so one that has since been destroyed is
    // not called and the click does nothing. The cell passes itself, which lets the delegate read
    // row(); the other three slots work the same way.
    if (VQActionCellDelegate* target = delegate())
        target->previewArchive(this);
}

void VQActionCell::revealCompressedActionWithSender()
{
    if (VQActionCellDelegate* target = delegate())
        target->revealCompressedFile(this);
}

void VQActionCell::revealExtractedActionWithSender()
{
    if (VQActionCellDelegate* target = delegate())
        target->revealExtractedFile(this);
}

void VQActionCell::cancelExtractionActionWithSender()
{
    if (VQActionCellDelegate* target = delegate())
        target->cancelExtraction(this);
}

int VQActionCell::preferredWidth()
{
    // The progress view laid out with each text it shows in its first line, a count of
    // six-digit numbers in its second line and the cancel button beside them.
    VQActionCell probe;
    // The probe has no parent and is never shown; it serves only for measuring and is destroyed on
    // return together with its views.
    VQCancellableProgressView* view = probe.progressActionView();
    const QString count = QStringLiteral("888888");
    view->secondaryTextField()->setText(localized(extractedOfKnownTotalKey)
                                            .replace(QLatin1String("%CUR%"), count)
                                            .replace(QLatin1String("%TOT%"), count));
    // A layout leaves hidden widgets out of its size hint, so the button must count as visible for
    // its width to be included.
    view->cancelButton()->setVisible(true);
    int width = 0;
    // percentText(1.0) is "100.0%", the longest percentage for progress from 0 to 1. The widest of
    // the three hints is returned.
    for (const QString& first : {parsingText(), percentText(1.0), localized(compressingKey)}) {
        view->primaryTextField()->setText(first);
        width = std::max(width, view->sizeHint().width());
    }
    return width;
}
