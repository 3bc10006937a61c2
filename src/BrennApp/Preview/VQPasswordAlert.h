// The preview window's password alert: a message, the password field with the saved
// passwords (VQPasswordView) and OK / Cancel, opened as a sheet while the preview
// wrapper's engine thread waits for the answer.
#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;
class QPushButton;
class VQPasswordView;

/// Only selects the alert's message.
enum class VQPasswordAlertPurpose : int { preview, extract };

class VQPasswordAlert : public QDialog
{
    Q_OBJECT
public:
    /// The alert for an archive. candidates are the password book's saved passwords, in
    /// their order; they are offered once each after an empty first choice.
    static VQPasswordAlert* passwordAlert(const QString& fileName, qint64 size,
                                          VQPasswordAlertPurpose purpose,
                                          const QStringList& candidates, QWidget* parent);
    /// The field's choices for those saved passwords: the empty text, then each password
    /// once, in the order first seen.
    static QStringList candidateList(const QStringList& savedPasswords);

    QLabel* messageLabel() const { return m_message; }
    VQPasswordView* accessoryView() const { return m_accessory; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }

private:
    explicit VQPasswordAlert(QWidget* parent);

    QLabel* m_message;
    VQPasswordView* m_accessory;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};
