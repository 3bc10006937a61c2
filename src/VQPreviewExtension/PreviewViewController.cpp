/*
 * Builds the window, lists the archive and winds the work down. preparePreviewOfFileAtURL queues
 * loadArchiveItems, whose wrapper callback fills the entry model or puts a failure text on the
 * label, then emits archiveListed. runStarted and runEnded count the work in flight, and stopWork
 * waits for that count to reach zero. closeEvent and stopWork set m_closing, which blocks new
 * listings and keeps late results out of the outline. The queued calls hold a QPointer because the
 * window can be gone when they run.
 */
#include "PreviewViewController.h"

#include "PreviewOutput.h"
#include "PreviewProgressIndicator.h"

#include "BrennApp/Common/FileTypeClassifier.h"
#include "BrennApp/Common/StringLocalized.h"
#include "SharedWidgets/ArchiveEntryModel.h"
#include "SharedWidgets/ArchiveOutlineView.h"
#include "SharedWidgets/DarkAwareView.h"
#include "SharedWidgets/VQQuickLookView.h"
#include "VQArchiveKit/VQLibArchivePassword.h"
#include "VQArchiveKit/engine/VQEngineError.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QSplitter>
#include <QThread>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// "[*]" in a window title marks unsaved changes; an archive's name shows it as it is.
QString windowTitleFor(const QString& path)
{
    // Qt shows a doubled placeholder as one literal: "a[*].zip" is passed as "a[*][*].zip" and
    // reads "a[*].zip".
    return QFileInfo(path).fileName().replace(QLatin1String("[*]"), QLatin1String("[*][*]"));
}

} // namespace

PreviewViewController::PreviewViewController(QWidget* parent)
    : QWidget(parent)
    , m_previewWrapper(std::make_shared<VQCappedPreviewWrapper>())
{
    m_previewWrapper->setDelegate(this);
    setupUI();
}

PreviewViewController::~PreviewViewController()
{
    // previewWrapper() hands out shared ownership, so the wrapper can outlive this window and has
    // to be detached from it first.
    m_previewWrapper->setDelegate(nullptr);
    previewDebugLine(QStringLiteral("PreviewViewController deinited"));
}

