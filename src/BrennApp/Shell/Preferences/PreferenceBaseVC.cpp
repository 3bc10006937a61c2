#include "PreferenceBaseVC.h"

#include "BrennApp/Common/VQUtil.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QShowEvent>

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
    m_grid->setColumnStretch(1, 1);
}

QSize PreferenceBaseVC::preferredContentSize() const
{
    // Taken once, the first time the window asks: by then the pane has all its controls.
    if (!m_preferredContentSize.isValid()) {
        QSize built = sizeHint();
        if (!built.isValid())
            built = kMinimumContentSize;
        m_preferredContentSize = built.expandedTo(kMinimumContentSize);
    }
    return m_preferredContentSize;
}

void PreferenceBaseVC::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        viewWillAppear();
}

QLabel* PreferenceBaseVC::makeSectionLabel()
{
    auto* label = new QLabel(this);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

void PreferenceBaseVC::addRow(QLabel* section, QWidget* control)
{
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
    m_grid->setRowMinimumHeight(m_grid->rowCount(), kSectionGap);
}

void PreferenceBaseVC::finishRows()
{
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
    alert->setAttribute(Qt::WA_DeleteOnClose);
    return alert;
}
