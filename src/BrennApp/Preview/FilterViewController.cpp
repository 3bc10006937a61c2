/*
 * Keeps one cell per entry of the state list and turns clicks into new states. The list decides
 * and the cells mirror it: row n of one is row n of the other, and rebuildRows() restores that
 * match when the list is replaced. A click comes in through the cell's delegate call, changes the
 * list, redraws the affected cells and then goes out to this object's own delegate. Once shown,
 * the popover owns this widget, so hiding it ends both.
 */
#include "FilterViewController.h"

#include "PreviewImages.h"

#include "BrennApp/Common/StringLocalized.h"

#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

FilterViewController::FilterViewController(QWidget* parent)
    : QWidget(parent)
    , m_tableView(new QWidget(this))
    , m_states(defaultFilterOptions())
{
    auto* tableLayout = new QVBoxLayout(m_tableView);
    tableLayout->setContentsMargins(0, 4, 0, 4);
    tableLayout->setSpacing(0);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tableView);
    // Comes last, because it adds the cells through the layout of m_tableView.
    rebuildRows();
}

FilterViewController::~FilterViewController() = default;

void FilterViewController::setFilterOptionsStates(const FilterStateList& states)
{
    m_states = states;
    rebuildRows();
}

void FilterViewController::rebuildRows()
{
    // Surplus cells go from the end, so the kept ones hold their row numbers; deleting a widget
    // also takes it out of its layout. Going from 6 cells to 4 states deletes cells 5 and 4.
    while (m_cells.size() > m_states.size())
        delete m_cells.takeLast();
    while (m_cells.size() < m_states.size()) {
        auto* cell = new FitlerOptionCell(m_tableView);
        cell->setFixedHeight(rowHeight);
        m_tableView->layout()->addWidget(cell);
        m_cells.append(cell);
    }
    // A kept cell may now stand for another option, so every row is configured, not just the new
    // ones.
    for (int row = 0; row < m_states.size(); ++row)
        reloadRow(row);
    // Tab walks the rows from the top.
    for (int row = 1; row < m_cells.size(); ++row)
        setTabOrder(m_cells.at(row - 1)->checkButton(), m_cells.at(row)->checkButton());
}

FitlerOptionCell* FilterViewController::cellAtRow(int row) const
{
    return row >= 0 && row < m_cells.size() ? m_cells.at(row) : nullptr;
}

QString FilterViewController::titleForOption(FileFilterOptions option)
{
    switch (option) {
    case FileFilterOptions::document:
        return localized("FilterViewController.FileFilterOptions.document");
    case FileFilterOptions::video:
        return localized("FilterViewController.FileFilterOptions.video");
    case FileFilterOptions::audio:
        return localized("FilterViewController.FileFilterOptions.audio");
    case FileFilterOptions::image:
        return localized("FilterViewController.FileFilterOptions.image");
    case FileFilterOptions::others:
        return localized("FilterViewController.FileFilterOptions.others");
    case FileFilterOptions::all:
        return localized("FilterViewController.FileFilterOptions.all");
    default:
        return QString();
    }
}

QString FilterViewController::imageNameForState(CheckState state)
{
    switch (state) {
    case CheckState::disabled:
        return QString::fromLatin1(PreviewImages::filterCheckDisabled);
    case CheckState::checked:
        return QString::fromLatin1(PreviewImages::filterCheckChecked);
    case CheckState::unchecked:
        return QString::fromLatin1(PreviewImages::filterCheckUnchecked);
    }
    return QString();
}

// Sets all that a cell shows from one entry, so it serves new and reused cells alike. The button
// itself carries only an image, so it gets the title as its accessible name for screen readers.
void FilterViewController::configure(FitlerOptionCell* cell, const FilterStateOptions& state)
{
    cell->setDelegate(this);
    cell->setCheckImage(imageNameForState(state.state));
    const QString title = titleForOption(state.option);
    cell->buttonLabel()->setText(title);
    cell->checkButton()->setAccessibleName(title);
}

void FilterViewController::reloadRow(int row)
{
    if (FitlerOptionCell* cell = cellAtRow(row))
        configure(cell, m_states.at(row));
}

