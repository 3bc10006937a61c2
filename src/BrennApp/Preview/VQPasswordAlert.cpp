/*
 * Builds the dialog that asks for a password. The constructor lays out icon, message, password
 * view and buttons without any wording; passwordAlert() then fills in the texts and the candidates
 * and returns the alert without showing it. The buttons only end the dialog with accept or reject,
 * and what was typed stays in the password view.
 */
#include "VQPasswordAlert.h"

#include "VQPasswordView.h"

#include "BrennApp/Common/StringLocalized.h"

#include <QComboBox>
#include <QDebug>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QStyle>
#include <QVBoxLayout>

VQPasswordAlert::VQPasswordAlert(QWidget* parent)
    : QDialog(parent)
    , m_message(new QLabel(this))
    , m_accessory(new VQPasswordView(this))
    , m_ok(new QPushButton(this))
    , m_cancel(new QPushButton(this))
{
    auto* icon = new QLabel(this);
    // Size and picture come from the current style, so the alert matches the platform's own
    // message boxes.
    const int side = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(side, side));
    icon->setAlignment(Qt::AlignTop);
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);

    // The box places the buttons by their roles, in the order usual on the platform, whatever the
    // order they are added in.
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(m_ok, QDialogButtonBox::AcceptRole);
    buttons->addButton(m_cancel, QDialogButtonBox::RejectRole);
    // Return confirms what the field holds.
    m_ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* text = new QVBoxLayout;
    text->addWidget(m_message);
    text->addWidget(m_accessory);
    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addLayout(text, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buttons);
    setMinimumWidth(380);
}

QStringList VQPasswordAlert::candidateList(const QStringList& savedPasswords)
{
    // This entry heads the list whatever was saved.
    QStringList list{QString(QLatin1String(""))};
    QSet<QString> seen;
    // Keeps the first of equal passwords and so the saved order: a, b, a adds a and then b.
    for (const QString& password : savedPasswords) {
        if (seen.contains(password))
            continue;
        seen.insert(password);
        list.append(password);
    }
    return list;
}

// Gives a new alert on each call. The parent deletes it; with a null parent that falls to the
// caller. The message depends on the purpose alone and does not name the file or its size.
VQPasswordAlert* VQPasswordAlert::passwordAlert(const QString& fileName, qint64 size,
                                                VQPasswordAlertPurpose purpose,
                                                const QStringList& candidates, QWidget* parent)
{
    Q_UNUSED(fileName);
    Q_UNUSED(size);
    auto* alert = new VQPasswordAlert(parent);
    alert->m_ok->setText(localized("VQPasswordAlert.Pwd.OK"));
    alert->m_cancel->setText(localized("VQPasswordAlert.Pwd.Cancel"));
    // Every purpose other than extract gets the preview wording.
    alert->m_message->setText(purpose == VQPasswordAlertPurpose::extract
                                  ? localized("VQPasswordAlert.Pwd.Message")
                                  : localized("VQPasswordAlert.Pwd.Message.Preview"));
    alert->m_accessory->setCheckboxTitle(localized("VQPasswordAlert.Pwd.Remember"));
    alert->m_accessory->setCandidatePasswords(candidateList(candidates));
    alert->m_accessory->setCheckboxHandler(
        [](bool on) { qDebug() << "remember passwords that work:" << on; });
    // The alert is not shown yet, so this only marks the field: it takes the keyboard once the
    // window becomes active, and typing can start at once.
    alert->m_accessory->pwdComboBox()->setFocus();
    return alert;
}