void PreviewViewController::setupUI()
{
    // A hidden widget gets its resize event only when shown, so resizeEvent does not run here,
    // before the outline and the notice it uses exist.
    resize(960, 600);
    setMinimumSize(560, 320);

    m_entryModel = new ArchiveEntryModel(this);
    m_archiveOutlineView = new ArchiveOutlineView;
    m_archiveOutlineView->setObjectName(QStringLiteral("archiveOutlineView"));
    m_archiveOutlineView->setModel(m_entryModel);
    // Every row is one line high: the view need not measure 50,000 of them.
    m_archiveOutlineView->setUniformRowHeights(true);
    m_archiveOutlineView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_archiveOutlineView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_archiveOutlineView->setAllColumnsShowFocus(true);
    m_archiveOutlineView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_archiveOutlineView->setDragEnabled(true);
    m_archiveOutlineView->setDragDropMode(QAbstractItemView::DragOnly);
    connect(m_archiveOutlineView, &ArchiveOutlineView::dragStarted, this,
            &PreviewViewController::startEntryDrag);
    QHeaderView* header = m_archiveOutlineView->header();
    // Off, so that the name column alone takes the spare width and the type column keeps its own.
    header->setStretchLastSection(false);
    header->setSectionResizeMode(ArchiveEntryModel::NameColumn, QHeaderView::Stretch);
    header->resizeSection(ArchiveEntryModel::SizeColumn, 90);
    header->resizeSection(ArchiveEntryModel::TypeColumn, 150);

    // The spinner and the drag notice are children of the outline but in no layout: they float
    // over the rows and must be placed by hand whenever the window's size changes.
    m_listingSpinner = new PreviewProgressIndicator(m_archiveOutlineView);
    m_listingSpinner->setIndeterminate(true);
    m_listingSpinner->hide();
    m_dragNotice = new QLabel(m_archiveOutlineView);
    m_dragNotice->setTextFormat(Qt::PlainText);
    m_dragNotice->setWordWrap(true);
    m_dragNotice->setAlignment(Qt::AlignCenter);
    m_dragNotice->setMargin(8);
    m_dragNotice->setAutoFillBackground(true);
    m_dragNotice->setBackgroundRole(QPalette::ToolTipBase);
    m_dragNotice->setForegroundRole(QPalette::ToolTipText);
    m_dragNotice->hide();
    m_dragNoticeTimer = new QTimer(this);
    m_dragNoticeTimer->setSingleShot(true);
    // Starting a running timer restarts it, so a second notice gets its full time instead of being
    // hidden by the first one's timeout.
    connect(m_dragNoticeTimer, &QTimer::timeout, m_dragNotice, &QWidget::hide);

    m_previewContainerView = new DarkAwareView;
    m_preview = new VQQuickLookView;
    m_previewLabel = new QLabel(localized(selectFileKey));
    // By default a label guesses whether its text is rich text; plain text shows markup characters
    // as they are.
    m_previewLabel->setTextFormat(Qt::PlainText);
    m_previewLabel->setWordWrap(true);
    m_previewLabel->setAlignment(Qt::AlignCenter);
    m_previewLabel->setMargin(24);
    m_progressCircle = new PreviewProgressIndicator;
    m_progressCircle->hide();
    // All three widgets share one cell and lie over each other; which of them is visible decides
    // what the pane shows.
    auto* stack = new QGridLayout(m_previewContainerView);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(m_preview, 0, 0);
    stack->addWidget(m_previewLabel, 0, 0);
    stack->addWidget(m_progressCircle, 0, 0, Qt::AlignCenter);
    // Nothing is shown yet, so there is nothing to open either.
    m_preview->setPreviewItemURL(QUrl());

    m_spliteView = new QSplitter(Qt::Horizontal);
    m_spliteView->addWidget(m_archiveOutlineView);
    m_spliteView->addWidget(m_previewContainerView);
    m_spliteView->setStretchFactor(0, 3);
    m_spliteView->setStretchFactor(1, 2);
    m_spliteView->setChildrenCollapsible(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_spliteView);
    applyPalette();

    // setModel gives the view a new selection model, so these connections must come after it, and
    // another setModel would leave them on the old one. One click can emit both signals, so the
    // slot has to cope with two calls for one change.
    connect(m_archiveOutlineView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &PreviewViewController::selectionChanged);
    connect(m_archiveOutlineView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &PreviewViewController::selectionChanged);
    // Focus given to the window goes to the outline; keys the outline ignores travel up to
    // keyPressEvent.
    setFocusProxy(m_archiveOutlineView);
}

void PreviewViewController::applyPalette()
{
    // The pane takes the colour of a view's content, light or dark as the desktop is.
    m_previewContainerView->setBgColor(palette().color(QPalette::Base));
}

void PreviewViewController::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The pane holds a copy of the colour, which must be set again when the palette changes.
    if (event->type() == QEvent::PaletteChange)
        applyPalette();
}

void PreviewViewController::preparePreviewOfFileAtURL(const QUrl& url)
{
    QPointer<PreviewViewController> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, url] {
            if (!self)
                return;
            // A URL that is not a local file gives an empty path; loadArchiveItems then returns
            // without listing.
            self->m_previewFile = url.toLocalFile();
            self->loadArchiveItems();
        },
        Qt::QueuedConnection);
}