// The all row sets every row to one state; a single type flips only itself and turns the all row
// to disabled, even when all five types end up checked again. From the defaults, a click on video
// leaves all disabled, video unchecked and the rest checked; a click on all then checks
// everything.
void FilterViewController::optionCellDidClick(FitlerOptionCell* cell)
{
    // indexOf() gives -1 for a cell that is not in the list, and such a click is dropped.
    const int row = int(m_cells.indexOf(cell));
    if (row < 0 || row >= m_states.size())
        return;
    // A copy, so these values stay those from before the click when m_states is rewritten.
    const FilterStateOptions clicked = m_states.at(row);
    const bool allRow = clicked.option == FileFilterOptions::all;
    bool everyRow = false;
    bool changed = false;
    auto setEvery = [&](CheckState state) {
        for (FilterStateOptions& entry : m_states)
            entry.state = state;
        everyRow = true;
    };
    switch (clicked.state) {
    case CheckState::disabled:
        // A disabled all row goes to checked first; clearing every type from here takes a second
        // click.
        if (allRow)
            setEvery(CheckState::checked);
        break;
    case CheckState::checked:
    case CheckState::unchecked: {
        const CheckState flipped =
            clicked.state == CheckState::checked ? CheckState::unchecked : CheckState::checked;
        if (allRow) {
            setEvery(flipped);
        } else {
            m_states[row].state = flipped;
            // The all row is the first; a single type switched leaves it undecided.
            m_states[0].state = CheckState::disabled;
            changed = true;
        }
        break;
    }
    }
    if (everyRow) {
        for (int i = 0; i < m_states.size(); ++i)
            reloadRow(i);
    } else if (changed) {
        configure(cell, m_states.at(row));
        reloadRow(0);
    }
    // Told last, when list and cells agree again. It is also told after a click that changed
    // nothing, such as one on a single row that is disabled.
    if (m_delegate)
        m_delegate->filterOptionsDidChange(m_states);
}

void FilterViewController::showPopover(QWidget* relativeTo)
{
    if (!relativeTo)
        return;
    if (!m_popover) {
        m_popover = new QFrame(relativeTo->window(), Qt::Popup);
        m_popover->setFrameShape(QFrame::StyledPanel);
        // A click elsewhere only closes the popover: one on the filter toggle must not
        // open it again at once.
        m_popover->setAttribute(Qt::WA_NoMouseReplay);
        auto* layout = new QVBoxLayout(m_popover);
        layout->setContentsMargins(1, 1, 1, 1);
        setParent(m_popover);
        layout->addWidget(this);
        m_popover->installEventFilter(this);
        // A bare address for eventFilter() to compare with, as the QPointer already reads null
        // once the frame's destruction has begun.
        m_popoverObject = m_popover;
        m_popover->setMinimumWidth(160);
    }
    // Sized before it is placed, since the limit on x below needs the final width.
    m_popover->adjustSize();
    QPoint at = relativeTo->mapToGlobal(QPoint(0, relativeTo->height()));
    if (const QScreen* screen = relativeTo->screen()) {
        const QRect room = screen->availableGeometry();
        // Keeps the popover within the screen's sides: with room from 0 to 1919, a width of 160
        // and a button at 1850, x becomes 1759. qMax() stops the upper limit from falling below
        // the left edge when the popover is wider than the room, as qBound() needs ordered limits.
        at.setX(qBound(room.left(), at.x(), qMax(room.left(), room.right() - m_popover->width())));
    }
    m_popover->move(at);
    m_popover->show();
    if (!m_cells.isEmpty())
        m_cells.first()->checkButton()->setFocus(Qt::PopupFocusReason);
}

bool FilterViewController::eventFilter(QObject* watched, QEvent* event)
{
    // Compared as an object: the popover may be half destroyed when it hides.
    if (watched == m_popoverObject && event->type() == QEvent::Hide && !m_closeTold) {
        // Set before the delegate is called, so a further hide, such as one during destruction, is
        // not reported again.
        m_closeTold = true;
        // The delegate hears of it while both objects still exist. Deletion is only queued,
        // because the popover is still in the middle of its own hide event.
        if (m_delegate)
            m_delegate->filterDidClose();
        // The popover lives while it is shown: it and this controller go now.
        if (auto* popover = qobject_cast<QWidget*>(watched))
            popover->deleteLater();
    }
    return QWidget::eventFilter(watched, event);
}
