// The accessory of the preview window's password alert: the password field with the
// password book's saved passwords to choose from, and the check box that says whether a
// password that works is remembered (a setting shared with the main window's prompt,
// written as soon as the box changes).
#pragma once

#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;

class VQPasswordView : public QWidget
{
    Q_OBJECT
public:
    explicit VQPasswordView(QWidget* parent = nullptr);

    QComboBox* pwdComboBox() const { return m_pwdComboBox; }
    QCheckBox* checkBox() const { return m_checkBox; }
    std::optional<QString> checkboxTitle() const { return m_checkboxTitle; }
    void setCheckboxTitle(const QString& title);
    std::optional<QStringList> candidatePasswords() const { return m_candidatePasswords; }
    /// A list refills the field's choices, the first one selected; none only forgets them.
    void setCandidatePasswords(const std::optional<QStringList>& passwords);
    void setCheckboxHandler(std::function<void(bool)> handler)
    {
        m_checkboxHandler = std::move(handler);
    }
    /// The text of the field: the password to try.
    QString password() const;

    void clickCheckBox();

private:
    void awakeFromNib();

    QComboBox* m_pwdComboBox;
    QCheckBox* m_checkBox;
    std::optional<QString> m_checkboxTitle;
    std::optional<QStringList> m_candidatePasswords;
    std::function<void(bool)> m_checkboxHandler;
};
