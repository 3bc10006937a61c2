// The common base of the preference panes: a page of the preferences window laid out as
// a grid of sections (titles on the left, controls on the right). The size it was built
// with is the size the window fits when its tab is chosen, and it hears each time it is
// about to be shown (so that it can show settings changed elsewhere) and each time it
// goes (another tab chosen, the window closed), so that it can keep what was typed.
#pragma once

#include "BrennApp/Common/VQSettingsKeys.h"

#include <QMessageBox>
#include <QSize>
#include <QWidget>

class QCheckBox;
class QGridLayout;
class QLabel;
class QLayout;

class PreferenceBaseVC : public QWidget
{
    Q_OBJECT
public:
    explicit PreferenceBaseVC(QWidget* parent = nullptr);

    /// The pane's size as built (its size hint then, at least a width that fits the tabs,
    /// and tall enough for its wrapped texts at that width).
    QSize preferredContentSize() const;
    /// The height the pane's rows need at its present width (wrapped texts included).
    int neededHeight() const;

signals:
    /// A text that wraps has changed: the pane may need more height than it has.
    void contentHeightChanged();

protected:
    /// Tells the window that a wrapped text changed (it grows when the pane needs more).
    void noteContentHeightChanged();
    /// Writes a setting of the key table (every write reaches the file at once).
    static void store(const VQBoolSetting& setting, bool value);
    static void store(const VQIntegerSetting& setting, qint64 value);
    /// Shows a state without it counting as the user's click.
    static void setCheckedSilently(QCheckBox* box, bool on);
    /// An alert for the pane's window, its text plain, gone once answered; the caller adds
    /// the buttons and presents it with VQSheetQueue.
    QMessageBox* makeAlert(QMessageBox::Icon icon, const QString& text);

    /// Runs each time the pane is about to be shown: its tab chosen, the window shown again.
    virtual void viewWillAppear() { }
    /// Runs each time the pane stops being shown: another tab chosen, the window closed.
    virtual void viewWillDisappear() { }
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

    /// A section title for the left column (plain text, aligned to the controls).
    QLabel* makeSectionLabel();
    /// A note under a control: plain text, wrapped, smaller and quieter than a label.
    QLabel* makeNoteLabel();
    /// Shows a note as an error (true) or as a plain note again (false).
    static void setNoteIsError(QLabel* note, bool isError);
    /// A row: section title (or none) on the left, the control or controls on the right.
    void addRow(QLabel* section, QWidget* control);
    void addRow(QLabel* section, QLayout* controls);
    /// Room between two sections.
    void addSectionGap();
    /// Ends the rows: extra height, when the window is made taller, goes below them.
    void finishRows();

private:
    QGridLayout* m_grid;
    mutable QSize m_preferredContentSize;
};
