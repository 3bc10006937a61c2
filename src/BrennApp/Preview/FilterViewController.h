// The type filter popover of the archive preview window: one check row per type (all,
// document, video, audio, image, others). Every click changes the states at once and
// hands the whole list to the delegate, the window controller, which filters the outline.
// The window controller makes a new one for each opening, from the states it keeps.
#pragma once

#include "FileFilterOptions.h"
#include "FitlerOptionCell.h"

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QWidget>

class FilterViewControllerDelegate
{
public:
    virtual ~FilterViewControllerDelegate() = default;
    virtual void filterOptionsDidChange(const FilterStateList& states) = 0;
    virtual void filterDidClose() = 0;
};

class FilterViewController : public QWidget, public FitlerOptionCellDelegate
{
    Q_OBJECT
public:
    static constexpr int rowHeight = 30;

    explicit FilterViewController(QWidget* parent = nullptr);
    ~FilterViewController() override;

    FilterStateList filterOptionsStates() const { return m_states; }
    /// Replaces the states and redraws every row.
    void setFilterOptionsStates(const FilterStateList& states);
    FilterViewControllerDelegate* delegate() const { return m_delegate; }
    void setDelegate(FilterViewControllerDelegate* delegate) { m_delegate = delegate; }

    /// Shows the popover under the button; the popover closes on a click elsewhere or
    /// Escape, and then goes away with this controller. Nothing without a button.
    void showPopover(QWidget* relativeTo);
    /// The popover window, once shown.
    QFrame* popover() const { return m_popover; }

    int numberOfRows() const { return int(m_states.size()); }
    /// The cell of a row; null outside the list.
    FitlerOptionCell* cellAtRow(int row) const;
    /// The localized title of an option; empty for a value that is no option.
    static QString titleForOption(FileFilterOptions option);
    static QString imageNameForState(CheckState state);

    void optionCellDidClick(FitlerOptionCell* cell) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuildRows();
    void configure(FitlerOptionCell* cell, const FilterStateOptions& state);
    void reloadRow(int row);

    QPointer<QFrame> m_popover;
    QObject* m_popoverObject = nullptr;
    QWidget* m_tableView = nullptr;
    QList<FitlerOptionCell*> m_cells;
    FilterViewControllerDelegate* m_delegate = nullptr;
    FilterStateList m_states;
    bool m_closeTold = false;
};