void PreviewViewController::loadArchiveItems()
{
    // No archiveListed follows in this case, so a caller must not wait for the signal after an
    // empty path or a close.
    if (m_previewFile.isEmpty() || m_closing)
        return;
    setWindowTitle(windowTitleFor(m_previewFile));
    placeListingSpinner();
    m_listingSpinner->show();
    m_listingSpinner->raise();
    m_listingSpinner->startAnimation();
    // Counted before the request goes out, so the callback's runEnded cannot come first.
    runStarted();
    QPointer<PreviewViewController> self(this);
    // The callback keeps the path it was started with, as m_previewFile can change while the
    // listing runs.
    const QString path = m_previewFile;
    m_previewWrapper->loadPreviewArchiveItems(
        path,
        [self, path](const QList<VQLAArchiveFileItemPtr>& items, bool ok,
                     VQLABaseWrapper* wrapper) {
            if (!self)
                return;
            // Counted down before the m_closing test: a stopped listing must lower the count too,
            // or stopWork would wait until its timeout.
            self->runEnded();
            self->m_listingSpinner->stopAnimation();
            self->m_listingSpinner->hide();
            if (self->m_closing)
                return;
            if (ok) {
                self->m_rootItems = items;
                self->m_entryModel->setRootItems(items);
            } else {
                // An empty outline alone would look like an empty archive.
                if (wrapper && FileTypeClassifier::isVolumeName(path))
                    wrapper->setIsVolumes(true);
                const VQLibArchivePasswordPtr password =
                    wrapper ? wrapper->inputPwdStruct() : nullptr;
                // The first match wins: a failed password comes before the engine's error codes.
                // An Input error alone keeps the general text; it means missing volumes only
                // together with the volumes flag, which the path's name may have set just above.
                // Without a wrapper the general text stays.
                const char* key = listingFailedKey;
                if (password && password->pwdFailedBreak())
                    key = listingPasswordKey;
                else if (wrapper && wrapper->parseError() == VQEngineError::EncryptionUnsupported)
                    key = encryptionUnsupportedKey;
                else if (wrapper && wrapper->isVolumes() &&
                         wrapper->parseError() == VQEngineError::Input)
                    key = missingVolumesKey;
                self->showLabel(localized(key));
            }
            // Emitted last, so slots find the model or the label already updated.
            emit self->archiveListed(ok);
        });
}

void PreviewViewController::placeListingSpinner()
{
    // In the outline's own coordinates: an outline of 500 by 400 puts the 30 pixel spinner at 235,
    // 185.
    const QSize room = m_archiveOutlineView->size();
    m_listingSpinner->move((room.width() - m_listingSpinner->width()) / 2,
                           (room.height() - m_listingSpinner->height()) / 2);
}

void PreviewViewController::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeListingSpinner();
    placeDragNotice();
}

void PreviewViewController::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // close() leads to closeEvent, so Escape stops running work as well.
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PreviewViewController::closeEvent(QCloseEvent* event)
{
    // Closing ends the work at once; the cache goes when the process ends.
    m_closing = true;
    // The flag is set before the stops, so callbacks that run because of them already see the
    // window as closing.
    stopViewing();
    m_previewWrapper->stopLoadPreviewArchiveItems();
    m_previewWrapper->stopExtractSelectedEntries();
    QWidget::closeEvent(event);
}

// Makes the same stops as closeEvent, then waits. With nothing in flight it returns true at once;
// with a timeout of 0 it runs no events and just reports the state.
bool PreviewViewController::stopWork(int timeoutMs)
{
    m_closing = true;
    stopViewing();
    m_previewWrapper->stopLoadPreviewArchiveItems();
    m_previewWrapper->stopExtractSelectedEntries();
    QElapsedTimer timer;
    timer.start();
    while (m_runsInFlight > 0 && timer.elapsed() < timeoutMs) {
        // The endings arrive through this thread's event loop, so sleeping alone would never lower
        // the count. Other handlers run here too, and none may destroy the window, as the loop
        // reads its members again. The time is checked only between rounds, so the wait can exceed
        // timeoutMs.
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QThread::msleep(2);
    }
    return m_runsInFlight == 0;
}

QString PreviewViewController::loadPreviewNeedPassword(VQLAPreviewWrapper*)
{
    // The same answer for every request, given without asking the window, so the engine thread
    // does not wait for the GUI.
    return QString();
}

void PreviewViewController::passwordErrorOnPreviewExtraction(const QString& path)
{
    previewDebugLine(QStringLiteral("Password error"));
    // Taken after the debug line, so the lock is not held during output. The set keeps one entry
    // per path, however often a wrong password is reported for it.
    QMutexLocker lock(&m_passwordMutex);
    m_passwordErrorPaths.insert(path);
}
