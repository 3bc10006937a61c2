/*
 * Gives the preference panes a two-column grid, ready-made labels and alerts, and hooks for
 * appearing and disappearing. A pane appends its rows from top to bottom with addRow() and
 * addSectionGap(), then calls finishRows(). The size is measured lazily and kept, so the rows must
 * be complete before preferredContentSize() is first called. Show and hide events are filtered so
 * that the hooks ignore those sent by the window system.
 */
#include "PreferenceBaseVC.h"

#include "BrennApp/Common/VQUtil.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHideEvent>
#include <QLabel>
#include <QShowEvent>
#include <QTimer>

namespace {
// Wide enough for the five tabs in every shipped language; an empty pane gets this too.
constexpr QSize kMinimumContentSize(500, 160);
constexpr int kSectionGap = 14;
} // namespace

PreferenceBaseVC::PreferenceBaseVC(QWidget* parent)
    : QWidget(parent)
    , m_grid(new QGridLayout(this))
{
    m_grid->setContentsMargins(28, 20, 28, 20);
    m_grid->setHorizontalSpacing(12);
    m_grid->setVerticalSpacing(6);
    // Extra width goes to the controls; the title column keeps the width of its longest title.
    m_grid->setColumnStretch(1, 1);
}

QSize PreferenceBaseVC::preferredContentSize() const
{
    // Taken once, the first time the window asks: by then the pane has all its controls.
    if (!m_preferredContentSize.isValid()) {
        QSize built = sizeHint();
        if (!built.isValid())
            built = kMinimumContentSize;
        // Each dimension is raised separately: a hint of 420 by 300 becomes 500 by 300. The width
        // must be final before the wrapped height is computed from it.
        built = built.expandedTo(kMinimumContentSize);
        // A size hint counts wrapped texts at a width of their own choosing.
        if (m_grid->hasHeightForWidth())
            built.setHeight(std::max(built.height(), m_grid->totalHeightForWidth(built.width())));
        m_preferredContentSize = built;
    }
    return m_preferredContentSize;
}

// Measured afresh on each call, unlike preferredContentSize(), so it follows later changes of text
// and width.
int PreferenceBaseVC::neededHeight() const
{
    return m_grid->hasHeightForWidth() ? m_grid->totalHeightForWidth(width())
                                       : m_grid->totalMinimumSize().height();
}

void PreferenceBaseVC::noteContentHeightChanged()
{
    // Once the layout has taken the change in.
    QTimer::singleShot(0, this, &PreferenceBaseVC::contentHeightChanged);
}

void PreferenceBaseVC::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Restoring a minimised window shows the pane spontaneously; it had not gone, so the hook
    // stays quiet.
    if (!event->spontaneous())
        viewWillAppear();
}

void PreferenceBaseVC::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // A minimised window hides its panes spontaneously; they have not gone.
    if (!event->spontaneous())
        viewWillDisappear();
}

QLabel* PreferenceBaseVC::makeSectionLabel()
{
    auto* label = new QLabel(this);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

QLabel* PreferenceBaseVC::makeNoteLabel()
{
    auto* label = new QLabel(this);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.9);
    label->setFont(font);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

void PreferenceBaseVC::setNoteIsError(QLabel* note, bool isError)
{
    if (!isError) {
        // An empty palette drops the red set for an earlier error, so the label inherits its
        // colours again.
        note->setPalette(QPalette());
        note->setForegroundRole(QPalette::PlaceholderText);
        return;
    }
    // A red that reads on the light and on the dark window colour alike.
    QPalette palette = note->palette();
    palette.setColor(QPalette::WindowText,
                     VQUtil::isDarkMode() ? QColor(0xff, 0x7b, 0x72) : QColor(0xc0, 0x1c, 0x28));
    note->setPalette(palette);
    // The note normally paints with the placeholder role; without this switch the red in
    // WindowText would not show.
    note->setForegroundRole(QPalette::WindowText);
}

void PreferenceBaseVC::addRow(QLabel* section, QWidget* control)
{
    // The row count is the first index past the existing rows, so each call appends. Without a
    // section the left cell stays empty and the control lines up with those above.
    const int row = m_grid->rowCount();
    if (section)
        m_grid->addWidget(section, row, 0, Qt::AlignRight | Qt::AlignVCenter);
    m_grid->addWidget(control, row, 1);
}

void PreferenceBaseVC::addRow(QLabel* section, QLayout* controls)
{
    const int row = m_grid->rowCount();
    if (section)
        m_grid->addWidget(section, row, 0, Qt::AlignRight | Qt::AlignVCenter);
    m_grid->addLayout(controls, row, 1);
}

void PreferenceBaseVC::addSectionGap()
{
    // Giving a minimum height to the row past the end creates it, so the next addRow() lands below
    // the gap.
    m_grid->setRowMinimumHeight(m_grid->rowCount(), kSectionGap);
}

void PreferenceBaseVC::finishRows()
{
    // This is the only row given a stretch, so it takes the spare height. Rows added afterwards
    // would land below that space.
    m_grid->setRowStretch(m_grid->rowCount(), 1);
}

void PreferenceBaseVC::store(const VQBoolSetting& setting, bool value)
{
    VQUtil::set(value, QString::fromLatin1(setting.key));
}

void PreferenceBaseVC::store(const VQIntegerSetting& setting, qint64 value)
{
    VQUtil::set(value, QString::fromLatin1(setting.key));
}

void PreferenceBaseVC::setCheckedSilently(QCheckBox* box, bool on)
{
    const QSignalBlocker block(box);
    box->setChecked(on);
}

QMessageBox* PreferenceBaseVC::makeAlert(QMessageBox::Icon icon, const QString& text)
{
    auto* alert = new QMessageBox(icon, QString(), text, QMessageBox::NoButton, window());
    alert->setTextFormat(Qt::PlainText);
    // The alert frees itself when it closes, so a caller must not use the pointer after that.
    alert->setAttribute(Qt::WA_DeleteOnClose);
    return alert;
}
