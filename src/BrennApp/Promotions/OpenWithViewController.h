// The welcome window's second page: how to open archives with BrennApp; its button closes
// the window.
#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

class OpenWithViewController : public QWidget
{
    Q_OBJECT
public:
    explicit OpenWithViewController(QWidget* parent = nullptr);

    QLabel* titleTextField() const { return m_titleTextField; }
    QLabel* contentTextField() const { return m_contentTextField; }
    QPushButton* confirmBtn() const { return m_confirmBtn; }

    /// Closes the window that holds the page; nothing when the page is in none.
    void closeTutorial();

private:
    QLabel* m_titleTextField;
    QLabel* m_contentTextField;
    QPushButton* m_confirmBtn;
};
