// A task row's progress view: a primary text, a progress bar, a secondary text and a
// cancel button. loadFromXib() builds it with its four parts; a view made with the plain
// constructor has none. Its user fills the texts, drives the bar and connects the button.
#pragma once

#include <QAbstractButton>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QWidget>

class VQCancellableProgressView : public QWidget
{
    Q_OBJECT
public:
    static constexpr const char* cancelKey = "VQCancellableProgressView.button.cancel";

    explicit VQCancellableProgressView(QWidget* parent = nullptr);

    /// The view with its parts, as its interface file lays it out.
    static VQCancellableProgressView* loadFromXib(QWidget* parent = nullptr);

    QLabel* primaryTextField() const { return m_primaryTextField; }
    void setPrimaryTextField(QLabel* field) { m_primaryTextField = field; }
    QProgressBar* progressIndicator() const { return m_progressIndicator; }
    void setProgressIndicator(QProgressBar* indicator) { m_progressIndicator = indicator; }
    QLabel* secondaryTextField() const { return m_secondaryTextField; }
    void setSecondaryTextField(QLabel* field) { m_secondaryTextField = field; }
    QAbstractButton* cancelButton() const { return m_cancelButton; }
    void setCancelButton(QAbstractButton* button) { m_cancelButton = button; }

private:
    QPointer<QLabel> m_primaryTextField;
    QPointer<QProgressBar> m_progressIndicator;
    QPointer<QLabel> m_secondaryTextField;
    QPointer<QAbstractButton> m_cancelButton;
};
