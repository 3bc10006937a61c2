/*
 * Wires an editable combo box and a check box into one widget. Candidates enter through
 * setCandidatePasswords() and the text leaves through password(), while the check box starts from
 * the stored setting and writes it back on a click.
 */
#include "VQPasswordView.h"

#include "BrennApp/Common/VQSettingsKeys.h"
#include "BrennApp/Common/VQUtil.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QVBoxLayout>

VQPasswordView::VQPasswordView(QWidget* parent)
    : QWidget(parent)
    , m_pwdComboBox(new QComboBox(this))
    , m_checkBox(new QCheckBox(this))
{
    m_pwdComboBox->setEditable(true);
    m_pwdComboBox->setInsertPolicy(QComboBox::NoInsert);
    // What is typed is masked; the list shows the saved passwords to choose from.
    m_pwdComboBox->lineEdit()->setEchoMode(QLineEdit::Password);
    m_pwdComboBox->setMinimumWidth(260);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pwdComboBox);
    layout->addWidget(m_checkBox);
    // clicked() fires for the user's clicks but not for setChecked(), so loading the stored state
    // in awakeFromNib() neither writes the setting again nor calls the handler.
    connect(m_checkBox, &QCheckBox::clicked, this, &VQPasswordView::clickCheckBox);
    awakeFromNib();
}

void VQPasswordView::awakeFromNib()
{
    m_checkBox->setChecked(VQUtil::boolForKey(VQSettingsKeys::kRememberUnarchivePassword));
}

void VQPasswordView::setCheckboxTitle(const QString& title)
{
    m_checkboxTitle = title;
    m_checkBox->setText(title);
}

void VQPasswordView::setCandidatePasswords(const std::optional<QStringList>& passwords)
{
    m_candidatePasswords = passwords;
    if (!passwords)
        return;
    // Typed text goes along with the old choices. An empty list therefore ends with a blank field,
    // whereas no list returned above and left field and choices untouched.
    m_pwdComboBox->setCurrentIndex(-1);
    m_pwdComboBox->clear();
    m_pwdComboBox->addItems(*passwords);
    if (!passwords->isEmpty())
        m_pwdComboBox->setCurrentIndex(0);
}

QString VQPasswordView::password() const
{
    return m_pwdComboBox->currentText();
}

void VQPasswordView::clickCheckBox()
{
    const bool on = m_checkBox->isChecked();
    // Stored before the handler runs, so a handler that reads the setting sees the new state.
    VQUtil::set(on, QString::fromLatin1(VQSettingsKeys::kRememberUnarchivePassword.key));
    if (m_checkboxHandler)
        m_checkboxHandler(on);
}
